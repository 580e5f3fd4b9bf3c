#include "search/TextSearchEngine.h"

#include <algorithm>

#include "common/Blanks.h"
#include "common/CaseFold.h"
#include "common/MessageSink.h"
#include "common/MessageWord.h"
#include "common/TextFind.h"
#include "common/WorkProgress.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {

namespace {

int Length(std::string_view line) { return static_cast<int>(line.size()); }

}  // namespace

// ---- Range ----------------------------------------------------------------

void TTextSearchEngine::PrepareRange() {
    TmwCustomEdit& ed = *Editor;
    const TPoint caret = ed.CaretXY();
    caret_ = caret;
    const int lastLine = ed.LineCount();
    const TPoint documentEnd{Length(ed.Line(lastLine)), lastLine};
    // Backward searches end just before the caret, so that Search Again moves
    // on from the occurrence it has just found.
    const TPoint beforeCaret{caret.x - 1, caret.y};

    if (Scope == scSelectedText) {
        if (!ed.SelAvail()) throw ETextFinder("There is no selected text");
        // Only the selected characters are searched: the range ends on the
        // last selected character, and a caret outside the selection cannot
        // take the range beyond it.
        const TPoint selStart = ed.BlockBegin();
        const TPoint selEnd = ed.BlockEnd();
        const TPoint lastSelected{selEnd.x - 1, selEnd.y};
        if (Origin == orEntireScope) {
            rangeStart_ = selStart;
            rangeEnd_ = lastSelected;
        } else if (Forward()) {
            rangeStart_ = std::max(caret, selStart);
            rangeEnd_ = lastSelected;
        } else {
            rangeStart_ = selStart;
            rangeEnd_ = std::min(beforeCaret, lastSelected);
        }
    } else if (Origin == orEntireScope) {
        rangeStart_ = {1, 1};
        rangeEnd_ = documentEnd;
    } else if (Forward()) {
        rangeStart_ = caret;
        rangeEnd_ = documentEnd;
    } else {
        rangeStart_ = {1, 1};
        rangeEnd_ = beforeCaret;
    }
    searchPos_ = Forward() ? rangeStart_ : rangeEnd_;
}

// A caret that stands after the last character of its line is moved onto
// that character's column whenever a line at an edge of the range is
// searched; on an empty line it stays at column 1.
void TTextSearchEngine::AdjustCaret() {
    const int last = std::max(LineLength(caret_.y), 1);
    if (caret_.x <= last) return;
    caret_.x = last;
    if (!replacing_) Editor->SetCaretX(last);
}

// The part of line SearchPos.y that the next match looks at: it depends on
// whether the line is the range's first, last, only or a middle line.
TTextSearchEngine::TSegment TTextSearchEngine::LineSegment() {
    const int y = searchPos_.y;
    const int length = LineLength(y);
    const bool isFirst = y == rangeStart_.y;
    const bool isLast = y == rangeEnd_.y;
    if (isFirst || isLast) AdjustCaret();
    if (rangeEnd_ < rangeStart_) return {};

    int c, d;
    if (Forward()) {
        c = isFirst ? std::max(rangeStart_.x, searchPos_.x) : searchPos_.x;
        d = isLast ? rangeEnd_.x : length;
    } else {
        c = isFirst ? rangeStart_.x : 1;
        d = isLast ? std::min(rangeEnd_.x, searchPos_.x) : searchPos_.x;
    }
    c = std::max(c, 1);
    d = std::min(d, length);
    if (d < c) return {};
    return {Columns(y, c, d), c - 1};
}

// ---- Matching -------------------------------------------------------------

// Searches line SearchPos.y from SearchPos on; returns the column of the
// occurrence, or 0 when this line holds none.
int TTextSearchEngine::MatchLine() {
    const int L = Length(pattern_);
    if (L == 0) return 0;
    const int y = searchPos_.y;
    for (;;) {
        const TSegment segment = LineSegment();
        const std::size_t at = Find(segment.text, Forward());
        if (at == std::string_view::npos) return 0;
        const int q = segment.offset + static_cast<int>(at) + 1;
        if (!Options.Contains(opWholeWords)) return q;
        // The neighbours are read from the line itself, beyond the segment if
        // need be, and in their own case.
        if (IsWholeWordDelimiter(CharAt(y, q - 1)) && IsWholeWordDelimiter(CharAt(y, q + L))) return q;

        // Pass over the rejected candidate; the line is searched again only
        // while more than L characters follow the new position.
        searchPos_.x = Forward() ? q + L : q - 1;
        if (LineLength(y) - searchPos_.x <= L) return 0;
    }
}

// Moves SearchPos to the next line in the search direction; false when that
// leaves the range or the document. There is no wrapping around.
bool TTextSearchEngine::NextLine() {
    TmwCustomEdit& ed = *Editor;
    CommitLine();
    if (Forward()) {
        const int y = searchPos_.y + 1;
        if (y > ed.LineCount()) return false;
        searchPos_ = {1, y};
        return y <= rangeEnd_.y;
    }
    const int y = searchPos_.y - 1;
    if (y < 1) return false;
    searchPos_ = {Length(ed.Line(y)), y};
    return y >= rangeStart_.y;
}

// Walks from SearchPos to the end of the range; returns the column of the
// occurrence on line SearchPos.y, or 0 when the rest of the range holds none.
int TTextSearchEngine::SearchOccurrence() {
    for (;;) {
        if (const int q = MatchLine()) return q;
        if (!NextLine()) return 0;
        StepWork(searchPos_.y);
        SkipLinesWithoutCandidate();
    }
}

void TTextSearchEngine::StepWork(int y) {
    if (!work_) return;
    const auto lines = static_cast<std::uint64_t>(rangeEnd_.y - rangeStart_.y + 1);
    const int done = Forward() ? y - rangeStart_.y : rangeEnd_.y - y;
    work_->Step(static_cast<std::uint64_t>(std::max(done, 0)), lines);
}

// A middle line of the range is searched whole and, when it holds no
// candidate at all, leaves no trace; such lines are passed over here in a
// tight loop, which is what keeps a search through a long document fast.
void TTextSearchEngine::SkipLinesWithoutCandidate() {
    // The work under way hears of it every so many lines.
    constexpr int kLinesPerStep = 4095;
    const TmwCustomEdit& ed = *Editor;
    int y = searchPos_.y;
    if (y == rangeStart_.y) return;
    if (Forward()) {
        const int stop = std::min(rangeEnd_.y, ed.LineCount());
        while (y < stop && Find(ed.Line(y), true) == std::string_view::npos)
            if ((++y & kLinesPerStep) == 0) StepWork(y);
        searchPos_ = {1, y};
    } else {
        if (y == rangeEnd_.y) return;
        const int stop = std::max(rangeStart_.y, 1);
        while (y > stop && Find(ed.Line(y), true) == std::string_view::npos)
            if ((--y & kLinesPerStep) == 0) StepWork(y);
        searchPos_ = {Length(ed.Line(y)), y};
    }
}

std::size_t TTextSearchEngine::Find(std::string_view text, bool forward) const {
    if (!Options.Contains(opCaseSensitive)) return FindIgnoringCase(text, pattern_, forward);
    return forward ? text.find(pattern_) : text.rfind(pattern_);
}

void TTextSearchEngine::PreparePattern() {
    pattern_ = Options.Contains(opCaseSensitive) ? SearchText : FoldCase(SearchText);
}

// ---- Steps ----------------------------------------------------------------

bool TTextSearchEngine::Locate() {
    PrepareRange();
    const int q = SearchOccurrence();
    if (q == 0) return false;
    TmwCustomEdit& ed = *Editor;
    const int L = Length(pattern_);
    const int y = searchPos_.y;
    searchPos_.x = Forward() ? q + L : q;
    ed.SetCaretXY(searchPos_);
    ed.EnsureCursorPosVisible();
    ed.SetBlockBegin({q, y});
    ed.SetBlockEnd({q + L, y});
    if (Scope == scSelectedText) Scope = scGlobal;
    Origin = orFromCursor;
    return true;
}

bool TTextSearchEngine::ReplaceStep() {
    const int q = SearchOccurrence();
    if (q == 0) return false;
    const int L = Length(pattern_);
    const int R = Length(ReplaceText);
    const int y = searchPos_.y;
    AddReplacement(y, q, L);
    // The replace-selection leaves the caret after the inserted text, and
    // nothing selected.
    caret_ = {q + R, y};
    replacedEnd_ = caret_;
    replaced_ = true;
    // The range's last line grows or shrinks with each replacement on it; its
    // end moves along, so that the range keeps covering the same text.
    if (y == rangeEnd_.y) rangeEnd_.x += R - L;
    searchPos_ = {Forward() ? q + R : q - 1, y};
    return true;
}

// ---- The line being replaced --------------------------------------------------

char TTextSearchEngine::TLineEdit::At(std::size_t i) const {
    if (i < from) return original[i];
    if (i - from < text.size()) return reversed ? text[text.size() - 1 - (i - from)] : text[i - from];
    return original[to + (i - from - text.size())];
}

int TTextSearchEngine::LineLength(int y) const {
    return y == pending_.y ? pending_.Length() : Length(Editor->Line(y));
}

unsigned char TTextSearchEngine::CharAt(int y, int x) const {
    if (x < 1 || x > LineLength(y)) return 0;
    if (y == pending_.y) return static_cast<unsigned char>(pending_.At(static_cast<std::size_t>(x - 1)));
    return static_cast<unsigned char>(Editor->Line(y)[static_cast<std::size_t>(x - 1)]);
}

std::string_view TTextSearchEngine::Columns(int y, int c, int d) {
    const auto begin = static_cast<std::size_t>(c - 1);
    const auto count = static_cast<std::size_t>(d - c + 1);
    if (y != pending_.y) return Editor->Line(y).substr(begin, count);
    // The search moves away from the replacements made, so it reads the
    // original text on one side of them.
    const TLineEdit& p = pending_;
    if (begin + count <= p.from) return p.original.substr(begin, count);
    if (begin >= p.from + p.text.size()) return p.original.substr(p.to + (begin - p.from - p.text.size()), count);
    scratch_.clear();
    for (std::size_t i = begin; i < begin + count; ++i) scratch_.push_back(p.At(i));
    return scratch_;
}

// Records the replacement of columns q .. q + L - 1 of line y (as it reads now)
// by ReplaceText.
void TTextSearchEngine::AddReplacement(int y, int q, int L) {
    TLineEdit& p = pending_;
    const auto at = static_cast<std::size_t>(q - 1);
    const auto length = static_cast<std::size_t>(L);
    const bool forward = Forward();
    if (p.y == y && forward && !p.reversed && at >= p.from + p.text.size()) {
        // After the stretch: the original text in between joins it.
        const std::size_t gapEnd = p.to + (at - p.from - p.text.size());
        p.text.append(p.original.substr(p.to, gapEnd - p.to)).append(ReplaceText);
        p.to = gapEnd + length;
        return;
    }
    if (p.y == y && !forward && p.reversed && at + length <= p.from) {
        // Before the stretch: built backwards, so that it grows at its end.
        p.text.append(p.original.rbegin() + static_cast<std::ptrdiff_t>(p.original.size() - p.from),
                      p.original.rbegin() + static_cast<std::ptrdiff_t>(p.original.size() - (at + length)));
        p.text.append(ReplaceText.rbegin(), ReplaceText.rend());
        p.from = at;
        return;
    }
    CommitLine();
    p.y = y;
    p.original = Editor->Line(y);
    p.from = at;
    p.to = at + length;
    p.reversed = !forward;
    if (forward)
        p.text = ReplaceText;
    else
        p.text.assign(ReplaceText.rbegin(), ReplaceText.rend());
}

void TTextSearchEngine::CommitLine() {
    TLineEdit& p = pending_;
    if (p.y == 0) return;
    if (p.reversed) std::reverse(p.text.begin(), p.text.end());
    const int y = p.y;
    p.y = 0;  // the line reads from the editor again
    TmwCustomEdit& ed = *Editor;
    ed.SetBlockBegin({static_cast<int>(p.from) + 1, y});
    ed.SetBlockEnd({static_cast<int>(p.to) + 1, y});
    ed.SetSelText(p.text);
}

void TTextSearchEngine::StartReplacing() {
    replacing_ = true;
    replaced_ = false;
    pending_.y = 0;
}

void TTextSearchEngine::FinishReplacing() {
    CommitLine();
    replacing_ = false;
    TmwCustomEdit& ed = *Editor;
    if (replaced_) ed.SetBlockBegin(replacedEnd_);
    if (ed.CaretXY() != caret_) ed.SetCaretXY(caret_);
    if (replaced_) ed.EnsureCursorPosVisible();
}

// ---- Operations -----------------------------------------------------------

void TTextSearchEngine::NotFound() { messages_.ShowMessage("'" + MessageWord(SearchText) + "' is not found"); }

bool TTextSearchEngine::FindNext() {
    if (!Editor || IsBlank(SearchText)) return false;
    PreparePattern();
    // A long search shows its progress and can be stopped: it stops where it
    // stands, the caret untouched.
    const TWorkIn working(work_, Editor->WorkProgress(), "Searching...");
    const bool found = Locate();
    if (!found) NotFound();
    return found;
}

// A read-only editor ignores replace-selection; replacing there would find
// the same occurrence for ever when the replacement is empty.
bool TTextSearchEngine::ReplaceNext() {
    if (!Editor || Editor->ReadOnly()) return false;
    PreparePattern();
    TmwCustomEdit::TEditGroup group(*Editor);
    PrepareRange();
    StartReplacing();
    const bool found = ReplaceStep();
    FinishReplacing();
    if (!found) NotFound();
    return found;
}

bool TTextSearchEngine::ReplaceAll() {
    if (!Editor || Editor->ReadOnly()) return false;
    PreparePattern();
    PrepareRange();
    // Stopped, the replacements are taken back by the group.
    const TWorkIn working(work_, Editor->WorkProgress(), "Replacing...");
    // One undo step; the view hears of all the replacements at once, when they
    // are done.
    TmwCustomEdit::TEditGroup group(*Editor);
    StartReplacing();
    bool found = false;
    while (ReplaceStep()) found = true;
    FinishReplacing();
    if (!found) NotFound();
    return found;
}

}  // namespace orbelin
