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
// tokens come from the cache.
//
// WalkTokensInPassing is the walk for readers of many lines (a check of the
// whole document, a partner search thousands of lines away) that need no
// columns and no attributes: it hands each line's tokens to a sink as the
// highlighter scans them (ScanLine, one call a line), takes them from the cache
// when they are there but keeps none it scans, so that the screen's tokens stay
// where they are; the line states are carried on all the same. The form with a
// visitor hands out a line's tokens at once, in a list, after the line.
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
#include <string_view>
#include <vector>

#include "editor/LineData.h"
#include "editor/LineStates.h"
#include "editor/LineStore.h"
#include "editor/LineTokens.h"
#include "editor/TabColumns.h"
#include "highlighter/HighLighter.h"

namespace orbelin {

class TmwCustomHighLighter;

class TLineHighlighting final : public TLineData {
public:
    // Told TEditorChange::chAttributes when the highlighter's attributes change,
    // chHighLighter when the highlighter goes while linked (and is let go).
    using TNotice = std::function<void(unsigned what)>;
    // Called with line n (1-based), its text and its tokens (valid during the
    // call only); returns false to have no more.
    using TLineTokensVisitor =
        std::function<bool(int n, std::string_view text, const std::vector<TScannedToken>& tokens)>;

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
    // Derives the start states of up to `lines` more lines below the known
    // ones (what an idle moment does ahead of need, so that a later jump far
    // down finds them known); false once every line's state is known.
    bool DeriveAhead(int lines);
    // Derives start states until line n's (1-based, clamped) is known, or
    // until lines of `bytes` bytes in all were scanned for them; true when it is
    // known.
    bool DeriveUpTo(int n, std::size_t bytes);
    // How many lines from the top have known start states (every line without
    // a highlighter): a walk of those derives nothing first.
    int KnownLines() const { return highlighter_ ? states_.FirstUnknown() : lines_.Count(); }
    // Lines taken out and put back with their states: see TLineStates::TagOf
    // and TrustMoved (-1 and nothing without a highlighter).
    int StatesTag(int first, int count) const { return highlighter_ ? states_.TagOf(first, count) : -1; }
    void TrustMoved(int first, int count, int tag) {
        if (highlighter_) states_.TrustMoved(first, count, tag);
    }
    void WalkTokens(int n, int fromColumn, int toColumn, const TLineTokenVisitor& visit);
    // Walks lines first .. last (clamped) in passing, as said above, handing
    // them to sink as TLinesTokenSink describes. Without a highlighter a
    // non-empty line is one token of kind TLineToken::kNoKind in state 0.
    // Returns false when the sink stopped it. The sink may walk other lines from
    // its LineEnd, never from its Token.
    bool WalkTokensInPassing(int first, int last, TLinesTokenSink& sink);
    // The same walk, a line's tokens at once: visit may walk other lines.
    bool WalkTokensInPassing(int first, int last, const TLineTokensVisitor& visit);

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
    int walkDepth_ = 0;  // walks whose visitor is running
};

}  // namespace orbelin
