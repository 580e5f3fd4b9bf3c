#include "highlighter/TokenDump.h"

#include <algorithm>
#include <charconv>

#include "highlighter/KeywordFile.h"
#include "highlighter/TktRPLsyn.h"

namespace orbelin {

namespace {

void AppendNumber(std::string& out, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

}  // namespace

std::vector<std::string> SplitDocumentLines(std::string_view text) {
    std::vector<std::string> lines = SplitTextLines(text);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// Listings of big documents run to hundreds of megabytes: hand them on in
// pieces rather than building them whole.
constexpr std::size_t kFlushSize = 64 * 1024;

TTokenDump::TTokenDump(TktRPLsyn& highlighter, std::ostream& out) : highlighter_(highlighter), out_(out) {
    piece_.reserve(kFlushSize + 256);
    highlighter_.ResetState();
    state_ = highlighter_.LineState();
}

TTokenDump::~TTokenDump() { Flush(); }

void TTokenDump::Flush() {
    out_.write(piece_.data(), static_cast<std::streamsize>(piece_.size()));
    piece_.clear();
}

void TTokenDump::Finish() { Flush(); }

void TTokenDump::StartLine() {
    piece_ += "line ";
    AppendNumber(piece_, index_);
    piece_ += ' ';
    // The state also remembers the language a comment returns to; the
    // listing shows the range alone.
    AppendNumber(piece_, state_ & 0xFF);
    piece_ += '\n';
    inLine_ = true;
    base_ = 0;
    pendingState_ = state_;
    pending_.clear();
    scanAt_ = kWindow;
}

std::size_t TTokenDump::Scan(std::string_view text, bool lineEnds) {
    highlighter_.RestoreState(pendingState_);
    highlighter_.StartLineView(text, static_cast<int>(index_));
    std::size_t listed = 0;
    held_.clear();
    for (;;) {
        const auto start = static_cast<std::size_t>(highlighter_.CurrentTokenStart());
        const std::size_t end = start + static_cast<std::size_t>(highlighter_.CurrentTokenLength());
        const bool last = highlighter_.AtLineEnd();
        // Without the line's end the last token may go on past the text.
        if (!lineEnds && (last || end >= text.size())) break;
        std::string& row = lineEnds ? piece_ : held_;
        AppendNumber(row, base_ + static_cast<long long>(start));
        row += ' ';
        AppendNumber(row, static_cast<long long>(end - start));
        row += ' ';
        row += TokenKindName(highlighter_.CurrentTokenKind());
        row += '\n';
        if (last) break;
        if (!lineEnds) {
            // A scan can start again after this token unless a '*' follows in
            // RPL: at the start of a scan it would begin a comment line.
            const int state = highlighter_.LineState();
            if (text[end] != '*' || (state & 0xFF) != rsRPL) {
                piece_ += held_;
                held_.clear();
                listed = end;
                pendingState_ = state;
            }
        }
        if (piece_.size() >= kFlushSize) Flush();
        highlighter_.Advance();
    }
    if (lineEnds) state_ = highlighter_.LineState();
    return listed;
}

void TTokenDump::LinePiece(std::string_view piece, bool lineEnds) {
    if (!inLine_) StartLine();
    if (lineEnds && pending_.empty()) {
        // The whole rest of the line at once: no copy.
        Scan(piece, true);
    } else {
        pending_.append(piece);
        if (lineEnds) {
            Scan(pending_, true);
        } else if (pending_.size() >= scanAt_) {
            const std::size_t listed = Scan(pending_, false);
            pending_.erase(0, listed);
            base_ += static_cast<long long>(listed);
            // A token longer than the window: scan again once the text has
            // doubled, so that it is scanned a few times, not once per piece.
            scanAt_ = std::max(kWindow, listed == 0 ? 2 * pending_.size() : pending_.size() + kWindow);
        }
    }
    if (!lineEnds) return;
    pending_.clear();
    pending_.shrink_to_fit();
    held_.clear();
    held_.shrink_to_fit();
    inLine_ = false;
    ++index_;
}

void TTokenDump::Line(const std::string& text) { LinePiece(text, true); }

void DumpTokens(TktRPLsyn& highlighter, const std::vector<std::string>& lines, std::ostream& stream) {
    TTokenDump dump(highlighter, stream);
    for (const std::string& line : lines) dump.Line(line);
    dump.Finish();
}

void DumpFileTokens(TktRPLsyn& highlighter, TFileLines& file, std::ostream& stream) {
    TTokenDump dump(highlighter, stream);
    bool lineEnds = true;
    while (const std::string* piece = file.NextPiece(TTokenDump::kWindow, lineEnds)) dump.LinePiece(*piece, lineEnds);
    // A document has at least one line, if an empty one.
    if (dump.LinesListed() == 0) dump.Line(std::string());
    dump.Finish();
}

}  // namespace orbelin
