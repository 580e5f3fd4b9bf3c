/*
 * Adapts the editor to the token-source interface: walks go through the editor's token walk behind
 * a TSourceTokenFilter, and lines held in memory are joined into text for a private editor.
 */
#include "structure/EditorTokenSource.h"

namespace orbelin {

int TEditorTokenSource::LineCount() { return editor_.LineCount(); }

std::string_view TEditorTokenSource::Line(int n) { return editor_.Line(n); }

bool TEditorTokenSource::Walk(int first, int last, TTokenVisitor& visitor) {
    // Without a TktRPLsyn highlighter a walk hands out nothing yet reports that it ran to the end.
    if (dynamic_cast<TktRPLsyn*>(editor_.HighLighter()) == nullptr) return true;
    TSourceTokenFilter filter(visitor, work_, first, last);
    return editor_.WalkTokensInPassing(first, last, filter);
}

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Breaks go only between lines: {"a", ""} gives "a\n", and the step below makes it
        // "a\n\n".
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
