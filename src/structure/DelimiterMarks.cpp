/*
 * Marks the delimiter at the caret and its partner for painting. The partner is found lazily: the
 * change handler only flags the result stale, and the next Partner() call, usually from LineMarks
 * during a paint, runs FindPartner once.
 */
#include "structure/DelimiterMarks.h"

#include "editor/TmwCustomEdit.h"

namespace orbelin {

TDelimiterMarks::TDelimiterMarks(TmwCustomEdit& editor) : editor_(editor), source_(editor) {
    handlerId_ = editor_.AddChangeHandler([this](const TEditorChange& change) {
        constexpr unsigned kMoves = TEditorChange::chText | TEditorChange::chLineCount | TEditorChange::chCaret |
                                    TEditorChange::chHighLighter | TEditorChange::chTabWidth;
        // Other kinds of change keep the cached partner.
        if (change.What & kMoves) stale_ = true;
    });
}

// The handler captures this, so it must be removed before the marks go away.
TDelimiterMarks::~TDelimiterMarks() { editor_.RemoveChangeHandler(handlerId_); }

const TPartner& TDelimiterMarks::Partner() {
    if (stale_) {
        partner_ = FindPartner(source_, editor_.CaretX(), editor_.CaretY());
        stale_ = false;
    }
    return partner_;
}

void TDelimiterMarks::LineMarks(int first, int last, std::vector<TLineMark>& marks) {
    const TPartner& p = Partner();
    if (p.Kind == TPartner::pkNone) return;
    const TColor color = p.Kind == TPartner::pkMatched ? kPartnerColor : kUnpartneredColor;
    auto add = [&](const TDelimiterPlace& at) {
        // Only places within the painted lines first..last are added; Start is 0-based, the mark's
        // column 1-based.
        if (at.Line >= first && at.Line <= last) marks.push_back({at.Line, at.Start + 1, at.Length, color});
    };
    add(p.At);
    if (p.Kind == TPartner::pkMatched) add(p.Partner);
}

}  // namespace orbelin
