#pragma once
// The blocks of a System RPL source that can be folded, found over the
// structure layer's tokens (so comments and strings never count):
// - every pair of delimiters that the structure layer partners: "::", "UNIT"
//   and "SYMBOL" with ";", "{" with "}", "{{" with "}}", and the assembler
//   blocks "CODE" ... "ENDCODE", "ASSEMBLE" ... "RPL", "MACRO" ... "ENDMACRO";
// - a parenthesised comment that runs over several lines.
// Nesting follows the partner search around the caret: a closer closes the
// innermost open delimiter whatever its kind, and the pair counts only when the
// kinds agree (a mismatched pair is no block). An assembler closer with no
// assembler block open, and a stray "ENDCODE"/"ENDMACRO", close nothing.
//
// A block folds from the end of its first line to its closing line, which stays
// visible; a block that closes on the line it opens, or on the next one, hides
// nothing and is never returned.
//
// Nothing here keeps state between calls: each search walks only the lines it
// needs (a block, a screen, the stretch above the caret), so finding a block
// after an edit never rescans the whole document. Fold All is the one
// whole-document walk, the cost of a structure check.

#include <climits>
#include <functional>
#include <optional>
#include <vector>

#include "structure/Delimiters.h"
#include "structure/TokenSource.h"

namespace orbelin {

struct TFoldBlock {
    int First = 0;   // line of the opener (1-based)
    int Last = 0;    // line of the closer
    int Column = 0;  // 0-based byte offset of the opener on First
    int Depth = 0;   // blocks around it that opened in the walk (0: top level)
    TDelimiter Opener = dlNone;  // dlNone for a comment
    bool Comment() const { return Opener == dlNone; }
    friend bool operator==(const TFoldBlock&, const TFoldBlock&) = default;
};

// Every foldable block that opens and closes within lines first .. last, in
// order of their openers. maxDepth 0 gives the top-level blocks only.
std::vector<TFoldBlock> FindFoldBlocks(TTokenSource& source, int first = 1, int last = INT_MAX,
                                       int maxDepth = INT_MAX);

// How far the searches around one line look, up and down.
constexpr int kFoldSearchLines = 10000;

// The foldable blocks whose opener stands on line, outermost first. Looks at
// most maxLines lines below it.
std::vector<TFoldBlock> BlocksOpeningOn(TTokenSource& source, int line, int maxLines = kFoldSearchLines);

// The innermost foldable block around line: it opens on or above line and
// closes on or below it (of two, the one that opens later). The opener may be at
// most maxLines lines above, the closer at most maxLines below.
// Blocks for which skip says true (folded already, say) are passed over.
std::optional<TFoldBlock> BlockAround(TTokenSource& source, int line, int maxLines = kFoldSearchLines,
                                      const std::function<bool(const TFoldBlock&)>& skip = {});

// For each line of first .. last (index 0 for first): whether it leaves a block
// open beyond the next line: a delimiter or a comment that neither the line
// itself nor the next one closes (a block closing on the next line hides
// nothing). The fold column's sign: cheap enough for every paint, since it
// reads those lines and one more only. A block that never closes still gets
// one; a click then folds nothing.
std::vector<bool> LinesLeavingBlocksOpen(TTokenSource& source, int first, int last);

}  // namespace orbelin
