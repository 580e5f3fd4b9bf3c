#pragma once
// One history of the editor (undo or redo): at most MaxSteps() steps; a step
// pushed at a full history drops the oldest first.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Room.h"

#include "editor/LineStore.h"
#include "editor/Point.h"

namespace orbelin {

// Whole lines moved out of the document as they are (see TUndoText), kept
// apart from the text so that the common record, a few characters typed or
// replaced, stays small.
struct TUndoLines {
    TLineStore::TRun Lines;
    std::string Tail;
    int Moved = 0;
};

// Text taken out of the document or going into it: Text alone, whose line
// breaks are '\n'; or, when Whole holds lines (whole lines moved out of the
// document as they are), Text is the end of the first line, each of
// Whole->Lines follows a line break, and Whole->Tail, the start of the last
// line, one more. Once its lines have gone back into the document,
// Whole->Moved says how many there were, so that the text can be found there
// again (Text and Tail stay).
struct TUndoText {
    std::string Text;
    std::unique_ptr<TUndoLines> Whole;

    // The whole lines between Text and the tail, held or in the document.
    int WholeLines() const {
        if (!Whole) return 0;
        return Whole->Lines.Empty() ? Whole->Moved : Whole->Lines.Count();
    }
    std::string_view Tail() const { return Whole ? std::string_view(Whole->Tail) : std::string_view(); }
    TLineStore::TRun* Lines() { return Whole ? &Whole->Lines : nullptr; }
};

// One replacement of text: at From, Removed was replaced by Inserted. Undo and
// redo move the text between the edit and the document.
struct TUndoEdit {
    TPoint From;
    TUndoText Removed;
    TUndoText Inserted;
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
        if (static_cast<int>(steps_.size()) > max_)
            steps_.erase(steps_.begin(), steps_.end() - max_);
    }
    bool Empty() const { return steps_.empty(); }
    int Count() const { return static_cast<int>(steps_.size()); }
    // Room for one more step, so that the next Push cannot fail.
    void Reserve() { ReserveOneMore(steps_); }
    // Allocates only when Reserve was not called before.
    void Push(TUndoStep&& step) {
        if (max_ == 0) return;
        if (static_cast<int>(steps_.size()) >= max_) steps_.erase(steps_.begin());
        steps_.push_back(std::move(step));
    }
    TUndoStep& Newest() { return steps_.back(); }
    void DropNewest() { steps_.pop_back(); }
    void Clear() { steps_.clear(); }

private:
    std::vector<TUndoStep> steps_;
    int max_;
};

}  // namespace orbelin
