#include "structure/EditorTokenSource.h"

#include <algorithm>

#include "editor/TmwCustomEdit.h"

namespace orbelin {

bool TLineScanner::WalkLine(int line, TTokenVisitor& visitor) {
    // The range before a token is the range after the one before it; StartLine
    // already scans the first token, so the line's start range is read first.
    TRangeState before = syn_.CurRange();
    syn_.StartLine(buffer_, line - 1);
    TSourceToken token;
    token.Line = line;
    const std::string_view text(buffer_);
    while (!syn_.AtLineEnd()) {
        const TRangeState after = syn_.CurRange();
        token.Start = syn_.CurrentTokenStart();
        token.Length = syn_.CurrentTokenLength();
        // Blank runs are the only tokens that start with a blank and are not
        // comments (the tail of a comment may start with blanks).
        const auto first = static_cast<unsigned char>(text[static_cast<std::size_t>(token.Start)]);
        const TtkTokenKind kind = syn_.TokenKind();
        if (first > 32 || kind == tkRplComment) {
            token.Kind = kind;
            token.Range = before;
            token.Text = text.substr(static_cast<std::size_t>(token.Start), static_cast<std::size_t>(token.Length));
            const std::size_t end = static_cast<std::size_t>(token.Start + token.Length);
            token.Separate = (token.Start == 0 || static_cast<unsigned char>(text[std::size_t(token.Start) - 1]) <= 32) &&
                             (end == text.size() || static_cast<unsigned char>(text[end]) <= 32);
            if (!visitor.Token(token)) return false;
        }
        before = after;
        syn_.Advance();
    }
    return true;
}

int TEditorTokenSource::LineCount() { return editor_.LineCount(); }

std::string_view TEditorTokenSource::Line(int n) { return editor_.Line(n); }

bool TEditorTokenSource::Walk(int first, int last, TTokenVisitor& visitor) {
    first = std::max(first, 1);
    last = std::min(last, editor_.LineCount());
    if (first > last) return true;
    // Asked before our own scan starts: the editor may scan lines with its own
    // highlighter to answer.
    const int state = editor_.LineStartState(first);
    return scanner_.Walk(first, last, state, [this](int n) { return editor_.Line(n); }, visitor);
}

TLinesTokenSource::TLinesTokenSource(std::vector<std::string> lines, TRangeState baseRange)
    : lines_(std::move(lines)) {
    if (lines_.empty()) lines_.emplace_back();
    TktRPLsyn& syn = scanner_.Highlighter();
    syn.SetBaseRange(baseRange);
    syn.ResetState();
    startStates_.reserve(lines_.size() + 1);
    startStates_.push_back(syn.LineState());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        syn.RestoreState(startStates_.back());
        syn.StartLine(lines_[i], static_cast<int>(i));
        while (!syn.AtLineEnd()) syn.Advance();
        startStates_.push_back(syn.LineState());
    }
}

std::string_view TLinesTokenSource::Line(int n) {
    if (n < 1 || n > LineCount()) return {};
    return lines_[static_cast<std::size_t>(n - 1)];
}

bool TLinesTokenSource::Walk(int first, int last, TTokenVisitor& visitor) {
    first = std::max(first, 1);
    last = std::min(last, LineCount());
    if (first > last) return true;
    return scanner_.Walk(first, last, startStates_[static_cast<std::size_t>(first - 1)],
                         [this](int n) -> const std::string& { return lines_[static_cast<std::size_t>(n - 1)]; },
                         visitor);
}

}  // namespace orbelin
