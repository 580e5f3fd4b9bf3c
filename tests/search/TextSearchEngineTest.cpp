// Checks the search engine against an editor core, one case per row: the
// document with its caret and selection, the settings, the operation, and
// the document, caret, selection and message expected afterwards.
//
// Documents are written with markers: '|' is the caret, '<' and '>' are the
// selection's start and (exclusive) end; lines are separated by '\n'. The
// expected document shows the caret only where the row cares about it, and
// shows '<' '>' exactly when a selection is expected.

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/MessageSink.h"
#include "common/WorkProgress.h"
#include "editor/TmwCustomEdit.h"
#include "search/TextSearchEngine.h"
#include "StopAtStep.h"

namespace orbelin {
namespace {

using test::TStopAtStep;

// The marked document split into plain text and the positions its markers stood at; each position
// is left empty when its marker does not appear, and all of them are 1-based, column in x and line
// in y.
struct TMarked {
    std::string text;
    std::optional<TPoint> caret, selStart, selEnd;
};

// Walks the marked string once, copying every character except the three markers into text and
// counting columns as it goes. For example, "ab |ab ab" gives the text "ab ab ab" with the caret
// at (4,1), and "<ab\n>|ab" gives "ab\nab" with the selection from (1,1) to (1,2) and the caret at
// (1,2).
TMarked ParseMarked(std::string_view marked) {
    TMarked m;
    // The editor counts lines and columns from 1, so the first character sits at (1,1).
    TPoint at{1, 1};
    for (char c : marked) {
        switch (c) {
            // A marker takes up no column, so it gets the position of the character that follows
            // it, or one past the line's end when it comes last.
            case '|': m.caret = at; break;
            case '<': m.selStart = at; break;
            case '>': m.selEnd = at; break;
            case '\n':
                m.text += c;
                // The newline is kept in the text, and the position moves to column 1 of the next
                // line.
                at = {1, at.y + 1};
                break;
            default:
                m.text += c;
                ++at.x;
        }
    }
    return m;
}

// ---- editor access ---------------------------------------------------------

void Load(TmwCustomEdit& ed, const TMarked& m) {
    // ASSERT_TRUE returns from this void function on failure, so a row whose document has no caret
    // loads nothing instead of loading a document with no caret set.
    ASSERT_TRUE(m.caret) << "every document shows its caret";
    ed.LoadFromBytes(m.text);
    // Only the start is tested, so every row that writes '<' also writes '>'. The selection is set
    // before the caret, and the rows expect it to survive the caret move that follows.
    if (m.selStart) {
        ed.SetBlockBegin(*m.selStart);
        ed.SetBlockEnd(*m.selEnd);
    }
    if (m.caret) ed.SetCaretXY(*m.caret);
}

std::string Text(const TmwCustomEdit& ed) {
    std::string s;
    for (int y = 1; y <= ed.LineCount(); ++y) {
        if (y > 1) s += '\n';
        s += ed.Line(y);
    }
    return s;
}


// Positions are compared as "(x,y)" strings, so a failing EXPECT_EQ prints readable coordinates
// without needing any comparison or printer for TPoint.
std::string Show(TPoint p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

// ---- the table -------------------------------------------------------------

enum class TOp { Find, ReplaceNext, ReplaceAll };

// One table case. Rows use designated initializers, which must follow the order the fields are
// declared in, and every field after search has a default, so a row names only what differs.
struct TRow {
    const char* name;
    const char* before;
    const char* search;
    const char* replace = "";
    TOptions options = {};
    // The defaults describe a plain forward search of the whole document starting at the caret.
    TScope scope = scGlobal;
    TDirection direction = drForword;
    TOrigin origin = orFromCursor;
    TOp op = TOp::Find;
    // How many times the operation runs in a row. Only the result of the last run is checked.
    int times = 1;
    const char* after = nullptr;  // nullptr: the same as before
    // The messages shown, one per line; a leading '!' means ETextFinder with
    // that text instead.
    const char* message = "";
};

// Option sets for the rows that need a single option; a row without options gets the empty set.
constexpr TOptions Words{opWholeWords};
constexpr TOptions Case{opCaseSensitive};

// Each row below becomes one instance of SearchTable.Row, named by RowName.
const TRow Rows[] = {
    // Where each combination of scope, origin and direction searches.
    {.name = "global, from the cursor, forward: an occurrence at the caret is found",
     .before = "ab |ab ab", .search = "ab", .after = "ab <ab>| ab"},
    {.name = "global, from the cursor, forward: nothing before the caret",
     .before = "ab a|b", .search = "ab", .message = "'ab' is not found"},
    {.name = "global, from the cursor, forward: on to the last line",
     .before = "a|b\ncd\nxab", .search = "ab", .after = "ab\ncd\nx<ab>|"},
    {.name = "global, from the cursor, backward: ends just before the caret",
     .before = "ab ab|ab", .search = "ab", .direction = drBackword, .after = "ab |<ab>ab"},
    {.name = "global, from the cursor, backward: on to the first line",
     .before = "xab\ncd\na|b", .search = "ab", .direction = drBackword,
     .after = "x|<ab>\ncd\nab"},
    {.name = "global, entire scope, forward: from the top whatever the caret",
     .before = "ab\nab|", .search = "ab", .origin = orEntireScope, .after = "<ab>|\nab"},
    {.name = "global, entire scope, backward: from the bottom whatever the caret",
     .before = "|ab\nab", .search = "ab", .direction = drBackword, .origin = orEntireScope,
     .after = "ab\n|<ab>"},
    {.name = "selection, from the cursor, forward: from the caret to the selection's end",
     .before = "<ab a|b ab> ab", .search = "ab", .scope = scSelectedText,
     .after = "ab ab <ab>| ab"},
    {.name = "selection, from the cursor, backward: from the selection's start to the caret",
     .before = "ab <ab ab| ab>", .search = "ab", .scope = scSelectedText, .direction = drBackword,
     .after = "ab ab |<ab> ab"},
    {.name = "selection, entire scope, forward: the selection's first occurrence",
     .before = "ab <x ab ab>| ab", .search = "ab", .scope = scSelectedText,
     .origin = orEntireScope, .after = "ab x <ab>| ab ab"},
    {.name = "selection, entire scope, backward: the selection's last occurrence",
     .before = "ab <x ab ab>| ab", .search = "ab", .scope = scSelectedText,
     .direction = drBackword, .origin = orEntireScope, .after = "ab x ab |<ab> ab"},
    {.name = "selection ending at a line's start leaves that line out",
     .before = "<ab\n>|ab", .search = "ab", .scope = scSelectedText, .direction = drBackword,
     .origin = orEntireScope, .after = "|<ab>\nab"},

    // A selected-text scope never reaches past the selection.
    {.name = "selection: the character after the selection is outside it",
     .before = "<xx a>|b", .search = "ab", .scope = scSelectedText, .origin = orEntireScope,
     .message = "'ab' is not found"},
    {.name = "selection: a single character just after the selection is outside it",
     .before = "<xx a>|b", .search = "b", .scope = scSelectedText, .origin = orEntireScope,
     .message = "'b' is not found"},
    {.name = "selection, forward: a caret after the selection searches nothing",
     .before = "<ab>\nab |ab", .search = "ab", .scope = scSelectedText,
     .message = "'ab' is not found"},
    {.name = "selection, backward: a caret before the selection searches nothing",
     .before = "ab|\n<ab>", .search = "ab", .scope = scSelectedText, .direction = drBackword,
     .after = "a|b\n<ab>",
     .message = "'ab' is not found"},
    {.name = "selection, forward: a caret before the selection starts at the selection",
     .before = "ab| ab <ab>", .search = "ab", .scope = scSelectedText, .after = "ab ab <ab>|"},

    // Whole words.
    {.name = "whole words: a candidate inside a word is passed over",
     .before = "|xa a b", .search = "a", .options = Words, .after = "xa <a>| b"},
    {.name = "whole words: exactly L characters after the rejected candidate are not searched",
     .before = "|xa a", .search = "a", .options = Words, .message = "'a' is not found"},
    {.name = "whole words: underscore is part of a word",
     .before = "|_a", .search = "a", .options = Words, .message = "'a' is not found"},
    {.name = "whole words: bracket is part of a word",
     .before = "|a]", .search = "a", .options = Words, .message = "'a' is not found"},
    {.name = "whole words: tab is part of a word",
     .before = "|\ta", .search = "a", .options = Words, .message = "'a' is not found"},
    {.name = "whole words: backslash is part of a word",
     .before = "|a\\", .search = "a", .options = Words, .message = "'a' is not found"},
    {.name = "whole words: the start and the end of a line are delimiters",
     .before = "|a", .search = "a", .options = Words, .after = "<a>|"},
    {.name = "whole words: punctuation delimits",
     .before = "|(a)", .search = "a", .options = Words, .after = "(<a>|)"},
    {.name = "whole words backward: passes over the rightmost candidate",
     .before = "a b xa b|", .search = "a", .options = Words, .direction = drBackword,
     .after = "|<a> b xa b"},
    {.name = "whole words: only inside words, forward",
     .before = "|xa xa xa xa xa xa", .search = "a", .options = Words,
     .message = "'a' is not found"},
    {.name = "whole words: only inside words, backward (the caret moves onto the last character)",
     .before = "xa xa xa xa xa xa|", .search = "a", .options = Words, .direction = drBackword,
     .after = "xa xa xa xa xa x|a", .message = "'a' is not found"},
    {.name = "whole words ignore case when matching does",
     .before = "|xABC ABC x", .search = "abc", .options = Words, .after = "xABC <ABC>| x"},

    // Matching.
    {.name = "case-insensitive: ASCII", .before = "|ABC", .search = "abc", .after = "<ABC>|"},
    {.name = "case-insensitive: Latin-1 letters", .before = "|x\xC0\xDE", .search = "\xE0\xFE",
     .after = "x<\xC0\xDE>|"},
    {.name = "case-sensitive", .before = "|ABC abc", .search = "abc", .options = Case,
     .after = "ABC <abc>|"},
    {.name = "search text with blanks is matched as entered",
     .before = "|ab  ab ", .search = "ab ", .direction = drBackword, .origin = orEntireScope,
     .after = "ab  |<ab >"},
    {.name = "overlapping, forward: the leftmost", .before = "|aaa", .search = "aa",
     .after = "<aa>|a"},
    {.name = "overlapping, backward: the rightmost", .before = "aaa|", .search = "aa",
     .direction = drBackword, .after = "a|<aa>"},

    // No wrapping around.
    {.name = "forward after the last occurrence: not found",
     .before = "ab\nab\nx|", .search = "ab", .after = "ab\nab\n|x",
     .message = "'ab' is not found"},
    {.name = "backward before the first occurrence: not found",
     .before = "x|\nab", .search = "ab", .direction = drBackword, .after = "|x\nab",
     .message = "'ab' is not found"},

    // Search Again backward moves on.
    {.name = "search again backward with one character",
     .before = "a a a|", .search = "a", .direction = drBackword, .times = 3,
     .after = "|<a> a a"},
    {.name = "search again backward stops at the first",
     .before = "a a a|", .search = "a", .direction = drBackword, .times = 4,
     .after = "|<a> a a", .message = "'a' is not found"},
    {.name = "search again forward",
     .before = "|a a\na", .search = "a", .times = 3, .after = "a a\n<a>|"},

    // Replacing. The final step of Replace All is a miss, so a caret left
    // after the end of the last line is moved onto its last character.
    {.name = "replace next: the occurrence after the caret, at its own columns",
     .before = "xx ab |ab ab", .search = "ab", .replace = "YYY", .op = TOp::ReplaceNext,
     .after = "xx ab YYY| ab"},
    {.name = "replace next backward", .before = "ab ab| ab", .search = "ab", .replace = "c",
     .direction = drBackword, .op = TOp::ReplaceNext, .after = "ab c| ab"},
    {.name = "replace all: only from the caret on",
     .before = "ab\na|b ab\nab", .search = "ab", .replace = "c", .op = TOp::ReplaceAll,
     .after = "ab\nab c\n|c"},
    {.name = "replace all: a replacement containing the search text, forward",
     .before = "|a a a", .search = "a", .replace = "aa", .op = TOp::ReplaceAll,
     .after = "aa aa a|a"},
    {.name = "replace all: a replacement containing the search text, backward",
     .before = "a a a|", .search = "a", .replace = "aa", .direction = drBackword,
     .op = TOp::ReplaceAll, .after = "aa| aa aa"},
    {.name = "replace all: longer replacements on the last line are all made",
     .before = "|ab ab", .search = "ab", .replace = "abcd", .origin = orEntireScope,
     .op = TOp::ReplaceAll, .after = "abcd abc|d"},
    {.name = "replace all: longer replacements in a selection",
     .before = "<ab ab>| ab", .search = "ab", .replace = "abcd", .scope = scSelectedText,
     .origin = orEntireScope, .op = TOp::ReplaceAll, .after = "abcd abcd| ab"},
    {.name = "replace all: shorter replacements in a selection pull nothing in",
     .before = "<ab ab>| ab ab", .search = "ab", .scope = scSelectedText,
     .origin = orEntireScope, .op = TOp::ReplaceAll, .after = " | ab ab"},
    {.name = "replace all backward in a selection",
     .before = "ab <ab ab>| ab", .search = "ab", .replace = "x", .scope = scSelectedText,
     .direction = drBackword, .origin = orEntireScope, .op = TOp::ReplaceAll,
     .after = "ab x| x ab"},
    {.name = "replace all over several lines",
     .before = "ab\nxab ab\nab|", .search = "ab", .replace = "c", .origin = orEntireScope,
     .op = TOp::ReplaceAll, .after = "c\nxc c\n|c"},
    {.name = "replace all: nothing in the selection leaves the text alone",
     .before = "<x>| ab", .search = "ab", .replace = "c", .scope = scSelectedText,
     .origin = orEntireScope, .op = TOp::ReplaceAll, .message = "'ab' is not found"},

    // A document of one empty line.
    {.name = "empty document: find", .before = "|", .search = "a",
     .message = "'a' is not found"},
    {.name = "empty document: replace next", .before = "|", .search = "a", .replace = "b",
     .op = TOp::ReplaceNext, .message = "'a' is not found"},
    {.name = "empty document: replace all backward", .before = "|", .search = "a",
     .replace = "b", .direction = drBackword, .op = TOp::ReplaceAll,
     .message = "'a' is not found"},

    // The caret after the end of its line.
    {.name = "a miss moves a caret after the line onto the last character",
     .before = "abc|", .search = "x", .after = "ab|c", .message = "'x' is not found"},
    {.name = "a caret on an empty line stays at column 1",
     .before = "|\nab", .search = "x", .after = "|\nab", .message = "'x' is not found"},

    // Misuse.
    {.name = "selected text without a selection", .before = "ab|", .search = "ab",
     .scope = scSelectedText, .message = "!There is no selected text"},
    {.name = "replace all with selected text without a selection", .before = "ab|",
     .search = "ab", .scope = scSelectedText, .op = TOp::ReplaceAll,
     .message = "!There is no selected text"},
};

// gtest calls this to print a parameter in failure output; without it, a row would be shown as raw
// bytes.
void PrintTo(const TRow& row, std::ostream* os) { *os << row.name; }

class SearchTable : public testing::TestWithParam<TRow> {};

// Each row goes through the same steps: load the before document, configure the engine, run the
// operation the given number of times, then compare the messages, the result, the text, the caret
// and the selection.
TEST_P(SearchTable, Row) {
    const TRow& row = GetParam();
    const TMarked before = ParseMarked(row.before);
    // A row with no after expects the document, caret and selection to be left exactly as loaded.
    const TMarked after = ParseMarked(row.after ? row.after : row.before);
    TmwCustomEdit ed;
    Load(ed, before);
    TRecordingMessageSink sink;
    TTextSearchEngine engine(sink);
    engine.Editor = &ed;
    engine.SearchText = row.search;
    engine.ReplaceText = row.replace;
    engine.Options = row.options;
    engine.Scope = row.scope;
    engine.Direction = row.direction;
    engine.Origin = row.origin;

    // Returns the operation's bool result. The final return false is reached only by a TOp value
    // outside the three listed.
    auto run = [&] {
        switch (row.op) {
            case TOp::Find: return engine.FindNext();
            case TOp::ReplaceNext: return engine.ReplaceNext();
            case TOp::ReplaceAll: return engine.ReplaceAll();
        }
        return false;
    };

    const std::string expected = row.message;
    // A leading '!' marks a row that must throw ETextFinder, carrying the text that follows the
    // '!', and must put nothing in the sink.
    if (!expected.empty() && expected[0] == '!') {
        try {
            run();
            // Reached only when run returns normally, which such a row counts as a failure.
            ADD_FAILURE() << "no ETextFinder";
        } catch (const ETextFinder& e) {
            EXPECT_EQ(expected.substr(1), e.what());
        }
        EXPECT_TRUE(sink.messages.empty());
    } else {
        bool found = false;
        // Each run overwrites found, so, for example, in "search again backward stops at the
        // first" the fourth run misses and the row expects false together with the "not found"
        // message.
        for (int i = 0; i < row.times; ++i) found = run();
        std::string shown;
        // Messages are joined with '\n' so that a row can list several of them, one per line.
        for (const std::string& m : sink.messages) shown += (shown.empty() ? "" : "\n") + m;
        EXPECT_EQ(expected, shown);
        // A row with no expected message must end in success, and a row with one must end in
        // failure. For example, "selection, backward: a caret before the selection searches
        // nothing" expects false even though its caret moves.
        EXPECT_EQ(expected.empty(), found);
    }

    // This runs after both branches, so a '!' row, whose after equals its before, also checks that
    // the throw left the text unchanged.
    EXPECT_EQ(after.text, Text(ed));
    if (after.caret) {
        EXPECT_EQ(Show(*after.caret), Show(ed.CaretXY())) << "caret";
    }
    if (after.selStart) {
        EXPECT_EQ(Show(*after.selStart), Show(ed.BlockBegin())) << "selection start";
        EXPECT_EQ(Show(*after.selEnd), Show(ed.BlockEnd())) << "selection end";
    } else {
        // When the row shows no '<' and '>', the block must be empty, with its begin equal to its
        // end.
        EXPECT_EQ(Show(ed.BlockBegin()), Show(ed.BlockEnd())) << "no selection expected";
    }
}

// Turns each character that is not a letter or digit into '_', cuts the name to 60 characters and
// puts the row index in front, so two rows whose names match after cutting still get distinct test
// names. Row 0 becomes "0_global__from_the_cursor__forward__an_occurrence_at_the_caret".
std::string RowName(const testing::TestParamInfo<TRow>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return std::to_string(info.index) + "_" + name.substr(0, 60);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchTable, testing::ValuesIn(Rows), RowName);

// ---- behaviour across operations -------------------------------------------

class SearchEngine : public testing::Test {
protected:
    // The editor is attached once in the constructor; each test then loads its own document with
    // Given.
    SearchEngine() { engine.Editor = &ed; }
    void Given(const char* marked) { Load(ed, ParseMarked(marked)); }

    // Members are built in the order they are declared, so ed and sink already exist when engine
    // is built with sink.
    TmwCustomEdit ed;
    TRecordingMessageSink sink;
    TTextSearchEngine engine{sink};
};

// The document is "ab ab ab ab" with "ab" at columns 1, 4, 7 and 10, and the selection runs from
// (4,1) to (9,1). The first find takes column 4 from the selection. After it, scope and origin
// switch to global and from the cursor, so the next finds reach column 7 and then column 10.
TEST_F(SearchEngine, AFindLeavesTheSelectedScopeForTheWholeDocumentFromTheCaret) {
    Given("ab <ab ab>| ab");
    engine.SearchText = "ab";
    engine.Scope = scSelectedText;
    engine.Origin = orEntireScope;
    ASSERT_TRUE(engine.FindNext());
    EXPECT_EQ(scGlobal, engine.Scope);
    EXPECT_EQ(orFromCursor, engine.Origin);
    ASSERT_TRUE(engine.FindNext());
    ASSERT_TRUE(engine.FindNext());
    EXPECT_EQ(Show({10, 1}), Show(ed.BlockBegin())) << "the third find lies beyond the old selection";
}

// In contrast to the test above, a find that misses must leave the selected scope and the
// entire-scope origin as they were.
TEST_F(SearchEngine, AMissLeavesTheSettingsAlone) {
    Given("ab <ab ab>| ab");
    engine.SearchText = "zz";
    engine.Scope = scSelectedText;
    engine.Origin = orEntireScope;
    EXPECT_FALSE(engine.FindNext());
    EXPECT_EQ(scSelectedText, engine.Scope);
    EXPECT_EQ(orEntireScope, engine.Origin);
}

// A search text made only of a space and a tab gives false without even a "not found" message, and
// the caret stays at (5,1), just after the tab. A row above shows that blanks next to other
// characters are searched as entered.
TEST_F(SearchEngine, ABlankSearchTextDoesNothing) {
    Given("ab \t|ab");
    engine.SearchText = " \t";
    EXPECT_FALSE(engine.FindNext());
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(Show({5, 1}), Show(ed.CaretXY()));
}

// No Editor is assigned to this engine, so all three operations must return false and show
// nothing.
TEST_F(SearchEngine, WithoutAnEditorNothingHappens) {
    TTextSearchEngine detached(sink);
    detached.SearchText = "a";
    EXPECT_FALSE(detached.FindNext());
    EXPECT_FALSE(detached.ReplaceNext());
    EXPECT_FALSE(detached.ReplaceAll());
    EXPECT_TRUE(sink.messages.empty());
}

// Only the two replacing operations are tried. Both must return false and leave "a a" unchanged.
TEST_F(SearchEngine, AReadOnlyEditorIsLeftAlone) {
    Given("|a a");
    ed.SetReadOnly(true);
    engine.SearchText = "a";
    EXPECT_FALSE(engine.ReplaceAll());
    EXPECT_FALSE(engine.ReplaceNext());
    EXPECT_EQ("a a", Text(ed));
}

TEST_F(SearchEngine, ReplaceAllNotifiesOnce) {
    Given("|ab\nxab ab\nab");
    std::vector<TEditorChange> changes;
    ed.AddChangeHandler([&](const TEditorChange& c) { changes.push_back(c); });
    engine.SearchText = "ab";
    engine.ReplaceText = "c";
    ASSERT_TRUE(engine.ReplaceAll());
    ASSERT_EQ(1u, changes.size());
    EXPECT_TRUE(changes[0].What & TEditorChange::chText);
    EXPECT_EQ(1, changes[0].FirstLine);
    EXPECT_EQ(3, changes[0].LastLine);
}

TEST_F(SearchEngine, ReplaceAllIsOneUndoStepAndReplaceNextOneEach) {
    // More replacements than the default ten undo levels.
    std::string text;
    // Thirty "ab", more than the ten undo levels the comment above mentions, all of which one Undo
    // must take back.
    for (int i = 0; i < 30; ++i) text += "ab x\n";
    // '<' and '>' are markers, so the last line is "end", selected from (1,31) to (4,31) with the
    // caret at (4,31). This lets the test check that Undo restores the selection.
    text += "<end>|";
    Given(text.c_str());
    const std::string before = Text(ed);
    const TPoint caret = ed.CaretXY(), selStart = ed.BlockBegin(), selEnd = ed.BlockEnd();
    engine.SearchText = "ab";
    engine.ReplaceText = "abc";
    engine.Origin = orEntireScope;
    ASSERT_TRUE(engine.ReplaceAll());
    const std::string after = Text(ed);
    const TPoint caretAfter = ed.CaretXY();
    EXPECT_EQ(Show({4, 30}), Show(caretAfter));
    ed.Undo();
    EXPECT_EQ(before, Text(ed));
    EXPECT_EQ(Show(caret), Show(ed.CaretXY()));
    EXPECT_EQ(Show(selStart), Show(ed.BlockBegin()));
    EXPECT_EQ(Show(selEnd), Show(ed.BlockEnd()));
    // The whole Replace All must be the only undo step, since loading the document added none.
    EXPECT_FALSE(ed.CanUndo());
    ed.Redo();
    EXPECT_EQ(after, Text(ed));
    EXPECT_EQ(Show(caretAfter), Show(ed.CaretXY()));

    ed.SetCaretXY({1, 1});
    engine.SearchText = "abc";
    engine.ReplaceText = "d";
    engine.Origin = orFromCursor;
    ASSERT_TRUE(engine.ReplaceNext());
    ASSERT_TRUE(engine.ReplaceNext());
    ed.Undo();
    EXPECT_EQ("d x\nabc x\n", Text(ed).substr(0, 10)) << "one ReplaceNext undone";
}

// Many occurrences on one long line: each direction leaves the caret just
// after the text inserted last, with nothing selected, and one Undo brings
// back the line, the caret and the selection.
TEST_F(SearchEngine, ReplaceAllOnOneLongLineLeavesTheCaretAfterTheLastReplacement) {
    std::string line;
    // There are 6667 "xab " and 13333 "ab " tokens, so the line is 66667 characters long. In "xab"
    // the "ab" is not a whole word, so only the "ab " tokens are replaced.
    for (int i = 0; i < 20000; ++i) line += i % 3 ? "ab " : "xab ";  // "xab" is no whole word
    const int length = static_cast<int>(line.size());
    for (const TDirection direction : {drForword, drBackword}) {
        ed.LoadFromBytes(line + "\nab");
        // The selection covers columns 5 to 8, which is "ab a". The scope is global and the origin
        // is the entire scope, so it does not limit the search, but Undo must bring it back.
        ed.SetBlockBegin({5, 1});
        ed.SetBlockEnd({9, 1});
        ed.SetCaretXY({9, 1});
        engine.SearchText = "ab";
        engine.ReplaceText = "(c)";
        engine.Options = {opWholeWords};
        engine.Scope = scGlobal;
        engine.Direction = direction;
        engine.Origin = orEntireScope;
        ASSERT_TRUE(engine.ReplaceAll());
        std::string expected;
        for (int i = 0; i < 20000; ++i) expected += i % 3 ? "(c) " : "xab ";
        const bool forward = direction == drForword;
        EXPECT_TRUE(Text(ed) == expected + "\n(c)") << "forward " << forward;
        // Forward ends after the last line's "(c)", where the final search of
        // that line moves the caret onto its last character; backward ends
        // after the first occurrence of line 1.
        const TPoint end = forward ? TPoint{4, 2} : TPoint{5 + 3, 1};
        const TPoint caret = forward ? TPoint{3, 2} : end;
        EXPECT_EQ(Show(caret), Show(ed.CaretXY())) << "forward " << forward;
        EXPECT_EQ(Show(end), Show(ed.BlockBegin()));
        EXPECT_EQ(Show(end), Show(ed.BlockEnd()));
        ed.Undo();
        EXPECT_TRUE(Text(ed) == line + "\nab");
        EXPECT_EQ(Show({9, 1}), Show(ed.CaretXY()));
        EXPECT_EQ(Show({5, 1}), Show(ed.BlockBegin()));
        EXPECT_EQ(Show({9, 1}), Show(ed.BlockEnd()));
        EXPECT_EQ(length, static_cast<int>(ed.Line(1).size()));
    }
}

// ---- long searches ----------------------------------------------------------


// 60,000 lines; "ab" on every third line, or only on the last one.
std::string ManyLines(bool everyThird) {
    std::string text = "|";
    for (int i = 1; i < 60000; ++i) text += (everyThird && i % 3 == 0) ? "x ab y\n" : "x ba y\n";
    return text + "ab";
}

TEST_F(SearchEngine, ALongReplaceAllStoppedByTheUserIsTakenBackWhole) {
    for (const TDirection direction : {drForword, drBackword}) {
        Given(ManyLines(true).c_str());
        // A backward run starts after the last line's "ab"; a forward run starts at the top.
        ed.SetCaretXY(direction == drForword ? TPoint{1, 1} : TPoint{3, ed.LineCount()});
        const std::string before = Text(ed);
        const TPoint caret = ed.CaretXY();
        engine.SearchText = "ab";
        engine.ReplaceText = "abc";
        engine.Direction = direction;
        engine.Origin = orEntireScope;
        // With 0, the run completes, as the assertion below requires, and is used only to count
        // its steps and the names of the work reported.
        TStopAtStep counting(0);
        ed.SetWorkProgress(&counting);
        ASSERT_TRUE(engine.ReplaceAll());
        ed.SetWorkProgress(nullptr);
        EXPECT_EQ(counting.Whats, std::vector<std::string>{"Replacing..."});
        ASSERT_GT(counting.Steps, 100);
        EXPECT_TRUE(counting.Ended());
        const std::string replaced = Text(ed);
        ed.Undo();
        ASSERT_EQ(before, Text(ed));

        // Read after the Undo, so each stopped run must leave the modified flag as it was before
        // that run.
        const bool modified = ed.Modified();
        // Stops at the first step, in the middle and at the last counted step. Each must throw
        // EWorkCancelled and take everything back: text, caret, undo stack and the redo step left
        // by the Undo above.
        for (int stopAt : {1, counting.Steps / 2, counting.Steps}) {
            TStopAtStep stop(stopAt);
            ed.SetWorkProgress(&stop);
            sink.messages.clear();
            EXPECT_THROW(engine.ReplaceAll(), EWorkCancelled) << "stopped at " << stopAt;
            EXPECT_TRUE(stop.Ended());
            EXPECT_EQ(before, Text(ed)) << "stopped at " << stopAt;
            EXPECT_EQ(Show(caret), Show(ed.CaretXY()));
            EXPECT_FALSE(ed.CanUndo()) << "a stopped Replace All leaves no undo step";
            EXPECT_TRUE(ed.CanRedo()) << "nor takes the redo step";
            EXPECT_EQ(modified, ed.Modified());
            EXPECT_TRUE(sink.messages.empty());
        }
        // And it runs to its end after a stop.
        ed.SetWorkProgress(nullptr);
        // The caret is put back so this run starts where the first one did; its result must match
        // that run's text exactly.
        ed.SetCaretXY(caret);
        ASSERT_TRUE(engine.ReplaceAll());
        EXPECT_EQ(replaced, Text(ed));
        ed.Undo();
    }
}

// Lines without a candidate are passed over in a tight loop; a long stretch of
// them still reports, so that a search through a huge document can be stopped,
// and a stopped search leaves the caret where it was and says nothing.
TEST_F(SearchEngine, ALongSearchReportsAndCanBeStoppedWhereNothingMatches) {
    // Only the last line contains "ab", so a find from the top passes over 59999 lines without a
    // candidate and ends at (3,60000).
    Given(ManyLines(false).c_str());
    engine.SearchText = "ab";
    engine.Origin = orEntireScope;
    TStopAtStep counting(0);
    ed.SetWorkProgress(&counting);
    ASSERT_TRUE(engine.FindNext());
    EXPECT_EQ(Show({3, 60000}), Show(ed.CaretXY()));
    EXPECT_EQ(counting.Whats, std::vector<std::string>{"Searching..."});
    // Only one line matches, yet there must be more than five progress steps, so the lines that
    // were passed over are reported too.
    EXPECT_GT(counting.Steps, 5) << "the skipped lines report too";

    // Back to the top, so the search that will be stopped starts far from the match.
    ed.MoveCaret({1, 1}, false);
    TStopAtStep stop(3);
    ed.SetWorkProgress(&stop);
    EXPECT_THROW(engine.FindNext(), EWorkCancelled);
    EXPECT_EQ(Show({1, 1}), Show(ed.CaretXY()));
    EXPECT_FALSE(ed.SelAvail());
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_TRUE(stop.Ended());
    ed.SetWorkProgress(nullptr);
}

}  // namespace
}  // namespace orbelin
