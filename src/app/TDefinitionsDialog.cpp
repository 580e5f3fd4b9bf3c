#include "app/TDefinitionsDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/DialogWindow.h"

namespace orbelin {

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

}  // namespace

TDefinitionsDialog::TDefinitionsDialog(std::vector<TDefinition> definitions, QWidget* parent)
    : QDialog(parent, kDialogWindowFlags), definitions_(std::move(definitions)) {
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
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(list_);

    connect(filter_, &QLineEdit::textChanged, this, [this] { Refill(); });
    connect(filter_, &QLineEdit::returnPressed, this, [this] { Choose(); });
    // Not itemActivated: some desktops activate on a single click.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Choose(); });
    filter_->installEventFilter(this);
    list_->installEventFilter(this);
    Refill();
    filter_->setFocus();
}

void TDefinitionsDialog::Refill() {
    list_->clear();
    const QByteArray filter = filter_->text().toLatin1();
    for (int index : FilterDefinitions(definitions_, std::string_view(filter.constData(), std::size_t(filter.size())))) {
        const TDefinition& d = definitions_[std::size_t(index)];
        auto* item = new QTreeWidgetItem(list_, {Latin1(d.Name), QString::number(d.Line), Latin1(d.Comment)});
        item->setData(0, Qt::UserRole, index);
    }
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    FitColumns();
}

void TDefinitionsDialog::FitColumns() {
    // Name and line as wide as their widest entry; the comment takes the rest.
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
}

void TDefinitionsDialog::Choose() {
    const QTreeWidgetItem* item = list_->currentItem();
    if (item == nullptr) return;
    chosen_ = definitions_[std::size_t(item->data(0, Qt::UserRole).toInt())];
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
