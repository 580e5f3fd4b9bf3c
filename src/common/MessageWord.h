#pragma once
// A word of the document (or a search text) quoted in a message box. The box
// is as wide as its longest word, so a long word would make it wider than the
// screen: it is cut after kMessageWordChars characters and "…" marks the cut.
// The document's bytes are Latin-1; the result is UTF-8 (the message boxes
// read valid UTF-8 as such), so the ellipsis and accented letters both show.

#include <string>
#include <string_view>

#include "common/Latin1Utf8.h"

namespace orbelin {

inline constexpr std::size_t kMessageWordChars = 40;

inline std::string MessageWord(std::string_view latin1) {
    const bool cut = latin1.size() > kMessageWordChars;
    if (cut) latin1 = latin1.substr(0, kMessageWordChars);
    std::string utf8;
    utf8.reserve(latin1.size() + 3);
    AppendLatin1AsUtf8(utf8, latin1);
    if (cut) utf8 += "\xE2\x80\xA6";  // U+2026 HORIZONTAL ELLIPSIS
    return utf8;
}

}  // namespace orbelin
