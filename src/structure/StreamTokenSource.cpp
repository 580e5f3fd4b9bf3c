#include "structure/StreamTokenSource.h"

namespace orbelin {

TStreamTokenSource::TStreamTokenSource(TNextLine nextLine, TRangeState baseRange) : nextLine_(std::move(nextLine)) {
    TktRPLsyn& syn = scanner_.Highlighter();
    syn.SetBaseRange(baseRange);
    syn.ResetState();
    state_ = syn.LineState();
}

std::string_view TStreamTokenSource::Line(int n) {
    if (current_ == nullptr || n != linesRead_) return {};
    return *current_;
}

bool TStreamTokenSource::Walk(int first, int last, TTokenVisitor& visitor) {
    if (first != linesRead_ + 1) return true;
    static const std::string kEmpty;
    for (int n = first; n <= last && !ended_; ++n) {
        current_ = nextLine_();
        if (current_ == nullptr) {
            ended_ = true;
            if (linesRead_ > 0) break;
            current_ = &kEmpty;  // an empty text is one empty line
        }
        ++linesRead_;
        // One line at a time through the scanner, the state carried on here.
        const bool goOn = scanner_.Walk(n, n, state_, [this](int) -> const std::string& { return *current_; }, visitor);
        state_ = scanner_.Highlighter().LineState();
        if (!goOn) return false;
    }
    return true;
}

}  // namespace orbelin
