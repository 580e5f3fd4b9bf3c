#include "app/TDefinitionsDialog.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/DialogWindow.h"
#include "app/FileNames.h"

namespace orbelin {

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

constexpr int kColumns = 3;
constexpr int kColumnsWithFiles = 4;

QVariant Cell(const TDefinition& d, int column) {
    switch (column) {
        case 0: return Latin1(d.Name);
        case 1: return QString::number(d.Line);
        default: return Latin1(d.Comment);
    }
}

}  // namespace

// ---- The model ------------------------------------------------------------------

int TDefinitionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(definitions_.size());
}

int TDefinitionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : HasFiles() ? kColumnsWithFiles : kColumns;
}

void TDefinitionsModel::SetFiles(const std::vector<std::string>* files, std::string folder) {
    beginResetModel();
    files_ = files;
    prefix_ = folder.empty() ? std::string() : folder + "/";
    endResetModel();
}

QString TDefinitionsModel::FileShown(int row) const {
    if (!HasFiles() || row < 0 || std::size_t(row) >= files_->size()) return {};
    std::string file = (*files_)[std::size_t(row)];
    if (!prefix_.empty() && file.rfind(prefix_, 0) == 0) file.erase(0, prefix_.size());
    return file.empty() ? QString("Untitled") : DisplayFileName(TFileName(file));
}

QVariant TDefinitionsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    const TDefinition& d = definitions_[static_cast<std::size_t>(index.row())];
    if (!HasFiles()) return Cell(d, index.column());
    if (index.column() == 1) return FileShown(index.row());
    return Cell(d, index.column() == 0 ? 0 : index.column() - 1);
}

QVariant TDefinitionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kHeaders[kColumns] = {"Name", "Line", "Comment"};
    static const char* const kHeadersWithFiles[kColumnsWithFiles] = {"Name", "File", "Line", "Comment"};
    if (HasFiles())
        return section >= 0 && section < kColumnsWithFiles ? QVariant(QString(kHeadersWithFiles[section])) : QVariant();
    return section >= 0 && section < kColumns ? QVariant(QString(kHeaders[section])) : QVariant();
}

// ---- The filter -----------------------------------------------------------------

TDefinitionsFilter::TDefinitionsFilter(TDefinitionsModel& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    SetFilter({});
}

void TDefinitionsFilter::SetFilter(std::string_view filter) {
    beginResetModel();
    rows_ = FilterDefinitions(source_.Definitions(), filter);
    endResetModel();
}

const TDefinition* TDefinitionsFilter::LongestName() const {
    const TDefinition* longest = nullptr;
    for (int row : rows_) {
        const TDefinition& d = source_.Definitions()[static_cast<std::size_t>(row)];
        if (longest == nullptr || d.Name.size() > longest->Name.size()) longest = &d;
    }
    return longest;
}

int TDefinitionsFilter::LargestLine() const {
    int largest = 0;
    for (int row : rows_) largest = std::max(largest, source_.Definitions()[static_cast<std::size_t>(row)].Line);
    return largest;
}

QString TDefinitionsFilter::LongestFile() const {
    QString longest;
    if (!source_.HasFiles()) return longest;
    for (int row : rows_) {
        QString file = source_.FileShown(row);
        if (file.size() > longest.size()) longest = std::move(file);
    }
    return longest;
}

int TDefinitionsFilter::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDefinitionsFilter::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_.columnCount();
}

QVariant TDefinitionsFilter::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return source_.data(source_.index(SourceRow(index.row()), index.column()), role);
}

QVariant TDefinitionsFilter::headerData(int section, Qt::Orientation orientation, int role) const {
    return source_.headerData(section, orientation, role);
}

// ---- The dialog -----------------------------------------------------------------

TDefinitionsDialog::TDefinitionsDialog(std::vector<TDefinition> definitions, QWidget* parent)
    : QDialog(parent, kDialogWindowFlags),
      fileDefinitions_(std::move(definitions)),
      definitions_(fileDefinitions_),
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
    list_->setModel(&filtered_);
    list_->header()->setStretchLastSection(true);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter_);
    thisFile_ = new QRadioButton("This fil&e", this);
    thisFile_->setObjectName("ThisFile");
    thisFile_->setChecked(true);
    libraryChoice_ = new QRadioButton("&Library", this);
    libraryChoice_->setObjectName("Library");
    thisFile_->hide();
    libraryChoice_->hide();
    filterRow->addWidget(thisFile_);
    filterRow->addWidget(libraryChoice_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(list_);

    connect(filter_, &QLineEdit::textChanged, this, [this] { Refilter(); });
    connect(filter_, &QLineEdit::returnPressed, this, [this] { Choose(); });
    // Not activated: some desktops activate on a single click.
    connect(list_, &QTreeView::doubleClicked, this, [this] { Choose(); });
    connect(libraryChoice_, &QRadioButton::toggled, this, [this] { ShowScope(); });
    filter_->installEventFilter(this);
    list_->installEventFilter(this);
    Refilter();
    filter_->setFocus();
}

void TDefinitionsDialog::SetLibrary(std::function<std::vector<TLibraryDefinition>()> library, bool showLibrary,
                                    std::string folder) {
    library_ = std::move(library);
    folder_ = std::move(folder);
    thisFile_->show();
    libraryChoice_->show();
    if (showLibrary)
        libraryChoice_->setChecked(true);  // fills the list
}

bool TDefinitionsDialog::LibraryShown() const { return libraryChoice_->isChecked(); }

void TDefinitionsDialog::ShowScope() {
    // The models look at definitions_ and files_: they are told before and
    // after these change.
    model_.SetFiles(nullptr, {});
    files_.clear();
    if (LibraryShown() && library_) {
        if (!libraryDefinitions_) libraryDefinitions_ = library_();
        definitions_.clear();
        for (const TLibraryDefinition& d : *libraryDefinitions_) {
            definitions_.push_back(d.Definition);
            files_.push_back(d.File);
        }
    } else {
        definitions_ = fileDefinitions_;
    }
    model_.SetFiles(&files_, folder_);
    Refilter();
}

void TDefinitionsDialog::Refilter() {
    const QByteArray filter = filter_->text().toLatin1();
    filtered_.SetFilter(std::string_view(filter.constData(), std::size_t(filter.size())));
    if (filtered_.rowCount() > 0) list_->setCurrentIndex(filtered_.index(0, 0));
    FitColumns();
}

void TDefinitionsDialog::FitColumns() {
    // Name and line as wide as their widest entry, measured on the entry that
    // is longest rather than by asking the view to look at every row; the
    // comment takes the rest.
    const QFontMetrics metrics(list_->font());
    const int margin = 2 * list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 12;
    const TDefinition* longest = filtered_.LongestName();
    const int nameWidth = longest != nullptr ? metrics.horizontalAdvance(Latin1(longest->Name)) : 0;
    list_->setColumnWidth(0, std::max(nameWidth, metrics.horizontalAdvance("Name")) + margin);
    int column = 1;
    if (model_.HasFiles()) {
        const int fileWidth = metrics.horizontalAdvance(filtered_.LongestFile());
        list_->setColumnWidth(column++, std::max(fileWidth, metrics.horizontalAdvance("File")) + margin);
    }
    const int lineWidth = metrics.horizontalAdvance(QString::number(filtered_.LargestLine()));
    list_->setColumnWidth(column, std::max(lineWidth, metrics.horizontalAdvance("Line")) + margin);
}

void TDefinitionsDialog::Choose() {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid()) return;
    const std::size_t index = static_cast<std::size_t>(filtered_.SourceRow(current.row()));
    chosen_ = definitions_[index];
    chosenFile_ = index < files_.size() ? files_[index] : std::string();
    accept();
}

bool TDefinitionsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Up, Down and the page keys in the filter box move in the list.
    if (watched == filter_ &&
        (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        QApplication::sendEvent(list_, event);
        return true;
    }
    if (watched == list_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Choose();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace orbelin
