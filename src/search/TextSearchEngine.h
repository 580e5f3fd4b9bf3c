#pragma once
// The search engine behind Find, Replace and Search Again.
//
// A host (the find/replace component, or a test) points `Editor` at an editor
// core, fills in the settings and calls FindNext, ReplaceNext or ReplaceAll.
// Each operation derives the range to search from the settings and from the
// editor's caret and selection, walks it line by line in the chosen direction
// without wrapping around, and selects (FindNext) or replaces (ReplaceNext,
// ReplaceAll) what it finds. An occurrence never spans a line break.
// Replacements go through the editor's replace-selection, so they can be
// undone: a ReplaceNext is one undo step, and so is a whole ReplaceAll. A miss is told to the user through the message sink as
// "'<text>' is not found"; misuse raises ETextFinder.
//
// Positions are (column, line), both from 1. Inside the engine a column names
// a character, and the range includes both of its end columns: RangeEnd is the
// last character searched, not the position after it.
//
// What a user notices:
// - From the cursor, a forward search starts at the character just after the
//   caret; a backward search ends at the character just before it, so Search
//   Again moves on in both directions.
// - Selected Text searches exactly the selected characters, never beyond
//   them, whatever the caret; from the cursor, only the part of the selection
//   on the search's side of the caret.
// - Whole Words accepts an occurrence whose neighbours (read from the line,
//   the line's ends counting as delimiters) are NUL, blank or one of
//   !"#$%&'()*+,-./:;<=>?@^~ . After a rejected candidate the line is searched
//   on only while more than the search text's length of characters follow.
// - Case is ignored through the Latin-1 lower-case mapping, on both sides.
// - Whenever the first or the last line of the range is searched, a caret
//   standing after the end of its own line is moved onto that line's last
//   character; a miss leaves it there.

#include <string>
#include <string_view>

#include "editor/Point.h"
#include "search/ETextFinder.h"
#include "search/SearchOptions.h"

namespace orbelin {

class TMessageSink;
class TmwCustomEdit;
class TWork;

class TTextSearchEngine {
public:
    explicit TTextSearchEngine(TMessageSink& messages) : messages_(messages) {}

    // The control whose text is searched; not owned. With none, every
    // operation returns false and does nothing.
    TmwCustomEdit* Editor = nullptr;

    // Matched exactly as entered, leading and trailing blanks included.
    std::string SearchText;
    std::string ReplaceText;
    TOptions Options;
    TScope Scope = scGlobal;
    TDirection Direction = drForword;
    TOrigin Origin = orFromCursor;

    // Finds the next occurrence and selects it; afterwards the search goes on
    // from the caret through the whole document (Scope becomes scGlobal,
    // Origin orFromCursor). A blank SearchText does nothing and returns false.
    bool FindNext();
    // Replaces the first occurrence in the range, without asking. ReplaceText
    // is taken to be one line (the dialog's boxes cannot hold a line break).
    // Nothing happens in a read-only editor.
    bool ReplaceNext();
    // Replaces every occurrence in the range; tells the user only when there
    // was none. All the replacements are one undo step (one Undo restores the
    // text, caret and selection as they were); the editor's change handlers
    // hear of them once, and the view follows the caret once, at the end.
    bool ReplaceAll();

    // The working state of the last operation, for the host's curiosity and
    // for tests; every operation recomputes it before it searches.
    TPoint RangeStart() const { return rangeStart_; }
    TPoint RangeEnd() const { return rangeEnd_; }
    TPoint SearchPos() const { return searchPos_; }

private:
    struct TSegment {
        std::string_view text;  // part of the line to search
        int offset = 0;         // columns in front of it
    };

    // The replacements made so far on the line being searched, not yet given
    // to the editor: the line reads as original[0, from) + text +
    // original[to, end). Searching goes on in the line as it reads; when the
    // search leaves the line, the editor replaces the stretch once, so a line
    // with many occurrences is rebuilt once and not once per occurrence.
    struct TLineEdit {
        int y = 0;  // 0: nothing pending
        std::string_view original;
        std::size_t from = 0;
        std::size_t to = 0;
        std::string text;  // the stretch's new text; reversed when backward
        bool reversed = false;

        int Length() const { return static_cast<int>(original.size() - (to - from) + text.size()); }
        char At(std::size_t i) const;  // 0-based, inside Length()
    };

    void PrepareRange();
    TSegment LineSegment();
    void AdjustCaret();
    int MatchLine();
    bool NextLine();
    int SearchOccurrence();
    void SkipLinesWithoutCandidate();
    // Tells the work under way (a long search or Replace All) that the
    // search has reached line y; throws EWorkCancelled when the user stops it.
    void StepWork(int y);
    std::size_t Find(std::string_view text, bool forward) const;
    bool Locate();
    bool ReplaceStep();
    void PreparePattern();
    void NotFound();
    bool Forward() const { return Direction == drForword; }

    // Line y as it reads now, with the pending replacements.
    int LineLength(int y) const;
    unsigned char CharAt(int y, int x) const;  // code 0 outside the line
    std::string_view Columns(int y, int c, int d);  // columns c .. d, inside the line
    void StartReplacing();
    void AddReplacement(int y, int q, int L);
    void CommitLine();
    // Gives the editor the pending line, then the caret and selection that
    // the replacements leave, and brings the caret into view once.
    void FinishReplacing();

    TMessageSink& messages_;
    TWork* work_ = nullptr;  // while a search or Replace All runs
    TPoint rangeStart_;
    TPoint rangeEnd_;
    TPoint searchPos_;
    std::string pattern_;  // SearchText, in lower case unless opCaseSensitive

    // While replacing, the caret as the replacements leave it; the editor's
    // caret and selection are set once, when the operation ends.
    TPoint caret_;
    bool replacing_ = false;
    bool replaced_ = false;
    TPoint replacedEnd_;  // just after the text last inserted
    TLineEdit pending_;
    std::string scratch_;
};

}  // namespace orbelin
