#pragma once
// Marks that something outside the editor wants shown behind the text of some
// lines (the partners of a delimiter, say): a box of its own colour behind a
// stretch of characters. The view asks its provider for the marks of the lines
// it paints, before it paints them, and draws them under the text; the provider
// may use the editor (and its line states) freely while answering.

#include <vector>

#include "highlighter/Colors.h"

namespace orbelin {

struct TLineMark {
    int Line = 0;    // 1-based
    int Column = 0;  // 1-based character column of the first marked character
    int Length = 0;  // characters
    TColor Color = clWindow;
};

class TLineMarkProvider {
public:
    virtual ~TLineMarkProvider() = default;
    // Adds the marks on lines first .. last to marks.
    virtual void LineMarks(int first, int last, std::vector<TLineMark>& marks) = 0;
};

}  // namespace orbelin
