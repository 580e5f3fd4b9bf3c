// The editor view with folded blocks: rows show visible lines only, the fold
// column's signs and clicks, the folded block's mark and its hover text, the
// scroll range in visible lines.
#include <QFontInfo>
#include <QHelpEvent>
#include <QTextDocument>
#include <QScrollBar>
#include <QToolTip>
#include <gtest/gtest.h>

#include "EditViewTestSupport.h"

namespace orbelin::test {
namespace {

// Lines that start with "{" open a block; a click folds it up to the next
// line that starts with "}".
class TBraceFolds final : public TFoldProvider {
public:
    explicit TBraceFolds(TmwCustomEdit& e) : editor(e) {}
    bool OpensBlock(int line) override { return editor.Line(line).starts_with("{"); }
    void ToggleFold(int line) override {
        toggled.push_back(line);
        if (editor.UnfoldHeader(line)) return;
        for (int n = line + 1; n <= editor.LineCount(); ++n)
            if (editor.Line(n).starts_with("}")) {
                editor.Fold({line, n});
                return;
            }
    }
    TmwCustomEdit& editor;
    std::vector<int> toggled;
};

std::string Numbered(int count, int from = 1) {
    std::string text;
    for (int n = from; n < from + count; ++n) text += "line" + std::to_string(n) + "\r\n";
    return text;
}

class EditViewFold : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(400, 10 * 20);
        view.show();
        view.SetHighLighter(&hl);
    }
    // The text area of one row.
    QImage Row(const QImage& image, int row) const {
        return image.copy(TmwEditView::kGutterWidth, row * view.LineHeight(),
                          image.width() - TmwEditView::kGutterWidth, view.LineHeight());
    }
    TTestHighLighter hl;
    TmwEditView view;
};

TEST_F(EditViewFold, RowsShowTheVisibleLinesAsIfTheHiddenOnesWereGone) {
    view.Editor().LoadFromBytes(Numbered(30));
    view.Editor().Fold({2, 12});
    view.Editor().Fold({14, 20});
    TmwEditView plain;
    plain.resize(view.size());
    plain.show();
    plain.SetHighLighter(&hl);
    // The same text without the hidden lines.
    plain.Editor().LoadFromBytes(Numbered(2) + Numbered(3, 12) + Numbered(11, 20));
    const QImage folded = Paint(view), unfolded = Paint(plain);
    for (int row = 0; row < view.Editor().LinesInWindow(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(view.LineOnRow(row), plain.LineOnRow(row) + (row < 2 ? 0 : row < 5 ? 9 : 14));
        if (row == 1 || row == 4) continue;  // the first lines, with their marks
        EXPECT_EQ(Row(folded, row), Row(unfolded, row));
    }
    // The first lines carry their mark after the text, nothing else changes.
    const QRect mark = view.FoldMarkRect(2);
    ASSERT_FALSE(mark.isEmpty());
    EXPECT_EQ(mark.top() / view.LineHeight(), 1);
    EXPECT_GE(mark.left(), TmwEditView::kGutterWidth + TmwEditView::kTextMargin + 5 * view.CharWidth());
    EXPECT_NE(Row(folded, 1), Row(unfolded, 1));
    EXPECT_EQ(Row(folded, 1).copy(0, 0, mark.left() - TmwEditView::kGutterWidth, view.LineHeight()),
              Row(unfolded, 1).copy(0, 0, mark.left() - TmwEditView::kGutterWidth, view.LineHeight()));
    EXPECT_TRUE(view.FoldMarkRect(3).isEmpty());
    // A row beyond the last line shows none.
    view.Editor().SetTopLine(30);
    const int rows = view.Editor().LinesInWindow();
    EXPECT_EQ(view.LineOnRow(rows - 1), 30);
    EXPECT_EQ(view.LineOnRow(rows), 0);
}

TEST_F(EditViewFold, ScrollRangeAndPagingCountVisibleLines) {
    view.Editor().LoadFromBytes(Numbered(100));
    const int rows = view.Editor().LinesInWindow();
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 100 - rows);
    view.Editor().Fold({10, 61});  // hides 50 lines
    EXPECT_EQ(bar->maximum(), 50 - rows);
    // Dragging the bar to its end shows the last line at the bottom.
    bar->setValue(bar->maximum());
    EXPECT_EQ(view.LineOnRow(rows - 1), 100);
    EXPECT_EQ(view.ScrollHintText(), QStringLiteral("Top line: %1").arg(100 - rows + 1));
    // Page Down from the top moves over the fold as over one line.
    bar->setValue(0);
    view.Editor().SetCaretXY({1, 1});
    SendKey(&view, Qt::Key_PageDown);
    EXPECT_EQ(view.Editor().CaretY(), 1 + rows + 50);
    EXPECT_EQ(view.Editor().TopLine(), 1 + rows + 50);
}

TEST_F(EditViewFold, FoldColumnSignsAndClicks) {
    view.Editor().LoadFromBytes("{ a\r\n  b\r\n  c\r\n} \r\nd\r\n{ e\r\n}\r\n");
    TBraceFolds folds(view.Editor());
    auto signColumn = [&](int row) {
        return Paint(view).copy(TmwEditView::kBookmarkWidth, row * view.LineHeight(), TmwEditView::kFoldColumnWidth,
                                view.LineHeight());
    };
    // Without a provider no signs; with one, a sign on each line it names.
    const QImage empty = signColumn(0);
    EXPECT_EQ(empty, signColumn(1));
    view.SetFoldProvider(&folds);
    EXPECT_NE(signColumn(0), empty);
    EXPECT_EQ(signColumn(1), empty);
    const QImage open = signColumn(0);

    const QPointF sign(TmwEditView::kBookmarkWidth + TmwEditView::kFoldColumnWidth / 2.0, view.LineHeight() / 2.0);
    SendMouse(view, QEvent::MouseButtonPress, sign);
    SendMouse(view, QEvent::MouseButtonRelease, sign, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(folds.toggled, std::vector<int>{1});
    EXPECT_EQ(view.Editor().Folds().Folds(), (std::vector<TFold>{{1, 4}}));
    EXPECT_EQ(view.Editor().CaretXY(), (TPoint{1, 1})) << "a click on the column moves no caret";
    // The folded sign differs from the open one; the row below is line 4.
    EXPECT_NE(signColumn(0), open);
    EXPECT_EQ(view.LineOnRow(1), 4);
    // A click on row 3 (line 6) folds that block; without a provider, a click
    // on a folded block's sign unfolds it.
    SendMouse(view, QEvent::MouseButtonPress, sign + QPointF(0, 3 * view.LineHeight()));
    EXPECT_EQ(folds.toggled, (std::vector<int>{1, 6}));
    EXPECT_EQ(view.Editor().Folds().Folds(), (std::vector<TFold>{{1, 4}}));  // closes on the next line
    view.SetFoldProvider(nullptr);
    SendMouse(view, QEvent::MouseButtonPress, sign);
    EXPECT_TRUE(view.Editor().Folds().Empty());
}

// The tip shows the first 20 hidden lines in the editor's font, tabs as the
// editor shows them (to the next tab stop).
TEST_F(EditViewFold, HoveringTheMarkShowsTheFirstHiddenLines) {
    std::string text = Numbered(40);
    text.replace(text.find("line5"), 5, "\tli<5");
    view.Editor().LoadFromBytes(text);
    view.Editor().SetTabWidth(4);
    view.Editor().Fold({3, 30});
    const QRect mark = view.FoldMarkRect(3);
    ASSERT_FALSE(mark.isEmpty());
    QHelpEvent over(QEvent::ToolTip, mark.center(), view.viewport()->mapToGlobal(mark.center()));
    QApplication::sendEvent(view.viewport(), &over);
    const QString tip = QToolTip::text();
    EXPECT_EQ(tip, view.FoldTipText(3));
    QTextDocument shown;
    shown.setHtml(tip);
    std::string expected;
    for (int n = 4; n <= 23; ++n)
        expected += (n > 4 ? "\n" : "") + (n == 5 ? std::string("    li<5") : "line" + std::to_string(n));
    EXPECT_EQ(shown.toPlainText().toStdString(), expected);
    EXPECT_TRUE(tip.contains(QFontInfo(view.Font()).family())) << tip.toStdString();
    EXPECT_TRUE(view.FoldTipText(4).isEmpty());
    EXPECT_EQ(view.Editor().HiddenText(3, 2), "line4\n\tli<5");
    QToolTip::hideText();
}

}  // namespace
}  // namespace orbelin::test
