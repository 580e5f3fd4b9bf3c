#pragma once
// Finding a text in a line or a file's bytes as the user asked for it, shared
// by the search engine (Find, Replace) and Find in Files: case ignored through
// the Latin-1 lower-case mapping, and the bytes that end a word for Whole
// Words. Both must read a text alike, so both ask here.

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/CaseFold.h"

namespace orbelin {

namespace text_find_detail {

// Bytes that end a word for Whole Words; every other byte (tab, '_', '[',
// '\\', digits, letters, 127..255) is part of a word.
constexpr std::array<bool, 256> MakeWordDelimiters() {
    std::array<bool, 256> d{};
    d[0] = true;
    for (int c = 32; c <= 47; ++c) d[c] = true;
    for (int c = 58; c <= 64; ++c) d[c] = true;
    d[94] = true;
    d[126] = true;
    return d;
}
constexpr std::array<bool, 256> WordDelimiters = MakeWordDelimiters();

// Latin-1 lower case of every byte, as a table for the search loops.
constexpr std::array<unsigned char, 256> MakeLowerCase() {
    std::array<unsigned char, 256> m{};
    for (int c = 0; c < 256; ++c) m[c] = FoldCase(static_cast<unsigned char>(c));
    return m;
}
constexpr std::array<unsigned char, 256> LowerCase = MakeLowerCase();

// For each lower-case byte, the upper-case byte that folds to it (itself
// when there is none).
constexpr std::array<unsigned char, 256> MakeUpperCase() {
    std::array<unsigned char, 256> m{};
    for (int c = 0; c < 256; ++c) m[c] = static_cast<unsigned char>(c);
    for (int c = 0; c < 256; ++c)
        if (LowerCase[c] != c) m[LowerCase[c]] = static_cast<unsigned char>(c);
    return m;
}
constexpr std::array<unsigned char, 256> UpperCase = MakeUpperCase();

inline char Lower(char c) { return static_cast<char>(LowerCase[static_cast<unsigned char>(c)]); }

}  // namespace text_find_detail

// Whether byte c ends a word for Whole Words: NUL, blank and
// !"#$%&'()*+,-./:;<=>?@^~ ; every other byte (tab, '_', '[', '\\', digits,
// letters, 127..255) is part of a word.
inline bool IsWholeWordDelimiter(unsigned char c) { return text_find_detail::WordDelimiters[c]; }

// The Latin-1 lower case of c, from a table (for search loops).
inline char LowerCaseByte(char c) { return text_find_detail::Lower(c); }

// The index of the first (forward) or last occurrence of pattern in text,
// comparing the text in lower case; pattern is in lower case already. Works
// on the text in place: finding a text in a large document must cost little
// more than a plain find.
inline std::size_t FindIgnoringCase(std::string_view text, std::string_view pattern, bool forward) {
    const std::size_t L = pattern.size();
    if (L == 0 || L > text.size()) return std::string_view::npos;
    const std::size_t starts = text.size() - L + 1;  // candidate start indexes
    auto matchesAt = [&](std::size_t i) {
        for (std::size_t k = 1; k < L; ++k)
            if (LowerCaseByte(text[i + k]) != pattern[k]) return false;
        return true;
    };
    const char first = pattern[0];
    if (!forward) {
        for (std::size_t i = starts; i-- > 0;)
            if (LowerCaseByte(text[i]) == first && matchesAt(i)) return i;
        return std::string_view::npos;
    }
    // The candidates are the places of the first byte in either case; each
    // case is looked for with memchr, taking the nearer one each time.
    const char upper = static_cast<char>(text_find_detail::UpperCase[static_cast<unsigned char>(first)]);
    const char* const begin = text.data();
    const char* const end = begin + starts;
    auto next = [end](const char* from, char c) {
        return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
    };
    const char* a = next(begin, first);
    const char* b = upper != first ? next(begin, upper) : nullptr;
    while (a || b) {
        const bool takeA = a && (!b || a < b);
        const char* c = takeA ? a : b;
        if (matchesAt(static_cast<std::size_t>(c - begin))) return static_cast<std::size_t>(c - begin);
        if (takeA)
            a = next(a + 1, first);
        else
            b = next(b + 1, upper);
    }
    return std::string_view::npos;
}

}  // namespace orbelin
