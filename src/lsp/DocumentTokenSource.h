#pragma once
// The structure layer's token source over a client's document (a snapshot of
// its text), scanned by a highlighter the caller owns, so that the server sees
// exactly the tokens the window would. Line start states are derived from the
// top as a walk goes; a walk that goes on where the last one ended carries the
// state on, any other starts again from the top (ScanLineState, which only
// follows the ranges).
//
// A walk stops at the next line once `stop` (when given) is set, as if its
// visitor had stopped it: a check of an old text, or a request the client took
// back, ends early.

#include <atomic>

#include "highlighter/TktRPLsyn.h"
#include "lsp/DocumentText.h"
#include "structure/TokenSource.h"

namespace orbelin {

class TDocumentTokenSource final : public TTokenSource {
public:
    // text and highlighter must outlive the source.
    TDocumentTokenSource(const TDocumentText& text, TktRPLsyn& highlighter, const std::atomic<bool>* stop = nullptr)
        : text_(text), syn_(highlighter), stop_(stop) {}

    int LineCount() override { return text_.LineCount(); }
    std::string_view Line(int n) override;
    bool Walk(int first, int last, TTokenVisitor& visitor) override;

    // The start state of line n (1-based), derived from the top (or from the
    // end of the last walk when that is above n).
    int StateAt(int n);
    bool Stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }

private:
    const TDocumentText& text_;
    TktRPLsyn& syn_;
    const std::atomic<bool>* stop_;
    int nextLine_ = 0;  // the line whose start state is state_ (0: none known)
    int state_ = 0;
};

}  // namespace orbelin
