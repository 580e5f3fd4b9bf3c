#pragma once
// What a caller asks of the editor's print operation (PrintLines): which part
// of the text, with or without highlighting, the margins, and the header and
// footer lines with their macros ($pagenum$, $title$, $date$, $time$,
// $datetime$, $timedate$; "$$" is one "$").

#include <cstdint>
#include <string>
#include <vector>

namespace orbelin {

enum TAlignment : std::uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// Unit of TmwPrintOptions::MarginRect.
enum TMarginUnit : std::uint8_t { muPixels = 0, muThousandthsOfInches = 1, muMillimeters = 2 };

struct TPrintRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    // Only the all-zero rectangle is empty: a one-line text range has Top ==
    // Bottom and still names something to print.
    bool IsEmpty() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
};

struct THeaderFooterLine {
    std::string Text;
    TAlignment Alignment = taLeftJustify;
};

struct TmwPrintOptions {
    // Print only the selection; with nothing selected nothing is printed.
    bool PrintSelection = false;
    // Print each token with its highlighter attribute.
    bool UseAttributes = false;
    // With UseAttributes: take only the attribute's font style, not its colours.
    bool SuppressColours = false;
    // Copies asked of the printer; 0 (nothing chosen yet) prints one.
    std::int32_t CopyCount = 1;
    TMarginUnit MarginUnit = muPixels;
    // Distance of the printed area from each page edge.
    TPrintRect MarginRect;
    // When PrintSelection is false: Left = first column, Top = first line,
    // Right = last column, Bottom = last line, all 1-based and inclusive. The
    // empty rectangle prints every line; a column (or last line) of 0 sets no
    // limit on that side.
    TPrintRect TextRange;
    // The print job's title and the text of $title$.
    std::string JobTitle;
    std::vector<THeaderFooterLine> HeaderLines;
    std::vector<THeaderFooterLine> FooterLines;
};

}  // namespace orbelin
