#pragma once
// One history of the editor (undo or redo): at most MaxSteps() steps; a step
// pushed at a full history drops the oldest first.

#include <deque>
#include <string>
#include <vector>

#include "editor/Point.h"

namespace orbelin {

// One replacement of text: at From, Removed was replaced by Inserted (both may
// hold CR LF-free line breaks as '\n').
struct TUndoEdit {
    TPoint From;
    std::string Removed;
    std::string Inserted;
};

// What one command did, and the caret and selection around it.
struct TUndoStep {
    std::vector<TUndoEdit> Edits;
    TPoint CaretBefore, AnchorBefore, EndBefore;
    TPoint CaretAfter, AnchorAfter, EndAfter;
};

class TUndoList {
public:
    explicit TUndoList(int maxSteps) : max_(maxSteps) {}

    int MaxSteps() const { return max_; }
    // Keeps the newest value steps.
    void SetMaxSteps(int value) {
        max_ = value < 0 ? 0 : value;
        while (static_cast<int>(steps_.size()) > max_) steps_.pop_front();
    }
    bool Empty() const { return steps_.empty(); }
    int Count() const { return static_cast<int>(steps_.size()); }
    void Push(TUndoStep&& step) {
        if (max_ == 0) return;
        if (static_cast<int>(steps_.size()) >= max_) steps_.pop_front();
        steps_.push_back(std::move(step));
    }
    TUndoStep Pop() {
        TUndoStep step = std::move(steps_.back());
        steps_.pop_back();
        return step;
    }
    void Clear() { steps_.clear(); }

private:
    std::deque<TUndoStep> steps_;
    int max_;
};

}  // namespace orbelin
