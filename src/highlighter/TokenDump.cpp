#include "highlighter/TokenDump.h"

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

void TTokenDump::Line(const std::string& text) {
    std::string& out = piece_;
    highlighter_.RestoreState(state_);
    out += "line ";
    AppendNumber(out, index_);
    out += ' ';
    // The state also remembers the language a comment returns to; the
    // listing shows the range alone.
    AppendNumber(out, state_ & 0xFF);
    out += '\n';
    highlighter_.StartLine(text, static_cast<int>(index_));
    for (;;) {
        AppendNumber(out, highlighter_.CurrentTokenStart());
        out += ' ';
        AppendNumber(out, highlighter_.CurrentTokenLength());
        out += ' ';
        out += TokenKindName(highlighter_.CurrentTokenKind());
        out += '\n';
        if (out.size() >= kFlushSize) Flush();
        if (highlighter_.AtLineEnd()) break;
        highlighter_.Advance();
    }
    state_ = highlighter_.LineState();
    ++index_;
}

void DumpTokens(TktRPLsyn& highlighter, const std::vector<std::string>& lines, std::ostream& stream) {
    TTokenDump dump(highlighter, stream);
    for (const std::string& line : lines) dump.Line(line);
    dump.Finish();
}

void DumpFileTokens(TktRPLsyn& highlighter, TFileLines& file, std::ostream& stream) {
    TTokenDump dump(highlighter, stream);
    while (const std::string* line = file.NextLine()) dump.Line(*line);
    // A document has at least one line, if an empty one.
    if (dump.LinesListed() == 0) dump.Line(std::string());
    dump.Finish();
}

}  // namespace orbelin
