#pragma once
// Splitting a text into lines.

#include <string>
#include <string_view>
#include <vector>

namespace orbelin {

// Splits text at CR LF, lone CR and lone LF; always at least one piece (the
// text after the last break, empty when the text ends with a break).
inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        pieces.emplace_back(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

}  // namespace orbelin
