#include "build/BuildErrorList.h"

#include <QAbstractListModel>

#include "build/BuildOutput.h"
#include "build/BuildOutputView.h"

namespace orbelin {

// The rows the list shows: as many as the output has errors, read on demand.
class TErrorRows : public QAbstractListModel {
public:
    TErrorRows(const TBuildOutput& output, QObject* parent) : QAbstractListModel(parent), output_(output) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shown_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_) return {};
        const TBuildError& e = output_.Errors()[static_cast<std::size_t>(index.row())].Error;
        std::string text = e.File + ':' + std::to_string(e.Line) + ':';
        if (e.Column > 0) text += std::to_string(e.Column) + ':';
        if (!e.Message.empty()) text += ' ' + e.Message;
        return OutsideText(text);
    }

    // Follows the output: rows added as errors arrive.
    void Sync() {
        const int count = static_cast<int>(output_.Errors().size());
        if (count < shown_) {
            Reset();
        } else if (count > shown_) {
            beginInsertRows({}, shown_, count - 1);
            shown_ = count;
            endInsertRows();
        }
    }
    void Reset() {
        beginResetModel();
        shown_ = static_cast<int>(output_.Errors().size());
        endResetModel();
    }

private:
    const TBuildOutput& output_;
    int shown_ = 0;
};

TBuildErrorList::TBuildErrorList(const TBuildOutput& output, QWidget* parent)
    : QListView(parent), rows_(new TErrorRows(output, this)) {
    setModel(rows_);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    auto choose = [this](const QModelIndex& index) {
        if (index.isValid() && onErrorChosen_) onErrorChosen_(static_cast<std::size_t>(index.row()));
    };
    connect(this, &QListView::clicked, this, choose);
    connect(this, &QListView::activated, this, choose);
}

TBuildErrorList::~TBuildErrorList() = default;

void TBuildErrorList::Refresh() { rows_->Sync(); }

void TBuildErrorList::Reset() { rows_->Reset(); }

void TBuildErrorList::ShowError(std::size_t error) {
    rows_->Sync();
    const QModelIndex index = rows_->index(static_cast<int>(error), 0);
    if (!index.isValid()) return;
    // Only the mark moves: no click is made, so no jump is asked for again.
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
    scrollTo(index);
}

int TBuildErrorList::RowCount() const { return rows_->rowCount(); }

QString TBuildErrorList::RowText(int row) const { return rows_->data(rows_->index(row, 0), Qt::DisplayRole).toString(); }

}  // namespace orbelin
