#include "editor/TmwCustomEdit.h"

#include <algorithm>
#include <utility>

#include "highlighter/HighLighter.h"

namespace orbelin {

namespace {

// The caret may go this far right on any line, further on longer lines.
constexpr int kMinScrollColumns = 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits text at CR LF, lone CR and lone LF; always at least one piece.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        pieces.emplace_back(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::string JoinLines(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) out.append(separator);
        out.append(pieces[i]);
    }
    return out;
}

// Where text inserted at from ends.
TPoint EndOfInsertion(TPoint from, std::string_view text) {
    const std::size_t lastBreak = text.rfind('\n');
    if (lastBreak == std::string_view::npos) return TPoint{from.x + static_cast<int>(text.size()), from.y};
    const int breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return TPoint{static_cast<int>(text.size() - lastBreak - 1) + 1, from.y + breaks};
}

int LeadingBlanks(std::string_view line) {
    int n = 0;
    while (n < static_cast<int>(line.size()) && IsBlank(line[static_cast<std::size_t>(n)])) ++n;
    return n;
}

bool HasNonBlank(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return !IsBlank(c); });
}

}  // namespace

// One editing operation: notifications gathered, edits recorded as one undo step.
struct TmwCustomEdit::TEditScope {
    explicit TEditScope(TmwCustomEdit& e) : editor(e) {
        editor.BeginUpdate();
        editor.BeginStep();
    }
    ~TEditScope() {
        editor.EndStep();
        editor.EndUpdate();
    }
    TmwCustomEdit& editor;
};

TmwCustomEdit::TmwCustomEdit() : undo_(10), redo_(10) {}

TmwCustomEdit::~TmwCustomEdit() { ReleaseHighLighter(); }

// ---- Document ---------------------------------------------------------------

int TmwCustomEdit::LineCount() const { return lines_.Count(); }

std::string_view TmwCustomEdit::Line(int n) const {
    if (n < 1 || n > lines_.Count()) return {};
    return lines_.Text(n - 1);
}

std::string TmwCustomEdit::ExpandedLine(int n) const {
    const std::string_view line = Line(n);
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (c != '\t') {
            out.push_back(c);
            continue;
        }
        const std::size_t width =
            tabWidth_ <= 1 ? 1 : static_cast<std::size_t>(tabWidth_) - out.size() % static_cast<std::size_t>(tabWidth_);
        out.append(width, ' ');
    }
    return out;
}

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
    BeginUpdate();
    undo_.Clear();
    redo_.Clear();
    markers_.fill(0);
    caret_ = selAnchor_ = selEnd_ = TPoint{1, 1};
    topLine_ = 1;
    leftChar_ = 1;
    ResetStates();
    Notify(TEditorChange::chAll, 1, lines_.Count());
    EndUpdate();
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
    openStep_ = std::make_unique<TUndoStep>();
    openStep_->CaretBefore = caret_;
    openStep_->AnchorBefore = selAnchor_;
    openStep_->EndBefore = selEnd_;
}

void TmwCustomEdit::EndStep() {
    if (--stepDepth_ > 0) return;
    std::unique_ptr<TUndoStep> step = std::move(openStep_);
    if (!step || step->Edits.empty()) return;
    step->CaretAfter = caret_;
    step->AnchorAfter = selAnchor_;
    step->EndAfter = selEnd_;
    redo_.Clear();
    undo_.Push(std::move(*step));
    SetModified(true);
}

void TmwCustomEdit::ApplyStep(const TUndoStep& step, bool undo) {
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
    BeginUpdate();
    TUndoStep step = undo_.Pop();
    ApplyStep(step, true);
    redo_.Push(std::move(step));
    EndUpdate();
}

void TmwCustomEdit::Redo() {
    if (!CanRedo()) return;
    BeginUpdate();
    TUndoStep step = redo_.Pop();
    ApplyStep(step, false);
    undo_.Push(std::move(step));
    EndUpdate();
}

// ---- Tabs -------------------------------------------------------------------

void TmwCustomEdit::SetTabWidth(int value) {
    value = std::clamp(value, 0, kMaxTabWidth);
    if (value == tabWidth_) return;
    tabWidth_ = value;
    Notify(TEditorChange::chTabWidth);
}

int TmwCustomEdit::CharToDisplayColumn(int n, int x) const {
    const std::string_view line = Line(n);
    int col = 0;  // 0-based display column
    for (int i = 0; i < x - 1; ++i) {
        if (i < static_cast<int>(line.size()) && line[static_cast<std::size_t>(i)] == '\t')
            col += tabWidth_ <= 1 ? 1 : tabWidth_ - col % tabWidth_;
        else
            ++col;
    }
    return col + 1;
}

int TmwCustomEdit::DisplayToCharColumn(int n, int displayColumn) const {
    const std::string_view line = Line(n);
    const int target = std::max(displayColumn, 1) - 1;
    int col = 0;
    for (int i = 0; i < static_cast<int>(line.size()); ++i) {
        const int width = line[static_cast<std::size_t>(i)] == '\t' ? (tabWidth_ <= 1 ? 1 : tabWidth_ - col % tabWidth_) : 1;
        if (col + width > target) return i + 1;
        col += width;
    }
    return static_cast<int>(line.size()) + 1 + (target - col);
}

void TmwCustomEdit::SetBlockIndent(int value) { blockIndent_ = std::clamp(value, 1, kMaxTabWidth); }

// ---- Caret and selection ------------------------------------------------------

int TmwCustomEdit::MaxScrollColumn(int n) const {
    return std::max(static_cast<int>(Line(n).size()) + 1, kMinScrollColumns);
}

TPoint TmwCustomEdit::ClampCaret(TPoint p) const {
    p.y = std::clamp(p.y, 1, lines_.Count());
    p.x = std::clamp(p.x, 1, MaxScrollColumn(p.y));
    return p;
}

TPoint TmwCustomEdit::ClampToText(TPoint p) const {
    p.y = std::clamp(p.y, 1, lines_.Count());
    p.x = std::clamp(p.x, 1, static_cast<int>(Line(p.y).size()) + 1);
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
    TEditScope scope(*this);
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
    const TPoint end{static_cast<int>(Line(last).size()) + 1, last};
    BeginUpdate();
    SetSelection(TPoint{1, 1}, end);
    SetCaretXY(end);
    EnsureCursorPosVisible();
    EndUpdate();
}

void TmwCustomEdit::MoveCaret(TPoint p, bool extendSelection) {
    BeginUpdate();
    p = ClampCaret(p);
    if (extendSelection)
        SetSelection(Anchor(), p);
    else
        CollapseSelection(p);
    SetCaretXY(p);
    EndUpdate();
}

bool TmwCustomEdit::WordCharacters(unsigned char c) const {
    return highlighter_ ? highlighter_->IsWordCharacter(c) : IsWordCharacter(c);
}

void TmwCustomEdit::SelectWordAt(TPoint p) {
    p = ClampToText(p);
    const std::string_view line = Line(p.y);
    auto word = [&](int i) { return WordCharacters(static_cast<unsigned char>(line[static_cast<std::size_t>(i)])); };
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
    BeginUpdate();
    SetSelection(TPoint{start + 1, p.y}, TPoint{end + 1, p.y});
    SetCaretXY(TPoint{end + 1, p.y});
    EndUpdate();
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

    std::vector<std::string> pieces = SplitLines(text);
    const std::string_view firstLine = Line(from.y);
    const std::string_view lastLine = Line(to.y);

    if (openStep_) {
        TUndoEdit edit;
        edit.From = from;
        if (from.y == to.y) {
            edit.Removed.assign(firstLine.substr(static_cast<std::size_t>(from.x - 1), static_cast<std::size_t>(to.x - from.x)));
        } else {
            edit.Removed.assign(firstLine.substr(static_cast<std::size_t>(from.x - 1)));
            for (int y = from.y + 1; y < to.y; ++y) {
                edit.Removed.push_back('\n');
                edit.Removed.append(Line(y));
            }
            edit.Removed.push_back('\n');
            edit.Removed.append(lastLine.substr(0, static_cast<std::size_t>(to.x - 1)));
        }
        edit.Inserted = JoinLines(pieces, "\n");
        if (edit.Removed.empty() && edit.Inserted.empty()) return from;
        openStep_->Edits.push_back(std::move(edit));
    }

    const TPoint end = pieces.size() == 1
                           ? TPoint{from.x + static_cast<int>(pieces[0].size()), from.y}
                           : TPoint{static_cast<int>(pieces.back().size()) + 1, from.y + static_cast<int>(pieces.size()) - 1};

    // The new text of lines from.y .. to.y.
    std::string suffix(lastLine.substr(static_cast<std::size_t>(to.x - 1)));
    pieces.front().insert(0, firstLine.substr(0, static_cast<std::size_t>(from.x - 1)));
    pieces.back().append(suffix);

    // Lines that come out as they were are not touched, so that bookmarks, states
    // and repaints follow the lines that really changed (a break typed at column 1
    // inserts a line above instead of changing this one).
    int first = from.y - 1;  // 0-based
    int last = to.y - 1;
    std::size_t keepFront = 0;
    std::size_t newEnd = pieces.size();
    while (last >= first && newEnd > keepFront && pieces[newEnd - 1] == lines_.Text(last)) {
        --newEnd;
        --last;
    }
    while (first <= last && keepFront < newEnd && pieces[keepFront] == lines_.Text(first)) {
        ++keepFront;
        ++first;
    }
    const int oldCount = last - first + 1;
    const int newCount = static_cast<int>(newEnd - keepFront);
    if (oldCount == 0 && newCount == 0) return end;
    if (keepFront != 0 || newEnd != pieces.size())
        pieces = std::vector<std::string>(pieces.begin() + static_cast<std::ptrdiff_t>(keepFront),
                                          pieces.begin() + static_cast<std::ptrdiff_t>(newEnd));
    lines_.Replace(first, oldCount, pieces);
    LinesReplaced(first, oldCount, newCount);
    return end;
}

void TmwCustomEdit::LinesReplaced(int first, int oldCount, int newCount) {
    const int delta = newCount - oldCount;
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

    unsigned what = TEditorChange::chText;
    if (delta != 0) what |= TEditorChange::chLineCount;
    Notify(what, first + 1, std::max(first + newCount, first + 1));

    // Line states. Line first keeps its start state when a line still begins
    // there; the lines after it are unknown up to the first old line that
    // survives, which is compared when it is reached.
    if (!highlighter_ || first >= storedTo_) return;
    int freshFrom = newCount > 0 ? first + 1 : first;
    int compareAt = first + newCount;
    if (storedTo_ > oldEnd)
        storedTo_ += delta;
    else
        storedTo_ = newCount > 0 ? first + 1 : first;
    if (newCount == 0 && first == 0) {
        // A new first line: its state comes from ResetState, as always.
        highlighter_->ResetState();
        lines_.SetState(0, highlighter_->LineState());
        storedTo_ = std::max(storedTo_, 1);
        freshFrom = compareAt = 1;
    }
    if (stale_) {
        const int from = staleFrom_ <= first ? staleFrom_ : (staleFrom_ >= oldEnd ? staleFrom_ + delta : freshFrom);
        const int to = staleTo_ < first ? staleTo_ : (staleTo_ >= oldEnd ? staleTo_ + delta : compareAt);
        // Line 0 always starts from ResetState and is never stale, also when
        // the first line is deleted and a stale line moves up into its place.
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

// ---- Editing commands ----------------------------------------------------------

void TmwCustomEdit::TypeChar(char ch) {
    const auto code = static_cast<unsigned char>(ch);
    if (readOnly_ || (code < 32 && ch != '\t') || code == 127) return;
    TEditScope scope(*this);
    // A typed character replaces the selection, in overwrite mode too.
    const bool replacedSelection = SelAvail();
    if (replacedSelection) DeleteSelection();
    std::string text;
    if (ch == '\t') {
        if (tabWidth_ == 0) return;
        const int column = CharToDisplayColumn(caret_.y, caret_.x) - 1;
        text.assign(static_cast<std::size_t>(tabWidth_ - column % tabWidth_), ' ');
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
    TEditScope scope(*this);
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
    TEditScope scope(*this);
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
        const TPoint at{static_cast<int>(Line(caret_.y - 1).size()) + 1, caret_.y - 1};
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
    TEditScope scope(*this);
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
    auto word = [&](int i) { return WordCharacters(static_cast<unsigned char>(line[static_cast<std::size_t>(i)])); };
    int end = caret_.x - 1;
    const bool inWord = word(end);
    while (end < length && word(end) == inWord) ++end;
    ReplaceRange(caret_, TPoint{end + 1, caret_.y}, {});
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteLastWord() {
    if (readOnly_) return;
    TEditScope scope(*this);
    const std::string_view line = Line(caret_.y);
    const int length = static_cast<int>(line.size());
    if (caret_.x > length + 1) SetCaretXY(TPoint{length + 1, caret_.y});
    if (caret_.x == 1) {
        if (caret_.y > 1) {
            const TPoint at{static_cast<int>(Line(caret_.y - 1).size()) + 1, caret_.y - 1};
            ReplaceRange(at, caret_, {});
            SetCaretXY(at);
        }
    } else {
        auto word = [&](int i) { return WordCharacters(static_cast<unsigned char>(line[static_cast<std::size_t>(i)])); };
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
    TEditScope scope(*this);
    const int y = caret_.y;
    const int count = lines_.Count();
    if (y < count)
        ReplaceRange(TPoint{1, y}, TPoint{1, y + 1}, {});
    else if (y > 1)
        ReplaceRange(TPoint{static_cast<int>(Line(y - 1).size()) + 1, y - 1}, TPoint{static_cast<int>(Line(y).size()) + 1, y}, {});
    else
        ReplaceRange(TPoint{1, 1}, TPoint{static_cast<int>(Line(1).size()) + 1, 1}, {});
    SetCaretXY(TPoint{1, std::min(y, lines_.Count())});
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::DeleteEOL() {
    if (readOnly_) return;
    TEditScope scope(*this);
    const int length = static_cast<int>(Line(caret_.y).size());
    if (caret_.x <= length) ReplaceRange(caret_, TPoint{length + 1, caret_.y}, {});
    CollapseSelection(caret_);
    EnsureCursorPosVisible();
}

void TmwCustomEdit::LineBreak(bool moveCaret) {
    if (readOnly_) return;
    TEditScope scope(*this);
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
        for (int y = caret.y - 1; !HasNonBlank(model) && y >= 1; --y) model = Line(y);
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
    TEditScope scope(*this);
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
    auto word = [&](int k) { return WordCharacters(static_cast<unsigned char>(line[static_cast<std::size_t>(k)])); };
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
    auto word = [&](int k) { return WordCharacters(static_cast<unsigned char>(line[static_cast<std::size_t>(k)])); };
    if (i == 0) {
        if (p.y == 1) return TPoint{1, 1};
        return TPoint{static_cast<int>(Line(p.y - 1).size()) + 1, p.y - 1};
    }
    while (i > 0 && !word(i - 1)) --i;
    while (i > 0 && word(i - 1)) --i;
    return TPoint{i + 1, p.y};
}

void TmwCustomEdit::MoveCaretCommand(TPoint target, bool select) {
    // A keyboard movement also brings the caret into view; a mouse placement
    // (MoveCaret) is already where the user is looking.
    BeginUpdate();
    MoveCaret(target, select);
    EnsureCursorPosVisible();
    EndUpdate();
}

int TmwCustomEdit::MaxTopLine() const { return std::max(1, lines_.Count() - linesInWindow_ + 1); }

void TmwCustomEdit::ScrollBy(int lines) {
    BeginUpdate();
    SetTopLine(topLine_ + lines);
    const int bottom = topLine_ + linesInWindow_ - 1;
    const int y = std::clamp(caret_.y, topLine_, std::max(topLine_, bottom));
    if (y != caret_.y) SetCaretXY(TPoint{DisplayToCharColumn(y, CharToDisplayColumn(caret_.y, caret_.x)), y});
    EndUpdate();
}

void TmwCustomEdit::CommandProcessor(TmwEditorCommand command, char ch) {
    BeginUpdate();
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
                target = TPoint{static_cast<int>(Line(c.y - 1).size()) + 1, c.y - 1};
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
            target = TPoint{static_cast<int>(Line(lines_.Count()).size()) + 1, lines_.Count()};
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
    EndUpdate();
}

// ---- Clipboard ----------------------------------------------------------------

void TmwCustomEdit::SetClipboard(TClipboard* clipboard) { clipboard_ = clipboard ? clipboard : &ownClipboard_; }

void TmwCustomEdit::CopyToClipboard() {
    if (SelAvail()) clipboard_->SetText(SelText());
}

void TmwCustomEdit::CutToClipboard() {
    if (readOnly_ || !SelAvail()) return;
    clipboard_->SetText(SelText());
    TEditScope scope(*this);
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
    BeginUpdate();
    if (caret_.y < topLine_)
        SetTopLine(caret_.y);
    else if (caret_.y > topLine_ + linesInWindow_ - 1)
        SetTopLine(caret_.y - linesInWindow_ + 1);
    const int column = CharToDisplayColumn(caret_.y, caret_.x);
    if (column < leftChar_)
        SetLeftChar(column);
    else if (column > leftChar_ + charsInWindow_ - 1)
        SetLeftChar(column - charsInWindow_ + 1);
    EndUpdate();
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

void TmwCustomEdit::HighLighterChanged() { Notify(TEditorChange::chAttributes); }

bool TmwCustomEdit::AnyAttributeBold() const {
    if (!highlighter_) return false;
    for (int i = 0; i < highlighter_->AttributeCount(); ++i) {
        const TmwHighLightAttributes* a = highlighter_->AttributeAt(i);
        if (a && (a->Style() & fsBold)) return true;
    }
    return false;
}

void TmwCustomEdit::ResetStates() {
    stale_ = false;
    storedTo_ = 1;
    int state = 0;
    if (highlighter_) {
        highlighter_->ResetState();
        state = highlighter_->LineState();
    }
    lines_.SetState(0, state);
}

int TmwCustomEdit::ScanLine(int index) {
    highlighter_->RestoreState(lines_.State(index));
    scanBuffer_.assign(lines_.Text(index));
    highlighter_->StartLine(scanBuffer_, index);
    while (!highlighter_->AtLineEnd()) highlighter_->Advance();
    return highlighter_->LineState();
}

int TmwCustomEdit::LineStartState(int n) {
    if (!highlighter_) return 0;
    const int index = std::clamp(n, 1, lines_.Count()) - 1;
    while (index >= (stale_ ? staleFrom_ : storedTo_)) {
        if (!stale_) {
            lines_.SetState(storedTo_, ScanLine(storedTo_ - 1));
            ++storedTo_;
            continue;
        }
        const int k = staleFrom_;
        const int state = ScanLine(k - 1);
        if (k < staleTo_) {
            lines_.SetState(k, state);
            ++staleFrom_;
            continue;
        }
        // The first old line after the change: when it starts as before, so does
        // everything stored after it.
        if (state == lines_.State(k)) {
            stale_ = false;
            continue;
        }
        lines_.SetState(k, state);
        staleFrom_ = staleTo_ = k + 1;
        if (staleTo_ >= storedTo_) {
            storedTo_ = staleFrom_;
            stale_ = false;
        }
    }
    return lines_.State(index);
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
