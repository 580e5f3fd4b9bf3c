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

void DumpTokens(TktRPLsyn& highlighter, const std::vector<std::string>& lines, std::ostream& stream) {
    // Listings of big documents run to hundreds of megabytes: hand them on in
    // pieces rather than building them whole.
    constexpr std::size_t kFlushSize = 64 * 1024;
    std::string out;
    out.reserve(kFlushSize + 256);
    highlighter.ResetState();
    int state = highlighter.LineState();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        highlighter.RestoreState(state);
        out += "line ";
        AppendNumber(out, static_cast<long long>(i));
        out += ' ';
        // The state also remembers the language a comment returns to; the
        // listing shows the range alone.
        AppendNumber(out, state & 0xFF);
        out += '\n';
        highlighter.StartLine(lines[i], static_cast<int>(i));
        for (;;) {
            AppendNumber(out, highlighter.CurrentTokenStart());
            out += ' ';
            AppendNumber(out, highlighter.CurrentTokenLength());
            out += ' ';
            out += TokenKindName(highlighter.CurrentTokenKind());
            out += '\n';
            if (out.size() >= kFlushSize) {
                stream.write(out.data(), static_cast<std::streamsize>(out.size()));
                out.clear();
            }
            if (highlighter.AtLineEnd()) break;
            highlighter.Advance();
        }
        state = highlighter.LineState();
    }
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

}  // namespace orbelin
