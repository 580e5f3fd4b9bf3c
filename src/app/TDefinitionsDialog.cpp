#include "app/TDefinitionsDialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orbelin {

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

}  // namespace

TDefinitionsDialog::TDefinitionsDialog(std::vector<TDefinition> definitions, QWidget* parent)
    : QDialog(parent), definitions_(std::move(definitions)) {
    setObjectName("DefinitionsDialog");
    setWindowTitle("Definitions");
    resize(560, 380);
    filter_ = new QLineEdit(this);
    filter_->setObjectName("Filter");
    list_ = new QTreeWidget(this);
    list_->setObjectName("List");
    list_->setColumnCount(3);
    list_->setHeaderLabels({"Name", "Line", "Comment"});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter_);
    layout->addWidget(list_);

    connect(filter_, &QLineEdit::textChanged, this, [this] { Refill(); });
    connect(filter_, &QLineEdit::returnPressed, this, [this] { Choose(); });
    // Not itemActivated: some desktops activate on a single click.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Choose(); });
    filter_->installEventFilter(this);
    list_->installEventFilter(this);
    Refill();
    list_->resizeColumnToContents(0);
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
