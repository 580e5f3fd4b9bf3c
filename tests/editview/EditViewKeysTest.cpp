// The editor view's keyboard: the binding table, typing, OnKeyDown, Tab, input
// methods and the clipboard.
#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QInputMethodEvent>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

#include "EditViewTestSupport.h"
#include "editview/TmwEditView.h"

namespace orbelin::test {
namespace {

// Shorthands for the modifier sets that the binding table and the tests below spell out. The two
// combined sets are built with operator| from the single flags.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
const Qt::KeyboardModifiers kAltShift = Qt::AltModifier | Qt::ShiftModifier;

// One row of the expected table: a Qt key code, the exact modifier set that must be held with it,
// and the command the view must hand to its process-command hook.
struct TBinding {
    int key;
    Qt::KeyboardModifiers mods;
    TmwEditorCommand command;
};

// The editor's whole key binding table, written out here independently of the
// data in the view.
std::vector<TBinding> ExpectedBindings() {
    std::vector<TBinding> b = {
        {Qt::Key_Up, kNone, ecUp}, {Qt::Key_Up, kShift, ecSelUp}, {Qt::Key_Up, kCtrl, ecScrollUp},
        {Qt::Key_Down, kNone, ecDown}, {Qt::Key_Down, kShift, ecSelDown}, {Qt::Key_Down, kCtrl, ecScrollDown},
        {Qt::Key_Left, kNone, ecLeft}, {Qt::Key_Left, kShift, ecSelLeft}, {Qt::Key_Left, kCtrl, ecWordLeft},
        {Qt::Key_Left, kCtrlShift, ecSelWordLeft},
        {Qt::Key_Right, kNone, ecRight}, {Qt::Key_Right, kShift, ecSelRight}, {Qt::Key_Right, kCtrl, ecWordRight},
        {Qt::Key_Right, kCtrlShift, ecSelWordRight},
        {Qt::Key_PageDown, kNone, ecPageDown}, {Qt::Key_PageDown, kShift, ecSelPageDown},
        {Qt::Key_PageDown, kCtrl, ecPageBottom}, {Qt::Key_PageDown, kCtrlShift, ecSelPageBottom},
        {Qt::Key_PageUp, kNone, ecPageUp}, {Qt::Key_PageUp, kShift, ecSelPageUp},
        {Qt::Key_PageUp, kCtrl, ecPageTop}, {Qt::Key_PageUp, kCtrlShift, ecSelPageTop},
        {Qt::Key_Home, kNone, ecLineStart}, {Qt::Key_Home, kShift, ecSelLineStart},
        {Qt::Key_Home, kCtrl, ecEditorTop}, {Qt::Key_Home, kCtrlShift, ecSelEditorTop},
        {Qt::Key_End, kNone, ecLineEnd}, {Qt::Key_End, kShift, ecSelLineEnd},
        {Qt::Key_End, kCtrl, ecEditorBottom}, {Qt::Key_End, kCtrlShift, ecSelEditorBottom},
        {Qt::Key_Insert, kNone, ecToggleMode}, {Qt::Key_Insert, kCtrl, ecCopy}, {Qt::Key_Insert, kShift, ecPaste},
        {Qt::Key_Delete, kNone, ecDeleteChar}, {Qt::Key_Delete, kShift, ecCut},
        {Qt::Key_Backspace, kNone, ecDeleteLastChar}, {Qt::Key_Backspace, kCtrl, ecDeleteLastWord},
        {Qt::Key_Backspace, kAlt, ecUndo}, {Qt::Key_Backspace, kAltShift, ecRedo},
        {Qt::Key_Return, kNone, ecLineBreak}, {Qt::Key_Tab, kShift, ecBlockUnindent},
        {Qt::Key_A, kCtrl, ecSelectAll}, {Qt::Key_C, kCtrl, ecCopy}, {Qt::Key_I, kCtrlShift, ecBlockIndent},
        {Qt::Key_M, kCtrl, ecLineBreak}, {Qt::Key_N, kCtrl, ecInsertLine}, {Qt::Key_T, kCtrl, ecDeleteWord},
        {Qt::Key_U, kCtrlShift, ecBlockUnindent}, {Qt::Key_V, kCtrl, ecPaste}, {Qt::Key_X, kCtrl, ecCut},
        {Qt::Key_Y, kCtrl, ecDeleteLine}, {Qt::Key_Y, kCtrlShift, ecDeleteEOL},
        {Qt::Key_Z, kCtrl, ecUndo}, {Qt::Key_Z, kCtrlShift, ecRedo},
    };
    // Digits 0 to 9 are added by offset, so this relies on ecGotoMarker0..9 and ecSetMarker0..9
    // being consecutive. For example, n = 3 gives Key_3: with Ctrl it runs ecGotoMarker0 + 3, and
    // with Ctrl+Shift it runs ecSetMarker0 + 3. The 54 rows above plus these 20 make the 74 that
    // the first test asserts.
    for (int n = 0; n < 10; ++n) {
        b.push_back({Qt::Key_0 + n, kCtrl, TmwEditorCommand(ecGotoMarker0 + n)});
        b.push_back({Qt::Key_0 + n, kCtrlShift, TmwEditorCommand(ecSetMarker0 + n)});
    }
    return b;
}

// A shown view whose command hook records each command and character in seen. Tests can therefore
// check what a key dispatched, not only its effect on the text.
class EditViewKeys : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(400, 300);
        view.show();
        // The hook leaves both references untouched, so every command still runs after being
        // recorded; the typing tests below see their text change.
        view.SetOnProcessCommand([this](TmwEditorCommand& c, char& ch) { seen.push_back({c, ch}); });
    }
    // Both helpers use the editor's byte form, where lines end in CRLF. An empty document reads
    // back as "\r\n".
    void Load(const std::string& text) { view.Editor().LoadFromBytes(text); }
    std::string Text() const { return view.Editor().SaveToBytes(); }

    TmwEditView view;
    std::vector<std::pair<TmwEditorCommand, char>> seen;
};

TEST_F(EditViewKeys, EveryBindingOfTheTableReachesItsCommand) {
    const auto expected = ExpectedBindings();
    ASSERT_EQ(expected.size(), 74u);
    for (const TBinding& b : expected) {
        Load("one two\r\nthree four\r\n");
        view.Editor().SetCaretXY({5, 1});
        seen.clear();
        SendKey(&view, b.key, b.mods);
        ASSERT_EQ(seen.size(), 1u) << "key " << std::hex << b.key << " mods " << b.mods.toInt();
        EXPECT_EQ(seen[0].first, b.command) << "key " << std::hex << b.key << " mods " << b.mods.toInt();
    }
    // And nothing else is bound.
    EXPECT_EQ(view.Keystrokes().size(), expected.size());
}

// Keypad Enter must give ecLineBreak like Return, and keypad Up must give ecUp. Ctrl+Shift with
// keypad 5 must dispatch nothing, which is why exactly two commands are expected from three keys.
TEST_F(EditViewKeys, KeypadEnterAndKeypadCursorKeysActLikeTheMainOnesButKeypadDigitsSetNoBookmark) {
    SendKey(&view, Qt::Key_Enter, Qt::KeypadModifier);
    SendKey(&view, Qt::Key_Up, Qt::KeypadModifier);
    SendKey(&view, Qt::Key_5, kCtrlShift | Qt::KeypadModifier);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, ecLineBreak);
    EXPECT_EQ(seen[1].first, ecUp);
}

TEST_F(EditViewKeys, CtrlShiftDigitSetsTheBookmarkWhenTheLayoutReportsTheShiftedSymbol) {
    Load("a\r\nb\r\n");
    view.Editor().SetCaretXY({1, 2});
    // On this layout, Shift turns the reported key into the shifted symbol, so the view has to
    // recover digit 5 to set marker 5.
    SendKey(&view, Qt::Key_Percent, kCtrlShift);                   // US layout, no key code
    SendKey(&view, Qt::Key_Ampersand, kCtrlShift, {}, 10 + 6);     // key code of the 7 key
    EXPECT_EQ(view.Editor().Marker(5), 2);
    EXPECT_EQ(view.Editor().Marker(7), 2);
    SendKey(&view, Qt::Key_Percent, kCtrlShift);
    EXPECT_EQ(view.Editor().Marker(5), 0) << "a second time on the same line removes it";
}

TEST_F(EditViewKeys, CtrlZUndoesOneStepEvenWithAMenuShortcutOnTheSameKey) {
    // A main window whose Edit menu has Ctrl+Z running the editor's undo, as the
    // program has: the key must still act once.
    QMainWindow window;
    // The window owns the view as its parent, so the view is not deleted on its own.
    auto* v = new TmwEditView(&window);
    window.setCentralWidget(v);
    QAction undo("&Undo", &window);
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The action calls Undo directly. If both the menu shortcut and the view's own Ctrl+Z binding
    // acted, two steps would be undone: "c", then "ab". The line would then read "" instead of the
    // expected "ab".
    QObject::connect(&undo, &QAction::triggered, [v] { v->Editor().Undo(); });
    window.addAction(&undo);
    window.show();
    window.activateWindow();
    v->setFocus();
    // Window shortcuts only fire in an active window, so the test waits for activation; without it
    // the menu's Ctrl+Z would never compete with the view.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A caret move ends the run of typing: "c" is a step of its own.
    QTest::keyClicks(v, "ab");
    // Left then Right leaves the caret where it was; the only effect is ending the typing run, so
    // "ab" and "c" become two undo steps.
    QTest::keyClick(v, Qt::Key_Left);
    QTest::keyClick(v, Qt::Key_Right);
    QTest::keyClicks(v, "c");
    ASSERT_EQ(v->Editor().LineText(1), "abc");
    QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(v->Editor().LineText(1), "ab");
    // Ctrl+Shift+Z is the table's redo binding, which brings back the "c" step.
    QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(v->Editor().LineText(1), "abc");
}

// Every key here is outside the table. Ctrl+Shift+Up is one example, since Up is bound only bare,
// with Shift or with Ctrl. Each key must reach OnKeyDown exactly once with its code and modifiers
// unchanged, and must leave text, caret and modified flag as they were.
TEST_F(EditViewKeys, KeysOutsideTheTableReachOnKeyDownAndChangeNothing) {
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keyDowns;
    view.SetOnKeyDown([&](int& key, Qt::KeyboardModifiers shift) { keyDowns.push_back({key, shift}); });
    Load("DUP DROP\r\n");
    view.Editor().SetCaretXY({4, 1});
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_E, kCtrl}, {Qt::Key_F, kCtrl}, {Qt::Key_R, kCtrl}, {Qt::Key_F3, kNone},
                {Qt::Key_Escape, kNone}, {Qt::Key_Up, kCtrlShift}, {Qt::Key_X, kAlt}, {Qt::Key_B, kCtrlShift}};
    for (const auto& k : keys) {
        keyDowns.clear();
        // Only Alt+X carries text, to show that a printable character typed with Alt held is not
        // inserted.
        SendKey(&view, k.key, k.mods, k.key == Qt::Key_X ? "x" : "");
        ASSERT_EQ(keyDowns.size(), 1u);
        EXPECT_EQ(keyDowns[0].first, k.key);
        EXPECT_EQ(keyDowns[0].second, k.mods);
    }
    EXPECT_TRUE(seen.empty()) << "no command ran";
    EXPECT_EQ(Text(), "DUP DROP\r\n");
    EXPECT_EQ(view.Editor().CaretXY(), (TPoint{4, 1}));
    EXPECT_FALSE(view.Editor().Modified());
}

TEST_F(EditViewKeys, OnKeyDownCanTakeABoundKeyOrACharacterAway) {
    // The handler gets the key by reference. Setting it to 0 swallows a bound key (Return, no line
    // break) as well as a plain character (q), so only "w" reaches the text.
    view.SetOnKeyDown([](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Q) key = 0;
    });
    SendKey(&view, Qt::Key_Q, kNone, "q");
    SendKey(&view, Qt::Key_Return);
    SendKey(&view, Qt::Key_W, kNone, "w");
    EXPECT_EQ(Text(), "w\r\n");
}

// Each character becomes one ecChar with a single byte. Characters inside Latin-1 keep their code,
// so 0xE9 is stored as byte 0xE9, and anything outside becomes '?'. That gives five commands for
// five keys.
TEST_F(EditViewKeys, PrintableCharactersAreTypedAsLatin1) {
    SendKey(&view, Qt::Key_A, kNone, "a");
    SendKey(&view, Qt::Key_A, kShift, "A");
    SendKey(&view, Qt::Key_Eacute, kNone, QString(QChar(0xE9)));
    SendKey(&view, Qt::Key_unknown, kNone, QString(QChar(0x20AC)));  // outside Latin-1
    SendKey(&view, Qt::Key_AsciiTilde, kNone, "~");
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], std::make_pair(ecChar, 'a'));
    EXPECT_EQ(Text(), "aA\xE9?~\r\n");
}

TEST_F(EditViewKeys, AnErrorWhileTypingLeavesTheViewFollowingTheText) {
    // The hook throws on 'x', so TypeText("ax") propagates the exception to the caller after 'a'
    // has already gone in.
    view.SetOnProcessCommand([](TmwEditorCommand&, char& ch) {
        if (ch == 'x') throw std::runtime_error("no x here");
    });
    int notices = 0;
    view.Editor().AddChangeHandler([&](const TEditorChange&) { ++notices; });
    EXPECT_THROW(view.TypeText("ax"), std::runtime_error);
    EXPECT_EQ(notices, 1) << "the character typed before the error, and taken back with the rest, is told";
    EXPECT_EQ(Text(), "\r\n") << "the text typed in one piece goes in whole or not at all";
    view.TypeText("b");
    EXPECT_EQ(notices, 2) << "later typing is shown too";
    EXPECT_EQ(Text(), "b\r\n");
}

// Qt normally moves focus on Tab; the second focusable widget gives focus a place to go, so
// hasFocus proves the view kept the key.
TEST_F(EditViewKeys, TabStaysInTheEditorAndInsertsBlanksToTheNextStop) {
    QWidget window;
    auto* v = new TmwEditView(&window);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    v->setGeometry(0, 0, 300, 200);
    other->setGeometry(0, 200, 300, 50);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    v->setFocus();
    QTest::keyClicks(v, "ab");
    QTest::keyClick(v, Qt::Key_Tab);
    EXPECT_TRUE(v->hasFocus());
    // After "ab" the caret is at column 3; Tab fills with blanks to the next stop at column 9.
    // That is six blanks, which puts stops every 8 columns starting at 1.
    EXPECT_EQ(v->Editor().LineText(1), "ab      ");
    EXPECT_EQ(v->Editor().CaretX(), 9);
    // The line starts with 'a', so Shift+Tab has no leading blanks to remove and the text stays
    // the same.
    QTest::keyClick(v, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(v->hasFocus());
    EXPECT_EQ(v->Editor().LineText(1), "ab      ");
}

// Shift+Tab (Qt's Backtab) unindents the selected lines, or the caret's line;
// Tab still types a tab.
TEST_F(EditViewKeys, ShiftTabUnindentsTheSelectedLinesOrTheCaretLine) {
    Load("    a\r\n    b\r\n    c\r\n");
    view.Editor().SetCaretXY({5, 3});
    SendKey(&view, Qt::Key_Backtab, kShift);
    EXPECT_EQ(Text(), "    a\r\n    b\r\n  c\r\n");
    view.Editor().SetBlockBegin({1, 1});
    view.Editor().SetBlockEnd({3, 2});
    SendKey(&view, Qt::Key_Backtab, kShift);
    EXPECT_EQ(Text(), "  a\r\n  b\r\n  c\r\n");
    // The block begin is moved onto the caret so the block from the previous step no longer spans
    // lines; Tab must then lengthen the 3-byte line "  a".
    view.Editor().SetCaretXY({1, 1});
    view.Editor().SetBlockBegin({1, 1});
    SendKey(&view, Qt::Key_Tab, kNone);
    EXPECT_GT(view.Editor().LineText(1).size(), 3u) << "Tab typed";
}

TEST_F(EditViewKeys, InputMethodsAndDeadKeysTypeTheComposedCharacter) {
    // A pre-edit event carries no commit string, so the composing "^" must not reach the text.
    QInputMethodEvent preedit("^", {});
    QApplication::sendEvent(&view, &preedit);
    EXPECT_EQ(Text(), "\r\n") << "nothing is typed while composing";
    QInputMethodEvent commit;
    // The committed character U+00EA is inside Latin-1 and is stored as byte 0xEA.
    commit.setCommitString(QString(QChar(0xEA)));  // dead ^ then e
    QApplication::sendEvent(&view, &commit);
    QInputMethodEvent other;
    // This committed character is outside Latin-1 and turns into a single '?'.
    other.setCommitString(QString::fromUtf8("\xE4\xB8\xAD"));  // not in Latin-1
    QApplication::sendEvent(&view, &other);
    EXPECT_EQ(Text(), "\xEA?\r\n");
}

// An input method is told about the text around the caret, and only that much
// of a long line: the caret's place in what it is told is the caret's place in
// the line.
TEST_F(EditViewKeys, InputMethodsSeeTheTextAroundTheCaret) {
    std::string line;
    // A repeating alphabet makes any slice of the line differ from a slice at another offset, so a
    // wrong window position shows up in the comparison.
    for (int i = 0; i < 10000; ++i) line += static_cast<char>('a' + i % 26);
    Load("short\r\n" + line + "\r\n");
    // Caret x is 1-based, so x = 5001 has 5000 bytes before it. At most 1024 bytes are told on
    // each side: none before at x = 1, none after at x = 10001, the line's end. A caret past the
    // end of "short" reports the whole line before it.
    const struct {
        TPoint caret;
        std::string before, after;  // the line's bytes told before and after the caret
    } cases[] = {
        {{4, 1}, "sho", "rt"},
        {{1, 2}, "", line.substr(0, 1024)},
        {{5001, 2}, line.substr(5000 - 1024, 1024), line.substr(5000, 1024)},
        {{10001, 2}, line.substr(10000 - 1024), ""},
        {{10, 1}, "short", ""},  // beyond the end of the line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.caret.x) + "," + std::to_string(c.caret.y));
        view.Editor().SetCaretXY(c.caret);
        // The queries go through the QWidget base, the way a platform input method reaches the
        // widget.
        const QWidget& widget = view;  // what the input method asks
        const QString text = widget.inputMethodQuery(Qt::ImSurroundingText).toString();
        const int at = widget.inputMethodQuery(Qt::ImCursorPosition).toInt();
        // The anchor equals the cursor, so no selected range is reported to the input method.
        EXPECT_EQ(widget.inputMethodQuery(Qt::ImAnchorPosition).toInt(), at);
        EXPECT_EQ(text.left(at).toStdString(), c.before);
        EXPECT_EQ(text.mid(at).toStdString(), c.after);
    }
}

TEST_F(EditViewKeys, TheClipboardCarriesLatin1AndPastesOtherCharactersAsQuestionMarks) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Characters inside Latin-1 paste as their byte. Each character beyond it becomes one '?',
    // whether it is one UTF-16 unit or a surrogate pair.
    clipboard->setText(QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80!"));
    SendKey(&view, Qt::Key_V, kCtrl);
    EXPECT_EQ(Text(), "caf\xE9 ?" "?!\r\n") << "one question mark per character";
    // Halves of a pair standing alone are one each.
    const char16_t halves[] = {u'a', 0xDC00, 0xD800, u'b', 0xD800};
    clipboard->setText(QString::fromUtf16(halves, 5));
    Load("\r\n");
    SendKey(&view, Qt::Key_V, kCtrl);
    EXPECT_EQ(Text(), "a??b?\r\n");

    Load("x\xE9y\r\n");
    view.Editor().SetBlockBegin({1, 1});
    // The block from (1,1) to (4,1) covers the three bytes; byte 0xE9 goes out as U+00E9 and
    // appears in the mime data in its UTF-8 form.
    view.Editor().SetBlockEnd({4, 1});
    SendKey(&view, Qt::Key_C, kCtrl);
    EXPECT_EQ(clipboard->text(), QString::fromUtf8("x\xC3\xA9y"));
    // Other programs read it as UTF-8 text; pasted back, it is the same bytes.
    ASSERT_TRUE(clipboard->mimeData()->hasText());
    EXPECT_EQ(clipboard->mimeData()->data("text/plain;charset=utf-8"), QByteArray("x\xC3\xA9y"));
    EXPECT_EQ(clipboard->mimeData()->data("text/plain"), QByteArray("x\xC3\xA9y"));
    // Bytes 0x80 and 0xFF survive a copy and paste as themselves. The second paste lands after the
    // first because nothing is selected after Load.
    Load("\x80\xFF\r\n");
    view.Editor().SelectAll();
    SendKey(&view, Qt::Key_C, kCtrl);
    Load("\r\n");
    SendKey(&view, Qt::Key_V, kCtrl);
    SendKey(&view, Qt::Key_V, kCtrl);
    EXPECT_EQ(Text(), "\x80\xFF\x80\xFF\r\n");
}

TEST_F(EditViewKeys, InsertSwitchesTheCaretBetweenBarAndBlock) {
    // In insert mode the caret is a 2-pixel bar. Insert runs ecToggleMode into overwrite mode, and
    // the caret becomes a full cell, CharWidth wide and LineHeight high.
    EXPECT_EQ(view.CaretRect().width(), 2);
    SendKey(&view, Qt::Key_Insert);
    EXPECT_FALSE(view.Editor().InsertMode());
    EXPECT_EQ(view.CaretRect().width(), view.CharWidth());
    EXPECT_EQ(view.CaretRect().height(), view.LineHeight());
}

}  // namespace
}  // namespace orbelin::test
