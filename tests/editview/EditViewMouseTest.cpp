// The editor view's mouse and scrolling: caret placement, selecting, word
// selection, drag-and-drop of the selection, the wheel, the scroll bars and the
// scroll hint.
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "EditViewTestSupport.h"
#include "EditorTestSupport.h"

namespace orbelin::test {
namespace {

// Click and Drag aim at the left edge of a cell (CellLeft), so the view maps the point to that
// cell's own column rather than rounding to the next one.
class EditViewMouse : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(500, 300);
        view.show();
    }
    // A press and a release at the same point with no move in between, so no drag can start.
    void Click(int column, int line, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF at = CellLeft(view, column, line);
        SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
        SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
    }
    void Drag(TPoint from, TPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF a = CellLeft(view, from.x, from.y), b = CellLeft(view, to.x, to.y);
        SendMouse(view, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, mods);
        // The moves carry the left button in the buttons argument, so the view sees a drag in
        // progress; the halfway move comes before the final point.
        SendMouse(view, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton, mods);
        SendMouse(view, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, mods);
        SendMouse(view, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, mods);
    }

    TmwEditView view;
};

TEST_F(EditViewMouse, ClickPlacesTheCaretAlsoBeyondTheEndOfALine) {
    // In pictures, '|' is the caret, '[' and ']' bound the selection, and '~' marks columns past a
    // line's end. Clicking column 10 of "abc" leaves the caret six columns beyond the text.
    SetPicture(view.Editor(), "|abc\ndefgh");
    Click(3, 2);
    EXPECT_EQ(Picture(view.Editor()), "abc\nde|fgh");
    Click(10, 1);
    EXPECT_EQ(Picture(view.Editor()), "abc~~~~~~|\ndefgh");
    Click(2, 9);
    EXPECT_EQ(view.Editor().CaretXY(), (TPoint{2, 2})) << "below the text: the last line";
}

TEST_F(EditViewMouse, ClickOnATabLandsOnTheTabsColumn) {
    view.Editor().LoadFromBytes("\tx\r\n");
    // The tab fills display columns 1 to 8, so a click at column 5 lands on the tab itself
    // (character 1). Column 10 is past the 'x' at display column 9, which gives character 3.
    Click(5, 1);
    EXPECT_EQ(view.Editor().CaretXY(), (TPoint{1, 1}));
    Click(10, 1);
    EXPECT_EQ(view.Editor().CaretXY(), (TPoint{3, 1}));
}

TEST_F(EditViewMouse, DragSelectsAndShiftClickExtendsFromTheAnchor) {
    SetPicture(view.Editor(), "|one two\nthree four");
    // The press at (2,1) becomes the anchor. Later Shift-clicks move only the caret end, even to
    // before the anchor at (1,1), where the selection is just "o".
    Drag({2, 1}, {4, 2});
    EXPECT_EQ(Picture(view.Editor()), "o[ne two\nthr|]ee four");
    Click(7, 2, Qt::ShiftModifier);
    EXPECT_EQ(Picture(view.Editor()), "o[ne two\nthree |]four");
    Click(1, 1, Qt::ShiftModifier);
    EXPECT_EQ(Picture(view.Editor()), "[|o]ne two\nthree four");
}

TEST_F(EditViewMouse, DoubleClickSelectsAWord) {
    SetPicture(view.Editor(), "|  :: DUP#3 DROP");
    const QPointF at = CellLeft(view, 8, 1);
    // Press, release, double-click, release is the order in which Qt delivers a real double click.
    // Column 8 falls inside "DUP#3", which must be taken whole.
    SendMouse(view, QEvent::MouseButtonPress, at);
    SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonDblClick, at);
    SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.Editor().SelText(), "DUP#3");
}

TEST_F(EditViewMouse, DraggingTheSelectionMovesItInOneUndoStep) {
    const struct {
        const char* before;
        TPoint from, to;
        const char* after;
    } cases[] = {
        {"[AB]| cd ef", {1, 1}, {7, 1}, " cd [AB|]ef"},
        {"ab cd [EF]|", {8, 1}, {1, 1}, "[EF|]ab cd "},
        {"[xy\nz]|w\nend", {1, 1}, {4, 3}, "w\nend[xy\nz|]"},
        {"a[bcdef|]g", {2, 1}, {5, 1}, "a[bcdef|]g"},  // dropped into itself: nothing
    };
    for (const auto& c : cases) {
        SetPicture(view.Editor(), c.before);
        Drag(c.from, c.to);
        EXPECT_EQ(Picture(view.Editor()), c.after) << c.before;
        // Undo is only checked for cases that changed. The expected text is the picture with its
        // markers dropped and each "\n" turned into "\r\n", as SaveToBytes writes.
        if (std::string(c.before) != c.after) {
            view.Editor().Undo();
            std::string plain;
            for (const char* p = c.before; *p; ++p)
                if (*p != '[' && *p != ']' && *p != '|') plain += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
            EXPECT_EQ(view.Editor().SaveToBytes(), plain + "\r\n") << "one undo step restores " << c.before;
        }
    }
}

TEST_F(EditViewMouse, CtrlDragCopiesTheSelection) {
    SetPicture(view.Editor(), "[AB]| cd");
    // With Ctrl held, the original "AB" stays in place and a selected copy is inserted at column
    // 5.
    Drag({1, 1}, {5, 1}, Qt::ControlModifier);
    EXPECT_EQ(Picture(view.Editor()), "AB c[AB|]d");
}

TEST_F(EditViewMouse, AClickInsideTheSelectionWithoutDraggingJustPlacesTheCaret) {
    SetPicture(view.Editor(), "[abcdef]|");
    // The press inside the selection could start a drag; a release without a move instead
    // collapses the selection to a caret at the clicked column.
    Click(3, 1);
    EXPECT_EQ(Picture(view.Editor()), "ab|cdef");
}

TEST_F(EditViewMouse, WheelAndScrollBarsMoveTheTopLine) {
    std::string text;
    for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n";
    view.Editor().LoadFromBytes(text);
    QScrollBar* bar = view.verticalScrollBar();
    // The bar's value is TopLine minus 1, so with 200 lines its range ends at 200 - LinesInWindow
    // and one page is one window of lines.
    EXPECT_EQ(bar->maximum(), 200 - view.Editor().LinesInWindow());
    EXPECT_EQ(bar->pageStep(), view.Editor().LinesInWindow());

    const QPointF at(100, 50);
    // A delta of -120 is one wheel notch toward the user, which must scroll down.
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_GT(view.Editor().TopLine(), 1);
    EXPECT_EQ(bar->value(), view.Editor().TopLine() - 1);

    bar->setValue(99);
    EXPECT_EQ(view.Editor().TopLine(), 100);
    view.Editor().CommandProcessor(ecEditorTop);
    EXPECT_EQ(bar->value(), 0) << "the bar follows the core";

    bar->setSliderDown(true);
    bar->setSliderPosition(41);
    EXPECT_EQ(view.ScrollHintText(), "Top line: 42");
    bar->setSliderDown(false);
}

TEST_F(EditViewMouse, ResizingTellsTheCoreItsWindowInLinesAndColumns) {
    view.resize(600, 400);
    // Integer division leaves a partly visible last line uncounted; columns are counted after the
    // gutter and the text margin in the same way.
    const int lines = view.viewport()->height() / view.LineHeight();
    EXPECT_EQ(view.Editor().LinesInWindow(), lines);
    EXPECT_EQ(view.Editor().CharsInWindow(),
              (view.viewport()->width() - TmwEditView::kGutterWidth - TmwEditView::kTextMargin) / view.CharWidth());
}

TEST_F(EditViewMouse, CaretPixelPosFollowsScrollAndTabs) {
    view.resize(600, 400);
    TmwCustomEdit& e = view.Editor();
    const int left = TmwEditView::kGutterWidth + TmwEditView::kTextMargin;
    const int w = view.CharWidth();
    const int h = view.LineHeight();
    e.LoadFromBytes(std::string(60, '\n'));
    e.SetTopLine(3);
    e.SetCaretXY({5, 4});
    EXPECT_EQ(view.CaretPixelPos(), (TPoint{left + 4 * w, h + 1}));
    EXPECT_EQ(view.CaretRect().topLeft(), QPoint(left + 4 * w, h));
    e.SetLeftChar(3);
    EXPECT_EQ(view.CaretPixelPos(), (TPoint{left + 2 * w, h + 1}));
    e.LoadFromBytes("\tx");
    e.SetCaretXY({2, 1});
    // After the tab, character 2 sits at display column 9, eight cell widths from the left edge.
    EXPECT_EQ(view.CaretPixelPos(), (TPoint{left + 8 * w, 1})) << "after a tab of eight columns";
}

}  // namespace
}  // namespace orbelin::test
