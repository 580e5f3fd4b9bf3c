#include "search/TMRUComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

namespace orbelin {

namespace {

QString ToQString(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

std::string FromQString(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

TMRUComboBox::TMRUComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The list changes only through the history's rules: Enter must neither add
    // the text nor swap it for an entry that differs in letter case, and no
    // completion may change what the user typed.
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    setCompleter(nullptr);
}

std::string TMRUComboBox::Text() const { return FromQString(currentText()); }

void TMRUComboBox::SetText(const std::string& text) {
    history_.Text = text;
    setEditText(ToQString(text));
}

void TMRUComboBox::ShowHistory() {
    QStringList items;
    for (const std::string& item : history_.Items) items << ToQString(item);
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    setCurrentIndex(-1);
    setEditText(ToQString(history_.Text));
}

void TMRUComboBox::Apply(const std::function<void()>& operation) {
    history_.Text = Text();
    try {
        operation();
    } catch (...) {
        ShowHistory();
        throw;
    }
    ShowHistory();
}

void TMRUComboBox::AddToHistory(const std::string& text) {
    Apply([&] { history_.AddToHistory(text); });
}

void TMRUComboBox::LoadHistory() {
    Apply([this] { history_.LoadHistory(); });
}

void TMRUComboBox::SaveHistory() {
    Apply([this] { history_.SaveHistory(); });
}

void TMRUComboBox::showPopup() {
    if (OnDropDown) OnDropDown();
    const std::string typed = Text();
    RunGuarded(guard_, [this] { LoadHistory(); });
    SetText(typed);
    update();
    QComboBox::showPopup();
}

bool TMRUComboBox::FocusInOwnList() const {
    const QWidget* focus = QApplication::focusWidget();
    // The list popup is a window of its own.
    const QWidget* popup = view()->window();
    return focus != nullptr && popup != window() && popup->isVisible() && focus->window() == popup;
}

void TMRUComboBox::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    // Only the focus moving to another control counts as leaving: not the
    // window losing activation (another program, the dialog closing) and not
    // the box's own list opening. The list takes the focus twice when it first
    // opens: once announced as a popup, then once more for its view, with no
    // reason given; the focus is in the box's own list both times.
    const Qt::FocusReason reason = e->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    if (FocusInOwnList()) return;
    if (OnExit) OnExit();
    RunGuarded(guard_, [this] { SaveHistory(); });
}

}  // namespace orbelin
