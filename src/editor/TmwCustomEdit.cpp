#include "editor/TmwCustomEdit.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "common/Room.h"
#include "common/TextLines.h"
#include "editor/EditorBytes.h"
#include "highlighter/HighLighter.h"

namespace orbelin {

namespace {

// The caret may go this far right on any line, further on longer lines.
constexpr int kMinScrollColumns = 1024;

// The text with each CR LF and each lone CR made a '\n'.
std::string NormalizeBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t start = 0;;) {
        const TLineBreak br = FindLineBreak(text, start);
        out.append(text.substr(start, br.At - start));
        if (br.At == text.size()) return out;
        out.push_back('\n');
        start = br.Next;
    }
}

// Where text inserted at from ends (lines of text separated by '\n' or CR LF).
TPoint EndOfInsertion(TPoint from, std::string_view text) {
    const std::size_t lastBreak = text.rfind('\n');
    if (lastBreak == std::string_view::npos) return TPoint{from.x + static_cast<int>(text.size()), from.y};
    const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return TPoint{static_cast<int>(text.size() - lastBreak - 1) + 1, from.y + breaks};
}

// The same for text followed by whole lines and a tail (text holds no break then).
TPoint EndOfInsertion(TPoint from, std::string_view text, const TLineStore::TRun* lines, std::string_view tail) {
    if (!lines || lines->Empty()) return EndOfInsertion(from, text);
    return TPoint{static_cast<int>(tail.size()) + 1, from.y + lines->Count() + 1};
}

TPoint EndOfInsertion(TPoint from, const TUndoText& text) {
    if (text.WholeLines() == 0) return EndOfInsertion(from, text.Text);
    return TPoint{static_cast<int>(text.Tail().size()) + 1, from.y + text.WholeLines() + 1};
}

// A deletion reaching over more whole lines than this moves them into the undo
// step instead of copying their text.
constexpr int kMoveLines = 64;

// Taking many edits back tells the work's progress every so many of them.
constexpr std::size_t kEditsPerStepBack = 1024;

}  // namespace

// ---- Groups -------------------------------------------------------------------

TmwCustomEdit::TEditGroup::TEditGroup(TmwCustomEdit& editor)
    : editor_(editor), exceptions_(std::uncaught_exceptions()) {
    editor_.BeginUpdate();
    editor_.BeginStep();
    if (editor_.stepDepth_ == 1) editor_.OpenWork();
}

TmwCustomEdit::TEditGroup::~TEditGroup() noexcept(false) {
    // The outermost group holds long work together until its edits are
    // done or taken back and everyone has heard of them.
    struct TCloseWork {
        TmwCustomEdit* editor;
        ~TCloseWork() {
            if (editor) editor->CloseWork();
        }
    } closeWork{editor_.stepDepth_ == 1 ? &editor_ : nullptr};
    if (std::uncaught_exceptions() > exceptions_) {
        // Unwinding: the command fails as a whole, so its edits are taken back;
        // the handlers still hear of what changed meanwhile, but an error of
        // theirs must not end the program while another one is on its way.
        editor_.AbandonStep();
        try {
            editor_.EndUpdate();
        } catch (...) {
        }
        return;
    }
    editor_.EndStep();
    editor_.EndUpdate();
}

TmwCustomEdit::TmwCustomEdit() : undo_(10), redo_(10) {}

TmwCustomEdit::~TmwCustomEdit() = default;

// ---- Document ---------------------------------------------------------------

int TmwCustomEdit::LineCount() const { return lines_.Count(); }

std::string_view TmwCustomEdit::Line(int n) const {
    if (n < 1 || n > lines_.Count()) return {};
    return lines_.Text(n - 1);
}

void TmwCustomEdit::LoadFromBytes(std::string_view bytes) { LoadFromOwnedBytes(std::string(bytes)); }

void TmwCustomEdit::LoadFromOwnedBytes(std::string&& bytes) { LoadFromOwnedBytes(std::move(bytes), {}); }

bool TmwCustomEdit::LoadFromOwnedBytes(std::string&& bytes, const TSplitProgress& progress) {
    if (!lines_.Load(std::move(bytes), progress)) return false;
    ResetDocument();
    return true;
}

void TmwCustomEdit::LoadFromLines(std::string&& bytes, const std::vector<std::vector<std::string_view>>& lines) {
    lines_.Load(std::move(bytes), lines);
    ResetDocument();
}

std::string TmwCustomEdit::SaveToBytes() const {
    TEditorBytes bytes(*this);
    std::string out(static_cast<std::size_t>(bytes.Size()), '\0');
    const std::string_view all = bytes.Next(out.data(), out.size());
    out.resize(all.size());
    return out;
}

void TmwCustomEdit::Clear() {
    lines_.Clear();
    ResetDocument();
}

void TmwCustomEdit::ResetDocument() {
    TEditGroup group(*this);
    // Edits of a group still open refer to the text that is gone.
    openStep_.Edits.clear();
    undo_.Clear();
    redo_.Clear();
    typingRun_ = false;
    bookmarks_.Clear();
    if (!folds_.Empty()) {
        folds_.UnfoldAll();
        Notify(TEditorChange::chFolds);
    }
    tabs_.LinesReplaced(0, 0, 0);
    blankTo_ = blankFrom_ - 1;
    caret_ = selAnchor_ = selEnd_ = TPoint{1, 1};
    topLine_ = 1;
    leftChar_ = 1;
    highlighting_.Reset();
    Notify(TEditorChange::chAll, 1, lines_.Count());
}

void TmwCustomEdit::SetModified(bool value) {
    // Typing after a save is a new step: Undo goes back to the saved text.
    if (!value) typingRun_ = false;
    if (modified_ == value) return;
    modified_ = value;
    Notify(TEditorChange::chModified);
}

void TmwCustomEdit::SetReadOnly(bool value) {
    if (readOnly_ == value) return;
    readOnly_ = value;
    Notify(TEditorChange::chReadOnly);
}

// ---- Undo and redo ------------------------------------------------------------

void TmwCustomEdit::SetMaxUndo(int value) {
    if (value < 0) return;
    undo_.SetMaxSteps(value);
    redo_.SetMaxSteps(value);
}

bool TmwCustomEdit::CanUndo() const { return !readOnly_ && !undo_.Empty(); }
bool TmwCustomEdit::CanRedo() const { return !readOnly_ && !redo_.Empty(); }

void TmwCustomEdit::OpenWork() noexcept {
    openWork_ = nullptr;
    if (!workProgress_) return;
    try {
        workProgress_->Begin(std::string());
        openWork_ = workProgress_;
    } catch (...) {
        // Without it, long work inside shows itself alone.
    }
}

void TmwCustomEdit::CloseWork() noexcept {
    if (TWorkProgress* work = std::exchange(openWork_, nullptr)) work->End();
}

void TmwCustomEdit::BeginStep() {
    if (stepDepth_++ > 0) return;
    onlyTyped_ = true;
    openStep_.Edits.clear();
    openStep_.CaretBefore = caret_;
    openStep_.AnchorBefore = selAnchor_;
    openStep_.EndBefore = selEnd_;
    for (int n = 0; n < kMarkerCount; ++n) marksBefore_[static_cast<std::size_t>(n)] = bookmarks_.Marker(n);
    recording_ = true;
    // The room made for taking edits back stays until the group ends.
    takeBackBytes_ = 0;
    lines_.HoldPacking(true);
}

void TmwCustomEdit::ForgetTakeBackRoom() noexcept {
    takeBackBytes_ = 0;
    if (scratch_.capacity() > (std::size_t{1} << 16)) std::string().swap(scratch_);
    lines_.HoldPacking(false);
}

void TmwCustomEdit::MakeRoomToTakeBack(TPoint from, TPoint to, std::size_t backBytes, std::size_t inBytes,
                                       bool withinLine) {
    // Both ways the changed lines are written afresh: the start of the first
    // line, the text, the end of the last line.
    const auto prefix = static_cast<std::size_t>(from.x - 1);
    const std::size_t suffix = Line(to.y).size() - static_cast<std::size_t>(to.x - 1);
    const std::size_t back = prefix + backBytes + suffix;
    // The edit itself uses what it needs of the room first; what stays free
    // is enough to take back this edit and every one before it in the group.
    lines_.MakeRoom(prefix + inBytes + suffix + takeBackBytes_ + back);
    // A change within one line goes back within it, without the buffer.
    if (!withinLine && scratch_.capacity() < back) scratch_.reserve(back);
    takeBackBytes_ += back;
}

void TmwCustomEdit::EndStep() {
    if (stepDepth_ > 1) {
        --stepDepth_;
        return;
    }
    if (!openStep_.Edits.empty()) {
        try {
            undo_.Reserve();  // the first edit made room; an Undo inside the group may have used it
        } catch (...) {
            AbandonStep();
            throw;
        }
    }
    stepDepth_ = 0;
    recording_ = false;
    ForgetTakeBackRoom();
    if (openStep_.Edits.empty()) return;
    PushOpenStep();
    SetModified(true);
}

void TmwCustomEdit::PushOpenStep() {
    const auto now = clock_();
    const bool typed = onlyTyped_;
    bool joined = false;
    if (typed && typingRun_ && !undo_.Empty() && now - lastTyped_ < kTypingPause) {
        TUndoStep& run = undo_.Newest();
        // Typing goes on where the run left the caret, nothing selected.
        if (run.CaretAfter == openStep_.CaretBefore && run.AnchorAfter == openStep_.AnchorBefore &&
            run.EndAfter == openStep_.EndBefore) {
            try {
                const std::size_t needed = run.Edits.size() + openStep_.Edits.size();
                if (run.Edits.capacity() < needed) run.Edits.reserve(std::max(needed, 2 * run.Edits.capacity()));
                TUndoStep step = TakeOpenStep();
                std::move(step.Edits.begin(), step.Edits.end(), std::back_inserter(run.Edits));
                run.CaretAfter = step.CaretAfter;
                run.AnchorAfter = step.AnchorAfter;
                run.EndAfter = step.EndAfter;
                joined = true;
            } catch (...) {
                // No room to join: the keys are a step of their own.
            }
        }
    }
    if (!joined) undo_.Push(TakeOpenStep());
    typingRun_ = typed;
    lastTyped_ = now;
}

TUndoStep TmwCustomEdit::TakeOpenStep() noexcept {
    TUndoStep step = std::move(openStep_);
    openStep_ = TUndoStep{};
    step.CaretAfter = caret_;
    step.AnchorAfter = selAnchor_;
    step.EndAfter = selEnd_;
    redo_.Clear();
    return step;
}

void TmwCustomEdit::AbandonStep() noexcept {
    if (--stepDepth_ > 0) return;
    recording_ = false;
    typingRun_ = false;
    struct TForget {
        TmwCustomEdit& editor;
        ~TForget() { editor.ForgetTakeBackRoom(); }
    } forget{*this};
    if (openStep_.Edits.empty()) return;
    if (RollBackOpenStep()) {
        caret_ = openStep_.CaretBefore;
        selAnchor_ = openStep_.AnchorBefore;
        selEnd_ = openStep_.EndBefore;
        // Bookmarks on lines the edits deleted come back with the lines.
        for (int n = 0; n < kMarkerCount; ++n)
            if (bookmarks_.SetMarker(n, marksBefore_[static_cast<std::size_t>(n)])) Notify(TEditorChange::chBookmarks);
        Notify(TEditorChange::chCaret | TEditorChange::chSelection);
        openStep_ = TUndoStep{};
        return;
    }
    // Taking back needs no memory, so this is not expected; should it happen
    // all the same, what could not be taken back stays done, as a step of its
    // own, so that the history still matches the text.
    TUndoStep step = TakeOpenStep();
    try {
        undo_.Reserve();
        undo_.Push(std::move(step));
    } catch (...) {
        // No room even for that: the text holds the change, the history not.
    }
    SetModified(true);
}

bool TmwCustomEdit::RollBackOpenStep() noexcept {
    std::vector<TUndoEdit>& edits = openStep_.Edits;
    const std::size_t count = edits.size();
    stateBelowEdit_ = -1;
    try {
        while (!edits.empty()) {
            if (edits.size() % kEditsPerStepBack == 0) TellTakingBack(workProgress_, edits.size(), count);
            TUndoEdit& edit = edits.back();
            Replace(edit.From, EndOfInsertion(edit.From, edit.Inserted), edit.Removed.Text, edit.Removed.Lines(),
                    edit.Removed.Tail(), nullptr, TReplaceMode::TakeBack);
            edits.pop_back();
        }
        return true;
    } catch (...) {
        return false;
    }
}

void TmwCustomEdit::ApplyEdit(TUndoEdit& edit, bool undo, bool revertable) {
    TUndoText& present = undo ? edit.Inserted : edit.Removed;  // in the document now
    TUndoText& back = undo ? edit.Removed : edit.Inserted;     // goes (back) in
    TUndoText taken;
    TLineStore::TRun* lines = back.Lines();
    const int moving = lines ? lines->Count() : 0;
    Replace(edit.From, EndOfInsertion(edit.From, present), back.Text, lines, back.Tail(), &taken,
            revertable ? TReplaceMode::Revertable : TReplaceMode::Edit);
    present = std::move(taken);
    // The lines that went in live in the document now.
    if (moving > 0) back.Whole->Moved = moving;
}

void TmwCustomEdit::RevertEdit(TUndoEdit& edit, bool undo) {
    TUndoText& present = undo ? edit.Inserted : edit.Removed;  // taken out by ApplyEdit
    TUndoText& back = undo ? edit.Removed : edit.Inserted;     // put in by ApplyEdit
    // back's whole lines go into the room their run kept; its text stays.
    TLineStore::TRun* lines = present.Lines();
    const int moving = lines ? lines->Count() : 0;
    Replace(edit.From, EndOfInsertion(edit.From, back), present.Text, lines, present.Tail(), &back,
            TReplaceMode::TakeBack);
    if (moving > 0) present.Whole->Moved = moving;
}

void TmwCustomEdit::ApplyStep(TUndoStep& step, bool undo, std::size_t& applied) {
    // Replaying a step records nothing, also inside a group.
    struct TPause {
        bool& recording;
        const bool was;
        explicit TPause(bool& r) : recording(r), was(r) { recording = false; }
        ~TPause() { recording = was; }
    } pause(recording_);
    const std::size_t count = step.Edits.size();
    auto nth = [&](std::size_t i) -> TUndoEdit& { return step.Edits[undo ? count - 1 - i : i]; };
    applied = 0;
    TWork work(count > 1 ? workProgress_ : nullptr, undo ? "Undoing..." : "Redoing...");
    try {
        // Each edit but the last may have to go back, when a later one fails
        // or the user stops the replay.
        for (; applied < count; ++applied) {
            work.Step(applied, count);
            ApplyEdit(nth(applied), undo, applied + 1 < count);
        }
    } catch (...) {
        // The edits already replayed go back, so that the step and the text stay
        // as they were; that needs no memory.
        const std::size_t replayed = applied;
        try {
            for (; applied > 0; --applied) {
                if (applied % kEditsPerStepBack == 0) TellTakingBack(workProgress_, applied, replayed);
                RevertEdit(nth(applied - 1), undo);
            }
        } catch (...) {
        }
        throw;
    }
    // Through: the room kept for lines to go back is not needed any more.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        TUndoText& back = undo ? nth(i).Removed : nth(i).Inserted;
        if (back.Whole) back.Whole->Lines = TLineStore::TRun();
    }
    caret_ = undo ? step.CaretBefore : step.CaretAfter;
    selAnchor_ = undo ? step.AnchorBefore : step.AnchorAfter;
    selEnd_ = undo ? step.EndBefore : step.EndAfter;
    Notify(TEditorChange::chCaret | TEditorChange::chSelection);
    EnsureCursorPosVisible();
    SetModified(true);
}

void TmwCustomEdit::Replay(TUndoList& from, TUndoList& to, bool undo) {
    TEditGroup group(*this);
    typingRun_ = false;
    // Room for the step in the other history, and for the part of it that
    // might have to go there alone.
    to.Reserve();
    TUndoStep& step = from.Newest();
    TUndoStep part;
    part.Edits.reserve(step.Edits.size());
    std::size_t applied = 0;
    try {
        ApplyStep(step, undo, applied);
    } catch (...) {
        if (applied > 0) {
            // The replayed edits could not go back (not expected: that
            // needs no memory): they move to the other history as a step of
            // their own, so that both histories still match the text.
            const auto count = static_cast<std::ptrdiff_t>(step.Edits.size());
            const auto n = static_cast<std::ptrdiff_t>(applied);
            const auto first = undo ? step.Edits.begin() + (count - n) : step.Edits.begin();
            std::move(first, first + n, std::back_inserter(part.Edits));
            step.Edits.erase(first, first + n);
            part.CaretBefore = part.CaretAfter = caret_;
            part.AnchorBefore = part.AnchorAfter = selAnchor_;
            part.EndBefore = part.EndAfter = selEnd_;
            to.Push(std::move(part));
            SetModified(true);
        }
        throw;
    }
    to.Push(std::move(step));
    from.DropNewest();
}

void TmwCustomEdit::Undo() {
    if (CanUndo()) Replay(undo_, redo_, true);
}

void TmwCustomEdit::Redo() {
    if (CanRedo()) Replay(redo_, undo_, false);
}

// ---- Tabs -------------------------------------------------------------------

void TmwCustomEdit::SetTabWidth(int value) {
    if (!tabs_.SetWidth(value)) return;
    highlighting_.ForgetTokens();  // their display columns
    Notify(TEditorChange::chTabWidth);
}

void TmwCustomEdit::SetBlockIndent(int value) { blockIndent_ = std::clamp(value, 1, kMaxTabWidth); }

// ---- Caret and selection ------------------------------------------------------

int TmwCustomEdit::MaxScrollColumn(int n) const {
    return std::max(LineEndColumn(n), kMinScrollColumns);
}

TPoint TmwCustomEdit::ClampCaret(TPoint p) const {
    p.y = std::clamp(p.y, 1, lines_.Count());
    p.x = std::clamp(p.x, 1, MaxScrollColumn(p.y));
    return p;
}

TPoint TmwCustomEdit::ClampToText(TPoint p) const {
    p.y = std::clamp(p.y, 1, lines_.Count());
    p.x = std::clamp(p.x, 1, LineEndColumn(p.y));
    return p;
}

void TmwCustomEdit::SetCaretXY(TPoint p) {
    p = ClampCaret(p);
    if (p == caret_) return;
    caret_ = p;
    Notify(TEditorChange::chCaret);
}

void TmwCustomEdit::SetCaretX(int x) { SetCaretXY(TPoint{x, caret_.y}); }
void TmwCustomEdit::SetCaretY(int y) { SetCaretXY(TPoint{caret_.x, y}); }

TPoint TmwCustomEdit::BlockBegin() const { return std::min(ClampToText(selAnchor_), ClampToText(selEnd_)); }
TPoint TmwCustomEdit::BlockEnd() const { return std::max(ClampToText(selAnchor_), ClampToText(selEnd_)); }
bool TmwCustomEdit::SelAvail() const { return ClampToText(selAnchor_) != ClampToText(selEnd_); }

void TmwCustomEdit::SetSelection(TPoint anchor, TPoint end) {
    if (anchor == selAnchor_ && end == selEnd_) return;
    selAnchor_ = anchor;
    selEnd_ = end;
    Notify(TEditorChange::chSelection);
}

void TmwCustomEdit::CollapseSelection(TPoint p) { SetSelection(p, p); }

void TmwCustomEdit::SetBlockBegin(TPoint p) { CollapseSelection(ClampToText(p)); }

void TmwCustomEdit::SetBlockEnd(TPoint p) { SetSelection(selAnchor_, ClampToText(p)); }

// The end that stays put when the selection is extended.
TPoint TmwCustomEdit::Anchor() const {
    if (!SelAvail()) return caret_;
    if (caret_ == selAnchor_) return selEnd_;
    return selAnchor_;
}

std::string TmwCustomEdit::SelText(std::size_t limit) const { return SelText(limit, nullptr); }

std::string TmwCustomEdit::SelText(std::size_t limit, TWork* work) const {
    if (!SelAvail()) return {};
    const TPoint b = BlockBegin();
    const TPoint e = BlockEnd();
    std::string out;
    auto add = [&](std::string_view piece) {
        out.append(piece.substr(0, limit - out.size()));
        return out.size() < limit;
    };
    if (b.y == e.y) {
        add(Line(b.y).substr(static_cast<std::size_t>(b.x - 1), static_cast<std::size_t>(e.x - b.x)));
        return out;
    }
    // A large selection is measured first, so that it is copied once.
    if (work) {
        std::size_t size = 0;
        for (int y = b.y; y <= e.y; ++y) size += Line(y).size() + 2;
        out.reserve(std::min(size, limit));
    }
    if (!add(Line(b.y).substr(static_cast<std::size_t>(b.x - 1)))) return out;
    const auto lines = static_cast<std::uint64_t>(e.y - b.y);
    for (int y = b.y + 1; y < e.y; ++y) {
        if (work) work->Step(static_cast<std::uint64_t>(y - b.y), lines);
        if (!add("\r\n") || !add(Line(y))) return out;
    }
    if (add("\r\n")) add(Line(e.y).substr(0, static_cast<std::size_t>(e.x - 1)));
    return out;
}

void TmwCustomEdit::SetSelText(std::string_view text) {
    if (readOnly_) return;
    TEditGroup group(*this);
    TPoint from = caret_;
    TPoint to = caret_;
    std::string padded;
    if (SelAvail()) {
        from = BlockBegin();
        to = BlockEnd();
    } else {
        const int length = static_cast<int>(Line(caret_.y).size());
        if (caret_.x > length + 1) padded.assign(static_cast<std::size_t>(caret_.x - length - 1), ' ');
        from = to = TPoint{std::min(caret_.x, length + 1), caret_.y};
    }
    // The text itself goes in unless blanks fill a gap before it: a large
    // paste is not copied once more here.
    if (!padded.empty()) text = padded.append(text);
    const TPoint end = ReplaceRange(from, to, text);
    SetCaretXY(end);
    CollapseSelection(end);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::SelectAll() {
    const int last = lines_.Count();
    const TPoint end{LineEndColumn(last), last};
    TEditGroup group(*this);
    SetSelection(TPoint{1, 1}, end);
    SetCaretXY(end);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::MoveCaret(TPoint p, bool extendSelection) {
    TEditGroup group(*this);
    p = ClampCaret(p);
    if (extendSelection)
        SetSelection(Anchor(), p);
    else
        CollapseSelection(p);
    SetCaretXY(p);
}

void TmwCustomEdit::SelectWordAt(TPoint p) {
    p = ClampToText(p);
    const TWordSpan word = WordAround(Line(p.y), static_cast<std::size_t>(p.x - 1),
                                      [this](char c) { return WordCharacters(static_cast<unsigned char>(c)); });
    if (word.Empty()) {
        MoveCaret(p, false);
        return;
    }
    const TPoint start{static_cast<int>(word.Start) + 1, p.y};
    const TPoint end{static_cast<int>(word.End) + 1, p.y};
    TEditGroup group(*this);
    SetSelection(start, end);
    SetCaretXY(end);
}

namespace {

// Where a position at or after the end of a deleted stretch [begin, end) comes
// to stand once the stretch is gone.
TPoint AfterDeletion(TPoint p, TPoint begin, TPoint end) {
    if (p.y == end.y) return TPoint{begin.x + (p.x - end.x), begin.y};
    return TPoint{p.x, p.y - (end.y - begin.y)};
}

}  // namespace

void TmwCustomEdit::DropSelection(TPoint target, bool copy) {
    if (readOnly_ || !SelAvail()) return;
    const TPoint begin = BlockBegin();
    const TPoint end = BlockEnd();
    target = ClampToText(target);
    if (begin < target && target < end) return;
    if (!copy && (target == begin || target == end)) return;

    TEditGroup group(*this);
    const std::string text = SelText();
    TPoint placed = target;  // where the text starts once dropped
    if (copy) {
        ReplaceRange(target, target, text);
    } else if (end <= target) {
        // Inserted first, so that the deletion before it moves it as a whole.
        ReplaceRange(target, target, text);
        ReplaceRange(begin, end, {});
        placed = AfterDeletion(target, begin, end);
    } else {
        ReplaceRange(begin, end, {});
        ReplaceRange(target, target, text);
    }
    const TPoint placedEnd = EndOfInsertion(placed, text);
    SetSelection(placed, placedEnd);
    SetCaretXY(placedEnd);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::SetInsertMode(bool value) {
    if (insertMode_ == value) return;
    insertMode_ = value;
    Notify(TEditorChange::chMode);
}

// ---- The one place where text changes ------------------------------------------

TPoint TmwCustomEdit::ReplaceRange(TPoint from, TPoint to, std::string_view text) {
    return Replace(from, to, text, nullptr, {}, nullptr);
}

std::uint64_t TmwCustomEdit::TextSize() const {
    const int count = lines_.Count();
    return lines_.TextBytes() + static_cast<std::uint64_t>(count > 0 ? count - 1 : 0);
}

std::string TmwCustomEdit::TextBetween(TPoint from, TPoint to) const {
    const auto at = static_cast<std::size_t>(from.x - 1);
    if (from.y == to.y) return std::string(Line(from.y).substr(at, static_cast<std::size_t>(to.x - from.x)));
    std::string text(Line(from.y).substr(at));
    for (int y = from.y + 1; y < to.y; ++y) {
        text.push_back('\n');
        text.append(Line(y));
    }
    text.push_back('\n');
    text.append(Line(to.y).substr(0, static_cast<std::size_t>(to.x - 1)));
    return text;
}

TPoint TmwCustomEdit::Replace(TPoint from, TPoint to, std::string_view text, TLineStore::TRun* lines,
                              std::string_view tail, TUndoText* taken, TReplaceMode mode) {
    const bool takingBack = mode == TReplaceMode::TakeBack;
    from = ClampToText(from);
    to = ClampToText(to);
    if (to < from) std::swap(from, to);
    if (lines && lines->Empty()) lines = nullptr;
    // With folds: the state the edit ends in, to tell afterwards whether its
    // effect runs on below it. (Taking back restores the folds' lines anyway.)
    stateBelowEdit_ = -1;
    if (!takingBack && !folds_.Empty() && HighLighter() && to.y < lines_.Count()) {
        stateBelowEdit_ = LineStartState(to.y + 1);
        lineBelowEdit_ = to.y + 1;
    }

    // From here on every line break of text is one '\n' (text taken back was
    // recorded so).
    std::string normalized;
    if (!takingBack && text.find('\r') != std::string_view::npos) {
        normalized = NormalizeBreaks(text);
        text = normalized;
    }

    // Everything that can fail before anything changes: what is replaced (its
    // whole lines are only moved, later), the record and room for it.
    TUndoEdit edit;
    TUndoText* removed = nullptr;  // gets the replaced text
    TLineStore::TRun* removedLines = nullptr;
    bool moveOut = false;
    if (takingBack) {
        // Only whole lines go back, into the room their run kept.
        if (taken && taken->WholeLines() > 0) {
            moveOut = true;
            removedLines = taken->Lines();
        }
    } else {
        moveOut = to.y - from.y - 1 >= kMoveLines;
        removed = recording_ ? &edit.Removed : taken;
        if (removed) {
            if (moveOut) {
                removed->Text.assign(Line(from.y).substr(static_cast<std::size_t>(from.x - 1)));
                removed->Whole = std::make_unique<TUndoLines>();
                removed->Whole->Tail.assign(Line(to.y).substr(0, static_cast<std::size_t>(to.x - 1)));
                removedLines = &removed->Whole->Lines;
            } else {
                removed->Text = TextBetween(from, to);
            }
        }
    }
    if (from == to && !lines && text.empty()) return from;
    if (recording_) {
        edit.From = from;
        if (normalized.empty()) {
            edit.Inserted.Text.assign(text);
        } else {
            // The copy with its breaks made '\n' is the record itself: a large
            // paste is not copied once more.
            edit.Inserted.Text = std::move(normalized);
            text = edit.Inserted.Text;
        }
        if (openStep_.Edits.empty()) undo_.Reserve();
        ReserveOneMore(openStep_.Edits);
        if (!typingChar_) onlyTyped_ = false;
    }
    if (!takingBack && (recording_ || mode == TReplaceMode::Revertable))
        MakeRoomToTakeBack(from, to, removed ? removed->Text.size() + removed->Tail().size() : 0,
                           text.size() + tail.size(),
                           from.y == to.y && !lines && text.find('\n') == std::string_view::npos);
    // What the edit handlers will be told, ready before anything changes;
    // lines that come in whole are not joined for them (see TTextEdit).
    TTextEdit told{from, to, lines ? std::string_view() : text, {}, text.size(), lines != nullptr};
    if (lines && !editHandlers_.empty())
        told.Size += lines_.Bytes(*lines) + static_cast<std::size_t>(lines->Count()) + 1 + tail.size();

    const TPoint end =
        ChangeLines(from, to, text, lines, tail, removedLines, moveOut, mode == TReplaceMode::Revertable);
    told.End = end;
    // Done: the text has changed and the record finds room made for it. The
    // handlers hear only what happened; should one of them fail, the group
    // takes the edit back and tells them that too.
    if (recording_) {
        openStep_.Edits.push_back(std::move(edit));
        // A short text moved with its record.
        if (!lines) told.Text = openStep_.Edits.back().Inserted.Text;
    }
    if (takingBack) {
        // The text goes back whole even when a handler fails now.
        try {
            for (const auto& h : editHandlers_) h.second(told);
        } catch (...) {
        }
        return end;
    }
    for (const auto& h : editHandlers_) h.second(told);
    return end;
}

TPoint TmwCustomEdit::ChangeLines(TPoint from, TPoint to, std::string_view text, TLineStore::TRun* lines,
                                  std::string_view tail, TLineStore::TRun* removedLines, bool moveOut,
                                  bool keepRoom) {
    const std::string_view firstLine = Line(from.y);
    const std::string_view lastLine = Line(to.y);
    const auto at = static_cast<std::size_t>(from.x - 1);
    const TPoint end = EndOfInsertion(from, text, lines, tail);
    // The changed lines are built in scratch_, which has room for taking an
    // edit back (see MakeRoomToTakeBack).
    const std::string_view suffix = lastLine.substr(static_cast<std::size_t>(to.x - 1));
    scratch_.clear();

    if (lines || moveOut) {
        // Many whole lines go out or come in: every line from from.y to to.y is
        // replaced, the ones between them moved as they are.
        scratch_.reserve(at + text.size() + (lines ? tail.size() : 0) + suffix.size());
        scratch_.append(firstLine.substr(0, at)).append(text);
        if (lines)
            scratch_.append(tail).append(suffix);
        else
            scratch_.append(suffix);
        const std::size_t headSize = at + text.size() + (lines ? 0 : suffix.size());
        const std::string_view head = std::string_view(scratch_).substr(0, headSize);
        const std::string_view last = std::string_view(scratch_).substr(headSize);
        const int first = from.y - 1;
        const int oldCount = to.y - from.y + 1;
        const int newCount = end.y - from.y + 1;
        // Whole lines keep their highlighter states, out and back in: when they
        // were right going out, they are compared, not derived, coming back.
        const int outTag = removedLines && moveOut ? highlighting_.StatesTag(first + 1, oldCount - 2) : -1;
        const int inTag = lines ? lines->StatesTag : -1;
        const int inCount = lines ? lines->Count() : 0;
        lines_.Exchange(first, oldCount, head, lines, last, removedLines, keepRoom);
        if (removedLines && moveOut) removedLines->StatesTag = outTag;
        LinesReplaced(first, oldCount, newCount);
        if (inCount > 0 && inTag >= 0) {
            const int headLines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
            highlighting_.TrustMoved(first + headLines, inCount, inTag);
        }
        return end;
    }

    const int breaks = end.y - from.y;
    if (breaks == 0 && from.y == to.y) {
        // Within one line: changed where it stands, not copied.
        const auto removed = static_cast<std::size_t>(to.x - from.x);
        if (firstLine.substr(at, removed) == text) return end;
        lines_.Splice(from.y - 1, at, removed, text);
        LinesReplaced(from.y - 1, 1, 1);
        return end;
    }

    // The new text of lines from.y .. to.y, one '\n' between lines: newCount
    // lines in joined[begin, finish).
    scratch_.reserve(at + text.size() + suffix.size());
    scratch_.append(firstLine.substr(0, at)).append(text).append(suffix);
    const std::string_view joined = scratch_;
    std::size_t begin = 0;
    std::size_t finish = joined.size();
    int newCount = breaks + 1;

    // Lines that come out as they were are not touched, so that bookmarks, states
    // and repaints follow the lines that really changed (a break typed at column 1
    // inserts a line above instead of changing this one).
    int first = from.y - 1;  // 0-based
    int last = to.y - 1;
    while (last >= first && newCount > 0) {
        const std::size_t start = newCount == 1 ? begin : joined.rfind('\n', finish - 1) + 1;
        if (joined.substr(start, finish - start) != lines_.Text(last)) break;
        finish = newCount == 1 ? begin : start - 1;
        --newCount;
        --last;
    }
    while (first <= last && newCount > 0) {
        const std::size_t stop = newCount == 1 ? finish : joined.find('\n', begin);
        if (joined.substr(begin, stop - begin) != lines_.Text(first)) break;
        begin = newCount == 1 ? finish : stop + 1;
        --newCount;
        ++first;
    }
    const int oldCount = last - first + 1;
    if (oldCount == 0 && newCount == 0) return end;
    lines_.Replace(first, oldCount, newCount, joined.substr(begin, finish - begin));
    LinesReplaced(first, oldCount, newCount);
    return end;
}

void TmwCustomEdit::LinesReplaced(int first, int oldCount, int newCount) {
    // The data kept beside the lines first, so that a change handler that walks
    // tokens or reads bookmarks finds them in step with the text.
    unsigned what = TEditorChange::chText;
    bool failed = false;
    for (TLineData* data : lineData_) {
        try {
            data->LinesReplaced(first, oldCount, newCount);
        } catch (...) {
            failed = true;
        }
    }
    BlankLinesReplaced(first, oldCount, newCount);
    if (!folds_.Empty()) {
        try {
            FoldsReplaced(first, oldCount, newCount);
        } catch (...) {
            failed = true;
        }
    }
    if (failed) {
        // The text has changed already (memory ran out on the way): what could
        // not follow it is worked out again from the text, as after loading it,
        // with every block unfolded.
        stateBelowEdit_ = -1;
        highlighting_.Reset();
        folds_.UnfoldAll();
        what |= TEditorChange::chHighLighter | TEditorChange::chFolds;
    }
    if (newCount != oldCount) what |= TEditorChange::chLineCount;
    Notify(what, first + 1, std::max(first + newCount, first + 1));
}

// ---- Folding --------------------------------------------------------------------

void TmwCustomEdit::FoldsReplaced(int first, int oldCount, int newCount) {
    const int hidden = folds_.HiddenCount();
    const std::size_t count = folds_.Folds().size();
    folds_.LinesReplaced(first, oldCount, newCount);
    if (stateBelowEdit_ >= 0) {
        // A comment opened or closed, an assembler block begun or ended: every
        // token below may have changed, so every fold below is checked at the
        // group's end.
        const int below = lineBelowEdit_ + newCount - oldCount;
        if (LineStartState(below) != stateBelowEdit_) folds_.Suspect(below, lines_.Count());
        stateBelowEdit_ = -1;
    }
    if (folds_.HiddenCount() != hidden || folds_.Folds().size() != count) Notify(TEditorChange::chFolds);
}

void TmwCustomEdit::FoldsChanged() {
    TEditGroup group(*this);
    // Nothing rests on a hidden line: the caret and the selection's ends go to
    // the line that stays, and the view to a visible line.
    auto out = [this](TPoint p) {
        const int y = folds_.VisibleAtOrAbove(p.y);
        return y == p.y ? p : TPoint{std::min(p.x, LineEndColumn(y)), y};
    };
    SetSelection(out(selAnchor_), out(selEnd_));
    SetCaretXY(out(caret_));
    topLine_ = std::clamp(folds_.VisibleAtOrAbove(topLine_), 1, MaxTopLine());
    Notify(TEditorChange::chFolds | TEditorChange::chScroll);
}

bool TmwCustomEdit::Fold(TFold fold) {
    if (fold.Last > lines_.Count() || !folds_.Fold(fold)) return false;
    FoldsChanged();
    return true;
}

int TmwCustomEdit::FoldMany(const std::vector<TFold>& folds) {
    std::vector<TFold> inText;
    inText.reserve(folds.size());
    for (const TFold& f : folds)
        if (f.Last <= lines_.Count()) inText.push_back(f);
    const int added = folds_.FoldMany(inText);
    if (added > 0) FoldsChanged();
    return added;
}

bool TmwCustomEdit::UnfoldHeader(int line) {
    if (!folds_.UnfoldHeader(line)) return false;
    Notify(TEditorChange::chFolds);
    return true;
}

bool TmwCustomEdit::DropFold(const TFold& fold) {
    if (!folds_.Drop(fold)) return false;
    Notify(TEditorChange::chFolds);
    return true;
}

void TmwCustomEdit::UnfoldAll() {
    if (folds_.Empty()) return;
    folds_.UnfoldAll();
    Notify(TEditorChange::chFolds);
}

std::string TmwCustomEdit::HiddenText(int header, int maxLines) const {
    const int until = folds_.FoldedUntil(header);
    std::string text;
    for (int n = header + 1; n <= until && n <= header + maxLines; ++n) {
        if (n > header + 1) text += '\n';
        text += Line(n);
    }
    return text;
}

void TmwCustomEdit::KeepFoldsSound() {
    if (folds_.Empty() || checkingFolds_) return;
    checkingFolds_ = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{checkingFolds_};
    if (folds_.HasSuspects()) {
        std::vector<TFold> suspects = folds_.TakeSuspects();
        if (foldCheck_) foldCheck_(std::move(suspects));
    }
    bool revealed = false;
    for (const int y : {caret_.y, selAnchor_.y, selEnd_.y})
        if (folds_.IsHidden(y)) revealed |= folds_.Reveal(y);
    if (revealed) Notify(TEditorChange::chFolds);
    // Folds that moved with an edit may cover the top line now.
    if (folds_.IsHidden(topLine_)) {
        topLine_ = folds_.VisibleAtOrAbove(topLine_);
        Notify(TEditorChange::chScroll);
    }
}

// ---- Bookmarks ----------------------------------------------------------------

void TmwCustomEdit::SetMarker(int n, int line) {
    line = line <= 0 ? 0 : std::min(line, lines_.Count());
    if (bookmarks_.SetMarker(n, line)) Notify(TEditorChange::chBookmarks);
}

// ---- View geometry ------------------------------------------------------------

void TmwCustomEdit::SetTopLine(int line) {
    // The view asks for visible lines only; a jump to a hidden one shows it.
    if (folds_.IsHidden(line) && folds_.Reveal(line)) Notify(TEditorChange::chFolds);
    line = folds_.VisibleAtOrAbove(std::clamp(line, 1, MaxTopLine()));
    if (line == topLine_) return;
    topLine_ = line;
    Notify(TEditorChange::chScroll);
}

void TmwCustomEdit::SetLinesInWindow(int lines) { linesInWindow_ = std::max(1, lines); }

void TmwCustomEdit::SetLeftChar(int column) {
    column = std::max(1, column);
    if (column == leftChar_) return;
    leftChar_ = column;
    Notify(TEditorChange::chScroll);
}

void TmwCustomEdit::SetCharsInWindow(int chars) { charsInWindow_ = std::max(1, chars); }

void TmwCustomEdit::EnsureCursorPosVisible() {
    // The group's end does it, once for all that happens inside the outermost one.
    TEditGroup group(*this);
    scrollToCaret_ = true;
}

void TmwCustomEdit::ScrollCaretIntoView() {
    const int row = VisibleLineOf(caret_.y) - VisibleLineOf(topLine_);
    if (row < 0)
        SetTopLine(caret_.y);
    else if (row > linesInWindow_ - 1)
        SetTopLine(MoveVisibleLine(caret_.y, 1 - linesInWindow_));
    const int column = CharToDisplayColumn(caret_.y, caret_.x);
    if (column < leftChar_)
        SetLeftChar(column);
    else if (column > leftChar_ + charsInWindow_ - 1)
        SetLeftChar(column - charsInWindow_ + 1);
}

// ---- Highlighter --------------------------------------------------------------

void TmwCustomEdit::SetHighLighter(TmwCustomHighLighter* highlighter) {
    if (highlighter == highlighting_.HighLighter()) return;
    highlighting_.SetHighLighter(highlighter);
    Notify(TEditorChange::chHighLighter);
}

bool TmwCustomEdit::AnyAttributeBold() const {
    TmwCustomHighLighter* highlighter = highlighting_.HighLighter();
    if (!highlighter) return false;
    for (int i = 0; i < highlighter->AttributeCount(); ++i) {
        const TmwHighLightAttributes* a = highlighter->AttributeAt(i);
        if (a && (a->Style() & fsBold)) return true;
    }
    return false;
}

bool TmwCustomEdit::WordCharacters(unsigned char c) const {
    const TmwCustomHighLighter* highlighter = highlighting_.HighLighter();
    return highlighter ? highlighter->IsWordCharacter(c) : IsWordCharacter(c);
}

// ---- Notification -------------------------------------------------------------

TmwCustomEdit::THandlerId TmwCustomEdit::AddChangeHandler(TChangeHandler handler) {
    const THandlerId id = nextHandlerId_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

void TmwCustomEdit::RemoveChangeHandler(THandlerId id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
}

TmwCustomEdit::THandlerId TmwCustomEdit::AddEditHandler(TEditHandler handler) {
    const THandlerId id = nextHandlerId_++;
    editHandlers_.emplace_back(id, std::move(handler));
    return id;
}

void TmwCustomEdit::RemoveEditHandler(THandlerId id) {
    std::erase_if(editHandlers_, [id](const auto& h) { return h.first == id; });
}

void TmwCustomEdit::BeginUpdate() { ++updateDepth_; }

void TmwCustomEdit::EndUpdate() {
    if (updateDepth_ == 1) KeepFoldsSound();
    if (updateDepth_ == 1 && scrollToCaret_) {
        scrollToCaret_ = false;
        ScrollCaretIntoView();
    }
    if (--updateDepth_ == 0) FlushNotifications();
}

void TmwCustomEdit::Notify(unsigned what, int firstLine, int lastLine) {
    if (what & TEditorChange::chText) {
        if (pending_.What & TEditorChange::chText) {
            pending_.FirstLine = std::min(pending_.FirstLine, firstLine);
            pending_.LastLine = std::max(pending_.LastLine, lastLine);
        } else {
            pending_.FirstLine = firstLine;
            pending_.LastLine = lastLine;
        }
    }
    pending_.What |= what;
    if (updateDepth_ > 0) return;
    if (!folds_.Empty() && (what & (TEditorChange::chCaret | TEditorChange::chSelection))) {
        // A caret set outside any group; what this adds is told with the rest.
        ++updateDepth_;
        KeepFoldsSound();
        --updateDepth_;
    }
    FlushNotifications();
}

void TmwCustomEdit::FlushNotifications() {
    if (pending_.What == 0) return;
    const TEditorChange change = pending_;
    pending_ = TEditorChange{};
    const auto handlers = handlers_;  // a handler may add or remove handlers
    for (const auto& h : handlers) h.second(change);
}

}  // namespace orbelin