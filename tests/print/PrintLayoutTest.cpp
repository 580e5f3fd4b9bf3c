// The page arithmetic: macros, margins, what a request prints and where.

#include <gtest/gtest.h>

#include "print/PrintLayout.h"

namespace orbelin {
namespace {

TPrintMacroValues Values() {
    TPrintMacroValues v;
    v.PageNumber = 7;
    v.Title = "prog.s";
    v.Date = "04/03/26";
    v.Time = "05:06:07";
    return v;
}

TEST(PrintMacros, HeaderLineWithEveryKindOfDollar) {
    // "$$", a macro, a name that is no macro, and a macro without its closing "$".
    EXPECT_EQ(ExpandPrintMacros("$$ $date$ $foo$ $pagenum", Values()), "$ 04/03/26 FOO 7");
}

TEST(PrintMacros, Table) {
    const struct {
        const char* line;
        const char* expanded;
    } cases[] = {
        {"Title: $title$ $date$", "Title: prog.s 04/03/26"},
        {"Page Number: $pagenum$", "Page Number: 7"},
        {"$ Title $|$TiMe$", "prog.s|05:06:07"},
        {"$datetime$ / $timedate$", "04/03/26 05:06:07 / 05:06:07 04/03/26"},
        {"$$$$", "$$"},
        {"a$b", "aB"},
        {"cost 5$", "cost 5"},
        {"$ $x", "x"},
        {"$  unknown name $!", "UNKNOWN NAME!"},
        {"no macros", "no macros"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandPrintMacros(c.line, Values()), c.expanded) << c.line;
}

TEST(PrintMacros, EmptyTitleLeavesBothBlanks) {
    TPrintMacroValues v = Values();
    v.Title.clear();
    EXPECT_EQ(ExpandPrintMacros("Title: $title$ $date$", v), "Title:  04/03/26");
}

TEST(PrintMargins, EachUnitLessTheUnprintableOffset) {
    EXPECT_EQ(MarginToDots(20, muMillimeters, 600, 0), 472);  // 472.44
    EXPECT_EQ(MarginToDots(15, muMillimeters, 600, 0), 354);  // 354.33
    EXPECT_EQ(MarginToDots(20, muMillimeters, 600, 100), 372);
    EXPECT_EQ(MarginToDots(1500, muThousandthsOfInches, 300, 0), 450);
    EXPECT_EQ(MarginToDots(1500, muThousandthsOfInches, 300, 50), 400);
    EXPECT_EQ(MarginToDots(250, muPixels, 1200, 0), 250);
    EXPECT_EQ(MarginToDots(250, muPixels, 1200, 100), 150);
    // The origin already sits on the printable area: never a negative margin.
    EXPECT_EQ(MarginToDots(2, muMillimeters, 600, 100), 0);
    EXPECT_EQ(MarginToDots(0, muPixels, 600, 1), 0);
}

TEST(PrintMargins, HorizontalAndVerticalAxesKeepApart) {
    const TPrintMargins m = MarginsToDots({20, 15, 15, 10}, muMillimeters, 300, 600, 10, 20);
    EXPECT_EQ(m.Left, 236 - 10);    // 236.22 at 300 dpi
    EXPECT_EQ(m.Right, 177 - 10);   // 177.17
    EXPECT_EQ(m.Top, 354 - 20);     // 354.33 at 600 dpi
    EXPECT_EQ(m.Bottom, 236 - 20);  // 236.22
}

// Prints the columns every line of the text gets, "-" for nothing.
std::string Parts(const TPrintSpan& span, const std::vector<int>& lengths) {
    std::string result;
    for (int line = 1; line <= int(lengths.size()); ++line) {
        if (line < span.FirstLine || line > span.LastLine) continue;
        const TLinePart p = LinePart(span, line, lengths[line - 1]);
        result += std::to_string(line) + ":";
        result += p.Prints() ? std::to_string(p.First) + "-" + std::to_string(p.Last) : "-";
        result += " ";
    }
    return result;
}

TEST(PrintSpans, SelectionsAndTextRanges) {
    const std::vector<int> lengths = {10, 10, 10, 10, 10, 2, 0};
    const int n = int(lengths.size());
    using K = TPrintSelectionKind;
    const struct {
        TPrintSpan span;
        const char* parts;
    } cases[] = {
        // A stream selection that ends at column 1 leaves its end line out.
        {SelectionSpan(K::Stream, 3, 1, 5, 1, n), "3:1-10 4:1-10 "},
        {SelectionSpan(K::Stream, 3, 4, 5, 3, n), "3:4-10 4:1-10 5:1-2 "},
        {SelectionSpan(K::Stream, 5, 3, 3, 4, n), "3:4-10 4:1-10 5:1-2 "},  // backwards
        {SelectionSpan(K::Stream, 2, 5, 2, 6, n), "2:5-5 "},              // one character
        {SelectionSpan(K::Stream, 5, 1, 7, 1, n), "5:1-10 6:1-2 "},
        {SelectionSpan(K::Line, 2, 5, 3, 1, n), "2:1-10 3:1-10 "},
        {SelectionSpan(K::Column, 4, 8, 6, 3, n), "4:3-7 5:3-7 6:- "},
        {TextRangeSpan({}, n), "1:1-10 2:1-10 3:1-10 4:1-10 5:1-10 6:1-2 7:- "},
        {TextRangeSpan({3, 2, 5, 4}, n), "2:3-10 3:1-10 4:1-5 "},
        {TextRangeSpan({0, 5, 0, 0}, n), "5:1-10 6:1-2 7:- "},
        {TextRangeSpan({4, 4, 6, 4}, n), "4:4-6 "},
        {TextRangeSpan({1, 6, 0, 99}, n), "6:1-2 7:- "},
    };
    for (const auto& c : cases) EXPECT_EQ(Parts(c.span, lengths), c.parts);
}

TEST(PrintSpans, ColumnsKeepTheirPlaceExceptInAColumnSelection) {
    const int L = 100;
    const int cw = 10;
    const TPrintSpan stream = SelectionSpan(TPrintSelectionKind::Stream, 2, 5, 3, 4, 10);
    const TLinePart first = LinePart(stream, 2, 20);
    EXPECT_EQ(ColumnX(stream, first, 5, L, cw), 140);  // a partly printed first line
    EXPECT_EQ(ColumnX(stream, LinePart(stream, 3, 20), 1, L, cw), 100);

    const TPrintSpan column = SelectionSpan(TPrintSelectionKind::Column, 2, 5, 3, 9, 10);
    const TLinePart part = LinePart(column, 3, 20);
    EXPECT_EQ(ColumnX(column, part, 5, L, cw), 100);
    EXPECT_EQ(ColumnX(column, part, 7, L, cw), 120);
}

TEST(PrintPlacement, HeaderAndFooterAlignment) {
    EXPECT_EQ(AlignedX(taLeftJustify, 20, 10, 101), 10);
    EXPECT_EQ(AlignedX(taRightJustify, 20, 10, 101), 81);
    EXPECT_EQ(AlignedX(taCenter, 20, 10, 101), 45);  // 10 + 71 / 2
    // A text wider than the area: the halving truncates toward zero.
    EXPECT_EQ(AlignedX(taCenter, 31, 10, 20), 0);
    EXPECT_EQ(AlignedX(taRightJustify, 31, 10, 20), -11);
}

TEST(PrintPlacement, PageBreaksLeaveRoomForTheFooter) {
    // Page 1000 high, margins 100 and 50, line 30, footer of two lines: the footer
    // starts at 890, so a line at 860 (ending at 890) is the last that fits.
    EXPECT_EQ(FooterTop(1000, 50, 2, 30), 890);
    EXPECT_FALSE(PageIsFull(860, 30, 2, 1000, 50));
    EXPECT_TRUE(PageIsFull(861, 30, 2, 1000, 50));
    // Two header lines take 100 .. 160; body lines from 160 to 880: 24 lines.
    EXPECT_EQ(BodyLinesPerPage(1000, 100, 50, 30, 2, 2), 24);
    // Even a page too small for anything takes one line, so printing ends.
    EXPECT_EQ(BodyLinesPerPage(100, 50, 50, 30, 2, 2), 1);
}

}  // namespace
}  // namespace orbelin
