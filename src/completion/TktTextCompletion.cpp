#include "completion/TktTextCompletion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <algorithm>

#include "common/CaseFold.h"
#include "editview/SystemClipboard.h"
#include "editview/TmwEditView.h"
#include "highlighter/KeywordFile.h"

namespace orbelin {

namespace {

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(text[i])) != FoldCase(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

QString ToQString(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The characters a key press hands to the list, as a Windows list box would
// receive them: Enter, Escape, Backspace and Ctrl+letter are control
// characters; keys that type nothing (arrows, Delete, function keys) and Alt
// combinations (menu accelerators) hand over none and keep their usual meaning.
std::string TypedCharacters(const QKeyEvent& e) {
    const Qt::KeyboardModifiers m = e.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier;
    switch (e.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return ctrl ? "\n" : "\r";
        case Qt::Key_Escape: return "\x1b";
        case Qt::Key_Backspace: return "\b";
        case Qt::Key_Tab: return "\t";
        case Qt::Key_Delete: return {};
        default: break;
    }
    if (m & Qt::MetaModifier) return {};
    if (alt && !ctrl) return {};
    if (ctrl && !alt) {
        if (e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z) return std::string(1, char(e.key() - Qt::Key_A + 1));
        return {};
    }
    // No modifier, or Ctrl+Alt, which is how some systems report AltGr.
    std::string typed = ToLatin1(e.text());
    std::erase(typed, '\x7f');
    return typed;
}

// Every row is ItemHeight pixels high, whatever the font.
class TRowDelegate : public QStyledItemDelegate {
public:
    explicit TRowDelegate(TktTextCompletion* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(list_->ItemHeight());
        return size;
    }

private:
    TktTextCompletion* list_;
};

}  // namespace

TktTextCompletion::TktTextCompletion(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    setItemDelegate(new TRowDelegate(this));
    itemHeight_ = std::max(1, fontMetrics().height());
    SetVisibleLines(6);
    SetIntegralHeight(true);
    setVisible(false);
}

TktTextCompletion::~TktTextCompletion() = default;

// ---- Entries ----------------------------------------------------------------

bool TktTextCompletion::LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return FoldCase(static_cast<unsigned char>(x)) < FoldCase(static_cast<unsigned char>(y));
    });
}

void TktTextCompletion::SetItems(std::vector<std::string> items) {
    std::stable_sort(items.begin(), items.end(), LessIgnoringCase);
    items_ = std::move(items);
    QStringList rows;
    rows.reserve(static_cast<qsizetype>(items_.size()));
    for (const std::string& item : items_) rows << ToQString(item);
    clear();
    addItems(rows);
    SetItemIndex(-1);
}

void TktTextCompletion::AddItem(const std::string& item) {
    const auto at = std::upper_bound(items_.begin(), items_.end(), item, LessIgnoringCase);
    const int row = static_cast<int>(at - items_.begin());
    items_.insert(at, item);
    insertItem(row, ToQString(item));
}

void TktTextCompletion::LoadFromFile(const std::string& fileName) {
    SetItems(ReadKeywordFile(fileName));
}

int TktTextCompletion::ItemIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.front());
}

void TktTextCompletion::SetItemIndex(int index) {
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(index));
}

// ---- Settings ---------------------------------------------------------------

TmwEditView* TktTextCompletion::Editor() const { return editor_.data(); }

void TktTextCompletion::SetEditor(TmwEditView* editor) {
    if (editor != nullptr) editor_ = editor;
}

void TktTextCompletion::SetVisibleLines(std::uint8_t value) { visibleLines_ = std::max<std::uint8_t>(value, 1); }

void TktTextCompletion::SetItemHeight(int pixels) {
    if (pixels < 1 || pixels == itemHeight_) return;
    itemHeight_ = pixels;
    doItemsLayout();
}

void TktTextCompletion::SetIntegralHeight(bool value) { integralHeight_ = value; }

void TktTextCompletion::SetListHeight(int pixels) {
    int height = pixels;
    if (integralHeight_) {
        const int frame = 2 * frameWidth();
        const int rows = std::max(1, (pixels - frame) / itemHeight_);
        height = rows * itemHeight_ + frame;
    }
    resize(width(), height);
}

// ---- Showing and waiting ----------------------------------------------------

void TktTextCompletion::ShowAtCaret() {
    closing_ = false;
    if (editor_.isNull()) return;
    raise();

    // Caret and text area in the coordinates the list is placed in: its
    // parent's, or the screen's for a list without one.
    const TPoint caret = editor_->CaretPixelPos();
    QWidget* viewport = editor_->viewport();
    const auto toPlace = [&](QPoint p) {
        QWidget* host = parentWidget();
        if (host == nullptr) return viewport->mapToGlobal(p);
        return host->isAncestorOf(viewport) ? viewport->mapTo(host, p) : host->mapFromGlobal(viewport->mapToGlobal(p));
    };
    const QPoint at = toPlace(QPoint(caret.x, caret.y));
    QRect area(toPlace(viewport->rect().topLeft()), viewport->size());
    // Of the text area, only the part on the screen counts.
    if (const QScreen* screen = viewport->screen()) {
        QWidget* host = parentWidget();
        QRect onScreen = screen->availableGeometry();
        if (host != nullptr) onScreen.moveTopLeft(host->mapFromGlobal(onScreen.topLeft()));
        if (const QRect visible = area.intersected(onScreen); !visible.isEmpty()) area = visible;
    }

    SetItemIndex(0);
    SetListHeight(itemHeight_ * (visibleLines_ + 1));
    // The font height value is negative for fonts given in points: this puts the
    // list just below the caret's row. The caret's pixel position is the top of
    // its row plus 1.
    setGeometry(PlaceAtCaret(area, at.x(), at.y() - 1, at.y() - editor_->FontHeight() + 1, size(), itemHeight_,
                             2 * frameWidth()));
    show();
    setFocus(Qt::OtherFocusReason);
    if (currentItem() != nullptr) scrollToItem(currentItem());

    // Every wait ends when the list closes (they share the flag) or when the
    // application quits, which ends every running event loop.
    QEventLoop wait;
    waits_.push_back(&wait);
    struct TPop {
        std::vector<QEventLoop*>& waits;
        ~TPop() { waits.pop_back(); }
    } pop{waits_};
    if (!closing_ && !QCoreApplication::closingDown()) wait.exec();

    hide();
    // The wait ran the whole program: the editor may be gone by now.
    if (!editor_.isNull()) editor_->setFocus(Qt::OtherFocusReason);
}

QRect TktTextCompletion::PlaceAtCaret(const QRect& area, int caretLeft, int rowTop, int belowTop, QSize list,
                                      int rowHeight, int frame) {
    const int areaBottom = area.top() + area.height();
    const int roomBelow = areaBottom - belowTop;
    const int roomAbove = rowTop - area.top();
    QRect place(caretLeft, belowTop, list.width(), list.height());
    if (list.height() > roomBelow) {
        if (list.height() <= roomAbove) {
            place.moveTop(rowTop - list.height());
        } else {
            // Whole on neither side: the roomier one, as many rows as fit there.
            const bool above = roomAbove > roomBelow;
            const int room = above ? roomAbove : roomBelow;
            const int rows = std::max(1, (room - frame) / std::max(1, rowHeight));
            place.setHeight(std::min(list.height(), rows * rowHeight + frame));
            const int top = above ? rowTop - place.height() : std::min(belowTop, areaBottom - place.height());
            place.moveTop(std::max(area.top(), top));
        }
    }
    const int areaRight = area.left() + area.width();
    if (caretLeft + list.width() > areaRight) place.moveLeft(std::max(area.left(), areaRight - list.width()));
    return place;
}

void TktTextCompletion::SetClosing() {
    closing_ = true;
    for (QEventLoop* wait : waits_) wait->exit();
}

// ---- Words and choosing -----------------------------------------------------

bool TktTextCompletion::IsClosingCharacter(unsigned char c) {
    if (c <= 32) return true;
    switch (c) {
        case '(': case ')': case '.': case ':': case '<': case '=': case '>': case '[': case ']': return true;
        default: return false;
    }
}

std::string TktTextCompletion::GetCurrentWord() const {
    if (editor_.isNull()) return {};
    const TmwCustomEdit& core = editor_->Editor();
    const std::string_view line = core.Line(core.CaretY());
    const std::size_t n = static_cast<std::size_t>(std::max(0, core.CaretX() - 1));
    if (line.size() < n) return {};
    std::size_t i = n;
    while (i > 0 && !IsClosingCharacter(static_cast<unsigned char>(line[i - 1]))) --i;
    return std::string(line.substr(i, n - i));
}

void TktTextCompletion::InsertSelected() {
    if (editor_.isNull()) return;
    TmwCustomEdit& core = editor_->Editor();
    if (core.ReadOnly()) return;
    const std::string word = GetCurrentWord();
    if (!word.empty()) {
        const TPoint caret = core.CaretXY();
        core.SetBlockBegin(TPoint{caret.x - static_cast<int>(word.size()), caret.y});
        core.SetBlockEnd(caret);
    }
    const int index = ItemIndex();
    if (index < 0 || index >= static_cast<int>(items_.size())) throw EListError::IndexOutOfBounds(index);
    core.SetSelText(items_[static_cast<std::size_t>(index)]);
}

void TktTextCompletion::SelectByPrefix(const std::string& word) {
    if (word.empty() || items_.empty()) return;
    const std::size_t count = items_.size();
    // The first entry is looked at last.
    for (std::size_t k = 1; k <= count; ++k) {
        const std::size_t i = k % count;
        if (StartsWithIgnoringCase(items_[i], word)) {
            SetItemIndex(static_cast<int>(i));
            return;
        }
    }
}

// ---- Keys and mouse ---------------------------------------------------------

void TktTextCompletion::ListKeyPress(QObject*, char& key) {
    const auto c = static_cast<unsigned char>(key);
    if (IsClosingCharacter(c)) SetClosing();
    if (key == '\r') {
        InsertSelected();
        return;
    }
    if (editor_.isNull()) return;
    editor_->ExecuteCommand(ecChar, key);
    SelectByPrefix(GetCurrentWord());
    QCoreApplication::processEvents();
}

void TktTextCompletion::ListDblClick(QObject*) {
    SetClosing();
    InsertSelected();
}

void TktTextCompletion::keyPressEvent(QKeyEvent* e) {
    const std::string typed = TypedCharacters(*e);
    if (typed.empty()) {
        // Arrows, pages, Home and End move the selection as in any list.
        QListWidget::keyPressEvent(e);
        return;
    }
    // Characters do not go on to the list's own search by initial letters: the
    // selection follows the word before the caret instead.
    e->accept();
    RunGuarded([&] { TypeCharacters(typed); });
}

void TktTextCompletion::inputMethodEvent(QInputMethodEvent* e) {
    // Dead keys and input methods hand over the finished character here.
    e->accept();
    const std::string typed = ToLatin1(e->commitString());
    RunGuarded([&] { TypeCharacters(typed); });
}

void TktTextCompletion::TypeCharacters(const std::string& typed) {
    for (char c : typed) {
        char key = c;
        ListKeyPress(this, key);
    }
}

void TktTextCompletion::mouseDoubleClickEvent(QMouseEvent* e) {
    QListWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) RunGuarded([this] { ListDblClick(this); });
}

void TktTextCompletion::RunGuarded(const std::function<void()>& handler) { orbelin::RunGuarded(guard_, handler); }

}  // namespace orbelin
