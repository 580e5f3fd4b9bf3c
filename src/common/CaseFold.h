#pragma once
// Latin-1 case folding. Text is Latin-1 wherever it meets the rest of the
// system, so folding must not depend on the process locale (which under UTF-8
// would leave every byte above 127 alone).

#include <string>
#include <string_view>

namespace orbelin {

// The lower-case letter of a Latin-1 capital; any other byte unchanged.
constexpr unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    // Latin-1 capitals, except the multiplication sign that sits among them.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    return c;
}

inline std::string FoldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
    return folded;
}

}  // namespace orbelin
