#include "structure/TokenSource.h"

#include <typeinfo>

#include "common/Words.h"

namespace orbelin {

inline void TSourceTokenFilter::Take(const TScannedToken& t) {
    if (!going_) return;
    const auto start = static_cast<std::size_t>(t.Start);
    const auto kind = static_cast<TtkTokenKind>(t.Kind);
    // Blank runs are the only tokens that start with a blank and are not
    // comments (the tail of a comment may start with blanks).
    if (!IsWordByte(text_[start]) && kind != tkRplComment) return;
    const auto end = start + static_cast<std::size_t>(t.Length);
    token_.Start = t.Start;
    token_.Length = t.Length;
    token_.Kind = kind;
    token_.Range = TktRPLsyn::RangeOfState(t.State);
    token_.Text = text_.substr(start, static_cast<std::size_t>(t.Length));
    token_.Separate = (start == 0 || !IsWordByte(text_[start - 1])) && (end == text_.size() || !IsWordByte(text_[end]));
    going_ = visitor_.Token(token_);
}

void TSourceTokenFilter::Token(const TScannedToken& token) { Take(token); }

void TSourceTokenFilter::Scan(TmwCustomHighLighter& highlighter, std::string_view text, int lineIndex) {
    // Through the final class, and here, where Take is seen: a token costs no
    // call but the visitor's. (A walk with any other highlighter scans as it
    // would anywhere; its states say nothing of ranges, but nothing breaks.)
    if (typeid(highlighter) != typeid(TktRPLsyn)) return TLinesTokenSink::Scan(highlighter, text, lineIndex);
    ForEachToken(static_cast<TktRPLsyn&>(highlighter), text, lineIndex, [this](const TScannedToken& t) { Take(t); });
}

}  // namespace orbelin
