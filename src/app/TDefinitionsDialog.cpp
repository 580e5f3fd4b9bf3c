#include "app/TDefinitionsDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/DialogWindow.h"
#include "app/FileNames.h"

namespace orbelin {

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

}  // namespace

TDefinitionsDialog::TDefinitionsDialog(std::vector<TDefinition> definitions, QWidget* parent)
    : QDialog(parent, kDialogWindowFlags), fileDefinitions_(std::move(definitions)), definitions_(fileDefinitions_) {
    setObjectName("DefinitionsDialog");
    setWindowTitle("Definitions");
    resize(560, 380);
    filter_ = new QLineEdit(this);
    filter_->setObjectName("Filter");
    auto* filterLabel = new QLabel("&Filter:", this);
    filterLabel->setBuddy(filter_);
    list_ = new QTreeWidget(this);
    list_->setObjectName("List");
    list_->setColumnCount(3);
    list_->setHeaderLabels({"Name", "Line", "Comment"});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(true);
    // Columns fit every entry, not only those near the ones in view.
    list_->header()->setResizeContentsPrecision(-1);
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

    connect(filter_, &QLineEdit::textChanged, this, [this] { Refill(); });
    connect(filter_, &QLineEdit::returnPressed, this, [this] { Choose(); });
    // Not itemActivated: some desktops activate on a single click.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Choose(); });
    connect(libraryChoice_, &QRadioButton::toggled, this, [this] { ShowScope(); });
    filter_->installEventFilter(this);
    list_->installEventFilter(this);
    Refill();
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
    Refill();
}

void TDefinitionsDialog::Refill() {
    list_->clear();
    const bool library = !files_.empty();
    list_->setColumnCount(library ? 4 : 3);
    list_->setHeaderLabels(library ? QStringList{"Name", "File", "Line", "Comment"}
                                   : QStringList{"Name", "Line", "Comment"});
    const std::string prefix = folder_.empty() ? std::string() : folder_ + "/";
    const QByteArray filter = filter_->text().toLatin1();
    for (int index : FilterDefinitions(definitions_, std::string_view(filter.constData(), std::size_t(filter.size())))) {
        const TDefinition& d = definitions_[std::size_t(index)];
        QStringList row{Latin1(d.Name), QString::number(d.Line), Latin1(d.Comment)};
        if (library) {
            std::string file = files_[std::size_t(index)];
            if (!prefix.empty() && file.rfind(prefix, 0) == 0) file.erase(0, prefix.size());
            row.insert(1, file.empty() ? QString("Untitled") : DisplayFileName(FileNameFromBytes(file)));
        }
        auto* item = new QTreeWidgetItem(list_, row);
        item->setData(0, Qt::UserRole, index);
    }
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    FitColumns();
}

void TDefinitionsDialog::FitColumns() {
    // Name and line as wide as their widest entry; the comment takes the rest.
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
    if (list_->columnCount() > 3) list_->resizeColumnToContents(2);
}

void TDefinitionsDialog::Choose() {
    const QTreeWidgetItem* item = list_->currentItem();
    if (item == nullptr) return;
    const std::size_t index = std::size_t(item->data(0, Qt::UserRole).toInt());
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
