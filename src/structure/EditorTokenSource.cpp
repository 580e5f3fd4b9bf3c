#include "structure/EditorTokenSource.h"

#include <algorithm>
#include <climits>

#include "common/Words.h"

namespace orbelin {

int TEditorTokenSource::LineCount() { return editor_.LineCount(); }

std::string_view TEditorTokenSource::Line(int n) { return editor_.Line(n); }

bool TEditorTokenSource::Walk(int first, int last, TTokenVisitor& visitor) {
    first = std::max(first, 1);
    last = std::min(last, editor_.LineCount());
    if (first > last || dynamic_cast<TktRPLsyn*>(editor_.HighLighter()) == nullptr) return true;
    bool going = true;
    TSourceToken token;
    for (int n = first; n <= last && going; ++n) {
        const std::string_view text = editor_.Line(n);
        token.Line = n;
        editor_.WalkTokens(n, 0, INT_MAX, [&](const TLineToken& t) {
            const auto kind = static_cast<TtkTokenKind>(t.Kind);
            // Blank runs are the only tokens that start with a blank and are not
            // comments (the tail of a comment may start with blanks).
            if (!IsWordByte(t.Text.front()) && kind != tkRplComment) return true;
            token.Start = t.Start;
            token.Length = t.Length();
            token.Kind = kind;
            token.Range = TktRPLsyn::RangeOfState(t.State);
            token.Text = t.Text;
            const auto end = static_cast<std::size_t>(t.Start + t.Length());
            token.Separate = (t.Start == 0 || !IsWordByte(text[static_cast<std::size_t>(t.Start) - 1])) &&
                             (end == text.size() || !IsWordByte(text[end]));
            going = visitor.Token(token);
            return going;
        }, TmwCustomEdit::TTokenKeeping::Pass);
    }
    return going;
}

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text.push_back('\n');
        text.append(lines[i]);
    }
    // A break at the very end adds no line: an empty last line needs one more.
    if (lines.size() > 1 && lines.back().empty()) text.push_back('\n');
    return text;
}

}  // namespace

TLinesTokenSource::TLinesTokenSource(const std::vector<std::string>& lines, TRangeState baseRange) {
    syn_.SetBaseRange(baseRange);
    editor_.LoadFromBytes(Joined(lines));
    editor_.SetHighLighter(&syn_);
}


}  // namespace orbelin
