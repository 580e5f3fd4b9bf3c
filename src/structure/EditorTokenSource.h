#pragma once
// The token sources over real text. Each scans with a TktRPLsyn of its own,
// straight through, token by token: the structure reads whole documents (a
// check, the definitions list, a partner thousands of lines away), where a
// scan of its own costs less than the editor's token walk, which keeps tokens
// for the screen, hands them out after each line and lets its visitors use the
// editor. The structure needs no keyword lists either (a keyword and a plain
// word count alike).
//
// The line states stay the editor's: TEditorTokenSource takes the start state
// of the first line of a walk from the editor (LineStartState, which the editor
// keeps anyway) and carries the state on from line to line itself, as the
// editor would derive it. Lines are scanned as stored, so token positions are
// character columns (tabs are blanks either way).

#include <string>
#include <vector>

#include "structure/TokenSource.h"

namespace orbelin {

class TmwCustomEdit;

// Scans lines with the state of each carried on from the line above; the first
// line of a walk starts in the state the walk is given.
class TLineScanner {
public:
    TLineScanner() = default;
    // Walks lines [first, last] given by lineText(n); state is the start state of
    // line first.
    template <typename TLineText>
    bool Walk(int first, int last, int state, TLineText&& lineText, TTokenVisitor& visitor) {
        syn_.RestoreState(state);
        for (int n = first; n <= last; ++n) {
            buffer_.assign(lineText(n));
            if (!WalkLine(n, visitor)) return false;
        }
        return true;
    }
    TktRPLsyn& Highlighter() { return syn_; }

private:
    bool WalkLine(int line, TTokenVisitor& visitor);

    TktRPLsyn syn_;
    std::string buffer_;
};

// The editor's lines. The editor must outlive the source.
class TEditorTokenSource final : public TTokenSource {
public:
    explicit TEditorTokenSource(TmwCustomEdit& editor) : editor_(editor) {}
    int LineCount() override;
    std::string_view Line(int n) override;
    bool Walk(int first, int last, TTokenVisitor& visitor) override;

private:
    TmwCustomEdit& editor_;
    TLineScanner scanner_;
};

// Lines held in memory, starting in base range rsRPL (unless set); for tests and tools.
class TLinesTokenSource final : public TTokenSource {
public:
    explicit TLinesTokenSource(std::vector<std::string> lines, TRangeState baseRange = rsRPL);
    int LineCount() override { return static_cast<int>(lines_.size()); }
    std::string_view Line(int n) override;
    bool Walk(int first, int last, TTokenVisitor& visitor) override;

private:
    std::vector<std::string> lines_;
    std::vector<int> startStates_;  // of every line, and of the line after the last
    TLineScanner scanner_;
};

}  // namespace orbelin
