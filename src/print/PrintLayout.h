#pragma once
// The arithmetic of a printed page, kept apart from any painting so that it can
// be checked on its own: macro expansion in header and footer lines, margins in
// printer dots, which lines and columns a request prints, where a character or a
// header line goes, and when a page is full.
//
// Positions are in printer dots with the origin at the top-left corner of the
// printable area; lines and columns are 1-based.

#include <climits>
#include <string>

#include "print/PrintOptions.h"

namespace orbelin {

// --- Header and footer macros ---------------------------------------------

struct TPrintMacroValues {
    int PageNumber = 1;
    std::string Title;
    std::string Date;
    std::string Time;
};

// Expands the macros of one header or footer line, left to right. A "$" opens
// a name that runs to the next "$" (or to the end of the line when none
// follows); "$$" gives one "$". Names are trimmed and upper-cased: PAGENUM,
// TITLE, DATE, TIME, DATETIME ("date time") and TIMEDATE ("time date") are
// replaced by their values, any other name stands for itself without its "$".
std::string ExpandPrintMacros(const std::string& line, const TPrintMacroValues& values);

// --- Margins ----------------------------------------------------------------

struct TPrintMargins {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// One margin in dots: the value converted with the axis' resolution (rounded
// to the nearest dot), less the printer's unprintable offset on that axis,
// never below 0 because the printable area is where the origin already is.
int MarginToDots(int value, TMarginUnit unit, int dotsPerInch, int unprintableOffset);

// Left and right use the horizontal resolution and offset, top and bottom the
// vertical ones.
TPrintMargins MarginsToDots(const TPrintRect& margins, TMarginUnit unit, int dpiX, int dpiY,
                            int offsetX, int offsetY);

// --- What to print ------------------------------------------------------------

enum class TPrintSelectionKind { Stream, Line, Column };

constexpr int kNoColumnLimit = INT_MAX;

// The lines and columns of one request: lines FirstLine..LastLine; on the first
// line (on every line when ColumnMode) from FirstColumn, on the last line (every
// line when ColumnMode) up to LastColumn, both inclusive.
struct TPrintSpan {
    int FirstLine = 1;
    int LastLine = 0;
    int FirstColumn = 1;
    int LastColumn = kNoColumnLimit;
    bool ColumnMode = false;

    bool HasLines() const { return FirstLine <= LastLine; }
};

// A selection from (startLine, startColumn) to (endLine, endColumn), in either
// order, over a text of lineCount lines. Stream and column selections exclude
// the end column; a stream selection that ends at column 1 leaves out its last
// line entirely (so it cannot start a page of its own). A line selection takes
// whole lines.
TPrintSpan SelectionSpan(TPrintSelectionKind kind, int startLine, int startColumn, int endLine,
                         int endColumn, int lineCount);

// TextRange of a request; the empty rectangle means every line, a column of 0
// no limit, a last line of 0 (or beyond the text) the text's last line.
TPrintSpan TextRangeSpan(const TPrintRect& range, int lineCount);

// Columns First..Last of one line; nothing when Last < First (the line is
// shorter than the first column, or the span ends before it).
struct TLinePart {
    int First = 1;
    int Last = 0;
    bool Prints() const { return First <= Last; }
};

TLinePart LinePart(const TPrintSpan& span, int line, int lineLength);

// x of the cell of `column` on a line printed from part.First: a partly printed
// first line keeps its columns, a column selection starts at the left margin.
int ColumnX(const TPrintSpan& span, const TLinePart& part, int column, int leftMargin,
            int charWidth);

// --- Placement and page breaks ------------------------------------------------

// x of a header or footer text of width textWidth in the area that runs to
// `right`; centring happens between the left margin and `right`.
int AlignedX(TAlignment alignment, int textWidth, int leftMargin, int right);

// Top of the first footer line.
int FooterTop(int pageHeight, int bottomMargin, int footerCount, int lineHeight);

// After a body line, with y already below it: true when one more line and the
// footer would no longer fit above the bottom margin.
bool PageIsFull(int y, int lineHeight, int footerCount, int pageHeight, int bottomMargin);

// Body lines on one page (at least one, since a page always takes a line).
int BodyLinesPerPage(int pageHeight, int topMargin, int bottomMargin, int lineHeight,
                     int headerCount, int footerCount);

}  // namespace orbelin
