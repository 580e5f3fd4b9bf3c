#pragma once
// TLineStates: which of a document's line start states are known, kept lazily.
//
// Each line starts in the highlighter state the line above ends in; line 0 starts
// in the state given to Reset. The states live beside the lines' text in a
// TLineStore (one integer per line); this class only says which of them can be
// trusted, and stores each state its host derives. Nothing is derived before it
// is asked for, and after an edit only as far as the edit really reaches:
//
//   storedTo            lines [0, storedTo) hold a state; none below was derived yet.
//   staleFrom, staleTo  only after an edit: lines [staleFrom, staleTo) hold unknown
//                       values, and line staleTo holds the state it started in
//                       before the edit.
//   resumeFrom, resumeTo  only after lines were put back with their states
//                       (TrustMoved): a second such range after staleTo, whose
//                       lines up to resumeFrom are right once line staleTo is.
//   trustFrom, trustCount  lines put back with their states at or below
//                       storedTo: right once line trustFrom starts as it holds.
//
// Invariant: every state stored outside [staleFrom, staleTo] is the one a scan
// from the top would give, and so is line staleTo's as soon as the line above it
// ends in the state it ended in before the edit. When stale, 1 <= staleFrom <=
// staleTo < storedTo (line 0 is never stale).
//
// To know line n, a host repeats, while n >= FirstUnknown(): scan line
// FirstUnknown() - 1 from its known start state and hand the state at its end to
// Derive(). Derive stores it; at line staleTo it compares first. Equal: the edit's
// effect has run out and every stored state below is right again (the early
// stop). Different: the change goes on one line further down.

#include "editor/LineStore.h"

namespace orbelin {

class TLineStates {
public:
    explicit TLineStates(TLineStore& lines) : lines_(lines) {}
    TLineStates(const TLineStates&) = delete;
    TLineStates& operator=(const TLineStates&) = delete;

    // Forgets every state: line 0 starts in firstState, nothing else is known.
    void Reset(int firstState);

    // The first line whose state is not known; Derive gives it next.
    int FirstUnknown() const { return stale_ ? staleFrom_ : storedTo_; }
    bool Known(int index) const { return index < FirstUnknown(); }
    // The state line index starts in; only meaningful when Known(index).
    int State(int index) const { return lines_.State(index); }

    // endState: where line FirstUnknown() - 1 ends, scanned from its start state.
    void Derive(int endState) {
        if (!stale_) {
            if (storedTo_ == trustFrom_) {
                DeriveAtTrusted(endState);
                return;
            }
            // Stored first: a state that needs memory and finds none stays unknown.
            lines_.SetState(storedTo_, endState);
            ++storedTo_;
        } else if (staleFrom_ < staleTo_) {
            lines_.SetState(staleFrom_, endState);
            ++staleFrom_;
        } else {
            DeriveAtCompare(endState);
        }
    }
    // A host scanned line index (known) to its end anyway: when the next line is
    // the first unknown one, endState is its start state, and no scan is needed
    // to derive it. Otherwise nothing happens.
    void LineScanned(int index, int endState);

    // Lines [first, first + oldCount) of the store were replaced by newCount lines
    // (the store has them already; 0-based).
    void LinesReplaced(int first, int oldCount, int newCount);

    // Tags the states of lines [first, first + count) as they are now: lines
    // taken out with this tag and put back later may be trusted again
    // (TrustMoved). The tag changes when every state is forgotten. -1 when
    // not all of them are known.
    int TagOf(int first, int count) const { return count > 0 && first + count <= FirstUnknown() ? tag_ : -1; }
    // Right after LinesReplaced: lines [first, first + count) of the new lines
    // came back as they were taken out with tag, their states with them. They
    // are right as soon as line first starts in the state it holds, so they
    // are compared there, and only the lines after them are derived again.
    void TrustMoved(int first, int count, int tag);

private:
    void DeriveAtCompare(int endState);
    void DeriveAtTrusted(int endState);

    TLineStore& lines_;
    int firstState_ = 0;
    int storedTo_ = 1;
    bool stale_ = false;
    int staleFrom_ = 0;
    int staleTo_ = 0;
    // A second stale range after the first, [resumeFrom, resumeTo) with line
    // resumeTo compared: what follows lines put back by TrustMoved. It becomes
    // the stale range once the comparison at staleTo matches or reaches it.
    int resumeFrom_ = -1;
    int resumeTo_ = -1;
    // Lines put back below every stored state (TrustMoved when nothing is
    // stale): [trustFrom, trustFrom + trustCount) hold states that are right
    // once line trustFrom starts in the state it holds.
    int trustFrom_ = -1;
    int trustCount_ = 0;
    int tag_ = 0;
};

}  // namespace orbelin
