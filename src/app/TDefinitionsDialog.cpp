/*
 * Shows the definitions as a three-column table that a filter box narrows as the user types.
 * TDefinitionsModel reads the dialog's vector. TDefinitionsFilter keeps only the source row
 * indexes that match and maps each shown row back to the vector. On each filter change the dialog
 * rebuilds that index list, selects the first row and sizes the name and line columns. Members are
 * built in declared order: the vector, then the model that refers to it, then the filter that
 * refers to the model.
 */
#include "app/TDefinitionsDialog.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/DialogWindow.h"

namespace orbelin {

namespace {

// Built from data and size, so no terminator is needed and each byte becomes one character.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

// Shared by the model and the filter: name, line, comment.
constexpr int kColumns = 3;

// Every column past 1 shows the comment.
QVariant Cell(const TDefinition& d, int column) {
    switch (column) {
        case 0: return Latin1(d.Name);
        case 1: return QString::number(d.Line);
        default: return Latin1(d.Comment);
    }
}

// Only horizontal display headers have text; any other role, orientation or out-of-range section
// gives an empty QVariant.
QVariant Header(int section, Qt::Orientation orientation, int role) {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kHeaders[kColumns] = {"Name", "Line", "Comment"};
    return section >= 0 && section < kColumns ? QVariant(QString(kHeaders[section])) : QVariant();
}

}  // namespace

// ---- The model ------------------------------------------------------------------

int TDefinitionsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent would be a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(definitions_.size());
}

int TDefinitionsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TDefinitionsModel::data(const QModelIndex& index, int role) const {
    // The row is checked against rowCount so that an index left over from before a reset gives
    // nothing instead of reading past the vector.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return Cell(definitions_[static_cast<std::size_t>(index.row())], index.column());
}

QVariant TDefinitionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return Header(section, orientation, role);
}

// ---- The filter -----------------------------------------------------------------

TDefinitionsFilter::TDefinitionsFilter(TDefinitionsModel& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    // Fills rows_ before any view is attached, so rowCount is right from the start.
    SetFilter({});
}

void TDefinitionsFilter::SetFilter(std::string_view filter) {
    // The reset tells views that every earlier row number is void, since rows_ is replaced whole.
    beginResetModel();
    rows_ = FilterDefinitions(source_.Definitions(), filter);
    endResetModel();
}

const TDefinition* TDefinitionsFilter::LongestName() const {
    const TDefinition* longest = nullptr;
    for (int row : rows_) {
        const TDefinition& d = source_.Definitions()[static_cast<std::size_t>(row)];
        // The strict comparison keeps the first of equally long names; with no rows shown the
        // result stays null.
        if (longest == nullptr || d.Name.size() > longest->Name.size()) longest = &d;
    }
    return longest;
}

int TDefinitionsFilter::LargestLine() const {
    // Starts at 0, so it is 0 when no rows are shown.
    int largest = 0;
    for (int row : rows_) largest = std::max(largest, source_.Definitions()[static_cast<std::size_t>(row)].Line);
    return largest;
}

int TDefinitionsFilter::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDefinitionsFilter::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TDefinitionsFilter::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    // The shown row is mapped to its place in the source vector before the cell is read.
    return Cell(source_.Definitions()[static_cast<std::size_t>(SourceRow(index.row()))], index.column());
}

QVariant TDefinitionsFilter::headerData(int section, Qt::Orientation orientation, int role) const {
    return Header(section, orientation, role);
}

// ---- The dialog -----------------------------------------------------------------

TDefinitionsDialog::TDefinitionsDialog(std::vector<TDefinition> definitions, QWidget* parent)
    : QDialog(parent, kDialogWindowFlags),
      definitions_(std::move(definitions)),
      model_(definitions_),
      filtered_(model_) {
    setObjectName("DefinitionsDialog");
    setWindowTitle("Definitions");
    resize(560, 380);
    filter_ = new QLineEdit(this);
    filter_->setObjectName("Filter");
    auto* filterLabel = new QLabel("&Filter:", this);
    filterLabel->setBuddy(filter_);
    list_ = new QTreeView(this);
    list_->setObjectName("List");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setItemsExpandable(false);
    list_->setAllColumnsShowFocus(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list shows the filter, so its row numbers are filter rows and need SourceRow to reach a
    // definition.
    list_->setModel(&filtered_);
    list_->header()->setStretchLastSection(true);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(list_);

    connect(filter_, &QLineEdit::textChanged, this, [this] { Refilter(); });
    connect(filter_, &QLineEdit::returnPressed, this, [this] { Choose(); });
    // Not activated: some desktops activate on a single click.
    connect(list_, &QTreeView::doubleClicked, this, [this] { Choose(); });
    filter_->installEventFilter(this);
    list_->installEventFilter(this);
    // Runs once before the dialog shows, so the first row is selected and the columns fit from the
    // start.
    Refilter();
    filter_->setFocus();
}

void TDefinitionsDialog::Refilter() {
    // Converted to 8-bit text, matching how the names are turned into strings by Latin1.
    const QByteArray filter = filter_->text().toLatin1();
    filtered_.SetFilter(std::string_view(filter.constData(), std::size_t(filter.size())));
    // Selecting the top match lets Enter in the filter box choose it at once.
    if (filtered_.rowCount() > 0) list_->setCurrentIndex(filtered_.index(0, 0));
    FitColumns();
}

void TDefinitionsDialog::FitColumns() {
    // Name and line as wide as their widest entry, measured on the entry that
    // is longest rather than by asking the view to look at every row; the
    // comment takes the rest.
    const QFontMetrics metrics(list_->font());
    // For example, a focus margin of 1 pixel gives 2 * 1 + 12 = 14.
    const int margin = 2 * list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 12;
    const TDefinition* longest = filtered_.LongestName();
    const int nameWidth = longest != nullptr ? metrics.horizontalAdvance(Latin1(longest->Name)) : 0;
    // Never narrower than the header. For example, a 50-pixel name, a 30-pixel "Name" and a
    // 14-pixel margin give 64.
    list_->setColumnWidth(0, std::max(nameWidth, metrics.horizontalAdvance("Name")) + margin);
    const int lineWidth = metrics.horizontalAdvance(QString::number(filtered_.LargestLine()));
    list_->setColumnWidth(1, std::max(lineWidth, metrics.horizontalAdvance("Line")) + margin);
}

void TDefinitionsDialog::Choose() {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid()) return;
    // The copy keeps the choice after the dialog and its vector are gone.
    chosen_ = definitions_[static_cast<std::size_t>(filtered_.SourceRow(current.row()))];
    accept();
}

bool TDefinitionsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Up, Down and the page keys in the filter box move in the list.
    if (watched == filter_ &&
        (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // The list moves its current row while focus stays in the filter box; returning true keeps
        // the key from the line edit.
        QApplication::sendEvent(list_, event);
        return true;
    }
    // Consumed here, so Enter in the list goes no further than Choose.
    if (watched == list_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Choose();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace orbelin
