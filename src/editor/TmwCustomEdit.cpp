#include "editor/TmwCustomEdit.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "common/Blanks.h"
#include "highlighter/HighLighter.h"

namespace orbelin {

namespace {

// The caret may go this far right on any line, further on longer lines.
constexpr int kMinScrollColumns = 1024;

// The text with each CR LF and each lone CR made a '\n'.
std::string NormalizeBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

// Where text inserted at from ends (lines of text separated by '\n' or CR LF).
TPoint EndOfInsertion(TPoint from, std::string_view text) {
    const std::size_t lastBreak = text.rfind('\n');
    if (lastBreak == std::string_view::npos) return TPoint{from.x + static_cast<int>(text.size()), from.y};
    const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return TPoint{static_cast<int>(text.size() - lastBreak - 1) + 1, from.y + breaks};
}

int LeadingBlanks(std::string_view line) {
    int n = 0;
    while (n < static_cast<int>(line.size()) && IsSpaceOrTab(line[static_cast<std::size_t>(n)])) ++n;
    return n;
}

bool HasNonBlank(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return !IsSpaceOrTab(c); });
}

}  // namespace

// ---- Groups -------------------------------------------------------------------

TmwCustomEdit::TEditGroup::TEditGroup(TmwCustomEdit& editor)
    : editor_(editor), exceptions_(std::uncaught_exceptions()) {
    editor_.BeginUpdate();
    editor_.BeginStep();
}

TmwCustomEdit::TEditGroup::~TEditGroup() noexcept(false) {
    // What was done before an error stays done, and undoable.
    editor_.EndStep();
    if (std::uncaught_exceptions() > exceptions_) {
        // Unwinding: the handlers still hear of the change, but an error of
        // theirs must not end the program while another one is on its way.
        try {
            editor_.EndUpdate();
        } catch (...) {
        }
        return;
    }
    editor_.EndUpdate();
}

TmwCustomEdit::TmwCustomEdit() : undo_(10), redo_(10) {}

TmwCustomEdit::~TmwCustomEdit() { ReleaseHighLighter(); }

// ---- Document ---------------------------------------------------------------

int TmwCustomEdit::LineCount() const { return lines_.Count(); }

std::string_view TmwCustomEdit::Line(int n) const {
    if (n < 1 || n > lines_.Count()) return {};
    return lines_.Text(n - 1);
}

std::string TmwCustomEdit::ExpandedLine(int n) const { return ExpandTabs(Line(n), 0); }

void TmwCustomEdit::LoadFromBytes(std::string_view bytes) { LoadFromOwnedBytes(std::string(bytes)); }

void TmwCustomEdit::LoadFromOwnedBytes(std::string&& bytes) {
    lines_.Load(std::move(bytes));
    ResetDocument();
}

std::string TmwCustomEdit::SaveToBytes() const {
    std::size_t size = 0;
    for (int i = 0; i < lines_.Count(); ++i) size += lines_.Text(i).size() + 2;
    std::string out;
    out.reserve(size);
    for (int i = 0; i < lines_.Count(); ++i) {
        out.append(lines_.Text(i));
        out.append("\r\n");
    }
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
    markers_.fill(0);
    tabIndex_.line = 0;
    blankTo_ = blankFrom_ - 1;
    caret_ = selAnchor_ = selEnd_ = TPoint{1, 1};
    topLine_ = 1;
    leftChar_ = 1;
    ResetStates();
    Notify(TEditorChange::chAll, 1, lines_.Count());
}

void TmwCustomEdit::SetModified(bool value) {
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

void TmwCustomEdit::BeginStep() {
    if (stepDepth_++ > 0) return;
    openStep_.Edits.clear();
    openStep_.CaretBefore = caret_;
    openStep_.AnchorBefore = selAnchor_;
    openStep_.EndBefore = selEnd_;
    recording_ = true;
}

void TmwCustomEdit::EndStep() {
    if (--stepDepth_ > 0) return;
    recording_ = false;
    if (openStep_.Edits.empty()) return;
    TUndoStep step = std::move(openStep_);
    openStep_ = TUndoStep{};
    step.CaretAfter = caret_;
    step.AnchorAfter = selAnchor_;
    step.EndAfter = selEnd_;
    redo_.Clear();
    undo_.Push(std::move(step));
    SetModified(true);
}

void TmwCustomEdit::ApplyStep(const TUndoStep& step, bool undo) {
    // Replaying a step records nothing, also inside a group.
    struct TPause {
        bool& recording;
        const bool was;
        explicit TPause(bool& r) : recording(r), was(r) { recording = false; }
        ~TPause() { recording = was; }
    } pause(recording_);
    if (undo) {
        for (auto it = step.Edits.rbegin(); it != step.Edits.rend(); ++it)
            ReplaceRange(it->From, EndOfInsertion(it->From, it->Inserted), it->Removed);
    } else {
        for (const TUndoEdit& edit : step.Edits)
            ReplaceRange(edit.From, EndOfInsertion(edit.From, edit.Removed), edit.Inserted);
    }
    caret_ = undo ? step.CaretBefore : step.CaretAfter;
    selAnchor_ = undo ? step.AnchorBefore : step.AnchorAfter;
    selEnd_ = undo ? step.EndBefore : step.EndAfter;
    Notify(TEditorChange::chCaret | TEditorChange::chSelection);
    EnsureCursorPosVisible();
    SetModified(true);
}

void TmwCustomEdit::Undo() {
    if (!CanUndo()) return;
    TEditGroup group(*this);
    TUndoStep step = undo_.Pop();
    ApplyStep(step, true);
    redo_.Push(std::move(step));
}

void TmwCustomEdit::Redo() {
    if (!CanRedo()) return;
    TEditGroup group(*this);
    TUndoStep step = redo_.Pop();
    ApplyStep(step, false);
    undo_.Push(std::move(step));
}

// ---- Tabs -------------------------------------------------------------------

void TmwCustomEdit::SetTabWidth(int value) {
    value = std::clamp(value, 0, kMaxTabWidth);
    if (value == tabWidth_) return;
    tabWidth_ = value;
    tokens_.Clear();  // their display columns
    tabIndex_.line = 0;
    Notify(TEditorChange::chTabWidth);
}

namespace {

// Lines shorter than this are walked; longer ones with tabs get an index.
constexpr std::size_t kTabIndexFrom = 256;

}  // namespace

const TmwCustomEdit::TTabIndex& TmwCustomEdit::TabIndexOf(int n) const {
    if (tabIndex_.line == n) return tabIndex_;
    const std::string_view line = Line(n);
    tabIndex_.line = n;
    tabIndex_.tabs.clear();
    tabIndex_.columnAfter.clear();
    int column = 0;
    std::size_t next = 0;  // first character not yet counted
    for (std::size_t at = line.find('\t'); at != std::string_view::npos; at = line.find('\t', at + 1)) {
        column += static_cast<int>(at - next);
        column += TabSpan(column);
        tabIndex_.tabs.push_back(static_cast<int>(at));
        tabIndex_.columnAfter.push_back(column);
        next = at + 1;
    }
    return tabIndex_;
}

int TmwCustomEdit::CharToDisplayColumn(int n, int x) const {
    if (x <= 1 || n < 1 || n > lines_.Count() || !lines_.HasTabs(n - 1)) return std::max(x, 1);
    const std::string_view line = Line(n);
    const int before = x - 1;  // characters in front of column x
    if (line.size() < kTabIndexFrom) {
        int column = 0;  // 0-based display column
        for (int i = 0; i < before; ++i)
            column += i < static_cast<int>(line.size()) && line[static_cast<std::size_t>(i)] == '\t' ? TabSpan(column) : 1;
        return column + 1;
    }
    const TTabIndex& index = TabIndexOf(n);
    const auto k = std::lower_bound(index.tabs.begin(), index.tabs.end(), before) - index.tabs.begin();
    if (k == 0) return x;
    const auto last = static_cast<std::size_t>(k - 1);  // the last tab in front of x
    return index.columnAfter[last] + (before - index.tabs[last] - 1) + 1;
}

int TmwCustomEdit::DisplayToCharColumn(int n, int displayColumn) const {
    const int target = std::max(displayColumn, 1) - 1;  // 0-based
    if (n < 1 || n > lines_.Count() || !lines_.HasTabs(n - 1)) return target + 1;
    const std::string_view line = Line(n);
    if (line.size() < kTabIndexFrom) {
        int column = 0;
        for (int i = 0; i < static_cast<int>(line.size()); ++i) {
            const int width = line[static_cast<std::size_t>(i)] == '\t' ? TabSpan(column) : 1;
            if (column + width > target) return i + 1;
            column += width;
        }
        return static_cast<int>(line.size()) + 1 + (target - column);
    }
    const TTabIndex& index = TabIndexOf(n);
    // The first tab that ends after target; the characters before it, from the
    // tab before it on, take one column each.
    const auto k = static_cast<std::size_t>(
        std::upper_bound(index.columnAfter.begin(), index.columnAfter.end(), target) - index.columnAfter.begin());
    const int baseColumn = k == 0 ? 0 : index.columnAfter[k - 1];
    const int baseChar = k == 0 ? 0 : index.tabs[k - 1] + 1;
    if (k < index.tabs.size() && target >= baseColumn + (index.tabs[k] - baseChar)) return index.tabs[k] + 1;
    return baseChar + (target - baseColumn) + 1;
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

std::string TmwCustomEdit::SelText() const {
    if (!SelAvail()) return {};
    const TPoint b = BlockBegin();
    const TPoint e = BlockEnd();
    if (b.y == e.y) return std::string(Line(b.y).substr(static_cast<std::size_t>(b.x - 1), static_cast<std::size_t>(e.x - b.x)));
    std::string out(Line(b.y).substr(static_cast<std::size_t>(b.x - 1)));
    for (int y = b.y + 1; y < e.y; ++y) {
        out.append("\r\n");
        out.append(Line(y));
    }
    out.append("\r\n");
    out.append(Line(e.y).substr(0, static_cast<std::size_t>(e.x - 1)));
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
    padded.append(text);
    const TPoint end = ReplaceRange(from, to, padded);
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

bool TmwCustomEdit::WordCharacters(unsigned char c) const {
    return highlighter_ ? highlighter_->IsWordCharacter(c) : IsWordCharacter(c);
}

void TmwCustomEdit::SelectWordAt(TPoint p) {
    p = ClampToText(p);
    const std::string_view line = Line(p.y);
    auto word = [&](int i) { return IsWordAt(line, i); };
    int start = p.x - 1;
    const int length = static_cast<int>(line.size());
    if (!(start < length && word(start))) {
        if (start > 0 && word(start - 1))
            --start;
        else {
            MoveCaret(p, false);
            return;
        }
    }
    int end = start;
    while (start > 0 && word(start - 1)) --start;
    while (end < length && word(end)) ++end;
    TEditGroup group(*this);
    SetSelection(TPoint{start + 1, p.y}, TPoint{end + 1, p.y});
    SetCaretXY(TPoint{end + 1, p.y});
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
    from = ClampToText(from);
    to = ClampToText(to);
    if (to < from) std::swap(from, to);

    // From here on every line break of text is one '\n'.
    std::string normalized;
    if (text.find('\r') != std::string_view::npos) {
        normalized = NormalizeBreaks(text);
        text = normalized;
    }
    const std::string_view firstLine = Line(from.y);
    const std::string_view lastLine = Line(to.y);
    const auto at = static_cast<std::size_t>(from.x - 1);

    if (recording_) {
        TUndoEdit edit;
        edit.From = from;
        if (from.y == to.y) {
            edit.Removed.assign(firstLine.substr(at, static_cast<std::size_t>(to.x - from.x)));
        } else {
            edit.Removed.assign(firstLine.substr(at));
            for (int y = from.y + 1; y < to.y; ++y) {
                edit.Removed.push_back('\n');
                edit.Removed.append(Line(y));
            }
            edit.Removed.push_back('\n');
            edit.Removed.append(lastLine.substr(0, static_cast<std::size_t>(to.x - 1)));
        }
        edit.Inserted.assign(text);
        if (edit.Removed.empty() && edit.Inserted.empty()) return from;
        openStep_.Edits.push_back(std::move(edit));
    }

    const TPoint end = EndOfInsertion(from, text);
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
    std::string joined;
    joined.reserve(at + text.size() + lastLine.size());
    joined.append(firstLine.substr(0, at)).append(text).append(lastLine.substr(static_cast<std::size_t>(to.x - 1)));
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
        if (std::string_view(joined).substr(start, finish - start) != lines_.Text(last)) break;
        finish = newCount == 1 ? begin : start - 1;
        --newCount;
        --last;
    }
    while (first <= last && newCount > 0) {
        const std::size_t stop = newCount == 1 ? finish : joined.find('\n', begin);
        if (std::string_view(joined).substr(begin, stop - begin) != lines_.Text(first)) break;
        begin = newCount == 1 ? finish : stop + 1;
        --newCount;
        ++first;
    }
    const int oldCount = last - first + 1;
    if (oldCount == 0 && newCount == 0) return end;
    lines_.Replace(first, oldCount, newCount, std::string_view(joined).substr(begin, finish - begin));
    LinesReplaced(first, oldCount, newCount);
    return end;
}

void TmwCustomEdit::LinesReplaced(int first, int oldCount, int newCount) {
    const int delta = newCount - oldCount;
    tabIndex_.line = 0;
    const int oldEnd = first + oldCount;

    // Bookmarks: a line deleted whole loses its bookmark; the last old line, whose
    // tail joins the new text, hands it on to the last new line.
    bool marksMoved = false;
    for (int& mark : markers_) {
        if (mark == 0) continue;
        const int index = mark - 1;
        int moved = index;
        if (index >= oldEnd)
            moved = index + delta;
        else if (index >= first) {
            const int offset = index - first;
            if (newCount == 0)
                moved = -1;
            else if (offset == 0)
                moved = first;
            else if (offset == oldCount - 1)
                moved = first + newCount - 1;
            else if (offset < newCount - 1)
                moved = index;
            else
                moved = -1;
        }
        if (moved != index) {
            mark = moved + 1;
            marksMoved = true;
        }
    }
    if (marksMoved) Notify(TEditorChange::chBookmarks);

    // The known blank lines below auto-indent's model line: they move with an
    // edit above the model, grow with blank lines inserted among them, and are
    // forgotten when anything else reaches them.
    if (blankTo_ >= blankFrom_) {
        const int changedFrom = first + 1;  // 1-based
        const int changedTo = first + oldCount;  // the last old line; changedFrom - 1 when none
        auto newLinesBlank = [&] {
            for (int i = first; i < first + newCount; ++i)
                if (HasNonBlank(lines_.Text(i))) return false;
            return true;
        };
        if (changedTo < blankFrom_ - 1) {
            blankFrom_ += delta;
            blankTo_ += delta;
        } else if (changedFrom > blankTo_ + 1) {
        } else if (changedFrom >= blankFrom_ && changedTo <= blankTo_ + 1 && newLinesBlank()) {
            const int lastNew = changedFrom + newCount - 1;
            blankTo_ = changedTo <= blankTo_ ? std::max(lastNew, blankTo_ + delta) : lastNew;
        } else {
            blankTo_ = blankFrom_ - 1;
        }
    }

    unsigned what = TEditorChange::chText;
    if (delta != 0) what |= TEditorChange::chLineCount;
    Notify(what, first + 1, std::max(first + newCount, first + 1));

    tokens_.LinesReplaced(first, oldCount, newCount);
    if (highlighter_) states_.LinesReplaced(first, oldCount, newCount);
}

// ---- Editing commands ----------------------------------------------------------

void TmwCustomEdit::TypeChar(char ch) {
    const auto code = static_cast<unsigned char>(ch);
    if (readOnly_ || (code < 32 && ch != '\t') || code == 127) return;
    TEditGroup group(*this);
    // A typed character replaces the selection, in overwrite mode too.
    const bool replacedSelection = SelAvail();
    if (replacedSelection) DeleteSelection();
    std::string text;
    if (ch == '\t') {
        if (tabWidth_ == 0) return;
        const int column = CharToDisplayColumn(caret_.y, caret_.x) - 1;
        text.assign(static_cast<std::size_t>(TabSpan(column)), ' ');
    } else {
        text.assign(1, ch);
    }
    const int length = static_cast<int>(Line(caret_.y).size());
    TPoint end;
    if (!insertMode_ && !replacedSelection && ch != '\t' && caret_.x <= length) {
        end = ReplaceRange(caret_, TPoint{caret_.x + 1, caret_.y}, text);
    } else {
        if (caret_.x > length + 1) text.insert(0, static_cast<std::size_t>(caret_.x - length - 1), ' ');
        const TPoint at{std::min(caret_.x, length + 1), caret_.y};
        end = ReplaceRange(at, at, text);
    }
    SetCaretXY(end);
    CollapseSelection(end);
    EnsureCursorPosVisible();
}

// Deletes the selection; the caret goes to where it began.
void TmwCustomEdit::DeleteSelection() {
    const TPoint begin = BlockBegin();
    ReplaceRange(begin, BlockEnd(), {});
    SetCaretXY(begin);
    CollapseSelection(begin);
}

void TmwCustomEdit::DeleteChar() {
    if (readOnly_) return;
    TEditGroup group(*this);
    if (SelAvail()) {
        DeleteSelection();
        EnsureCursorPosVisible();
        return;
    }
    const int length = static_cast<int>(Line(caret_.y).size());
    if (caret_.x <= length) {
        ReplaceRange(caret_, TPoint{caret_.x + 1, caret_.y}, {});
    } else if (caret_.y < lines_.Count()) {
        // Joins the next line where the caret stands, filling the gap.
        ReplaceRange(TPoint{length + 1, caret_.y}, TPoint{1, caret_.y + 1},
                     std::string(static_cast<std::size_t>(caret_.x - length - 1), ' '));
    }
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteLastChar() {
    if (readOnly_) return;
    TEditGroup group(*this);
    if (SelAvail()) {
        DeleteSelection();
        EnsureCursorPosVisible();
        return;
    }
    const int length = static_cast<int>(Line(caret_.y).size());
    if (caret_.x > length + 1) {
        SetCaretXY(TPoint{caret_.x - 1, caret_.y});
    } else if (caret_.x > 1) {
        const TPoint at{caret_.x - 1, caret_.y};
        ReplaceRange(at, caret_, {});
        SetCaretXY(at);
    } else if (caret_.y > 1) {
        const TPoint at{LineEndColumn(caret_.y - 1), caret_.y - 1};
        ReplaceRange(at, caret_, {});
        SetCaretXY(at);
    }
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteWord() {
    if (readOnly_) return;
    const std::string_view line = Line(caret_.y);
    const int length = static_cast<int>(line.size());
    TEditGroup group(*this);
    if (caret_.x > length) {
        // At or beyond the end: joins the next line at the caret, like
        // ecDeleteChar, but leaves a selection alone like the rest of this command.
        if (caret_.y < lines_.Count())
            ReplaceRange(TPoint{length + 1, caret_.y}, TPoint{1, caret_.y + 1},
                         std::string(static_cast<std::size_t>(caret_.x - length - 1), ' '));
        CollapseSelection(caret_);
        EnsureCursorPosVisible();
        return;
    }
    auto word = [&](int i) { return IsWordAt(line, i); };
    int end = caret_.x - 1;
    const bool inWord = word(end);
    while (end < length && word(end) == inWord) ++end;
    ReplaceRange(caret_, TPoint{end + 1, caret_.y}, {});
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteLastWord() {
    if (readOnly_) return;
    TEditGroup group(*this);
    const std::string_view line = Line(caret_.y);
    const int length = static_cast<int>(line.size());
    if (caret_.x > length + 1) SetCaretXY(TPoint{length + 1, caret_.y});
    if (caret_.x == 1) {
        if (caret_.y > 1) {
            const TPoint at{LineEndColumn(caret_.y - 1), caret_.y - 1};
            ReplaceRange(at, caret_, {});
            SetCaretXY(at);
        }
    } else {
        auto word = [&](int i) { return IsWordAt(line, i); };
        int start = caret_.x - 1;
        const bool inWord = word(start - 1);
        while (start > 0 && word(start - 1) == inWord) --start;
        const TPoint at{start + 1, caret_.y};
        ReplaceRange(at, caret_, {});
        SetCaretXY(at);
    }
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteLine() {
    if (readOnly_) return;
    TEditGroup group(*this);
    const int y = caret_.y;
    const int count = lines_.Count();
    if (y < count)
        ReplaceRange(TPoint{1, y}, TPoint{1, y + 1}, {});
    else if (y > 1)
        ReplaceRange(TPoint{LineEndColumn(y - 1), y - 1}, TPoint{LineEndColumn(y), y}, {});
    else
        ReplaceRange(TPoint{1, 1}, TPoint{LineEndColumn(1), 1}, {});
    SetCaretXY(TPoint{1, std::min(y, lines_.Count())});
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteEOL() {
    if (readOnly_) return;
    TEditGroup group(*this);
    const int length = static_cast<int>(Line(caret_.y).size());
    if (caret_.x <= length) ReplaceRange(caret_, TPoint{length + 1, caret_.y}, {});
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::LineBreak(bool moveCaret) {
    if (readOnly_) return;
    TEditGroup group(*this);
    if (SelAvail()) DeleteSelection();
    const TPoint caret = caret_;
    const std::string_view line = Line(caret.y);
    const int at = std::min(caret.x, static_cast<int>(line.size()) + 1);
    const std::string_view head = line.substr(0, static_cast<std::size_t>(at - 1));
    const std::string_view rest = line.substr(static_cast<std::size_t>(at - 1));

    std::string inserted = "\n";
    TPoint newCaret{1, caret.y + 1};
    if (HasNonBlank(head) || !HasNonBlank(rest)) {
        // Indent like the nearest line with text, the head of this one included.
        std::string_view model = head;
        int y = caret.y - 1;
        while (!HasNonBlank(model) && y >= 1) {
            if (y >= blankFrom_ && y <= blankTo_) {
                y = blankFrom_ - 1;  // known blank up to here: straight to the line above
                continue;
            }
            model = Line(y--);
        }
        if (y < caret.y - 1) {
            // Lines y + 2 (or 1, when no line has text) .. caret.y - 1 are blank.
            blankFrom_ = HasNonBlank(model) ? y + 2 : 1;
            blankTo_ = caret.y - 1;
        }
        const int indent = HasNonBlank(model) ? LeadingBlanks(model) : 0;
        inserted.append(model.substr(0, static_cast<std::size_t>(indent)));
        newCaret.x = indent + 1;
        // The rest loses its own leading blanks: the indent replaces them.
        const int restBlanks = LeadingBlanks(rest);
        ReplaceRange(TPoint{at, caret.y}, TPoint{at + restBlanks, caret.y}, inserted);
    } else {
        // The caret stands in the leading blanks of a line with text: that text
        // moves down as it is.
        ReplaceRange(TPoint{at, caret.y}, TPoint{at, caret.y}, inserted);
    }
    if (moveCaret)
        SetCaretXY(newCaret);
    else
        SetCaretXY(caret);
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::BlockIndentCommand(bool indent) {
    if (readOnly_) return;
    int y1 = caret_.y;
    int y2 = caret_.y;
    if (SelAvail()) {
        const TPoint b = BlockBegin();
        const TPoint e = BlockEnd();
        y1 = b.y;
        y2 = (e.x == 1 && e.y > b.y) ? e.y - 1 : e.y;
    }
    TEditGroup group(*this);
    TPoint anchor = selAnchor_;
    TPoint end = selEnd_;
    TPoint caret = caret_;
    auto shift = [](TPoint& p, int y, int by) {
        if (p.y == y && p.x > 1) p.x = std::max(1, p.x + by);
    };
    for (int y = y1; y <= y2; ++y) {
        const std::string_view line = Line(y);
        int by = 0;
        if (indent) {
            if (line.empty()) continue;
            ReplaceRange(TPoint{1, y}, TPoint{1, y}, std::string(static_cast<std::size_t>(blockIndent_), ' '));
            by = blockIndent_;
        } else {
            int n = 0;
            int width = 0;
            while (n < static_cast<int>(line.size()) && width < blockIndent_) {
                const char c = line[static_cast<std::size_t>(n)];
                if (c == ' ')
                    ++width;
                else if (c == '\t')
                    width = blockIndent_;
                else
                    break;
                ++n;
            }
            if (n == 0) continue;
            ReplaceRange(TPoint{1, y}, TPoint{n + 1, y}, {});
            by = -n;
        }
        shift(anchor, y, by);
        shift(end, y, by);
        shift(caret, y, by);
    }
    SetSelection(anchor, end);
    SetCaretXY(caret);
    EnsureCursorPosVisible();
}

// ---- Movement -----------------------------------------------------------------

TPoint TmwCustomEdit::WordRightOf(TPoint p) const {
    std::string_view line = Line(p.y);
    int i = p.x - 1;
    auto word = [&](int k) { return IsWordAt(line, k); };
    if (i >= static_cast<int>(line.size())) {
        if (p.y >= lines_.Count()) return TPoint{static_cast<int>(line.size()) + 1, p.y};
        ++p.y;
        line = Line(p.y);
        i = 0;
    } else {
        while (i < static_cast<int>(line.size()) && word(i)) ++i;
    }
    while (i < static_cast<int>(line.size()) && !word(i)) ++i;
    return TPoint{i + 1, p.y};
}

TPoint TmwCustomEdit::WordLeftOf(TPoint p) const {
    std::string_view line = Line(p.y);
    int i = std::min(p.x - 1, static_cast<int>(line.size()));
    auto word = [&](int k) { return IsWordAt(line, k); };
    if (i == 0) {
        if (p.y == 1) return TPoint{1, 1};
        return TPoint{LineEndColumn(p.y - 1), p.y - 1};
    }
    while (i > 0 && !word(i - 1)) --i;
    while (i > 0 && word(i - 1)) --i;
    return TPoint{i + 1, p.y};
}

void TmwCustomEdit::MoveCaretCommand(TPoint target, bool select) {
    // A keyboard movement also brings the caret into view; a mouse placement
    // (MoveCaret) is already where the user is looking.
    TEditGroup group(*this);
    MoveCaret(target, select);
    EnsureCursorPosVisible();
}

int TmwCustomEdit::MaxTopLine() const { return std::max(1, lines_.Count() - linesInWindow_ + 1); }

void TmwCustomEdit::ScrollBy(int lines) {
    TEditGroup group(*this);
    SetTopLine(topLine_ + lines);
    const int bottom = topLine_ + linesInWindow_ - 1;
    const int y = std::clamp(caret_.y, topLine_, std::max(topLine_, bottom));
    if (y != caret_.y) SetCaretXY(TPoint{DisplayToCharColumn(y, CharToDisplayColumn(caret_.y, caret_.x)), y});
}

void TmwCustomEdit::CommandProcessor(TmwEditorCommand command, char ch) {
    TEditGroup group(*this);
    const TPoint c = caret_;
    const int lineLength = static_cast<int>(Line(c.y).size());
    // The same display column on another line.
    auto onLine = [&](int y) {
        y = std::clamp(y, 1, lines_.Count());
        return TPoint{DisplayToCharColumn(y, CharToDisplayColumn(c.y, c.x)), y};
    };
    const int page = std::max(1, linesInWindow_);
    const bool sel = command >= ecSelLeft && command <= ecSelEditorBottom;
    const int move = sel ? command - ecSelLeft + ecLeft : command;

    switch (command) {
    case ecLeft: case ecRight: case ecUp: case ecDown:
    case ecWordLeft: case ecWordRight: case ecLineStart: case ecLineEnd:
    case ecPageUp: case ecPageDown: case ecPageTop: case ecPageBottom:
    case ecEditorTop: case ecEditorBottom:
    case ecSelLeft: case ecSelRight: case ecSelUp: case ecSelDown:
    case ecSelWordLeft: case ecSelWordRight: case ecSelLineStart: case ecSelLineEnd:
    case ecSelPageUp: case ecSelPageDown: case ecSelPageTop: case ecSelPageBottom:
    case ecSelEditorTop: case ecSelEditorBottom: {
        TPoint target = c;
        switch (move) {
        case ecLeft:
            if (c.x > 1)
                target.x = c.x - 1;
            else if (c.y > 1)
                target = TPoint{LineEndColumn(c.y - 1), c.y - 1};
            break;
        case ecRight: target.x = std::min(c.x + 1, MaxScrollColumn(c.y)); break;
        case ecUp: target = onLine(c.y - 1); break;
        case ecDown: target = onLine(c.y + 1); break;
        case ecWordLeft: target = WordLeftOf(c); break;
        case ecWordRight: target = WordRightOf(c); break;
        case ecLineStart: target.x = 1; break;
        case ecLineEnd: target.x = lineLength + 1; break;
        case ecPageUp:
            SetTopLine(topLine_ - page);
            target = onLine(c.y - page);
            break;
        case ecPageDown:
            SetTopLine(topLine_ + page);
            target = onLine(c.y + page);
            break;
        case ecPageTop: target = onLine(topLine_); break;
        case ecPageBottom: target = onLine(topLine_ + page - 1); break;
        case ecEditorTop: target = TPoint{1, 1}; break;
        case ecEditorBottom:
            target = TPoint{LineEndColumn(lines_.Count()), lines_.Count()};
            break;
        default: break;
        }
        MoveCaretCommand(target, sel);
        break;
    }
    case ecScrollUp: ScrollBy(-1); break;
    case ecScrollDown: ScrollBy(1); break;
    case ecSelectAll: SelectAll(); break;
    case ecToggleMode: SetInsertMode(!insertMode_); break;
    case ecDeleteChar: DeleteChar(); break;
    case ecDeleteLastChar: DeleteLastChar(); break;
    case ecDeleteWord: DeleteWord(); break;
    case ecDeleteLastWord: DeleteLastWord(); break;
    case ecDeleteLine: DeleteLine(); break;
    case ecDeleteEOL: DeleteEOL(); break;
    case ecLineBreak: LineBreak(true); break;
    case ecInsertLine: LineBreak(false); break;
    case ecBlockIndent: BlockIndentCommand(true); break;
    case ecBlockUnindent: BlockIndentCommand(false); break;
    case ecChar: TypeChar(ch); break;
    case ecUndo: Undo(); break;
    case ecRedo: Redo(); break;
    case ecCut: CutToClipboard(); break;
    case ecCopy: CopyToClipboard(); break;
    case ecPaste: PasteFromClipboard(); break;
    default:
        if (command >= ecGotoMarker0 && command <= ecGotoMarker9)
            GotoMarker(command - ecGotoMarker0);
        else if (command >= ecSetMarker0 && command <= ecSetMarker9)
            ToggleMarker(command - ecSetMarker0);
        break;
    }
}

// ---- Clipboard ----------------------------------------------------------------

void TmwCustomEdit::SetClipboard(TClipboard* clipboard) { clipboard_ = clipboard ? clipboard : &ownClipboard_; }

void TmwCustomEdit::CopyToClipboard() {
    if (SelAvail()) clipboard_->SetText(SelText());
}

void TmwCustomEdit::CutToClipboard() {
    if (readOnly_ || !SelAvail()) return;
    clipboard_->SetText(SelText());
    TEditGroup group(*this);
    DeleteSelection();
    EnsureCursorPosVisible();
}

void TmwCustomEdit::PasteFromClipboard() {
    if (readOnly_ || !clipboard_->HasText()) return;
    std::string text = clipboard_->Text();
    // Like a file, the text ends at a NUL.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (text.empty()) return;
    SetSelText(text);
}

// ---- Bookmarks ----------------------------------------------------------------

int TmwCustomEdit::Marker(int n) const {
    if (n < 0 || n >= kMarkerCount) return 0;
    return markers_[static_cast<std::size_t>(n)];
}

void TmwCustomEdit::SetMarker(int n, int line) {
    if (n < 0 || n >= kMarkerCount) return;
    line = line <= 0 ? 0 : std::min(line, lines_.Count());
    int& mark = markers_[static_cast<std::size_t>(n)];
    if (mark == line) return;
    mark = line;
    Notify(TEditorChange::chBookmarks);
}

void TmwCustomEdit::ToggleMarker(int n) { SetMarker(n, Marker(n) == caret_.y ? 0 : caret_.y); }

void TmwCustomEdit::GotoMarker(int n) {
    const int line = Marker(n);
    if (line > 0) MoveCaretCommand(TPoint{1, line}, false);
}

// ---- View geometry ------------------------------------------------------------

void TmwCustomEdit::SetTopLine(int line) {
    line = std::clamp(line, 1, MaxTopLine());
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
    if (caret_.y < topLine_)
        SetTopLine(caret_.y);
    else if (caret_.y > topLine_ + linesInWindow_ - 1)
        SetTopLine(caret_.y - linesInWindow_ + 1);
    const int column = CharToDisplayColumn(caret_.y, caret_.x);
    if (column < leftChar_)
        SetLeftChar(column);
    else if (column > leftChar_ + charsInWindow_ - 1)
        SetLeftChar(column - charsInWindow_ + 1);
}

void TmwCustomEdit::SetCellSize(int width, int height) {
    cellWidth_ = std::max(1, width);
    cellHeight_ = std::max(1, height);
}

void TmwCustomEdit::SetGutterWidth(int pixels) { gutterWidth_ = std::max(0, pixels); }

TPoint TmwCustomEdit::CaretPixelPos() const {
    const int column = CharToDisplayColumn(caret_.y, caret_.x);
    return TPoint{gutterWidth_ + (column - leftChar_) * cellWidth_, (caret_.y - topLine_) * cellHeight_ + 1};
}

// ---- Highlighter and line states ------------------------------------------------

void TmwCustomEdit::SetHighLighter(TmwCustomHighLighter* highlighter) {
    if (highlighter == highlighter_) return;
    ReleaseHighLighter();
    highlighter_ = highlighter;
    if (highlighter_) {
        hostId_ = highlighter_->AddHost([this](TmwCustomHighLighter&) { HighLighterChanged(); });
        // A highlighter that goes first leaves the editor without one.
        goneId_ = highlighter_->DestroyNotice().Add([this] { SetHighLighter(nullptr); });
    }
    ResetStates();
    Notify(TEditorChange::chHighLighter);
}

void TmwCustomEdit::ReleaseHighLighter() {
    if (highlighter_ == nullptr) return;
    highlighter_->RemoveHost(hostId_);
    highlighter_->DestroyNotice().Remove(goneId_);
    hostId_ = goneId_ = 0;
}

void TmwCustomEdit::HighLighterChanged() {
    // Colours and styles are read from the attributes when painting; the kept
    // tokens go all the same, so that a host can make any change of the
    // highlighter's output show by notifying.
    tokens_.Clear();
    Notify(TEditorChange::chAttributes);
}

bool TmwCustomEdit::AnyAttributeBold() const {
    if (!highlighter_) return false;
    for (int i = 0; i < highlighter_->AttributeCount(); ++i) {
        const TmwHighLightAttributes* a = highlighter_->AttributeAt(i);
        if (a && (a->Style() & fsBold)) return true;
    }
    return false;
}

void TmwCustomEdit::ResetStates() {
    tokens_.Clear();
    int state = 0;
    if (highlighter_) {
        highlighter_->ResetState();
        state = highlighter_->LineState();
    }
    states_.Reset(state);
}


std::string TmwCustomEdit::ExpandTabs(std::string_view text, int column, int untilColumn) const {
    std::string out;
    if (std::memchr(text.data(), '\t', text.size()) == nullptr) {
        out.assign(text.substr(0, static_cast<std::size_t>(std::max(0, untilColumn - column))));
        return out;
    }
    out.reserve(text.size());
    for (char c : text) {
        if (column >= untilColumn) break;
        const int width = c == '\t' ? TabSpan(column) : 1;
        out.append(static_cast<std::size_t>(width), c == '\t' ? ' ' : c);
        column += width;
    }
    if (column > untilColumn) out.resize(out.size() - static_cast<std::size_t>(column - untilColumn));
    return out;
}

int TmwCustomEdit::ScanLine(int index) {
    highlighter_->RestoreState(lines_.State(index));
    // Scanned where it is stored: a long line costs no copy.
    highlighter_->StartLineView(lines_.Text(index), index);
    while (!highlighter_->AtLineEnd()) highlighter_->Advance();
    return highlighter_->LineState();
}

int TmwCustomEdit::LineStartState(int n) {
    if (!highlighter_) return 0;
    const int index = std::clamp(n, 1, lines_.Count()) - 1;
    while (!states_.Known(index)) states_.Derive(ScanLine(states_.FirstUnknown() - 1));
    return states_.State(index);
}

void TmwCustomEdit::ScanTokens(TLineTokenCache::TEntry& entry, int index, int startState, int from, int to) {
    // Tokens are kept for the columns asked and a margin on either side; of a
    // line of ordinary length that is every token.
    const int keepFrom = from > TLineTokenCache::kMargin ? from - TLineTokenCache::kMargin : 0;
    const int keepTo = to < INT_MAX - TLineTokenCache::kMargin ? to + TLineTokenCache::kMargin : INT_MAX;
    entry.StartState = startState;
    entry.FromColumn = keepFrom;
    entry.Tokens.clear();

    // The highlighter already stands in the line's start state when it scanned
    // the line above last (a printout, a screen from the top).
    if (highlighter_->LineState() != startState) highlighter_->RestoreState(startState);
    const std::string_view text = lines_.Text(index);
    highlighter_->StartLineView(text, index);
    const bool tabs = std::memchr(text.data(), '\t', text.size()) != nullptr;
    // Display columns follow the bytes; with tabs, byte by byte.
    int pos = 0;
    int column = 0;
    auto columnAt = [&](int at) {
        if (!tabs) return at;
        if (at < pos) pos = column = 0;
        for (; pos < at; ++pos) column += text[static_cast<std::size_t>(pos)] == '\t' ? TabSpan(column) : 1;
        return column;
    };
    while (!highlighter_->AtLineEnd()) {
        const int start = highlighter_->CurrentTokenStart();
        const int length = highlighter_->CurrentTokenLength();
        if (length > 0) {
            const int startColumn = columnAt(start);
            const int endColumn = columnAt(start + length);
            if (endColumn > keepFrom && startColumn < keepTo)
                entry.Tokens.push_back({start, length, startColumn, endColumn, highlighter_->CurrentTokenKind(),
                                        highlighter_->CurrentTokenAttribute()});
        }
        highlighter_->Advance();
    }
    entry.EndState = highlighter_->LineState();
    entry.ToColumn = columnAt(static_cast<int>(text.size())) <= keepTo ? INT_MAX : keepTo;
}

void TmwCustomEdit::HighlightLine(int n, int fromColumn, int toColumn, const TTokenVisitor& visit) {
    if (n < 1 || n > lines_.Count() || fromColumn >= toColumn) return;
    const std::string_view text = Line(n);
    if (!highlighter_) {
        if (text.empty()) return;
        TLineToken token;
        token.Text = text;
        token.EndColumn = std::memchr(text.data(), '\t', text.size()) ? CharToDisplayColumn(n, static_cast<int>(text.size()) + 1) - 1
                                                                      : static_cast<int>(text.size());
        if (token.EndColumn > fromColumn && token.Column < toColumn) visit(token);
        return;
    }
    const int index = n - 1;
    const int startState = LineStartState(n);
    // A walk from inside a visitor scans into an entry of its own, so that the
    // entry the outer walk hands out from stays as it is.
    TLineTokenCache::TEntry own;
    TLineTokenCache::TEntry* entry = walkDepth_ == 0 ? tokens_.Find(index, startState, fromColumn, toColumn) : nullptr;
    if (!entry) {
        entry = walkDepth_ == 0 ? &tokens_.Claim(index) : &own;
        ScanTokens(*entry, index, startState, fromColumn, toColumn);
    }
    states_.LineScanned(index, entry->EndState);

    const std::vector<TLineTokenCache::TToken>& tokens = entry->Tokens;
    // The first token reaching into fromColumn.
    std::size_t i = static_cast<std::size_t>(
        std::partition_point(tokens.begin(), tokens.end(),
                             [fromColumn](const TLineTokenCache::TToken& t) { return t.EndColumn <= fromColumn; }) -
        tokens.begin());
    ++walkDepth_;
    struct TLeave {
        int& depth;
        ~TLeave() { --depth; }
    } leave{walkDepth_};
    // By index: a visitor that edits other lines may empty the entry.
    for (; i < tokens.size(); ++i) {
        const TLineTokenCache::TToken& t = tokens[i];
        if (t.Column >= toColumn) break;
        TLineToken token;
        token.Text = text.substr(static_cast<std::size_t>(t.Start), static_cast<std::size_t>(t.Length));
        token.Start = t.Start;
        token.Column = t.Column;
        token.EndColumn = t.EndColumn;
        token.Kind = t.Kind;
        token.Attribute = t.Attribute;
        if (!visit(token)) break;
    }
    if (entry != &own && entry->Tokens.size() > TLineTokenCache::kKeptTokens) tokens_.Drop(*entry);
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

void TmwCustomEdit::BeginUpdate() { ++updateDepth_; }

void TmwCustomEdit::EndUpdate() {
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
    if (updateDepth_ == 0) FlushNotifications();
}

void TmwCustomEdit::FlushNotifications() {
    if (pending_.What == 0) return;
    const TEditorChange change = pending_;
    pending_ = TEditorChange{};
    const auto handlers = handlers_;  // a handler may add or remove handlers
    for (const auto& h : handlers) h.second(change);
}

}  // namespace orbelin
