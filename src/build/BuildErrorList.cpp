/*
 * Shows a build's errors in a list whose model reads them from the TBuildOutput on demand instead
 * of copying them. The model's row count lags the output until Sync runs. Sync adds rows as errors
 * arrive, or resets the model when a new build has emptied the output. Clicking or activating a
 * row passes its error index to the registered callback.
 */
#include "build/BuildErrorList.h"

#include <QAbstractListModel>

#include "build/BuildOutput.h"
#include "build/BuildOutputView.h"

namespace orbelin {

std::string ErrorFileName(const TErrorEntry& entry, const std::filesystem::path& workingFolder) {
    const std::filesystem::path relative = entry.Path.lexically_relative(workingFolder);
    // lexically_relative gives an empty path when none can be formed, and a path starting with ..
    // leads out of the working folder. Example: with working folder /w, /w/src/a.c becomes
    // src/a.c, but /x/a.c stays whole.
    if (relative.empty() || *relative.begin() == "..") return entry.Path.string();
    return relative.string();
}

std::string ErrorRowText(const TErrorEntry& entry, const std::filesystem::path& workingFolder) {
    const TBuildError& e = entry.Error;
    std::string text = ErrorFileName(entry, workingFolder) + ':' + std::to_string(e.Line) + ':';
    if (e.Column > 0) text += std::to_string(e.Column) + ':';
    if (!e.Message.empty()) text += ' ' + e.Message;
    return text;
}

// The rows the list shows: as many as the output has errors, read on demand.
class TErrorRows : public QAbstractListModel {
public:
    TErrorRows(const TBuildOutput& output, QObject* parent) : QAbstractListModel(parent), output_(output) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shown_; }

    QVariant data(const QModelIndex& index, int role) const override {
        // shown_ can lag the output, so rows the view has not been told of are refused.
        if (!index.isValid() || index.row() >= shown_) return {};
        const TErrorEntry& entry = output_.Errors()[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) return OutsideText(ErrorRowText(entry, output_.WorkingFolder()));
        if (role == Qt::ToolTipRole) return OutsideText(entry.Path.string());
        return {};
    }

    // Follows the output: rows added as errors arrive.
    void Sync() {
        const int count = static_cast<int>(output_.Errors().size());
        // Fewer errors than shown means the output was begun again, so rows cannot simply be
        // inserted and the view is rebuilt.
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
    // Sync runs first, so a row exists for an error that arrived since the last Refresh. An index
    // past the rows is invalid and ignored.
    const QModelIndex index = rows_->index(static_cast<int>(error), 0);
    if (!index.isValid()) return;
    // Only the mark moves: no click is made, so no jump is asked for again.
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
    scrollTo(index);
}

int TBuildErrorList::RowCount() const { return rows_->rowCount(); }

QString TBuildErrorList::RowText(int row) const { return rows_->data(rows_->index(row, 0), Qt::DisplayRole).toString(); }

QString TBuildErrorList::RowToolTip(int row) const {
    return rows_->data(rows_->index(row, 0), Qt::ToolTipRole).toString();
}

}  // namespace orbelin
