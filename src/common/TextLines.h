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

// SplitLines for text that arrives in blocks: Feed a block, take the lines
// that end in it with NextLine until it answers nullptr, Feed the next block,
// and at the end of the text take the last line from Finish. A CR LF split
// between two blocks is one break. Only the line being read is held; a block
// must stay valid until NextLine answers nullptr.
class TLineBreaker {
public:
    void Feed(std::string_view block) {
        block_ = block;
        pos_ = 0;
        if (crPending_ && !block_.empty()) {
            crPending_ = false;
            if (block_[0] == '\n') pos_ = 1;
        }
    }
    // The next line that ends in the block, valid until the next call; nullptr
    // when the rest of the block is the start of a line still unfinished.
    const std::string* NextLine() {
        if (pos_ >= block_.size()) return nullptr;
        if (handedOut_) {
            line_.clear();
            handedOut_ = false;
        }
        const TLineBreak b = FindLineBreak(block_, pos_);
        if (b.At == block_.size()) {
            line_.append(block_.substr(pos_));
            pos_ = block_.size();
            return nullptr;
        }
        line_.append(block_.substr(pos_, b.At - pos_));
        pos_ = b.Next;
        if (pos_ == block_.size() && b.Next - b.At == 1 && block_[b.At] == '\r') crPending_ = true;
        handedOut_ = true;
        return &line_;
    }
    // The text after the last break (empty when the text ended with one), valid
    // until the next call; the breaker is then ready for another text.
    const std::string& Finish() {
        if (handedOut_) line_.clear();
        handedOut_ = true;
        crPending_ = false;
        block_ = {};
        pos_ = 0;
        return line_;
    }

private:
    std::string_view block_;
    std::size_t pos_ = 0;
    std::string line_;        // the line being read, or the one handed out last
    bool handedOut_ = false;  // line_ is the one handed out last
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
