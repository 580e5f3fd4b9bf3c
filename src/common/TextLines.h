#pragma once
// Splitting a text into lines: a document's (any of the three line breaks) or
// a settings file's (LF, with or without a CR before it).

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

// Splits text at LF and drops the CR that ends a line (before an LF, or at the
// end of the text); any other CR stays in its line. Always at least one piece
// (the text after the last LF, empty when the text ends with LF). The pieces
// point into text.
inline std::vector<std::string_view> SplitLfLines(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pieces.push_back(line);
        start = end + 1;
    }
    return pieces;
}

}  // namespace orbelin
