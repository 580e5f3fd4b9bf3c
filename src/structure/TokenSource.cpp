#include "structure/TokenSource.h"

#include "common/Words.h"

namespace orbelin {

bool VisitLineTokens(int n, std::string_view text, const std::vector<TScannedToken>& tokens, TTokenVisitor& visitor) {
    TSourceToken token;
    token.Line = n;
    for (const TScannedToken& t : tokens) {
        const auto start = static_cast<std::size_t>(t.Start);
        const auto kind = static_cast<TtkTokenKind>(t.Kind);
        // Blank runs are the only tokens that start with a blank and are not
        // comments (the tail of a comment may start with blanks).
        if (!IsWordByte(text[start]) && kind != tkRplComment) continue;
        const auto end = start + static_cast<std::size_t>(t.Length);
        token.Start = t.Start;
        token.Length = t.Length;
        token.Kind = kind;
        token.Range = TktRPLsyn::RangeOfState(t.State);
        token.Text = text.substr(start, static_cast<std::size_t>(t.Length));
        token.Separate = (start == 0 || !IsWordByte(text[start - 1])) && (end == text.size() || !IsWordByte(text[end]));
        if (!visitor.Token(token)) return false;
    }
    return true;
}

}  // namespace orbelin
