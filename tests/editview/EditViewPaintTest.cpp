// The editor view's painting and fonts: token colours sampled from the painted
// image, tabs, selection, the gutter with its bookmarks, the right edge, the
// colour mapping and the font rule.
#include <QElapsedTimer>
#include <QFontInfo>
#include <QTest>
#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "EditViewTestSupport.h"
#include "editview/EditColors.h"
#include "editview/EditFont.h"

namespace orbelin::test {
namespace {

constexpr TColor kKeyFg = 0x000000C0;    // dark red
constexpr TColor kKeyBg = 0x00E0FFE0;    // pale green
constexpr TColor kTextFg = 0x00A00000;   // dark blue
constexpr TColor kTextBg = 0x00D0F0FF;   // pale orange
constexpr TColor kBlankBg = 0x00FFE0E0;  // pale blue
constexpr TColor kEolBg = 0x000000FF;    // red: must never show

QColor Q(TColor c, const QWidget& w) { return ToQColor(c, w.palette()); }

// Glyphs are anti-aliased: a text colour shows as some pixel close to it.
bool Shows(const std::set<QRgb>& colors, QRgb target) {
    return std::any_of(colors.begin(), colors.end(), [target](QRgb c) {
        return std::abs(qRed(c) - qRed(target)) < 24 && std::abs(qGreen(c) - qGreen(target)) < 24 &&
               std::abs(qBlue(c) - qBlue(target)) < 24;
    });
}

class EditViewPaint : public ::testing::Test {
protected:
    void SetUp() override {
        hl.Attr(TTestHighLighter::kKey).SetForeground(kKeyFg);
        hl.Attr(TTestHighLighter::kKey).SetBackground(kKeyBg);
        hl.Attr(TTestHighLighter::kText).SetForeground(kTextFg);
        hl.Attr(TTestHighLighter::kText).SetBackground(kTextBg);
        hl.Attr(TTestHighLighter::kBlank).SetBackground(kBlankBg);
        hl.Attr(TTestHighLighter::kEol).SetBackground(kEolBg);
        view.resize(500, 300);
        view.show();
        view.SetHighLighter(&hl);
    }

    // Colours found inside the cells of display columns [from, to) of a line.
    std::set<QRgb> CellColors(const QImage& image, int line, int from, int to) const {
        std::set<QRgb> colors;
        const int x0 = TmwEditView::kGutterWidth + TmwEditView::kTextMargin + (from - 1) * view.CharWidth();
        const int x1 = x0 + (to - from) * view.CharWidth();
        for (int y = (line - 1) * view.LineHeight(); y < line * view.LineHeight(); ++y)
            for (int x = x0; x < x1; ++x) colors.insert(image.pixel(x, y) & 0xFFFFFF);
        return colors;
    }
    QRgb Rgb(TColor c) const { return Q(c, view).rgb() & 0xFFFFFF; }

    TTestHighLighter hl;
    TmwEditView view;
};

TEST_F(EditViewPaint, EachTokenIsPaintedInItsAttributesColours) {
    view.Editor().LoadFromBytes("HHH  hhh\r\n");
    const QImage image = Paint(view);
    const auto key = CellColors(image, 1, 1, 4);
    const auto blank = CellColors(image, 1, 4, 6);
    const auto text = CellColors(image, 1, 6, 9);
    EXPECT_TRUE(key.count(Rgb(kKeyBg)) && Shows(key, Rgb(kKeyFg)));
    EXPECT_FALSE(Shows(key, Rgb(kTextFg)) || key.count(Rgb(kTextBg)));
    EXPECT_EQ(blank, std::set<QRgb>{Rgb(kBlankBg)});
    EXPECT_TRUE(text.count(Rgb(kTextBg)) && Shows(text, Rgb(kTextFg)));
    EXPECT_FALSE(Shows(text, Rgb(kKeyFg)) || text.count(Rgb(kKeyBg)));
    // Past the end of the line: the window colour, no end-of-line token.
    EXPECT_EQ(CellColors(image, 1, 9, 20), std::set<QRgb>{Q(clWindow, view).rgb() & 0xFFFFFF});
}

// The highlighter scans the line as stored; a tab's token covers every cell the
// tab is shown in.
TEST_F(EditViewPaint, ATabIsPaintedOverItsCellsInItsTokensColours) {
    view.Editor().LoadFromBytes("\tKEY\r\n");
    const QImage image = Paint(view);
    EXPECT_EQ(CellColors(image, 1, 1, 9), std::set<QRgb>{Rgb(kBlankBg)});
    EXPECT_TRUE(CellColors(image, 1, 9, 12).count(Rgb(kKeyBg)));
}

// While the window is idle the view derives line states ahead, a slice at a
// time: afterwards a jump to the last line of a long text scans nothing, and
// after an edit at the top the states below are derived again the same way.
TEST_F(EditViewPaint, LineStatesAreDerivedAheadWhileIdle) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "KEY text\r\n";
    view.Editor().LoadFromBytes(text);
    auto idleUntilDerived = [&] {
        QElapsedTimer waited;
        waited.start();
        int scanned = -1;
        // Done when a further wait scans nothing more.
        while (hl.linesScanned != scanned && waited.elapsed() < 10000) {
            scanned = hl.linesScanned;
            QApplication::processEvents(QEventLoop::AllEvents, 100);
            QTest::qWait(120);
        }
    };
    idleUntilDerived();
    EXPECT_GE(hl.linesScanned, 19999) << "every line's start state derived";
    hl.ForgetScans();
    view.Editor().LineStartState(20000);
    EXPECT_EQ(hl.linesScanned, 0);
    view.Editor().MoveCaret({1, 1}, false);
    view.Editor().CommandProcessor(ecChar, '(');  // the rest of the text is now a comment
    view.Editor().CommandProcessor(ecChar, ' ');
    idleUntilDerived();
    EXPECT_GE(hl.linesScanned, 19999);
    hl.ForgetScans();
    view.Editor().LineStartState(20000);
    EXPECT_EQ(hl.linesScanned, 0);
}

// A jump far below the known line states (the end of a huge document right
// after opening it) derives at most the view's limit of them at once; the text
// waits, never in colours guessed, while the rest is derived a slice at a time,
// and the view then repaints itself, exactly as a view that derived everything
// first.
TEST_F(EditViewPaint, AJumpFarBelowTheKnownStatesLeavesTheTextOutUntilItsStatesAreKnown) {
    // Each line's colours depend on the line above: comments span lines.
    std::string text;
    for (int i = 0; i < 30000; ++i) text += i % 2 ? "close ) KEY text\r\n" : "KEY text (\r\n";
    constexpr std::size_t kLimit = 16000;  // bytes
    constexpr int kTop = 29980;
    view.SetPaintStatesBytes(kLimit);
    view.Editor().LoadFromBytes(text);
    view.Editor().SetTopLine(kTop);
    hl.ForgetScans();

    // Paints of the window that find the screen's states known.
    struct TPaints : QObject {
        explicit TPaints(TmwCustomEdit& editor) : editor(editor) {}
        TmwCustomEdit& editor;
        int ready = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && editor.LineStatesKnown() >= kTop) ++ready;
            return false;
        }
    } paints(view.Editor());
    view.viewport()->installEventFilter(&paints);

    const QImage waiting = Paint(view);
    // Lines of 10 bytes and more, each counted with its end.
    EXPECT_LE(hl.linesScanned, static_cast<int>(kLimit / 11) + 1) << "at most the limit at once";
    const int rows = view.viewport()->height() / view.LineHeight();
    for (int row = 1; row <= rows; ++row)
        EXPECT_EQ(CellColors(waiting, row, 1, 17), std::set<QRgb>{Q(clWindow, view).rgb() & 0xFFFFFF}) << row;

    QElapsedTimer waited;
    waited.start();
    while (view.Editor().LineStatesKnown() < view.Editor().LineCount() && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QTest::qWait(50);
    EXPECT_GE(paints.ready, 1) << "repainted by itself once the states are known";
    view.viewport()->removeEventFilter(&paints);

    TmwEditView reference;
    reference.resize(view.size());
    reference.show();
    reference.SetHighLighter(&hl);
    reference.Editor().LoadFromBytes(text);
    reference.Editor().SetTopLine(kTop);
    const QImage shown = Paint(view);
    EXPECT_EQ(shown, Paint(reference));
    EXPECT_TRUE(CellColors(shown, 1, 9, 12).count(Rgb(kKeyBg))) << "a line after a comment's end";
    reference.SetHighLighter(nullptr);
}

TEST_F(EditViewPaint, AttributeChangesRepaintWithoutRescanningLineStates) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "KEY text\r\n";
    view.Editor().LoadFromBytes(text);
    Paint(view);
    const int visible = view.Editor().LinesInWindow();
    hl.linesScanned = 0;
    hl.Attr(TTestHighLighter::kKey).SetBackground(kTextBg);
    const QImage image = Paint(view);
    EXPECT_TRUE(CellColors(image, 1, 1, 4).count(Rgb(kTextBg)));
    EXPECT_LE(hl.linesScanned, visible + 1) << "only the painted lines are scanned";
}

TEST_F(EditViewPaint, RepaintingUnchangedLinesScansNoneAndAKeystrokeScansItsLineOnce) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "KEY text ( more )\r\n";
    view.Editor().LoadFromBytes(text);
    const QImage first = Paint(view);
    hl.linesScanned = 0;
    EXPECT_EQ(Paint(view), first);
    EXPECT_EQ(hl.linesScanned, 0);
    view.Editor().SetCaretXY({4, 3});
    view.ExecuteCommand(ecChar, 'S');
    Paint(view);
    EXPECT_EQ(hl.linesScanned, 1) << "the typed-on line, for its tokens and the states after it";
}

// A rectangle of the window painted alone (what a caret blink repaints) looks as
// it does in the whole window, tabs, selection and sideways scrolling included,
// and costs no scan of an unchanged line however long.
TEST_F(EditViewPaint, APartPaintedAloneLooksAsInTheWholeWindowAndScansNothing) {
    std::string longLine;
    for (int i = 0; i < 20000; ++i) longLine += i % 7 ? "word " : "KEY\t";
    view.Editor().LoadFromBytes("a\tKEY text\r\n" + longLine + "\r\nlast line\r\n");
    view.Editor().SetBlockBegin({3, 1});
    view.Editor().SetBlockEnd({int(longLine.size()) - 40, 2});
    for (const int leftChar : {1, 3, int(view.Editor().CharToDisplayColumn(2, int(longLine.size()))) - 30}) {
        view.Editor().SetLeftChar(leftChar);
        const QImage whole = Paint(view);
        hl.linesScanned = 0;
        for (const QRect part : {QRect(TmwEditView::kGutterWidth + 5 * view.CharWidth() - 1, view.LineHeight() - 1,
                                       2 + 2, view.LineHeight() + 2),
                                 QRect(TmwEditView::kGutterWidth + 17 * view.CharWidth() + 3, 2,
                                       3 * view.CharWidth(), 3 * view.LineHeight())}) {
            QImage image(view.viewport()->size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter p(&image);
            p.setClipRect(part);
            view.PaintText(p, part);
            p.end();
            EXPECT_EQ(image.copy(part), whole.copy(part)) << "left column " << leftChar;
        }
        EXPECT_EQ(hl.linesScanned, 0) << "left column " << leftChar;
    }
}

TEST_F(EditViewPaint, BoldAttributesAreMeasuredIntoTheCell) {
    // Needs a fixed-pitch face whose bold is taller than its regular.
    QFont face("Nimbus Mono PS");
    face.setPointSize(10);
    QFont bold = face;
    bold.setBold(true);
    const int regularHeight = int(std::ceil(QFontMetricsF(face).height()));
    const int boldHeight = int(std::ceil(QFontMetricsF(bold).height()));
    if (!IsFixedPitch(face) || regularHeight == boldHeight)
        GTEST_SKIP() << "no fixed-pitch face here whose bold is taller than its regular";
    view.SetFont(face);
    EXPECT_EQ(view.LineHeight(), regularHeight);
    hl.Attr(TTestHighLighter::kKey).SetStyle(fsBold | fsItalic);
    EXPECT_EQ(view.LineHeight(), boldHeight);
    EXPECT_EQ(view.CaretRect().height(), boldHeight) << "the caret is as high as a line of bold text";
    hl.Attr(TTestHighLighter::kKey).SetStyle(fsItalic);
    EXPECT_EQ(view.LineHeight(), regularHeight);
}

TEST_F(EditViewPaint, SelectionIsPaintedInTheHighlightColours) {
    view.Editor().LoadFromBytes("HHHHHH\r\nhh\r\n");
    view.Editor().SetBlockBegin({3, 1});
    view.Editor().SetBlockEnd({2, 2});
    const QImage image = Paint(view);
    const QRgb highlight = Q(clHighlight, view).rgb() & 0xFFFFFF;
    EXPECT_FALSE(CellColors(image, 1, 1, 3).count(highlight));
    EXPECT_TRUE(CellColors(image, 1, 3, 7).count(highlight));
    EXPECT_FALSE(CellColors(image, 1, 3, 7).count(Rgb(kKeyBg)));
    EXPECT_EQ(CellColors(image, 1, 7, 8), std::set<QRgb>{highlight}) << "the line break is selected";
    EXPECT_TRUE(CellColors(image, 2, 1, 2).count(highlight));
    EXPECT_FALSE(CellColors(image, 2, 2, 3).count(highlight));
}

TEST_F(EditViewPaint, GutterShowsBookmarksOnTheirLinesAndTheRightEdgeStandsAfterColumn80) {
    view.resize(900, 300);
    view.Editor().LoadFromBytes("a\r\nb\r\nc\r\nd\r\n");
    view.Editor().SetMarker(3, 2);
    view.Editor().SetMarker(0, 4);
    const QImage image = Paint(view);
    const QRgb face = Q(clBtnFace, view).rgb() & 0xFFFFFF;
    auto gutterRow = [&](int line) {
        std::set<QRgb> colors;
        for (int y = (line - 1) * view.LineHeight(); y < line * view.LineHeight(); ++y)
            for (int x = 0; x < TmwEditView::kGutterWidth; ++x) colors.insert(image.pixel(x, y) & 0xFFFFFF);
        return colors;
    };
    EXPECT_EQ(gutterRow(1), std::set<QRgb>{face});
    EXPECT_GT(gutterRow(2).size(), 2u) << "a mark with its digit";
    EXPECT_EQ(gutterRow(3), std::set<QRgb>{face});
    EXPECT_GT(gutterRow(4).size(), 2u);
    EXPECT_EQ(image.pixel(TmwEditView::kGutterWidth - 1, view.LineHeight() * 6) & 0xFFFFFF, face)
        << "the gutter runs below the last line";

    const int edge = TmwEditView::kGutterWidth + TmwEditView::kTextMargin + 80 * view.CharWidth();
    EXPECT_EQ(image.pixel(edge, view.LineHeight() * 6) & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_NE(image.pixel(edge - 1, view.LineHeight() * 6) & 0xFFFFFF, 0xC0C0C0u);

    // Scrolled sideways, the edge moves with the text.
    view.Editor().SetLeftChar(11);
    const QImage scrolled = Paint(view);
    EXPECT_EQ(scrolled.pixel(edge - 10 * view.CharWidth(), view.LineHeight() * 6) & 0xFFFFFF, 0xC0C0C0u);
}

// A provider's marks are boxes behind the text, in display columns (after tabs),
// on the lines asked for.
TEST_F(EditViewPaint, MarksOfTheProviderArePaintedBehindTheText) {
    constexpr TColor kMark = 0x0080FFFF;  // pale yellow
    struct TOneMark : TLineMarkProvider {
        std::vector<std::pair<int, int>> asked;
        void LineMarks(int first, int last, std::vector<TLineMark>& marks) override {
            asked.emplace_back(first, last);
            if (first <= 2 && 2 <= last) marks.push_back({2, 3, 2, kMark});
        }
    } provider;
    TmwEditView plain;
    plain.resize(500, 300);
    plain.show();
    plain.Editor().SetTabWidth(8);
    plain.Editor().LoadFromBytes("x\r\na\tbb cc\r\n");
    plain.SetMarkProvider(&provider);
    const QImage image = Paint(plain);
    ASSERT_FALSE(provider.asked.empty());
    EXPECT_EQ(provider.asked.back().first, 1);
    const QRgb mark = ToQColor(kMark, plain.palette()).rgb() & 0xFFFFFF;
    auto cells = [&](int from, int to) {
        std::set<QRgb> colors;
        const int x0 = TmwEditView::kGutterWidth + TmwEditView::kTextMargin + (from - 1) * plain.CharWidth();
        for (int y = plain.LineHeight(); y < 2 * plain.LineHeight(); ++y)
            for (int x = x0; x < x0 + (to - from) * plain.CharWidth(); ++x) colors.insert(image.pixel(x, y) & 0xFFFFFF);
        return colors;
    };
    EXPECT_TRUE(cells(9, 11).count(mark));   // "bb", after the tab
    EXPECT_FALSE(cells(2, 9).count(mark));   // the tab
    EXPECT_FALSE(cells(11, 14).count(mark)); // " cc"
    EXPECT_TRUE(Shows(cells(9, 11), Q(clWindowText, plain).rgb() & 0xFFFFFF));  // the text on top
}

TEST(EditColors, FixedColoursAreBGRAndSystemColoursFollowThePalette) {
    QPalette pal;
    pal.setColor(QPalette::Base, QColor(1, 2, 3));
    pal.setColor(QPalette::Text, QColor(4, 5, 6));
    pal.setColor(QPalette::Button, QColor(7, 8, 9));
    pal.setColor(QPalette::Highlight, QColor(10, 11, 12));
    pal.setColor(QPalette::HighlightedText, QColor(13, 14, 15));
    EXPECT_EQ(ToQColor(0x00123456, pal), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(ToQColor(clSilver, pal), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(ToQColor(clMaroon, pal), QColor(0x80, 0, 0));
    EXPECT_EQ(ToQColor(clWindow, pal), QColor(1, 2, 3));
    EXPECT_EQ(ToQColor(clWindowText, pal), QColor(4, 5, 6));
    EXPECT_EQ(ToQColor(clBtnFace, pal), QColor(7, 8, 9));
    EXPECT_EQ(ToQColor(clHighlight, pal), QColor(10, 11, 12));
    EXPECT_EQ(ToQColor(clHighlightText, pal), QColor(13, 14, 15));
    EXPECT_EQ(ToQColor(0x80000063u, pal), QColor(4, 5, 6)) << "an unknown index paints as text";
}

TEST(EditFont, AProportionalChoiceKeepsTheEditorFaceAndTakesSizeAndStyle) {
    TmwEditView view;
    const QString ownFamily = QFontInfo(view.Font()).family();
    EXPECT_TRUE(IsFixedPitch(view.Font()));
    EXPECT_EQ(view.Font().pointSize(), 10);
    EXPECT_EQ(view.FontHeight(), -QFontInfo(view.Font()).pixelSize());

    QFont sans("DejaVu Sans", 12);
    sans.setItalic(true);
    ASSERT_FALSE(IsFixedPitch(sans));
    view.SetFont(sans, clRed);
    EXPECT_EQ(QFontInfo(view.Font()).family(), ownFamily);
    EXPECT_TRUE(IsFixedPitch(view.Font()));
    EXPECT_EQ(view.Font().pointSize(), 12);
    EXPECT_TRUE(view.Font().italic());
    EXPECT_FALSE(view.Font().bold());
    EXPECT_EQ(view.FontColor(), clRed);
}

TEST(EditFont, AFixedPitchChoiceIsTakenAsChosen) {
    TmwEditView view;
    for (const char* face : {"DejaVu Sans Mono", "Courier New"}) {
        QFont mono(face, 14);
        mono.setBold(true);
        ASSERT_TRUE(IsFixedPitch(mono)) << face;
        view.SetFont(mono);
        EXPECT_EQ(view.Font().family(), QString(face));
        EXPECT_EQ(view.Font().pointSize(), 14);
        EXPECT_TRUE(view.Font().bold());
    }
}

TEST(EditFont, CourierNewResolvesToAFixedPitchFace) {
    // fonts-liberation maps "Courier New" to Liberation Mono; without it the
    // desktop's fixed font stands in. Either way the editor's face is fixed-pitch.
    const QFont font = DefaultEditorFont();
    EXPECT_TRUE(IsFixedPitch(font));
    EXPECT_TRUE(QFontInfo(font).fixedPitch());
}

}  // namespace
}  // namespace orbelin::test
