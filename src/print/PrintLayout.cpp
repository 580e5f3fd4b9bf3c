/*
 * Page arithmetic with no shared state. SelectionSpan or TextRangeSpan turns a request into a
 * TPrintSpan, LinePart cuts each line by that span, and ColumnX places its cells. MarginsToDots,
 * AlignedX, FooterTop, PageIsFull and BodyLinesPerPage convert margins, place header and footer
 * text, and decide page breaks.
 */
#include "print/PrintLayout.h"

#include "common/AsciiCase.h"
#include "common/Blanks.h"

#include <algorithm>
#include <cmath>

namespace orbelin {

namespace {

// Blanks and control characters are trimmed and only ASCII letters change: " pagenum " gives
// "PAGENUM".
std::string TrimmedUpper(const std::string& name) {
    std::string result(Trim(name, IsBlankOrControl));
    for (char& c : result) c = AsciiUpper(c);
    return result;
}

// An unknown name comes back as it was passed, already trimmed and upper-cased, so "$foo$" prints
// "FOO".
std::string MacroValue(const std::string& name, const TPrintMacroValues& values) {
    if (name == "PAGENUM") return std::to_string(values.PageNumber);
    if (name == "TITLE") return values.Title;
    if (name == "TIME") return values.Time;
    if (name == "DATE") return values.Date;
    if (name == "DATETIME") return values.Date + " " + values.Time;
    if (name == "TIMEDATE") return values.Time + " " + values.Date;
    return name;
}

}  // namespace

// Trace of "Page $pagenum$ of $$" with PageNumber 3: "Page " is copied, "pagenum" becomes "3", "
// of " is copied, and "$$" gives "$". "$ $" expands to nothing, because the trimmed name is empty.
std::string ExpandPrintMacros(const std::string& line, const TPrintMacroValues& values) {
    std::string result;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '$') {
            result += line[i++];
            continue;
        }
        const std::size_t close = line.find('$', i + 1);
        if (close == i + 1) {
            result += '$';
            i = close + 1;
            continue;
        }
        // Without a closing "$" the name runs to the end of the line, and scanning stops there.
        const std::size_t end = close == std::string::npos ? line.size() : close;
        result += MacroValue(TrimmedUpper(line.substr(i + 1, end - i - 1)), values);
        i = close == std::string::npos ? line.size() : close + 1;
    }
    return result;
}

// 10 mm at 600 dpi is 10*600/25.4 = 236.2, rounded to 236; less an offset of 50 that gives 186.
// 500 thousandths of an inch at 300 dpi gives 150. Any other unit leaves the value as it is. The
// result is clamped to 0..INT_MAX.
int MarginToDots(int value, TMarginUnit unit, int dotsPerInch, int unprintableOffset) {
    double dots = value;
    if (unit == muMillimeters)
        dots = value * static_cast<double>(dotsPerInch) / 25.4;
    else if (unit == muThousandthsOfInches)
        dots = value * static_cast<double>(dotsPerInch) / 1000.0;
    const long long result = std::llround(dots) - unprintableOffset;
    return result < 0 ? 0 : static_cast<int>(std::min<long long>(result, INT_MAX));
}

TPrintMargins MarginsToDots(const TPrintRect& margins, TMarginUnit unit, int dpiX, int dpiY,
                            int offsetX, int offsetY) {
    return {MarginToDots(margins.Left, unit, dpiX, offsetX),
            MarginToDots(margins.Top, unit, dpiY, offsetY),
            MarginToDots(margins.Right, unit, dpiX, offsetX),
            MarginToDots(margins.Bottom, unit, dpiY, offsetY)};
}

TPrintSpan SelectionSpan(TPrintSelectionKind kind, int startLine, int startColumn, int endLine,
                         int endColumn, int lineCount) {
    if (endLine < startLine || (endLine == startLine && endColumn < startColumn)) {
        std::swap(startLine, endLine);
        std::swap(startColumn, endColumn);
    }
    TPrintSpan span;
    span.FirstLine = std::max(startLine, 1);
    span.LastLine = std::min(endLine, lineCount);
    switch (kind) {
    case TPrintSelectionKind::Stream:
        span.FirstColumn = std::max(startColumn, 1);
        if (endColumn <= 1) {
            // Nothing of the end line is selected: it is not part of the print.
            span.LastLine = std::min(endLine - 1, lineCount);
        } else {
            span.LastColumn = endColumn - 1;
        }
        break;
    case TPrintSelectionKind::Line:
        break;
    case TPrintSelectionKind::Column:
        span.ColumnMode = true;
        // Ordering is by line only, so a column selection's columns may be reversed. Columns 8 and
        // 4 give 4..7.
        span.FirstColumn = std::max(std::min(startColumn, endColumn), 1);
        span.LastColumn = std::max(startColumn, endColumn) - 1;
        break;
    }
    return span;
}

// Only FirstColumn and LastColumn are set here and ColumnMode stays false, so the column limits
// bind only the first and last lines.
TPrintSpan TextRangeSpan(const TPrintRect& range, int lineCount) {
    TPrintSpan span;
    span.LastLine = lineCount;
    if (range.IsEmpty()) return span;
    span.FirstLine = std::max(range.Top, 1);
    if (range.Bottom >= 1 && range.Bottom < lineCount) span.LastLine = range.Bottom;
    if (range.Left > 0) span.FirstColumn = range.Left;
    if (range.Right > 0) span.LastColumn = range.Right;
    return span;
}

TLinePart LinePart(const TPrintSpan& span, int line, int lineLength) {
    TLinePart part;
    part.First = (span.ColumnMode || line == span.FirstLine) ? span.FirstColumn : 1;
    part.Last = lineLength;
    if (span.ColumnMode || line == span.LastLine) part.Last = std::min(part.Last, span.LastColumn);
    return part;
}

// Margin 100, cell width 10: in a column selection from column 4, column 4 lands at 100. On a
// stream first line from column 5, column 5 lands at 140, where it would sit on a full line.
int ColumnX(const TPrintSpan& span, const TLinePart& part, int column, int leftMargin,
            int charWidth) {
    const int shift = span.ColumnMode ? part.First - 1 : 0;
    return leftMargin + (column - 1 - shift) * charWidth;
}

// Centring: margin 100, right 900, width 200 gives 100 + 600/2 = 400, with integer division.
int AlignedX(TAlignment alignment, int textWidth, int leftMargin, int right) {
    switch (alignment) {
    case taRightJustify:
        return right - textWidth;
    case taCenter:
        return leftMargin + (right - leftMargin - textWidth) / 2;
    case taLeftJustify:
        break;
    }
    return leftMargin;
}

// Height 3000, bottom margin 200, two footer lines of 50 give 2700.
int FooterTop(int pageHeight, int bottomMargin, int footerCount, int lineHeight) {
    return pageHeight - bottomMargin - footerCount * lineHeight;
}

bool PageIsFull(int y, int lineHeight, int footerCount, int pageHeight, int bottomMargin) {
    // Height 3000 and bottom 200 allow up to 2800: y 2700 with line height 50 and two footers
    // needs 2850, so the page is full.
    return y + lineHeight + footerCount * lineHeight > pageHeight - bottomMargin;
}

int BodyLinesPerPage(int pageHeight, int topMargin, int bottomMargin, int lineHeight,
                     int headerCount, int footerCount) {
    // A non-positive line height would divide by zero, so one line per page is returned.
    if (lineHeight <= 0) return 1;
    // (3000 - 200 - 200) / 50 = 52 rows; one header and two footer lines leave 49.
    const int rows = (pageHeight - bottomMargin - topMargin) / lineHeight;
    return std::max(1, rows - headerCount - footerCount);
}

}  // namespace orbelin
