// Each keyboard command's effect on text, caret and selection; for every single
// command that changes text, undo gives back the picture before it and redo the
// one after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "EditorTestSupport.h"

namespace orbelin {
namespace {

using test::Picture;
using test::SetPicture;

// One keyboard command together with the character it carries. In these cases ch is only given for
// ecChar; it defaults to 0 so that movement entries can name just the command.
struct TCmd {
    TmwEditorCommand command;
    char ch = 0;
};

// A named case: the picture to start from, the commands to run in order, and the picture expected
// after the last one. The name also becomes the gtest parameter name, so it must be unique within
// its suite and consist of letters and digits only.
struct TCommandCase {
    const char* name;
    const char* before;
    std::vector<TCmd> commands;
    const char* after;
};

// gtest finds this overload by argument lookup and uses it to print a failing parameter, so a
// failure shows the case name instead of a dump of the command vector.
void PrintTo(const TCommandCase& c, std::ostream* os) { *os << c.name; }

class CommandTest : public ::testing::TestWithParam<TCommandCase> {};

// Loads the start picture, runs every command of the case in order and compares the resulting
// picture. The undo and redo round trip runs only when there is exactly one command and the saved
// bytes differ. With several commands, one Undo need not reach the start, because typing runs
// merge into one step. A command that changes nothing leaves no step to undo.
TEST_P(CommandTest, GivesPicture) {
    const TCommandCase& c = GetParam();
    TmwCustomEdit e;
    SetPicture(e, c.before);
    // The start state is read back from the editor rather than taken from c.before. The undo check
    // then compares against the editor's own rendering of that state.
    const std::string before = Picture(e);
    // Bytes, not pictures, decide whether text changed. A move changes the picture but leaves the
    // bytes equal, so it skips the undo check.
    const std::string text = e.SaveToBytes();
    for (const TCmd& cmd : c.commands) e.CommandProcessor(cmd.command, cmd.ch);
    EXPECT_EQ(Picture(e), c.after);
    if (c.commands.size() == 1 && e.SaveToBytes() != text) {
        e.Undo();
        EXPECT_EQ(Picture(e), before) << "after undo";
        e.Redo();
        EXPECT_EQ(Picture(e), c.after) << "after redo";
    }
}

// Commands that only move the caret or change the selection; the bytes stay equal, so the undo
// branch never runs for them. In the pictures, each ~ before the caret is a column beyond the line
// end, as "a~~|" becoming "a  x|" in kEditing shows. Worked example, UpKeepsDisplayColumnOverTab:
// the caret after "abcdefghi" stands at display column 10. On "\tx" the tab fills columns 1 to 8
// and x is column 9, so display column 10 is just after x.
const TCommandCase kMovement[] = {
    {"LeftInLine", "ab|c", {{ecLeft}}, "a|bc"},
    {"LeftAtLineStartGoesToLineAbove", "ab\n|cd", {{ecLeft}}, "ab|\ncd"},
    {"LeftAtTextStartStays", "|ab", {{ecLeft}}, "|ab"},
    {"RightGoesPastLineEnd", "ab|", {{ecRight}, {ecRight}}, "ab~~|"},
    {"UpKeepsColumn", "abc\nab|c", {{ecUp}}, "ab|c\nabc"},
    {"UpToShorterLineStandsBeyondItsEnd", "a\nabc|", {{ecUp}}, "a~~|\nabc"},
    {"UpKeepsDisplayColumnOverTab", "\tx\nabcdefghi|", {{ecUp}}, "\tx|\nabcdefghi"},
    {"DownOnLastLineStays", "a|b", {{ecDown}}, "a|b"},
    {"WordRightFromStart", "|ab  cd", {{ecWordRight}}, "ab  |cd"},
    {"WordRightFromInsideWord", "a|b cd", {{ecWordRight}}, "ab |cd"},
    {"WordRightPunctuationIsWord", "|:: DUP", {{ecWordRight}}, ":: |DUP"},
    {"WordRightAtLineEndGoesToNextWord", "ab|\n  cd", {{ecWordRight}}, "ab\n  |cd"},
    {"WordRightAtTextEndStays", "ab|", {{ecWordRight}}, "ab|"},
    {"WordRightLastWordGoesToLineEnd", "a|b  ", {{ecWordRight}}, "ab  |"},
    {"WordLeftFromEnd", "ab  cd|", {{ecWordLeft}}, "ab  |cd"},
    {"WordLeftFromInsideWord", "ab  c|d", {{ecWordLeft}}, "ab  |cd"},
    {"WordLeftFromWordStart", "ab  |cd", {{ecWordLeft}}, "|ab  cd"},
    {"WordLeftOverLeadingBlanks", "  |ab", {{ecWordLeft}}, "|  ab"},
    {"WordLeftAtLineStartGoesToLineAbove", "ab\n|cd", {{ecWordLeft}}, "ab|\ncd"},
    {"WordLeftBeyondLineEnd", "ab~~|", {{ecWordLeft}}, "|ab"},
    {"LineStart", "  ab|", {{ecLineStart}}, "|  ab"},
    {"LineEnd", "|ab", {{ecLineEnd}}, "ab|"},
    {"LineEndFromBeyond", "ab~~|", {{ecLineEnd}}, "ab|"},
    {"EditorTop", "ab\ncd|", {{ecEditorTop}}, "|ab\ncd"},
    {"EditorBottom", "|ab\ncd", {{ecEditorBottom}}, "ab\ncd|"},
    {"SelRight", "|abc", {{ecSelRight}, {ecSelRight}}, "[ab|]c"},
    {"SelLeft", "ab|c", {{ecSelLeft}}, "a[|b]c"},
    {"MoveCollapsesSelection", "[ab|]c", {{ecRight}}, "abc|"},
    {"SelDown", "a|bc\ndef", {{ecSelDown}}, "a[bc\nd|]ef"},
    {"SelShrinksBackTowardsAnchor", "|abc", {{ecSelRight}, {ecSelRight}, {ecSelLeft}}, "[a|]bc"},
    {"SelFromCaretAtBeginKeepsEndAsAnchor", "[|ab]c", {{ecSelRight}}, "a[|b]c"},
    {"SelWordRight", "|ab cd", {{ecSelWordRight}}, "[ab |]cd"},
    {"SelWordLeft", "ab cd|", {{ecSelWordLeft}}, "ab [|cd]"},
    {"SelLineStart", "ab|c", {{ecSelLineStart}}, "[|ab]c"},
    {"SelLineEnd", "a|bc", {{ecSelLineEnd}}, "a[bc|]"},
    {"SelEditorTop", "ab\nc|d", {{ecSelEditorTop}}, "[|ab\nc]d"},
    {"SelEditorBottom", "a|b\ncd", {{ecSelEditorBottom}}, "a[b\ncd|]"},
    {"SelBeyondLineEndSelectsToLineEnd", "a|b", {{ecSelRight}, {ecSelRight}, {ecSelRight}}, "a[b]~~|"},
    {"SelectAll", "a|b\ncd", {{ecSelectAll}}, "[ab\ncd|]"},
};
// The name generator makes each test read like Movement/CommandTest.GivesPicture/LeftInLine.
INSTANTIATE_TEST_SUITE_P(Movement, CommandTest, ::testing::ValuesIn(kMovement),
                         [](const auto& info) { return std::string(info.param.name); });

// Text-changing commands; single-command cases here also get the undo and redo round trip. A Tab
// inserts blanks up to the next stop of width 8. From "abc|" (column 4), the next stop is column
// 9, so five blanks go in. From "abcdefgh|" (column 9, already a stop), it jumps to column 17 with
// eight blanks. For "\t|", the caret counts as display column 9, so eight blanks reach column 17.
const TCommandCase kEditing[] = {
    {"CharInserts", "a|b", {{ecChar, 'x'}}, "ax|b"},
    {"CharReplacesSelection", "[ab|]c", {{ecChar, 'x'}}, "x|c"},
    {"CharBeyondLineEndFillsWithBlanks", "a~~|", {{ecChar, 'x'}}, "a  x|"},
    {"CharHighByteIsText", "a|", {{ecChar, '\xAB'}}, "a\xAB|"},
    {"ControlCharIgnored", "a|b", {{ecChar, '\x01'}, {ecChar, '\r'}, {ecChar, '\x7F'}}, "a|b"},
    {"OverwriteReplaces", "a|bc", {{ecToggleMode}, {ecChar, 'x'}}, "ax|c"},
    {"OverwriteAtLineEndAppends", "ab|", {{ecToggleMode}, {ecChar, 'x'}}, "abx|"},
    {"OverwriteReplacesSelectionLikeInsert", "[ab|]c", {{ecToggleMode}, {ecChar, 'x'}}, "x|c"},
    {"ToggleTwiceInsertsAgain", "a|bc", {{ecToggleMode}, {ecToggleMode}, {ecChar, 'x'}}, "ax|bc"},
    {"TabFromLineStartGoesToColumn9", "|ab", {{ecChar, '\t'}}, "        |ab"},
    {"TabToNextTabPosition", "abc|", {{ecChar, '\t'}}, "abc     |"},
    {"TabAtTabPositionGoesToNextOne", "abcdefgh|", {{ecChar, '\t'}}, "abcdefgh        |"},
    {"TabCountsDisplayColumnsOfTabs", "\t|", {{ecChar, '\t'}}, "\t        |"},
    {"TabBeyondLineEnd", "ab~|", {{ecChar, '\t'}}, "ab      |"},
    {"TabInOverwriteModeInserts", "|ab", {{ecToggleMode}, {ecChar, '\t'}}, "        |ab"},
    {"TabReplacesSelection", "[ab|]", {{ecChar, '\t'}}, "        |"},
    {"DeleteChar", "a|bc", {{ecDeleteChar}}, "a|c"},
    {"DeleteCharAtLineEndJoins", "ab|\ncd", {{ecDeleteChar}}, "ab|cd"},
    {"DeleteCharBeyondLineEndJoinsAtCaret", "a~|\ncd", {{ecDeleteChar}}, "a |cd"},
    {"DeleteCharDeletesSelection", "a[bc\nd|]e", {{ecDeleteChar}}, "a|e"},
    {"DeleteCharAtTextEndDoesNothing", "ab|", {{ecDeleteChar}}, "ab|"},
    {"DeleteLastChar", "ab|c", {{ecDeleteLastChar}}, "a|c"},
    {"DeleteLastCharAtLineStartJoins", "ab\n|cd", {{ecDeleteLastChar}}, "ab|cd"},
    {"DeleteLastCharBeyondLineEndMovesLeft", "a~~|", {{ecDeleteLastChar}}, "a~|"},
    {"DeleteLastCharAtTextStartDoesNothing", "|ab", {{ecDeleteLastChar}}, "|ab"},
    {"DeleteLastCharDeletesSelection", "a[|bc]d", {{ecDeleteLastChar}}, "a|d"},
    {"DeleteWordFromWordStart", "|ab cd", {{ecDeleteWord}}, "| cd"},
    {"DeleteWordFromInsideWord", "a|b cd", {{ecDeleteWord}}, "a| cd"},
    {"DeleteWordOnBlanksDeletesBlanks", "ab|  cd", {{ecDeleteWord}}, "ab|cd"},
    {"DeleteWordAtLineEndJoins", "ab|\ncd", {{ecDeleteWord}}, "ab|cd"},
    {"DeleteWordAtLineEndJoinsWhateverIsSelected", "[ab|]\ncd", {{ecDeleteWord}}, "ab|cd"},
    {"DeleteWordBeyondLineEndJoinsAtCaret", "a~|\ncd", {{ecDeleteWord}}, "a |cd"},
    {"DeleteLastWord", "ab cd|", {{ecDeleteLastWord}}, "ab |"},
    {"DeleteLastWordFromInsideWord", "ab c|d", {{ecDeleteLastWord}}, "ab |d"},
    {"DeleteLastWordOnBlanks", "ab  |cd", {{ecDeleteLastWord}}, "ab|cd"},
    {"DeleteLastWordAtLineStartJoins", "ab\n|cd", {{ecDeleteLastWord}}, "ab|cd"},
    {"DeleteLastWordBeyondLineEnd", "ab~~|", {{ecDeleteLastWord}}, "|"},
    {"DeleteLine", "ab\nc|d\nef", {{ecDeleteLine}}, "ab\n|ef"},
    {"DeleteLastLine", "ab\nc|d", {{ecDeleteLine}}, "|ab"},
    {"DeleteOnlyLineLeavesOneEmptyLine", "a|b", {{ecDeleteLine}}, "|"},
    {"DeleteEOL", "a|bc\nd", {{ecDeleteEOL}}, "a|\nd"},
    {"DeleteEOLBeyondLineEndDoesNothing", "a~|\nd", {{ecDeleteEOL}}, "a~|\nd"},
    {"LineBreak", "ab|cd", {{ecLineBreak}}, "ab\n|cd"},
    {"LineBreakIndentsLikeLine", "  ab|cd", {{ecLineBreak}}, "  ab\n  |cd"},
    {"LineBreakDropsBlanksBeforeRest", "  ab| cd", {{ecLineBreak}}, "  ab\n  |cd"},
    {"LineBreakKeepsTabsOfIndent", "\tab|", {{ecLineBreak}}, "\tab\n\t|"},
    {"LineBreakOnEmptyLineIndentsLikeLineAbove", "  ab\n|", {{ecLineBreak}}, "  ab\n\n  |"},
    {"LineBreakSkipsBlankLinesAbove", "    x\n   \n|", {{ecLineBreak}}, "    x\n   \n\n    |"},
    {"LineBreakInLeadingBlanksMovesLineDown", " | ab", {{ecLineBreak}}, " \n| ab"},
    {"LineBreakAtColumnOne", "|  ab", {{ecLineBreak}}, "\n|  ab"},
    {"LineBreakReplacesSelection", "a[bc|]d", {{ecLineBreak}}, "a\n|d"},
    {"LineBreakBeyondLineEnd", "ab~~|", {{ecLineBreak}}, "ab\n|"},
    {"InsertLineLeavesCaret", "ab|cd", {{ecInsertLine}}, "ab|\ncd"},
    {"InsertLineIndents", "  ab|cd", {{ecInsertLine}}, "  ab|\n  cd"},
    {"BlockIndentCaretLine", "a|b", {{ecBlockIndent}}, "  a|b"},
    {"BlockIndentSelection", "[ab\ncd|]", {{ecBlockIndent}}, "[  ab\n  cd|]"},
    {"BlockIndentSelectionEndingAtColumnOne", "[ab\n|]cd", {{ecBlockIndent}}, "[  ab\n|]cd"},
    {"BlockIndentSkipsEmptyLines", "a[b\n\ncd|]", {{ecBlockIndent}}, "  a[b\n\n  cd|]"},
    {"BlockUnindent", "   a|b", {{ecBlockUnindent}}, " a|b"},
    {"BlockUnindentTab", "\ta|b", {{ecBlockUnindent}}, "a|b"},
    {"BlockUnindentOneBlank", " a|b", {{ecBlockUnindent}}, "a|b"},
    {"BlockUnindentNothingToTake", "a|b", {{ecBlockUnindent}}, "a|b"},
    {"BlockUnindentSelection", "[  ab\n cd|]", {{ecBlockUnindent}}, "[ab\ncd|]"},
};
// Same naming scheme as Movement, under the Editing prefix.
INSTANTIATE_TEST_SUITE_P(Editing, CommandTest, ::testing::ValuesIn(kEditing),
                         [](const auto& info) { return std::string(info.param.name); });

// Cases that put ecUndo or ecRedo among the commands, so the expected picture itself checks the
// history; all have more than one command and skip the automatic round trip. In AMoveEndsARun,
// Left and Right between the keys split "a" and "b" into two steps, so one Undo leaves "a|". In
// UndoRestoresSelection, two Undos end on the original selection, not just its text.
const TCommandCase kUndo[] = {
    {"ARunOfTypingIsOneStep", "|", {{ecChar, 'a'}, {ecChar, 'b'}, {ecChar, 'c'}, {ecUndo}}, "|"},
    {"AMoveEndsARun", "|", {{ecChar, 'a'}, {ecLeft}, {ecRight}, {ecChar, 'b'}, {ecUndo}}, "a|"},
    {"UndoRestoresSelection", "[ab|]c", {{ecChar, 'x'}, {ecChar, 'y'}, {ecUndo}, {ecUndo}}, "[ab|]c"},
    {"RedoAfterUndo", "|", {{ecChar, 'a'}, {ecLineBreak}, {ecChar, 'b'}, {ecUndo}, {ecUndo}, {ecRedo}}, "a\n|"},
    {"NewStepDropsRedo", "|", {{ecChar, 'a'}, {ecUndo}, {ecChar, 'b'}, {ecRedo}}, "b|"},
    {"UndoWithEmptyHistoryDoesNothing", "a|b", {{ecUndo}}, "a|b"},
    {"MovesAreNoSteps", "|ab", {{ecChar, 'x'}, {ecRight}, {ecRight}, {ecUndo}}, "|ab"},
    {"BlockIndentIsOneStep", "[ab\ncd\nef|]", {{ecBlockIndent}, {ecUndo}}, "[ab\ncd\nef|]"},
};
// Same naming scheme, under the Undo prefix.
INSTANTIATE_TEST_SUITE_P(Undo, CommandTest, ::testing::ValuesIn(kUndo),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Commands that depend on the window ------------------------------------------

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string text;
        for (int i = 1; i <= 20; ++i) text += "line" + std::to_string(i) + "\n";
        e.LoadFromBytes(text);
        e.SetLinesInWindow(5);
    }
    // gtest builds a new fixture for each test, so every test starts from this freshly loaded
    // text.
    TmwCustomEdit e;
};

TEST_F(WindowTest, PageDownAndUpMoveViewAndCaretByAScreen) {
    e.SetCaretXY({3, 2});
    e.CommandProcessor(ecPageDown);
    EXPECT_EQ(e.TopLine(), 6);
    EXPECT_EQ(e.CaretXY(), (TPoint{3, 7}));
    e.CommandProcessor(ecPageUp);
    EXPECT_EQ(e.TopLine(), 1);
    EXPECT_EQ(e.CaretXY(), (TPoint{3, 2}));
}

TEST_F(WindowTest, PageUpNearTopReachesFirstLine) {
    e.SetTopLine(2);
    e.SetCaretXY({1, 4});
    e.CommandProcessor(ecPageUp);
    EXPECT_EQ(e.TopLine(), 1);
    EXPECT_EQ(e.CaretY(), 1);
}

TEST_F(WindowTest, PageDownNearBottomStopsAtLastPageAndLine) {
    e.SetTopLine(15);
    e.SetCaretXY({1, 18});
    e.CommandProcessor(ecPageDown);
    EXPECT_EQ(e.TopLine(), 16);  // lines 16 .. 20 fill the window
    EXPECT_EQ(e.CaretY(), 20);
}

TEST_F(WindowTest, SelPageDownExtendsSelection) {
    e.SetCaretXY({1, 1});
    e.CommandProcessor(ecSelPageDown);
    EXPECT_EQ(e.BlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(e.BlockEnd(), (TPoint{1, 6}));
}

TEST_F(WindowTest, PageTopAndBottomAreFirstAndLastVisibleLines) {
    e.SetTopLine(4);
    e.SetCaretXY({2, 6});
    e.CommandProcessor(ecPageTop);
    EXPECT_EQ(e.CaretXY(), (TPoint{2, 4}));
    e.CommandProcessor(ecPageBottom);
    EXPECT_EQ(e.CaretXY(), (TPoint{2, 8}));
    e.CommandProcessor(ecSelPageTop);
    EXPECT_EQ(e.BlockBegin(), (TPoint{2, 4}));
    EXPECT_EQ(e.BlockEnd(), (TPoint{2, 8}));
}

TEST_F(WindowTest, ScrollUpOnLastVisibleLinePullsCaretUp) {
    e.SetTopLine(5);
    e.SetCaretXY({3, 9});
    e.CommandProcessor(ecScrollUp);
    EXPECT_EQ(e.TopLine(), 4);
    EXPECT_EQ(e.CaretXY(), (TPoint{3, 8}));
}

TEST_F(WindowTest, ScrollDownLeavesCaretWhileVisible) {
    e.SetCaretXY({1, 3});
    e.CommandProcessor(ecScrollDown);
    EXPECT_EQ(e.TopLine(), 2);
    EXPECT_EQ(e.CaretY(), 3);
    e.CommandProcessor(ecScrollDown);
    e.CommandProcessor(ecScrollDown);
    EXPECT_EQ(e.TopLine(), 4);
    EXPECT_EQ(e.CaretY(), 4);
}

// ScrollUp at top 1 does nothing. SetTopLine clamps 100 to the last page start, 16, and ScrollDown
// cannot pass it.
TEST_F(WindowTest, ScrollStopsAtEnds) {
    e.CommandProcessor(ecScrollUp);
    EXPECT_EQ(e.TopLine(), 1);
    e.SetTopLine(100);
    EXPECT_EQ(e.TopLine(), 16);
    e.CommandProcessor(ecScrollDown);
    EXPECT_EQ(e.TopLine(), 16);
}

// The vertical part uses twenty lines and five rows, giving top 16. Horizontally, with ten
// columns, showing caret column 30 needs LeftChar 21, so columns 21 to 30 are visible with the
// caret on the last.
TEST_F(WindowTest, MovingCaretScrollsItIntoView) {
    e.CommandProcessor(ecEditorBottom);
    EXPECT_EQ(e.TopLine(), 16);  // the final break adds no line: 20 lines
    e.CommandProcessor(ecEditorTop);
    EXPECT_EQ(e.TopLine(), 1);
    e.SetCharsInWindow(10);
    e.SetCaretXY({30, 1});
    e.EnsureCursorPosVisible();
    EXPECT_EQ(e.LeftChar(), 21);
}

// ---- Bookmarks --------------------------------------------------------------------

TEST(Bookmarks, SetTogglesOnSameLineAndMovesFromAnother) {
    TmwCustomEdit e;
    e.LoadFromBytes("a\nb\nc");
    e.SetCaretXY({1, 2});
    e.CommandProcessor(ecSetMarker5);
    EXPECT_EQ(e.Marker(5), 2);
    e.CommandProcessor(ecSetMarker5);
    EXPECT_EQ(e.Marker(5), 0);
    e.CommandProcessor(ecSetMarker5);
    e.SetCaretXY({1, 3});
    e.CommandProcessor(ecSetMarker5);
    EXPECT_EQ(e.Marker(5), 3);
    e.CommandProcessor(ecGotoMarker0);  // not set: nothing happens
    EXPECT_EQ(e.CaretXY(), (TPoint{1, 3}));
    e.SetCaretXY({1, 1});
    e.CommandProcessor(ecGotoMarker5);
    EXPECT_EQ(e.CaretXY(), (TPoint{1, 3}));
}

struct TMarkerCase {
    const char* name;
    const char* before;  // picture; bookmark 1 on line 3 before the commands
    std::vector<TCmd> commands;
    int line;  // bookmark 1 afterwards, 0 for none
};
void PrintTo(const TMarkerCase& c, std::ostream* os) { *os << c.name; }

class BookmarkMoveTest : public ::testing::TestWithParam<TMarkerCase> {};

// Checks the line number and also that the line still contains "three". This shows the bookmark
// moved with its text and did not just land on a matching number.
TEST_P(BookmarkMoveTest, FollowsItsLine) {
    const TMarkerCase& c = GetParam();
    TmwCustomEdit e;
    SetPicture(e, c.before);
    e.SetMarker(1, 3);
    for (const TCmd& cmd : c.commands) e.CommandProcessor(cmd.command, cmd.ch);
    EXPECT_EQ(e.Marker(1), c.line);
    if (c.line > 0) {
        EXPECT_NE(e.LineText(c.line).find("three"), std::string::npos);
    }
}

const TMarkerCase kMarkerMoves[] = {
    {"LineBreakAboveMovesDown", "o|ne\ntwo\nthree", {{ecLineBreak}}, 4},
    {"LineBreakAtItsStartMovesDown", "one\ntwo\n|three", {{ecLineBreak}}, 4},
    {"LineBreakAtItsEndStays", "one\ntwo\nthree|", {{ecLineBreak}}, 3},
    {"DeleteLineAboveMovesUp", "o|ne\ntwo\nthree", {{ecDeleteLine}}, 2},
    {"DeletingItsLineRemovesIt", "one\ntwo\nth|ree\nfour", {{ecDeleteLine}}, 0},
    {"DeletingLastLineRemovesIt", "one\ntwo\nth|ree", {{ecDeleteLine}}, 0},
    {"JoiningIntoLineAboveMovesUp", "one\ntwo|\nthree", {{ecDeleteChar}}, 2},
    {"TypingInItStays", "one\ntwo\n|three", {{ecChar, 'x'}, {ecDeleteLastChar}}, 3},
    {"UndoOfDeleteAboveMovesBack", "o|ne\ntwo\nthree", {{ecDeleteLine}, {ecUndo}}, 3},
    {"PasteOfLinesAboveMovesDown", "|one\ntwo\nthree", {{ecSelectAll}, {ecCopy}, {ecEditorTop}, {ecPaste}}, 5},
};
// Named per case, like the command suites.
INSTANTIATE_TEST_SUITE_P(Moves, BookmarkMoveTest, ::testing::ValuesIn(kMarkerMoves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bookmarks, JoinedLineTakesBookmarkOfLineMergedIntoIt) {
    TmwCustomEdit e;
    SetPicture(e, "one\ntwo\nthree");
    e.SetMarker(1, 3);
    e.SetMarker(2, 2);
    e.SetBlockBegin({2, 1});
    e.SetBlockEnd({3, 3});
    e.CommandProcessor(ecDeleteChar);
    EXPECT_EQ(e.LineText(1), "oree");
    EXPECT_EQ(e.Marker(1), 1);  // its tail joined line 1
    EXPECT_EQ(e.Marker(2), 0);  // deleted whole
}

// ---- Auto-indent below many blank lines -------------------------------------------

// The indent an Enter on a blank line must copy: the leading blanks of the
// nearest line above with text, found by looking at every line.
int ExpectedIndent(const TmwCustomEdit& e, int y) {
    // Walks upwards from the line above y. A line of only blanks and tabs gives npos and is passed
    // over. With no text line above, the indent is 0.
    for (int n = y - 1; n >= 1; --n) {
        const std::string line = e.LineText(n);
        const std::size_t text = line.find_first_not_of(" \t");
        // The index of the first non-blank byte equals the number of leading blank bytes. For
        // example, "      six" gives 6.
        if (text != std::string::npos) return static_cast<int>(text);
    }
    return 0;
}

// The document is "top", "      six", thirty blank lines, "    four" and thirty more empty lines.
// Random Enters, inserts, line deletions, undos and typed blanks then run. Each Enter's caret is
// compared with a full upward scan, so the indent must stay right whatever changed above the line.
TEST(AutoIndent, EnterOnABlankLineCopiesTheNearestIndentWhateverChangedAboveIt) {
    std::string doc = "top\n      six\n";
    // Every fifth of these lines (i = 0, 5, 10, ...) holds two blanks. It still counts as blank
    // for the indent search.
    for (int i = 0; i < 30; ++i) doc += i % 5 ? "\n" : "  \n";
    doc += "    four\n";
    for (int i = 0; i < 30; ++i) doc += "\n";
    TmwCustomEdit e;
    e.LoadFromBytes(doc);
    // The fixed seed makes every run take the same 3000 steps, so a failing step number can be
    // replayed.
    std::mt19937 rng(18);
    // Most edits land near the caret, where the last Enter looked upwards.
    auto nearCaret = [&] { return std::clamp(e.CaretY() - static_cast<int>(rng() % 12), 1, e.LineCount()); };
    // Draws random lines until one holding only blanks and tabs turns up.
    auto blankLine = [&] {
        for (;;) {
            const int y = 1 + static_cast<int>(rng() % static_cast<unsigned>(e.LineCount()));
            if (e.LineText(y).find_first_not_of(" \t") == std::string::npos) return y;
        }
    };
    // The value what runs 0 to 9. Values 0 to 5 (60%) press Enter, 6 inserts text, 7 deletes a
    // line, 8 undoes, and 9 types a blank.
    for (int step = 0; step < 3000; ++step) {
        const unsigned what = rng() % 10;
        if (what < 6) {
            // Enter at the end of a blank line, often the same one again.
            const bool caretLineBlank = e.LineText(e.CaretY()).find_first_not_of(" \t") == std::string::npos;
            // For what 0 to 2, when the caret's line is blank, the Enter repeats there. After an
            // Enter, the caret usually sits on the new blank line, so runs of Enters build up.
            const int y = what < 3 && caretLineBlank ? e.CaretY() : blankLine();
            // Taken from the text before the Enter, which is the state the editor must look
            // upwards in.
            const int indent = ExpectedIndent(e, y);
            // false moves without extending a selection, so the Enter inserts a break at the end
            // of line y instead of replacing selected text.
            e.MoveCaret({e.LineEndColumn(y), y}, false);
            e.CommandProcessor(ecLineBreak);
            // An Enter on blank line y must leave the caret on y+1 at column indent+1. ASSERT
            // stops at the first mismatch, since later steps would build on a wrong state.
            ASSERT_EQ(e.CaretXY(), (TPoint{indent + 1, y + 1})) << "step " << step;
        } else if (what == 6) {
            // Text appears on a line, maybe a blank one, maybe with a new indent.
            e.MoveCaret({1, nearCaret()}, false);
            // Writes 0 to 3 blanks and "x" at column 1 of a nearby line. This can turn a blank
            // line into a text line with a new indent.
            e.SetSelText(std::string(rng() % 4, ' ') + "x");
        } else if (what == 7) {
            e.MoveCaret({1, nearCaret()}, false);
            e.CommandProcessor(ecDeleteLine);
        } else if (what == 8) {
            e.CommandProcessor(ecUndo);
        } else {
            // Blanks typed into a blank line keep it blank.
            e.MoveCaret({1, blankLine()}, false);
            // A blank typed into a blank line keeps it blank, so the expected indent search still
            // passes over it.
            e.CommandProcessor(ecChar, ' ');
        }
    }
}

TEST(AutoIndent, ThirtyThousandEntersBelowBlankLinesKeepTheIndent) {
    std::string doc = "   text\n";
    for (int i = 0; i < 30000; ++i) doc += "\n";
    TmwCustomEdit e;
    e.LoadFromBytes(doc);
    e.SetCaretXY({1, e.LineCount()});
    for (int i = 0; i < 30000; ++i) e.CommandProcessor(ecLineBreak);
    EXPECT_EQ(e.LineCount(), 60001);
    EXPECT_EQ(e.CaretXY(), (TPoint{4, 60001}));
    EXPECT_EQ(e.LineText(60000), "   ");
}

}  // namespace
}  // namespace orbelin
