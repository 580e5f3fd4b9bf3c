#pragma once
// Words: what a byte of text is for the editor's word commands, the
// highlighter, the structure layer and the completion list. A word is a run of
// word bytes, and every byte above ' ' is one; blanks and control codes
// separate words.

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "common/Blanks.h"

namespace orbelin {

constexpr bool IsWordByte(char c) { return !IsBlankOrControl(c); }

// [Start, End): 0-based byte offsets of a word in a text; empty when none.
struct TWordSpan {
    std::size_t Start = 0;
    std::size_t End = 0;
    bool Empty() const { return Start == End; }
};

// The word at 0-based offset `at` of text, a run of bytes for which isWord
// holds: the one the byte at `at` belongs to, else the one that ends just
// before it (a caret just after a word still stands at it). Empty when neither
// (and then within text).
template <typename TIsWord>
TWordSpan WordAround(std::string_view text, std::size_t at, TIsWord isWord) {
    auto word = [&](std::size_t i) { return i < text.size() && isWord(text[i]); };
    if (!word(at)) {
        if (at == 0 || !word(at - 1)) return {std::min(at, text.size()), std::min(at, text.size())};
        --at;
    }
    TWordSpan span{at, at + 1};
    while (span.Start > 0 && word(span.Start - 1)) --span.Start;
    while (word(span.End)) ++span.End;
    return span;
}

}  // namespace orbelin
