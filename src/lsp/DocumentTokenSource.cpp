/*
 * Feeds the structure layer the lines and tokens of a document snapshot. It scans them with a
 * shared highlighter whose state is restored before each line. StateAt and Walk keep nextLine_ and
 * state_ in step, so a walk that begins where the previous one ended goes on without rescanning
 * from the top.
 */
#include "lsp/DocumentTokenSource.h"

#include <algorithm>

namespace orbelin {

std::string_view TDocumentTokenSource::Line(int n) {
    if (n < 1 || n > text_.LineCount()) return {};
    return text_.Line(n - 1).Text;
}

int TDocumentTokenSource::StateAt(int n) {
    if (nextLine_ == 0 || nextLine_ > n) {
        syn_.ResetState();
        state_ = syn_.LineState();
        nextLine_ = 1;
    }
    for (; nextLine_ < n; ++nextLine_) {
        // The stop flag is polled only every 1024 lines. Breaking early returns the state of the
        // last line reached, not that of line n.
        if ((nextLine_ & 1023) == 0 && Stopped()) break;
        syn_.RestoreState(state_);
        state_ = syn_.ScanLineState(text_.Line(nextLine_ - 1).Text, nextLine_ - 1);
    }
    return state_;
}

bool TDocumentTokenSource::Walk(int first, int last, TTokenVisitor& visitor) {
    first = std::max(first, 1);
    last = std::min(last, text_.LineCount());
    if (first > last) return true;
    int state = StateAt(first);
    TSourceTokenFilter filter(visitor);
    for (int n = first; n <= last; ++n) {
        if (Stopped()) return false;
        const std::string_view text = text_.Line(n - 1).Text;
        syn_.RestoreState(state);
        filter.Line(n, text);
        filter.Scan(syn_, text, n - 1);
        state = syn_.LineState();
        nextLine_ = n + 1;
        state_ = state;
        if (!filter.LineEnd()) return false;
    }
    return true;
}

}  // namespace orbelin
