#include "editor/LineStates.h"

#include <algorithm>

namespace orbelin {

void TLineStates::Reset(int firstState) {
    firstState_ = firstState;
    ++tag_;
    resumeFrom_ = resumeTo_ = -1;
    trustFrom_ = -1;
    trustCount_ = 0;
    stale_ = false;
    storedTo_ = 1;
    lines_.SetState(0, firstState);
}

void TLineStates::DeriveAtCompare(int endState) {
    // The first line after the change: when it starts as before, so does
    // everything stored after it.
    const int k = staleFrom_;
    if (endState == lines_.State(k)) {
        if (resumeFrom_ < 0) {
            stale_ = false;
            return;
        }
        // Right up to the lines after those put back.
        staleFrom_ = resumeFrom_;
        staleTo_ = resumeTo_;
        resumeFrom_ = resumeTo_ = -1;
        if (staleTo_ >= storedTo_) {
            storedTo_ = std::min(storedTo_, staleFrom_);
            stale_ = false;
        }
        return;
    }
    lines_.SetState(k, endState);
    staleFrom_ = staleTo_ = k + 1;
    if (resumeFrom_ >= 0 && staleTo_ >= resumeFrom_) {
        staleTo_ = resumeTo_;
        resumeFrom_ = resumeTo_ = -1;
    }
    if (staleTo_ >= storedTo_) {
        storedTo_ = std::min(storedTo_, staleFrom_);
        stale_ = false;
        resumeFrom_ = resumeTo_ = -1;
    }
}

void TLineStates::DeriveAtTrusted(int endState) {
    // The first of the lines put back: when it starts as it holds, all of
    // them are right.
    if (endState == lines_.State(storedTo_)) {
        storedTo_ += trustCount_;
    } else {
        lines_.SetState(storedTo_, endState);
        ++storedTo_;
        if (--trustCount_ > 0) {
            ++trustFrom_;
            return;
        }
    }
    trustFrom_ = -1;
    trustCount_ = 0;
}

void TLineStates::TrustMoved(int first, int count, int tag) {
    // Only right after the notice of their coming in, when they are all
    // unknown: in the one stale range, or below every stored state.
    if (tag != tag_ || count <= 0 || resumeFrom_ >= 0 || trustFrom_ >= 0) return;
    if (first + count > lines_.Count()) return;
    if (!stale_) {
        if (first < storedTo_) return;
        trustFrom_ = first;
        trustCount_ = count;
        return;
    }
    if (first < staleFrom_ || first + count > staleTo_) return;
    resumeFrom_ = first + count;
    resumeTo_ = staleTo_;
    staleTo_ = first;
}

void TLineStates::LineScanned(int index, int endState) {
    if (index + 1 == FirstUnknown() && index + 1 < lines_.Count()) Derive(endState);
}

void TLineStates::LinesReplaced(int first, int oldCount, int newCount) {
    trustFrom_ = -1;
    trustCount_ = 0;
    if (resumeFrom_ >= 0) {
        // The lines put back are no longer trusted: one range again.
        staleTo_ = resumeTo_;
        resumeFrom_ = resumeTo_ = -1;
    }
    if (first >= storedTo_) return;
    const int delta = newCount - oldCount;
    const int oldEnd = first + oldCount;
    // Line first keeps its start state when a line still begins there; the lines
    // after it are unknown up to the first old line that survives, which is
    // compared when it is reached.
    int freshFrom = newCount > 0 ? first + 1 : first;
    int compareAt = first + newCount;
    if (storedTo_ > oldEnd)
        storedTo_ += delta;
    else
        storedTo_ = newCount > 0 ? first + 1 : first;
    if (newCount == 0 && first == 0) {
        // A new first line: it starts where every first line starts.
        lines_.SetState(0, firstState_);
        storedTo_ = std::max(storedTo_, 1);
        freshFrom = compareAt = 1;
    }
    if (stale_) {
        const int from = staleFrom_ <= first ? staleFrom_ : (staleFrom_ >= oldEnd ? staleFrom_ + delta : freshFrom);
        const int to = staleTo_ < first ? staleTo_ : (staleTo_ >= oldEnd ? staleTo_ + delta : compareAt);
        // Line 0 is never stale, also when the first line is deleted and a stale
        // line moves up into its place.
        freshFrom = std::max(1, std::min(freshFrom, from));
        compareAt = std::max(compareAt, to);
    }
    stale_ = true;
    staleFrom_ = freshFrom;
    staleTo_ = compareAt;
    if (staleTo_ >= storedTo_) {
        storedTo_ = std::min(storedTo_, staleFrom_);
        stale_ = false;
    }
}

}  // namespace orbelin
