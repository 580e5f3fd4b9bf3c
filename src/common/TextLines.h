#pragma once
// Splitting a text into lines: a document's (any of the three line breaks) or
// a settings file's (LF, with or without a CR before it).

#include <string>
#include <string_view>
#include <vector>

namespace orbelin {

// The first line break in text at or after from: where it starts and how long it
// is (2 for CR LF, else 1); start is npos when no break follows. A CR that ends
// the text has length 1 here, though an LF may follow it in a later block of a
// stream (TLineBreaker sees to that).
struct TLineBreak {
    std::size_t start = std::string_view::npos;
    std::size_t length = 0;
};

inline TLineBreak FindLineBreak(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        return {i, (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? std::size_t{2} : std::size_t{1}};
    }
    return {};
}

// Splits text at CR LF, lone CR and lone LF; always at least one piece (the
// text after the last break, empty when the text ends with a break).
inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (TLineBreak b = FindLineBreak(text, 0); b.start != std::string_view::npos;
         b = FindLineBreak(text, start)) {
        pieces.emplace_back(text.substr(start, b.start - start));
        start = b.start + b.length;
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

// SplitLines for text that arrives in blocks: Feed each block in order, then
// Finish. Each line is handed on as soon as its break is seen (a CR LF split
// between two blocks is one break), so only the line being read is held.
class TLineBreaker {
public:
    // Calls line(const std::string&) for every line that ends in block.
    template <typename TLine>
    void Feed(std::string_view block, TLine&& line) {
        if (block.empty()) return;
        std::size_t start = 0;
        if (crPending_) {
            crPending_ = false;
            if (block[0] == '\n') start = 1;
        }
        for (TLineBreak b = FindLineBreak(block, start); b.start != std::string_view::npos;
             b = FindLineBreak(block, start)) {
            line_.append(block.substr(start, b.start - start));
            line(static_cast<const std::string&>(line_));
            line_.clear();
            start = b.start + b.length;
            if (start == block.size() && block[b.start] == '\r' && b.length == 1) crPending_ = true;
        }
        line_.append(block.substr(start));
    }
    // Calls line() for the text after the last break (empty when the text ended
    // with a break) and makes the breaker ready for another text.
    template <typename TLine>
    void Finish(TLine&& line) {
        line(static_cast<const std::string&>(line_));
        line_.clear();
        crPending_ = false;
    }
private:
    std::string line_;        // the line being read
    bool crPending_ = false;  // the last block ended with a CR: an LF next is part of its break
};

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
