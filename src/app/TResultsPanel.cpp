/*
 * Builds the docked Results panel and fills it from a TResultList. Refresh appends one row for
 * each entry past shown_. Column 0 of each row stores the entry's index, and column 1 stores where
 * the mark starts and how long it is. TMarkedTextDelegate reads those two values to paint column
 * 1. A click, or Return or Enter caught by the event filter, goes through Choose, which reports
 * the current row's stored index to onChosen_. Escape goes to onEscape_, and the Stop button goes
 * to onStop_.
 */
#include "app/TResultsPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/FileNames.h"
#include "library/ResultList.h"

namespace orbelin {

namespace {

// The entry index lives on column 0; both mark values live on column 1.
constexpr int kMarkStartRole = Qt::UserRole + 1;
constexpr int kMarkLengthRole = Qt::UserRole + 2;
constexpr int kEntryRole = Qt::UserRole;

// Latin-1 maps each byte to one character, so byte offsets into the line match positions in the
// QString.
QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

// Draws a line's text with the word or match in bold on the highlight's
// colour, the rest as any item.
class TMarkedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The style draws the item with its text cleared (background, selection, focus), and the
        // text is then drawn by hand in three parts.
        QStyleOptionViewItem plain(option);
        initStyleOption(&plain, index);
        const QString text = plain.text;
        plain.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
        // Keeps the mark inside the text: with text "abc", a start of 5 becomes 3 and the length
        // becomes 0.
        const int start = std::clamp(index.data(kMarkStartRole).toInt(), 0, int(text.size()));
        const int length = std::clamp(index.data(kMarkLengthRole).toInt(), 0, int(text.size()) - start);
        QRect r = option.rect.adjusted(3, 0, -3, 0);
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = option.font;
        bold.setBold(true);
        const QString parts[] = {text.left(start), text.mid(start, length), text.mid(start + length)};
        // Stops once the parts have used up the cell's width.
        for (int i = 0; i < 3 && r.width() > 0; ++i) {
            painter->setFont(i == 1 ? bold : option.font);
            const int width = QFontMetrics(painter->font()).horizontalAdvance(parts[i]);
            // The marked part gets a darkened AlternateBase background only when the row is not
            // selected.
            if (i == 1 && !selected) painter->fillRect(QRect(r.left(), r.top() + 1, width, r.height() - 2), option.palette.color(QPalette::AlternateBase).darker(115));
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, parts[i]);
            r.setLeft(r.left() + width);
        }
        painter->restore();
    }
};

}  // namespace

TResultsPanel::TResultsPanel(QMainWindow& window, const TResultList& list)
    : QDockWidget("Results", &window), results_(list) {
    setObjectName("ResultsPanel");
    // Closable only: the panel cannot be floated or moved.
    setFeatures(QDockWidget::DockWidgetClosable);
    setAllowedAreas(Qt::BottomDockWidgetArea);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout;
    status_ = new QLabel(body);
    status_->setObjectName("ResultsStatus");
    status_->setTextFormat(Qt::PlainText);
    stop_ = new QPushButton("Stop", body);
    stop_->setObjectName("ResultsStop");
    stop_->hide();
    top->addWidget(status_, 1);
    top->addWidget(stop_);
    layout->addLayout(top);
    list_ = new QTreeWidget(body);
    list_->setObjectName("ResultsList");
    list_->setColumnCount(2);
    list_->setHeaderLabels({"Place", "Text"});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(true);
    list_->setItemDelegateForColumn(1, new TMarkedTextDelegate(list_));
    layout->addWidget(list_);
    setWidget(body);
    window.addDockWidget(Qt::BottomDockWidgetArea, this);
    // Hidden until the first Refresh shows it.
    hide();

    connect(list_, &QTreeWidget::itemClicked, this, [this] { Choose(); });
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (onStop_) onStop_();
    });
    list_->installEventFilter(this);
}

void TResultsPanel::Refresh() {
    const std::vector<TResult>& results = results_.Results();
    // A list shorter than what is shown means it was cleared and refilled, so the rows are rebuilt
    // from the start: shown 5 with 3 results starts again at 0.
    if (results.size() < shown_ || (shown_ > 0 && results.empty())) shown_ = 0;
    if (shown_ == 0) list_->clear();
    const std::string prefix = folder_.empty() ? std::string() : folder_ + "/";
    QList<QTreeWidgetItem*> items;
    for (; shown_ < results.size(); ++shown_) {
        const TResult& r = results[shown_];
        std::string file = r.File.empty() ? std::string("Untitled") : r.File;
        // Strips the folder only at the start of the name: folder "/src" turns "/src/a.c" into
        // "a.c".
        if (!prefix.empty() && file.rfind(prefix, 0) == 0) file.erase(0, prefix.size());
        const QString place = DisplayFileName(TFileName(file)) + QString(":%1:%2").arg(r.Line).arg(r.Column);
        // The text without its leading blanks; the mark moves with it.
        std::string_view text = r.LineText;
        // Counts the leading spaces and tabs so the mark can be shifted left by the same amount.
        std::size_t blanks = 0;
        while (blanks < text.size() && (text[blanks] == ' ' || text[blanks] == '\t')) ++blanks;
        text.remove_prefix(blanks);
        auto* item = new QTreeWidgetItem({place, Latin1(text)});
        // The entry's own index is stored, so Choose reports the right entry whatever row it sits
        // in.
        item->setData(0, kEntryRole, qulonglong(shown_));
        // Column is taken as 1-based: column 5 after two leading tabs marks from position 2; a
        // match inside the blanks starts at 0.
        item->setData(1, kMarkStartRole, std::max(0, r.Column - 1 - int(blanks)));
        item->setData(1, kMarkLengthRole, r.Length);
        if (r.Definition) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
        }
        items.push_back(item);
    }
    list_->addTopLevelItems(items);
    // Sizes the place column to its contents only while it is narrower than 40 pixels, so a width
    // the user set stays.
    if (list_->topLevelItemCount() > 0 && list_->columnWidth(0) < 40) list_->resizeColumnToContents(0);
    show();
    raise();
}

void TResultsPanel::SetStatus(const QString& text) { status_->setText(text); }

void TResultsPanel::SetRunning(bool running) { stop_->setVisible(running); }

void TResultsPanel::ShowEntry(std::size_t entry) {
    // An entry without a row is ignored.
    if (entry >= std::size_t(list_->topLevelItemCount())) return;
    QTreeWidgetItem* item = list_->topLevelItem(int(entry));
    list_->setCurrentItem(item);
    list_->scrollToItem(item);
}

void TResultsPanel::Choose() {
    const QTreeWidgetItem* item = list_->currentItem();
    // Nothing happens without a current row or a handler.
    if (item == nullptr || !onChosen_) return;
    onChosen_(std::size_t(item->data(0, kEntryRole).toULongLong()));
}

bool TResultsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter are consumed here; Escape is consumed only when a handler is set, and
        // other keys pass on.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Choose();
            return true;
        }
        if (key == Qt::Key_Escape && onEscape_) {
            onEscape_();
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

}  // namespace orbelin
