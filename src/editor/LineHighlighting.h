#pragma once
// TLineHighlighting: a document's highlighting state, kept beside its lines:
// the link to the highlighter (not owned), the start state of every line
// (TLineStates, kept lazily), the tokens of the lines walked last
// (TLineTokenCache) and the one walk over a line's tokens that painting,
// printing and every other reader of tokens share.
//
// The walk works in the manner of a highlighter's "state in, tokens and state
// out": WalkTokens restores line n's start state (deriving it first when
// needed), scans the line as stored (tabs included) and hands each token to
// visit, in line order, with its display columns and the highlighter's state
// where it begins (what tells a mode word apart); the state the line ends in
// is kept as the next line's start state, so a following walk or
// LineStartState(n + 1) does not scan line n again. A line whose text and start
// state have not changed since it was last walked is not scanned again: its
// tokens come from the cache. A walk that passes (TTokenKeeping::Pass) takes
// the tokens from the cache when they are there but keeps none it scans, so
// that reading many lines (a search through the whole document) leaves the
// screen's tokens where they are.
//
// Only tokens reaching into display columns [fromColumn, toColumn) (0-based)
// are handed out; visit returns false to have no more. Tokens are never empty;
// the highlighter's end-of-line token is not handed out. Without a highlighter
// a non-empty line is one token of kind TLineToken::kNoKind with no attribute.
// The highlighter is free while visit runs: a visitor may walk other lines, but
// must not change the text (a token's Text points into it).
//
// A highlighter whose output changes without a notice (keyword lists loaded
// again) shows on lines walked before only after SetHighLighter or an attribute
// change (NotifyChanged), which forget the kept tokens.

#include <cstdint>
#include <functional>
#include <string>

#include "editor/LineData.h"
#include "editor/LineStates.h"
#include "editor/LineStore.h"
#include "editor/LineTokens.h"
#include "editor/TabColumns.h"

namespace orbelin {

class TmwCustomHighLighter;

class TLineHighlighting final : public TLineData {
public:
    // Told TEditorChange::chAttributes when the highlighter's attributes change,
    // chHighLighter when the highlighter goes while linked (and is let go).
    using TNotice = std::function<void(unsigned what)>;
    enum class TTokenKeeping { Keep, Pass };

    TLineHighlighting(TLineStore& lines, const TTabColumns& tabs, TNotice notice);
    ~TLineHighlighting() override;
    TLineHighlighting(const TLineHighlighting&) = delete;
    TLineHighlighting& operator=(const TLineHighlighting&) = delete;

    // Registers as a host of highlighter (nullptr: none) and restarts every
    // line state.
    void SetHighLighter(TmwCustomHighLighter* highlighter);
    TmwCustomHighLighter* HighLighter() const { return highlighter_; }
    // Forgets every line state and every kept token (a new document).
    void Reset();
    // Forgets the kept tokens only (their display columns changed).
    void ForgetTokens() { tokens_.Clear(); }

    // The state in force at the start of line n (1-based, clamped), rescanning
    // stale lines as needed. 0 without a highlighter.
    int LineStartState(int n);
    void WalkTokens(int n, int fromColumn, int toColumn, const TLineTokenVisitor& visit,
                    TTokenKeeping keeping = TTokenKeeping::Keep);

    void LinesReplaced(int first, int oldCount, int newCount) override;

private:
    void Release();
    int ScanLine(int index);  // the state at the end of line index
    void ScanTokens(TLineTokenCache::TEntry& entry, int index, int startState, int from, int to);

    TLineStore& lines_;
    const TTabColumns& tabs_;
    TNotice notice_;
    TmwCustomHighLighter* highlighter_ = nullptr;
    std::uint64_t hostId_ = 0;
    std::uint64_t goneId_ = 0;
    TLineStates states_{lines_};
    TLineTokenCache tokens_;
    TLineTokenCache::TEntry passing_;  // the tokens of a walk that passes
    int walkDepth_ = 0;  // walks whose visitor is running
};

}  // namespace orbelin
