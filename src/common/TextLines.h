#pragma once
// Splitting a text into lines: a document's (any of the three line breaks) or
// a settings file's (LF, with or without a CR before it). Whatever reads a
// document's line breaks finds them with FindLineBreak.

#include <string>
#include <string_view>
#include <vector>

namespace orbelin {

// The first line break at or after byte `from` of text: CR LF, a lone CR or a
// lone LF. At is where it starts, Next where the next line starts; both are
// text.size() when no break follows.
struct TLineBreak {
    std::size_t At;
    std::size_t Next;
};

inline TLineBreak FindLineBreak(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') return {i, i + 1};
        if (c == '\r') return {i, i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1};
    }
    return {text.size(), text.size()};
}

// Splits text at CR LF, lone CR and lone LF; always at least one piece (the
// text after the last break, empty when the text ends with a break).
inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const TLineBreak br = FindLineBreak(text, start);
        pieces.emplace_back(text.substr(start, br.At - start));
        if (br.At == text.size()) return pieces;
        start = br.Next;
    }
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
