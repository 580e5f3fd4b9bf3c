#pragma once
// The token sources over real text. Both read the tokens of the editor's one
// token walk, with the state the highlighter was in where each token began: the
// structure sees exactly what the editor paints. The walk leaves the editor's
// token cache alone (a check of the whole document, or a partner search
// thousands of lines away, keeps the screen's tokens where they are), and
// carries the line start states on as painting would. Lines are scanned as
// stored, so token positions are character columns.
//
// The editor's highlighter must be a TktRPLsyn (the program's always is): the
// range of a token is read from its state as TktRPLsyn encodes it. With any
// other highlighter, or none, a walk hands out nothing.

#include <string>
#include <vector>

#include "editor/TmwCustomEdit.h"
#include "structure/TokenSource.h"

namespace orbelin {

// The editor's lines. The editor must outlive the source.
class TEditorTokenSource final : public TTokenSource {
public:
    explicit TEditorTokenSource(TmwCustomEdit& editor) : editor_(editor) {}
    int LineCount() override;
    std::string_view Line(int n) override;
    bool Walk(int first, int last, TTokenVisitor& visitor) override;

    // A command that walks the whole document (a check, the definitions)
    // as one piece of long work, named what, while this lives: the walks
    // tell it how far they have come, a line at a time, and stop with
    // EWorkCancelled when the user asks.
    class TWorking : public TWorkIn {
    public:
        TWorking(TEditorTokenSource& source, const std::string& what)
            : TWorkIn(source.work_, source.editor_.WorkProgress(), what) {}
    };

private:
    TmwCustomEdit& editor_;
    TWork* work_ = nullptr;
};

// Lines held in memory (no line breaks inside them), starting in base range
// rsRPL (unless set); for tests and tools. They live in an editor of their own
// with a TktRPLsyn of its own.
class TLinesTokenSource final : public TTokenSource {
public:
    explicit TLinesTokenSource(const std::vector<std::string>& lines, TRangeState baseRange = rsRPL);
    int LineCount() override { return source_.LineCount(); }
    std::string_view Line(int n) override { return source_.Line(n); }
    bool Walk(int first, int last, TTokenVisitor& visitor) override { return source_.Walk(first, last, visitor); }

private:
    TktRPLsyn syn_;
    TmwCustomEdit editor_;  // goes first, letting go of syn_
    TEditorTokenSource source_{editor_};
};

}  // namespace orbelin
