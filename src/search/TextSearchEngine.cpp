#include "search/TextSearchEngine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/CaseFold.h"
#include "common/MessageSink.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {

namespace {

// Bytes that end a word for Whole Words; every other byte (tab, '_', '[',
// '\\', digits, letters, 127..255) is part of a word.
constexpr std::array<bool, 256> MakeWordDelimiters() {
    std::array<bool, 256> d{};
    d[0] = true;
    for (int c = 32; c <= 47; ++c) d[c] = true;
    for (int c = 58; c <= 64; ++c) d[c] = true;
    d[94] = true;
    d[126] = true;
    return d;
}
constexpr std::array<bool, 256> WordDelimiters = MakeWordDelimiters();

// Latin-1 lower case of every byte, as a table for the search loops.
constexpr std::array<unsigned char, 256> MakeLowerCase() {
    std::array<unsigned char, 256> m{};
    for (int c = 0; c < 256; ++c) m[c] = FoldCase(static_cast<unsigned char>(c));
    return m;
}
constexpr std::array<unsigned char, 256> LowerCase = MakeLowerCase();

// For each lower-case byte, the upper-case byte that folds to it (itself
// when there is none).
constexpr std::array<unsigned char, 256> MakeUpperCase() {
    std::array<unsigned char, 256> m{};
    for (int c = 0; c < 256; ++c) m[c] = static_cast<unsigned char>(c);
    for (int c = 0; c < 256; ++c)
        if (LowerCase[c] != c) m[LowerCase[c]] = static_cast<unsigned char>(c);
    return m;
}
constexpr std::array<unsigned char, 256> UpperCase = MakeUpperCase();

char Lower(char c) { return static_cast<char>(LowerCase[static_cast<unsigned char>(c)]); }


// The index of the first (forward) or last occurrence of pattern in text,
// comparing the text in lower case; pattern is in lower case already. Works
// on the text in place: finding a text in a large document must cost little
// more than a plain find.
std::size_t FindIgnoringCase(std::string_view text, std::string_view pattern, bool forward) {
    const std::size_t L = pattern.size();
    if (L == 0 || L > text.size()) return std::string_view::npos;
    const std::size_t starts = text.size() - L + 1;  // candidate start indexes
    auto matchesAt = [&](std::size_t i) {
        for (std::size_t k = 1; k < L; ++k)
            if (Lower(text[i + k]) != pattern[k]) return false;
        return true;
    };
    const char first = pattern[0];
    if (!forward) {
        for (std::size_t i = starts; i-- > 0;)
            if (Lower(text[i]) == first && matchesAt(i)) return i;
        return std::string_view::npos;
    }
    // The candidates are the places of the first byte in either case; each
    // case is looked for with memchr, taking the nearer one each time.
    const char upper = static_cast<char>(UpperCase[static_cast<unsigned char>(first)]);
    const char* const begin = text.data();
    const char* const end = begin + starts;
    auto next = [end](const char* from, char c) {
        return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
    };
    const char* a = next(begin, first);
    const char* b = upper != first ? next(begin, upper) : nullptr;
    while (a || b) {
        const bool takeA = a && (!b || a < b);
        const char* c = takeA ? a : b;
        if (matchesAt(static_cast<std::size_t>(c - begin))) return static_cast<std::size_t>(c - begin);
        if (takeA)
            a = next(a + 1, first);
        else
            b = next(b + 1, upper);
    }
    return std::string_view::npos;
}

bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 33; });
}

int Length(std::string_view line) { return static_cast<int>(line.size()); }

// The character at column x of the line; outside the line reads as code 0.
unsigned char CharAt(std::string_view line, int x) {
    if (x < 1 || x > Length(line)) return 0;
    return static_cast<unsigned char>(line[x - 1]);
}

}  // namespace

// ---- Range ----------------------------------------------------------------

void TTextSearchEngine::PrepareRange() {
    TmwCustomEdit& ed = *Editor;
    const TPoint caret = ed.CaretXY();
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
    TmwCustomEdit& ed = *Editor;
    const TPoint caret = ed.CaretXY();
    const int last = std::max(Length(ed.Line(caret.y)), 1);
    if (caret.x > last) ed.SetCaretX(last);
}

// The part of line SearchPos.y that the next match looks at: it depends on
// whether the line is the range's first, last, only or a middle line.
TTextSearchEngine::TSegment TTextSearchEngine::LineSegment(std::string_view line) {
    const int y = searchPos_.y;
    const bool isFirst = y == rangeStart_.y;
    const bool isLast = y == rangeEnd_.y;
    if (isFirst || isLast) AdjustCaret();
    if (rangeEnd_ < rangeStart_) return {};

    int c, d;
    if (Forward()) {
        c = isFirst ? std::max(rangeStart_.x, searchPos_.x) : searchPos_.x;
        d = isLast ? rangeEnd_.x : Length(line);
    } else {
        c = isFirst ? rangeStart_.x : 1;
        d = isLast ? std::min(rangeEnd_.x, searchPos_.x) : searchPos_.x;
    }
    c = std::max(c, 1);
    d = std::min(d, Length(line));
    if (d < c) return {};
    return {line.substr(c - 1, d - c + 1), c - 1};
}

// ---- Matching -------------------------------------------------------------

// Searches line SearchPos.y from SearchPos on; returns the column of the
// occurrence, or 0 when this line holds none.
int TTextSearchEngine::MatchLine() {
    const int L = Length(pattern_);
    if (L == 0) return 0;
    const std::string_view line = Editor->Line(searchPos_.y);
    for (;;) {
        const TSegment segment = LineSegment(line);
        const std::size_t at = Find(segment.text, Forward());
        if (at == std::string_view::npos) return 0;
        const int q = segment.offset + static_cast<int>(at) + 1;
        if (!Options.Contains(opWholeWords)) return q;
        // The neighbours are read from the line itself, beyond the segment if
        // need be, and in their own case.
        if (WordDelimiters[CharAt(line, q - 1)] && WordDelimiters[CharAt(line, q + L)]) return q;

        // Pass over the rejected candidate; the line is searched again only
        // while more than L characters follow the new position.
        searchPos_.x = Forward() ? q + L : q - 1;
        if (Length(line) - searchPos_.x <= L) return 0;
    }
}

// Moves SearchPos to the next line in the search direction; false when that
// leaves the range or the document. There is no wrapping around.
bool TTextSearchEngine::NextLine() {
    TmwCustomEdit& ed = *Editor;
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
        SkipLinesWithoutCandidate();
    }
}

// A middle line of the range is searched whole and, when it holds no
// candidate at all, leaves no trace; such lines are passed over here in a
// tight loop, which is what keeps a search through a long document fast.
void TTextSearchEngine::SkipLinesWithoutCandidate() {
    const TmwCustomEdit& ed = *Editor;
    int y = searchPos_.y;
    if (y == rangeStart_.y) return;
    if (Forward()) {
        const int stop = std::min(rangeEnd_.y, ed.LineCount());
        while (y < stop && Find(ed.Line(y), true) == std::string_view::npos) ++y;
        searchPos_ = {1, y};
    } else {
        if (y == rangeEnd_.y) return;
        const int stop = std::max(rangeStart_.y, 1);
        while (y > stop && Find(ed.Line(y), true) == std::string_view::npos) --y;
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
    TmwCustomEdit& ed = *Editor;
    const int L = Length(pattern_);
    const int R = Length(ReplaceText);
    const int y = searchPos_.y;
    ed.SetCaretXY({Forward() ? q + R : q, y});
    ed.EnsureCursorPosVisible();
    ed.SetBlockBegin({q, y});
    ed.SetBlockEnd({q + L, y});
    ed.SetSelText(ReplaceText);
    // The range's last line grows or shrinks with each replacement on it; its
    // end moves along, so that the range keeps covering the same text.
    if (y == rangeEnd_.y) rangeEnd_.x += R - L;
    searchPos_ = {Forward() ? q + R : q - 1, y};
    return true;
}

// ---- Operations -----------------------------------------------------------

void TTextSearchEngine::NotFound() { messages_.ShowMessage("'" + SearchText + "' is not found"); }

bool TTextSearchEngine::FindNext() {
    if (!Editor || IsBlank(SearchText)) return false;
    PreparePattern();
    const bool found = Locate();
    if (!found) NotFound();
    return found;
}

// A read-only editor ignores replace-selection; replacing there would find
// the same occurrence for ever when the replacement is empty.
bool TTextSearchEngine::ReplaceNext() {
    if (!Editor || Editor->ReadOnly()) return false;
    PreparePattern();
    PrepareRange();
    const bool found = ReplaceStep();
    if (!found) NotFound();
    return found;
}

bool TTextSearchEngine::ReplaceAll() {
    if (!Editor || Editor->ReadOnly()) return false;
    PreparePattern();
    PrepareRange();
    // The view hears of all the replacements at once, when they are done.
    struct TUpdate {
        TmwCustomEdit& ed;
        explicit TUpdate(TmwCustomEdit& e) : ed(e) { ed.BeginUpdate(); }
        ~TUpdate() { ed.EndUpdate(); }
    } update(*Editor);
    if (!ReplaceStep()) {
        NotFound();
        return false;
    }
    while (ReplaceStep()) {
    }
    return true;
}

}  // namespace orbelin
