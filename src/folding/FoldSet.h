#pragma once
// TFoldSet: which blocks of a document are folded, and what that leaves visible.
//
// A fold hides the lines between a block's first line (its header) and its
// closing line; both of those stay visible. Folds may nest (a block folded
// inside a folded block stays folded when the outer one opens); what is hidden
// is the union of their ranges. The set is per-line data of the document, like
// the line states: it hears every replacement of lines and moves its folds with
// the text. A fold that an edit reaches (its header, its hidden lines or its
// closing line) becomes a suspect: the host checks it against the structure
// (TakeSuspects) and keeps or drops it; a fold whose header or closing line is
// deleted whole is dropped at once.
//
// Lines are 1-based here, as in the editor's interface; "visible lines" are
// numbered 1 .. VisibleCount() from the top. Lookups between the two are
// binary searches over the merged hidden ranges, so a million lines with ten
// thousand folds cost no more per caret move than a few dozen comparisons.

#include <cstddef>
#include <vector>

#include "editor/LineData.h"

namespace orbelin {

struct TFold {
    int Header = 0;  // the block's first line
    int Last = 0;    // its closing line; lines Header + 1 .. Last - 1 are hidden
    friend bool operator==(const TFold&, const TFold&) = default;
};

class TFoldSet final : public TLineData {
public:
    bool Empty() const { return folds_.empty(); }
    // Sorted by header, then by closing line.
    const std::vector<TFold>& Folds() const { return folds_; }

    // Folds the block; false (and nothing) when it would hide no line or is
    // folded already.
    bool Fold(TFold fold);
    // Several at once (Fold All); returns how many were new.
    int FoldMany(const std::vector<TFold>& folds);
    // Every fold whose header is line; false when there was none.
    bool UnfoldHeader(int line);
    // Every fold that hides line; false when none did.
    bool Reveal(int line);
    void UnfoldAll();
    bool Drop(const TFold& fold);

    bool IsHidden(int line) const;
    // The last line hidden by the folds on header line; 0 when it is not a
    // folded header.
    int FoldedUntil(int line) const;
    bool IsFoldedHeader(int line) const { return FoldedUntil(line) > 0; }
    // Lines hidden in total.
    int HiddenCount() const { return hiddenTotal_; }
    int VisibleCount(int lineCount) const { return lineCount - hiddenTotal_; }
    // The visible number of line; a hidden line counts as the header above it.
    int VisibleOf(int line) const;
    // The document line shown as visible line v (v >= 1; beyond the last
    // visible line the count goes on as if nothing further were hidden).
    int LineOfVisible(int v) const;
    // The nearest visible line at or above (at or below) line.
    int VisibleAtOrAbove(int line) const;
    int VisibleAtOrBelow(int line) const;
    // The visible line `by` visible lines away from visible line `line`
    // (negative: up), clamped to 1 .. lastLine.
    int MoveVisible(int line, int by, int lastLine) const;

    // Lines [first, first + oldCount) were replaced by newCount lines (0-based,
    // as the line store reports it).
    void LinesReplaced(int first, int oldCount, int newCount) override;
    // The folds an edit reached since the last call, as they stand now; they
    // are still in the set.
    std::vector<TFold> TakeSuspects();
    bool HasSuspects() const { return anySuspect_; }
    // Makes every fold that touches lines first .. last a suspect (a change of
    // the highlighter's state that runs on below an edit).
    void Suspect(int first, int last);

private:
    struct TRange {
        int From;         // first hidden line
        int To;           // last hidden line
        int HiddenBefore; // lines hidden by the ranges before this one
    };
    void Rebuild();
    // Index of the first range whose From is greater than line.
    std::size_t RangeAfter(int line) const;

    std::vector<TFold> folds_;
    std::vector<char> suspect_;  // beside folds_
    bool anySuspect_ = false;
    // The largest closing line among folds_[0 .. i]: the folds an edit at line n
    // reaches lie before the first header below n and after the last index
    // whose prefix maximum is below n.
    std::vector<int> lastMax_;
    std::vector<TRange> ranges_;
    int hiddenTotal_ = 0;
    // The range index the last lookup found: caret moves, scrolling and
    // painting ask about lines near the last one, which then costs no search.
    mutable std::size_t hint_ = 0;
};

}  // namespace orbelin
