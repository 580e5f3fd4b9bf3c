#include "structure/StreamTokenSource.h"

#include "common/Words.h"

namespace orbelin {

TStreamTokenSource::TStreamTokenSource(TNextLine nextLine, TRangeState baseRange) : nextLine_(std::move(nextLine)) {
    syn_.SetBaseRange(baseRange);
    syn_.ResetState();
    state_ = syn_.LineState();
}

bool TStreamTokenSource::WalkLine(int line, TTokenVisitor& visitor) {
    // The range before a token is the range after the one before it; StartLine
    // already scans the first token, so the line's start range is read first.
    TRangeState before = syn_.CurRange();
    const std::string_view text(*current_);
    syn_.StartLine(*current_, line - 1);
    TSourceToken token;
    token.Line = line;
    while (!syn_.AtLineEnd()) {
        const TRangeState after = syn_.CurRange();
        token.Start = syn_.CurrentTokenStart();
        token.Length = syn_.CurrentTokenLength();
        const TtkTokenKind kind = syn_.TokenKind();
        // Blank runs are the only tokens that start with a blank and are not
        // comments (the tail of a comment may start with blanks).
        if (token.Length > 0 && (IsWordByte(text[static_cast<std::size_t>(token.Start)]) || kind == tkRplComment)) {
            token.Kind = kind;
            token.Range = before;
            token.Text = text.substr(static_cast<std::size_t>(token.Start), static_cast<std::size_t>(token.Length));
            const auto end = static_cast<std::size_t>(token.Start + token.Length);
            token.Separate = (token.Start == 0 || !IsWordByte(text[static_cast<std::size_t>(token.Start) - 1])) &&
                             (end == text.size() || !IsWordByte(text[end]));
            if (!visitor.Token(token)) return false;
        }
        before = after;
        syn_.Advance();
    }
    return true;
}

std::string_view TStreamTokenSource::Line(int n) {
    if (current_ == nullptr || n != linesRead_) return {};
    return *current_;
}

bool TStreamTokenSource::Walk(int first, int last, TTokenVisitor& visitor) {
    if (first != linesRead_ + 1) return true;
    static const std::string kEmpty;
    for (int n = first; n <= last && !ended_; ++n) {
        current_ = nextLine_();
        if (current_ == nullptr) {
            ended_ = true;
            if (linesRead_ > 0) break;
            current_ = &kEmpty;  // an empty text is one empty line
        }
        ++linesRead_;
        // One line at a time through the scanner, the state carried on here.
        syn_.RestoreState(state_);
        const bool goOn = WalkLine(n, visitor);
        state_ = syn_.LineState();
        if (!goOn) return false;
    }
    return true;
}

}  // namespace orbelin
