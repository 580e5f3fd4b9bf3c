#include "structure/StreamTokenSource.h"

namespace orbelin {

TStreamTokenSource::TStreamTokenSource(TNextLine nextLine, TRangeState baseRange) : nextLine_(std::move(nextLine)) {
    syn_.SetBaseRange(baseRange);
    syn_.ResetState();
    state_ = syn_.LineState();
}

std::string_view TStreamTokenSource::Line(int n) {
    if (current_ == nullptr || n != linesRead_) return {};
    return *current_;
}

bool TStreamTokenSource::Walk(int first, int last, TTokenVisitor& visitor) {
    if (first != linesRead_ + 1) return true;
    static const std::string kEmpty;
    TSourceTokenFilter filter(visitor);
    for (int n = first; n <= last && !ended_; ++n) {
        current_ = nextLine_();
        if (current_ == nullptr) {
            ended_ = true;
            if (linesRead_ > 0) break;
            current_ = &kEmpty;  // an empty text is one empty line
        }
        ++linesRead_;
        // One line at a time through the scanner, the state carried on here.
        syn_.RestoreState(state_);
        filter.Line(n, *current_);
        filter.Scan(syn_, *current_, n - 1);
        state_ = syn_.LineState();
        if (!filter.LineEnd()) return false;
    }
    return true;
}

}  // namespace orbelin
