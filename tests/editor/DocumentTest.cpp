// The document side of the editor core: bytes in and out, the modified flag, the
// undo limits, tabs, the clipboard, read-only, the selection operations that the
// search engine and the completion list use, and change notifications.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <random>
#include <stdexcept>

#include "EditorTestSupport.h"

namespace orbelin {
namespace {

using test::AllLines;
using test::Picture;
using test::SetPicture;
using Lines = std::vector<std::string>;

// ---- Bytes --------------------------------------------------------------------

struct TBytesCase {
    // A byte case: bytes to load, expected lines, and expected saved bytes. The bytes field is a
    // std::string, not const char*, so cases with an embedded NUL, built with the s suffix, keep
    // their full length.
    const char* name;
    std::string bytes;
    Lines lines;
    std::string saved;
};
void PrintTo(const TBytesCase& c, std::ostream* os) { *os << c.name; }

class BytesTest : public ::testing::TestWithParam<TBytesCase> {};

// Both loaders, LoadFromBytes and LoadFromOwnedBytes (which takes a string by value), must give
// the same lines. Saving always ends every line with CR LF, including the last one.
TEST_P(BytesTest, LoadsLinesAndSavesWithCrLf) {
    const TBytesCase& c = GetParam();
    TmwCustomEdit e;
    e.LoadFromBytes(c.bytes);
    EXPECT_EQ(AllLines(e), c.lines);
    EXPECT_EQ(e.SaveToBytes(), c.saved);
    TmwCustomEdit owned;
    // A copy is handed over, so the case's bytes stay intact for the first loader's comparison.
    owned.LoadFromOwnedBytes(std::string(c.bytes));
    EXPECT_EQ(AllLines(owned), c.lines);
}

using namespace std::string_literals;
// Worked examples: in "a\r\r\nb", the lone CR ends "a" and the CR LF ends an empty line, giving a,
// "", b. In "a\n\rb", LF then CR do not pair, so it is also two breaks. A NUL ends the text, so
// nothing after it loads. An empty text still saves as one empty line, "\r\n".
INSTANTIATE_TEST_SUITE_P(
    Bytes, BytesTest,
    ::testing::Values(TBytesCase{"MixedBreaks", "a\rb\nc", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
                      TBytesCase{"Empty", "", {""}, "\r\n"},
                      TBytesCase{"FinalBreakAddsNoLine", "a\r\n", {"a"}, "a\r\n"},
                      TBytesCase{"FinalLoneCr", "a\r", {"a"}, "a\r\n"},
                      TBytesCase{"OnlyABreak", "\n", {""}, "\r\n"},
                      TBytesCase{"EmptyLinesKept", "a\n\n", {"a", ""}, "a\r\n\r\n"},
                      TBytesCase{"CrBeforeCrLf", "a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
                      TBytesCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
                      TBytesCase{"NulEndsText", "ab\ncd\0ef\ngh"s, {"ab", "cd"}, "ab\r\ncd\r\n"},
                      TBytesCase{"NulFirst", "\0abc"s, {""}, "\r\n"},
                      TBytesCase{"HighBytesAndTabsKept", "\t\xAB\xBB\xFF", {"\t\xAB\xBB\xFF"}, "\t\xAB\xBB\xFF\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh editor: one empty line, not modified, an undo limit of 10, tab width 8, insert mode,
// writable.
TEST(Document, StartsAsOneEmptyUnmodifiedLine) {
    TmwCustomEdit e;
    EXPECT_EQ(AllLines(e), Lines{""});
    EXPECT_FALSE(e.Modified());
    EXPECT_EQ(e.MaxUndo(), 10);
    EXPECT_EQ(e.TabWidth(), 8);
    EXPECT_TRUE(e.InsertMode());
    EXPECT_FALSE(e.ReadOnly());
}

// SetLinesInWindow(1) makes EditorBottom scroll, so the reset of TopLine to 1 can be seen. Loading
// drops the undo history and bookmarks but keeps the Modified flag. The Undo before Clear leaves a
// redo entry, so CanRedo being false proves Clear drops both histories.
TEST(Document, LoadAndClearResetCaretViewHistoriesButNotModified) {
    TmwCustomEdit e;
    e.LoadFromBytes("one\ntwo\nthree");
    e.SetLinesInWindow(1);
    e.CommandProcessor(ecEditorBottom);
    e.CommandProcessor(ecChar, 'x');
    e.SetMarker(3, 2);
    EXPECT_TRUE(e.Modified());
    e.LoadFromBytes("new\ntext");
    EXPECT_EQ(e.CaretXY(), (TPoint{1, 1}));
    EXPECT_EQ(e.TopLine(), 1);
    EXPECT_FALSE(e.CanUndo());
    EXPECT_EQ(e.Marker(3), 0);
    EXPECT_TRUE(e.Modified());  // the document commands clear it
    e.CommandProcessor(ecChar, 'y');
    e.Undo();
    e.Clear();
    EXPECT_EQ(AllLines(e), Lines{""});
    EXPECT_FALSE(e.CanUndo());
    EXPECT_FALSE(e.CanRedo());
}

TEST(Document, LineOutsideTextIsEmpty) {
    TmwCustomEdit e;
    e.LoadFromBytes("a");
    EXPECT_EQ(e.Line(0), "");
    EXPECT_EQ(e.Line(2), "");
}

// ---- Modified flag ------------------------------------------------------------

TEST(Modified, TypingThenUndoingEverythingLeavesItSet) {
    // Modified means changed since the last SetModified(false), not different from the saved text.
    // Undoing back to the empty line still counts as a change.
    TmwCustomEdit e;
    e.CommandProcessor(ecChar, 'a');
    e.CommandProcessor(ecChar, 'b');
    e.SetModified(false);
    e.Undo();
    e.Undo();
    EXPECT_EQ(AllLines(e), Lines{""});
    EXPECT_TRUE(e.Modified());
}

// Selecting, copying, moving, and a DeleteLastChar at the text start with nothing to delete all
// leave the flag clear. Redo re-applies "a" and sets it.
TEST(Modified, SetByRedoAndNotByMovesOrCopies) {
    TmwCustomEdit e;
    e.CommandProcessor(ecChar, 'a');
    e.Undo();
    e.SetModified(false);
    e.CommandProcessor(ecSelectAll);
    e.CommandProcessor(ecCopy);
    e.CommandProcessor(ecLeft);
    e.CommandProcessor(ecDeleteLastChar);  // nothing to delete
    EXPECT_FALSE(e.Modified());
    e.Redo();
    EXPECT_TRUE(e.Modified());
}

// ---- Undo limits --------------------------------------------------------------

// Types n characters, one step each (a pause after each).
void TypeSteps(TmwCustomEdit& e, int n) {
    test::EachKeyAStep(e);
    // The characters are 'a', 'b', ... in order, so n = 5 types "abcde", one undo step per key.
    for (int i = 0; i < n; ++i) e.CommandProcessor(ecChar, static_cast<char>('a' + i));
}

// Undoes until the history is empty and returns how many steps there were, leaving the oldest
// reachable text.
int UndoAll(TmwCustomEdit& e) {
    int n = 0;
    while (e.CanUndo()) {
        e.Undo();
        ++n;
    }
    return n;
}

// A limit of 3 with five steps keeps only the newest three ("c", "d", "e"). UndoAll stops at "ab",
// and the redo history holds the same three, leading back to "abcde".
TEST(UndoLimit, KeepsNewestStepsAndLimitsRedoAlike) {
    TmwCustomEdit e;
    e.SetMaxUndo(3);
    TypeSteps(e, 5);
    EXPECT_EQ(UndoAll(e), 3);
    EXPECT_EQ(e.LineText(1), "ab");
    int redone = 0;
    while (e.CanRedo()) e.Redo(), ++redone;
    EXPECT_EQ(redone, 3);
    EXPECT_EQ(e.LineText(1), "abcde");
}

// Ten steps give "abcdefghij", and three Undos give "abcdefg". Lowering the limit to 2 keeps the
// newest two undo steps, "f" and "g", so UndoAll ends at "abcde". Redo is also capped at two and
// brings back only "f" and "g".
TEST(UndoLimit, LoweringDropsOldestStepsInBothHistories) {
    TmwCustomEdit e;
    TypeSteps(e, 10);
    e.Undo();
    e.Undo();
    e.Undo();  // redo holds 3
    e.SetMaxUndo(2);
    EXPECT_EQ(UndoAll(e), 2);
    EXPECT_EQ(e.LineText(1), "abcde");
    int redone = 0;
    while (e.CanRedo()) e.Redo(), ++redone;
    EXPECT_EQ(redone, 2);  // the redo history is limited to two as well
    EXPECT_EQ(e.LineText(1), "abcdefg");
}

// A negative limit is rejected and the old value 4 stays.
TEST(UndoLimit, NegativeIsIgnored) {
    TmwCustomEdit e;
    e.SetMaxUndo(4);
    e.SetMaxUndo(-1);
    EXPECT_EQ(e.MaxUndo(), 4);
}

// With a limit of 0, the existing steps go and new edits record none. Typing still sets Modified,
// and ecUndo has nothing to take back, so "abz" stays.
TEST(UndoLimit, ZeroKeepsNoStepsButStillMarksModified) {
    TmwCustomEdit e;
    TypeSteps(e, 2);
    e.SetMaxUndo(0);
    EXPECT_FALSE(e.CanUndo());
    e.SetModified(false);
    e.CommandProcessor(ecChar, 'z');
    EXPECT_TRUE(e.Modified());
    e.CommandProcessor(ecUndo);
    EXPECT_EQ(e.LineText(1), "abz");
}

// Raising the limit does not bring back steps already dropped. Two kept plus one new step gives 3.
TEST(UndoLimit, RaisingLimitKeepsWhatIsThere) {
    TmwCustomEdit e;
    e.SetMaxUndo(2);
    TypeSteps(e, 4);
    e.SetMaxUndo(10);
    TypeSteps(e, 1);
    EXPECT_EQ(UndoAll(e), 3);
}

// ---- Typing runs ---------------------------------------------------------------

// A clock the test moves by hand.
struct TTestClock {
    // The lambda reads now at each call, so advancing now changes what the editor sees on its next
    // read.
    std::chrono::steady_clock::time_point now{};
    TmwCustomEdit::TClock Reader() {
        return [this] { return now; };
    }
};

// One ecChar per byte of text, with no clock change in between.
void TypeText(TmwCustomEdit& e, const std::string& text) {
    for (char c : text) e.CommandProcessor(ecChar, c);
}

// Fifteen words typed with a pause of a second after each: ten undo levels
// reach back ten words, each taken back and redone whole.
TEST(TypingRuns, TenUndoLevelsReachBackTenRuns) {
    // Fifteen words, each followed by a pause of kTypingPause, make fifteen runs. Ten undo levels
    // keep w5 to w14, so UndoAll leaves "w0 " to "w4 ". One Redo restores "w5 " whole.
    TmwCustomEdit e;
    TTestClock clock;
    e.SetClock(clock.Reader());
    std::string typed;
    for (int i = 0; i < 15; ++i) {
        const std::string word = "w" + std::to_string(i) + " ";
        TypeText(e, word);
        typed += word;
        clock.now += TmwCustomEdit::kTypingPause;
    }
    EXPECT_EQ(UndoAll(e), 10);
    EXPECT_EQ(e.LineText(1), typed.substr(0, typed.find("w5 ")));
    e.Redo();
    EXPECT_EQ(e.LineText(1), typed.substr(0, typed.find("w6 ")));
    e.Undo();
    EXPECT_EQ(e.LineText(1), typed.substr(0, typed.find("w5 ")));
}

// What ends a run: a pause between keys, a caret move (by a command or not),
// another command, Undo, a save. Within a run the keys are one step.
TEST(TypingRuns, APauseACaretMoveOrAnotherCommandEndsARun) {
    using namespace std::chrono_literals;
    // Each case types "ab", does something in between, types "cd", then records the whole text
    // after every Undo. The "nothing" case (900 ms) and the "a pause" case (1000 ms) together show
    // that 900 ms keeps one run and 1000 ms splits it.
    const struct {
        const char* what;
        std::function<void(TmwCustomEdit&, TTestClock&)> between;
        std::vector<std::string> undone;  // the text after each Undo
    } cases[] = {
        {"nothing", [](TmwCustomEdit&, TTestClock& c) { c.now += 900ms; }, {""}},
        {"a pause", [](TmwCustomEdit&, TTestClock& c) { c.now += 1000ms; }, {"ab", ""}},
        {"a caret move and back",
         [](TmwCustomEdit& e, TTestClock&) {
             e.CommandProcessor(ecLeft);
             e.CommandProcessor(ecRight);
         },
         {"ab", ""}},
        {"a click elsewhere", [](TmwCustomEdit& e, TTestClock&) { e.MoveCaret({1, 1}, false); }, {"ab", ""}},
        {"another command",
         [](TmwCustomEdit& e, TTestClock&) { e.CommandProcessor(ecLineBreak); },
         {"ab\n", "ab", ""}},
        {"a save", [](TmwCustomEdit& e, TTestClock&) { e.SetModified(false); }, {"ab", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TmwCustomEdit e;
        TTestClock clock;
        e.SetClock(clock.Reader());
        TypeText(e, "ab");
        c.between(e, clock);
        TypeText(e, "cd");
        std::vector<std::string> undone;
        while (e.CanUndo()) {
            e.Undo();
            // Joins all lines with "\n", so cases that add a line, such as "another command", can
            // show it.
            std::string text = e.LineText(1);
            for (int n = 2; n <= e.LineCount(); ++n) text += "\n" + e.LineText(n);
            undone.push_back(text);
        }
        EXPECT_EQ(undone, c.undone);
    }
}

// ---- Tabs ---------------------------------------------------------------------

TEST(Tabs, WidthIsClampedAndNotifiesOnlyOnChange) {
    // The width is clamped to 0 to 16, and a notice comes only when the stored value changes. 20
    // becomes 16 (a notice), 17 also becomes 16 (no change, no notice), and -3 becomes 0 (a
    // notice), so there are 2 notices.
    TmwCustomEdit e;
    int notices = 0;
    e.AddChangeHandler([&](const TEditorChange& c) { notices += (c.What & TEditorChange::chTabWidth) ? 1 : 0; });
    e.SetTabWidth(20);
    EXPECT_EQ(e.TabWidth(), 16);
    e.SetTabWidth(17);
    e.SetTabWidth(-3);
    EXPECT_EQ(e.TabWidth(), 0);
    EXPECT_EQ(notices, 2);
}

// A tab case: the width, the picture before pressing Tab, the picture after, and "a\tb" as
// displayed.
struct TTabCase {
    int width;
    const char* before;
    const char* after;  // after typing a Tab
    const char* expanded;  // "a\tb" as the view shows it
};
void PrintTo(const TTabCase& c, std::ostream* os) { *os << "width " << c.width << " " << c.before; }

class TabTest : public ::testing::TestWithParam<TTabCase> {};

// For width 8, "a       b" puts b at index 8, so character 3 is display column 9. Display column 8
// lies inside the tab and maps back to character 2.
TEST_P(TabTest, TabKeyAndDisplayColumns) {
    const TTabCase& c = GetParam();
    TmwCustomEdit e;
    e.SetTabWidth(c.width);
    SetPicture(e, c.before);
    e.CommandProcessor(ecChar, '\t');
    EXPECT_EQ(Picture(e), c.after);
    e.LoadFromBytes("a\tb");
    EXPECT_EQ(e.ExpandedLine(1), c.expanded);
    // Column of "b" on screen agrees with the expanded text, and maps back.
    const int b = static_cast<int>(std::string(c.expanded).find('b')) + 1;
    EXPECT_EQ(e.CharToDisplayColumn(1, 3), b);
    EXPECT_EQ(e.DisplayToCharColumn(1, b), 3);
    EXPECT_EQ(e.DisplayToCharColumn(1, b - 1), 2);  // a column inside the tab
}

// At width 0, the Tab key inserts nothing, yet a tab still shows as one column ("a b"). At width
// 1, "ab|" gains one blank, reaching column 4.
INSTANTIATE_TEST_SUITE_P(Widths, TabTest,
                         ::testing::Values(TTabCase{8, "ab|", "ab      |", "a       b"},
                                           TTabCase{4, "|", "    |", "a   b"},
                                           TTabCase{4, "abcd|", "abcd    |", "a   b"},
                                           TTabCase{2, "a|", "a |", "a b"},
                                           TTabCase{1, "ab|", "ab |", "a b"},
                                           TTabCase{0, "ab|", "ab|", "a b"},
                                           TTabCase{16, "|", "                |", "a               b"}));

// Display columns of lines short and long, with tabs few, many or none, agree
// with the expanded line everywhere (also beyond the end), before and after
// the line and the tab width change.
TEST(Tabs, DisplayColumnsAgreeWithTheExpandedLine) {
    // Twelve lines from seed 15. Odd-numbered ones are 300 to 999 bytes long and even-numbered
    // ones 0 to 59. Every third line has no tabs, and the others get a tab about once per 1 to 40
    // bytes.
    std::mt19937 rng(15);
    std::string text;
    for (int n = 0; n < 12; ++n) {
        const std::size_t length = n % 2 ? 300 + rng() % 700 : rng() % 60;
        const unsigned tabEvery = n % 3 == 0 ? 0 : 1 + rng() % 40;  // 0: no tabs
        for (std::size_t i = 0; i < length; ++i) text += tabEvery && rng() % tabEvery == 0 ? '\t' : 'x';
        text += '\n';
    }
    TmwCustomEdit e;
    e.LoadFromBytes(text);
    // Rebuilds each line's display layout from TabColumns().Span and checks both column mappings
    // against it, including three columns beyond the end.
    auto check = [&](const char* when) {
        for (int n = 1; n <= e.LineCount(); ++n) {
            const std::string line = e.LineText(n);
            // The expanded line, cut at each character: where each column starts.
            std::vector<int> starts;
            int column = 0;
            for (char c : line) {
                starts.push_back(column);
                column += c == '\t' ? e.TabColumns().Span(column) : 1;
            }
            ASSERT_EQ(column, static_cast<int>(e.ExpandedLine(n).size())) << when;
            for (int x = 1; x <= static_cast<int>(line.size()) + 3; ++x) {
                // Past the line end, each character column adds one display column. For "a\tb" at
                // width 8, the expanded width is 9, so x = 5 (two past the end) gives display
                // column 11.
                const int expected = x <= static_cast<int>(line.size()) ? starts[x - 1] + 1 : column + x - static_cast<int>(line.size());
                ASSERT_EQ(e.CharToDisplayColumn(n, x), expected) << when << " line " << n << " x " << x;
            }
            for (int d = 1; d <= column + 3; ++d) {
                // This is the default for display columns beyond the expanded line, the inverse of
                // the rule above: d = width + k gives x = size + k.
                int x = static_cast<int>(line.size()) + 1 + (d - 1 - column);
                for (std::size_t i = 0; i < starts.size(); ++i) {
                    const int width = (i + 1 < starts.size() ? starts[i + 1] : column) - starts[i];
                    // The first character whose span contains the zero-based display column d - 1;
                    // every column of a tab maps to that tab.
                    if (d - 1 < starts[i] + width) {
                        x = static_cast<int>(i) + 1;
                        break;
                    }
                }
                ASSERT_EQ(e.DisplayToCharColumn(n, d), x) << when << " line " << n << " display " << d;
            }
        }
    };
    check("loaded");
    e.SetTabWidth(5);
    check("tab width 5");
    // Odd lines get "\tab\t" or "cd" inserted at column 7, or at the line end if shorter. Their
    // first byte is then deleted, so the layout changes after the width change.
    for (int n = 1; n <= e.LineCount(); n += 2) {
        e.SetCaretXY({std::min(7, e.LineEndColumn(n)), n});
        e.SetSelText(n % 4 == 1 ? "\tab\t" : "cd");
        e.SetCaretXY({1, n});
        e.CommandProcessor(ecDeleteChar);
    }
    check("edited");
}

// ---- Clipboard ----------------------------------------------------------------


TEST(Clipboard, CutAndCopyWithoutSelectionChangeNothing) {
    // Without a selection, Cut and Copy leave the clipboard as "keep", the text as it was, and no
    // undo step.
    TmwCustomEdit e;
    TMemoryClipboard clip;
    clip.SetText("keep");
    e.SetClipboard(&clip);
    SetPicture(e, "ab|c");
    e.CommandProcessor(ecCut);
    e.CommandProcessor(ecCopy);
    EXPECT_EQ(clip.Text(), "keep");
    EXPECT_EQ(Picture(e), "ab|c");
    EXPECT_FALSE(e.CanUndo());
}

// An empty clipboard makes Paste do nothing. The selection stays and Modified stays clear.
TEST(Clipboard, PasteWithoutTextDoesNothing) {
    TmwCustomEdit e;
    TMemoryClipboard clip;
    e.SetClipboard(&clip);
    SetPicture(e, "a[b|]c");
    e.CommandProcessor(ecPaste);
    EXPECT_EQ(Picture(e), "a[b|]c");
    EXPECT_FALSE(e.Modified());
}

// The steps are Cut, Paste, Paste. The first Undo removes only the second paste. The next two
// remove the first paste and the cut, restoring text and selection.
TEST(Clipboard, CutCopyPasteUseCrLfAndPasteIsOneStep) {
    TmwCustomEdit e;
    TMemoryClipboard clip;
    e.SetClipboard(&clip);
    SetPicture(e, "a[b\nc|]d");
    e.CommandProcessor(ecCopy);
    EXPECT_EQ(clip.Text(), "b\r\nc");
    e.CommandProcessor(ecCut);
    EXPECT_EQ(Picture(e), "a|d");
    e.CommandProcessor(ecPaste);
    e.CommandProcessor(ecPaste);
    EXPECT_EQ(Picture(e), "ab\ncb\nc|d");
    e.CommandProcessor(ecUndo);
    EXPECT_EQ(Picture(e), "ab\nc|d");
    e.CommandProcessor(ecUndo);
    e.CommandProcessor(ecUndo);
    EXPECT_EQ(Picture(e), "a[b\nc|]d");
}

TEST(Clipboard, PasteReplacesSelectionAndAcceptsAnyBreaks) {
    TmwCustomEdit e;
    TMemoryClipboard clip;
    e.SetClipboard(&clip);
    // The lone CR and the lone LF each count as a line break when pasted.
    clip.SetText("x\ry\nz");
    SetPicture(e, "[ab|]c");
    e.PasteFromClipboard();
    EXPECT_EQ(Picture(e), "x\ny\nz|c");
}

// ---- Read-only ----------------------------------------------------------------

TEST(ReadOnly, NoCommandChangesTextButCaretStillMoves) {
    // Typing "x" first leaves a step, so Undo has something it could take back. After SetReadOnly,
    // every editing command, typing, a Tab and SetSelText leave the bytes and the flag unchanged.
    // EditorBottom still moves the caret to the end of "  d", at (4,2).
    TmwCustomEdit e;
    TMemoryClipboard clip;
    clip.SetText("p");
    e.SetClipboard(&clip);
    SetPicture(e, "a[b|]c\n  d");
    e.CommandProcessor(ecChar, 'x');  // a step to try to undo
    e.SetModified(false);
    e.SetReadOnly(true);
    const std::string text = e.SaveToBytes();
    for (TmwEditorCommand c : {ecDeleteChar, ecDeleteLastChar, ecDeleteWord, ecDeleteLastWord, ecDeleteLine,
                               ecDeleteEOL, ecLineBreak, ecInsertLine, ecBlockIndent, ecBlockUnindent, ecUndo,
                               ecRedo, ecCut, ecPaste})
        e.CommandProcessor(c);
    e.CommandProcessor(ecChar, 'y');
    e.CommandProcessor(ecChar, '\t');
    e.SetSelText("z");
    EXPECT_EQ(e.SaveToBytes(), text);
    EXPECT_FALSE(e.Modified());
    e.CommandProcessor(ecEditorBottom);
    EXPECT_EQ(e.CaretXY(), (TPoint{4, 2}));
}

// ---- What the search engine and the completion list rely on ---------------------

TEST(Selection, BeginEndAreOrderedAndClampedToText) {
    // Begin (9,2) is clamped to the end of "de", (3,2); begin and end coincide, so nothing is
    // selected. Setting end before begin swaps them. The selected text joins lines with CR LF.
    TmwCustomEdit e;
    e.LoadFromBytes("abc\nde");
    e.SetBlockBegin({9, 2});
    EXPECT_EQ(e.BlockBegin(), (TPoint{3, 2}));
    EXPECT_FALSE(e.SelAvail());
    e.SetBlockEnd({2, 1});
    EXPECT_EQ(e.BlockBegin(), (TPoint{2, 1}));
    EXPECT_EQ(e.BlockEnd(), (TPoint{3, 2}));
    EXPECT_EQ(e.SelText(), "bc\r\nde");
    e.SetBlockBegin({2, 1});
    EXPECT_FALSE(e.SelAvail());
    EXPECT_EQ(e.SelText(), "");
}

// The selection's first bytes, for a look that must not copy a selection
// as large as the document: every limit gives the prefix of the whole.
TEST(Selection, TheFirstBytesOfTheSelectedTextAreItsPrefix) {
    // Limits run from 0 to one past the full size, so a limit larger than the selection must
    // return the whole selection unchanged.
    TmwCustomEdit e;
    e.LoadFromBytes("abc\nde\n\nfghij");
    for (const auto& [from, to] : {std::pair{TPoint{2, 1}, TPoint{3, 1}}, std::pair{TPoint{2, 1}, TPoint{4, 4}},
                                   std::pair{TPoint{1, 2}, TPoint{1, 4}}}) {
        e.SetBlockBegin(from);
        e.SetBlockEnd(to);
        const std::string whole = e.SelText();
        for (std::size_t limit = 0; limit <= whole.size() + 1; ++limit)
            EXPECT_EQ(e.SelText(limit), whole.substr(0, limit)) << whole << " " << limit;
    }
}

// "DU", at columns 3 to 4, becomes "DUP". The caret ends just after it at column 6, and one Undo
// takes the replacement back.
TEST(Selection, SetSelTextReplacesSelectionAndLeavesCaretAfterIt) {
    TmwCustomEdit e;
    e.LoadFromBytes("  DU x");
    e.SetCaretXY({5, 1});
    e.SetBlockBegin({3, 1});
    e.SetBlockEnd({5, 1});
    e.SetSelText("DUP");
    EXPECT_EQ(e.LineText(1), "  DUP x");
    EXPECT_EQ(e.CaretXY(), (TPoint{6, 1}));
    EXPECT_FALSE(e.SelAvail());
    EXPECT_TRUE(e.Modified());
    e.Undo();
    EXPECT_EQ(e.LineText(1), "  DU x");
}

// The caret at column 5 is two beyond "ab", so two blanks fill the gap. CR LF in the text splits
// the line, and the caret ends after "y" at (2,2).
TEST(Selection, SetSelTextWithoutSelectionInsertsAtCaretEvenBeyondLineEnd) {
    TmwCustomEdit e;
    e.LoadFromBytes("ab");
    e.SetCaretXY({5, 1});
    e.SetSelText("x\r\ny");
    EXPECT_EQ(AllLines(e), (Lines{"ab  x", "y"}));
    EXPECT_EQ(e.CaretXY(), (TPoint{2, 2}));
}

TEST(Selection, CaretIsClampedToDocumentAndColumnLimit) {
    TmwCustomEdit e;
    e.LoadFromBytes("ab\ncd");
    e.SetCaretXY({0, 9});
    EXPECT_EQ(e.CaretXY(), (TPoint{1, 2}));
    e.SetCaretX(5);
    EXPECT_EQ(e.CaretXY(), (TPoint{5, 2}));
    e.SetCaretX(1000000);
    EXPECT_EQ(e.CaretX(), e.MaxScrollColumn(2));
}

// true extends from the anchor set by the plain click at (2,1). Shift-clicking at 5 selects "bcd",
// and at 1 selects "a" because the anchor stays put. A plain click beyond the end clears the
// selection and keeps column 9.
TEST(Selection, MouseClickAndShiftClick) {
    TmwCustomEdit e;
    e.LoadFromBytes("abcdef");
    e.MoveCaret({2, 1}, false);
    e.MoveCaret({5, 1}, true);
    EXPECT_EQ(e.SelText(), "bcd");
    e.MoveCaret({1, 1}, true);
    EXPECT_EQ(e.SelText(), "a");
    e.MoveCaret({9, 1}, false);
    EXPECT_FALSE(e.SelAvail());
    EXPECT_EQ(e.CaretXY(), (TPoint{9, 1}));
}

// A word case: a one-line text, a column, and the word expected to be selected there.
struct TWordCase {
    const char* line;
    int x;
    const char* word;
};
// Prints bytes outside 0x20 to 0x7E as \x hex, so high bytes in a case name do not garble the test
// output.
void PrintTo(const TWordCase& c, std::ostream* os) {
    *os << '"';
    for (const char* p = c.line; *p; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b >= 0x20 && b < 0x7F) *os << *p;
        else *os << "\\x" << std::hex << int(b) << std::dec;
    }
    *os << "\" at " << c.x;
}
class WordAtTest : public ::testing::TestWithParam<TWordCase> {};

TEST_P(WordAtTest, SelectsRunOfWordCharacters) {
    TmwCustomEdit e;
    e.LoadFromBytes(GetParam().line);
    e.SelectWordAt({GetParam().x, 1});
    EXPECT_EQ(e.SelText(), GetParam().word);
}

// As these cases show, '#', '=' and bytes above 0x7F stay inside a word, and blanks end it. Column
// 3, just after "ab", selects "ab". Column 4, between two blanks, selects nothing. Column 9,
// beyond the end, selects the last word.
INSTANTIATE_TEST_SUITE_P(Words, WordAtTest,
                         ::testing::Values(TWordCase{":: DUP#0=ITE ;", 5, "DUP#0=ITE"},
                                           TWordCase{":: DUP", 1, "::"},
                                           TWordCase{"ab cd", 3, "ab"},  // just after a word
                                           TWordCase{"ab  cd", 4, ""},
                                           TWordCase{"\xAB" "x\xBB y", 2, "\xAB" "x\xBB"},
                                           TWordCase{"ab", 9, "ab"}));

// ---- Notifications ------------------------------------------------------------

TEST(Notification, OneNoticePerCommandWithChangedLines) {
    TmwCustomEdit e;
    e.LoadFromBytes("a\nb\nc\nd");
    std::vector<TEditorChange> changes;
    const auto id = e.AddChangeHandler([&](const TEditorChange& c) { changes.push_back(c); });
    e.SetCaretXY({2, 2});
    e.CommandProcessor(ecLineBreak);
    ASSERT_EQ(changes.size(), 2u);
    const TEditorChange& c = changes[1];
    EXPECT_TRUE(c.What & TEditorChange::chText);
    EXPECT_TRUE(c.What & TEditorChange::chLineCount);
    EXPECT_TRUE(c.What & TEditorChange::chCaret);
    EXPECT_TRUE(c.What & TEditorChange::chModified);
    EXPECT_EQ(c.FirstLine, 3);
    EXPECT_EQ(c.LastLine, 3);
    changes.clear();
    e.CommandProcessor(ecChar, 'x');
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].What & TEditorChange::chLineCount, 0u);
    EXPECT_EQ(changes[0].FirstLine, 3);
    e.RemoveChangeHandler(id);
    e.CommandProcessor(ecChar, 'y');
    EXPECT_EQ(changes.size(), 1u);
}

TEST(Notification, AnEditGroupGathersOperations) {
    TmwCustomEdit e;
    e.LoadFromBytes("a\nb\nc");
    int notices = 0;
    TEditorChange last;
    e.AddChangeHandler([&](const TEditorChange& c) { ++notices, last = c; });
    {
        TmwCustomEdit::TEditGroup group(e);
        e.SetCaretXY({1, 1});
        e.CommandProcessor(ecChar, 'x');
        e.SetCaretXY({1, 3});
        e.CommandProcessor(ecChar, 'y');
        EXPECT_EQ(notices, 0);
    }
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(last.FirstLine, 1);
    EXPECT_EQ(last.LastLine, 3);
}

// A clipboard whose text cannot be read: an error in the middle of a command.
class TFailingClipboard : public TClipboard {
public:
    // Claims text is available, so Paste goes on to read it and the throw happens during the
    // command.
    bool HasText() const override { return true; }
    std::string Text() const override { throw std::runtime_error("clipboard busy"); }
    void SetText(std::string_view) override {}
};

TEST(Notification, AnErrorInsideACommandTakesItsEditsBackAndLeavesTheHandlersHearing) {
    // Both the lone Paste and the group throw. The group's typed "c" is taken back as the group
    // unwinds, and that sends the single notice. The history stays empty and Modified stays clear,
    // and later typing forms a normal step.
    TmwCustomEdit e;
    TFailingClipboard clip;
    e.SetClipboard(&clip);
    SetPicture(e, "ab|");
    e.SetModified(false);
    int notices = 0;
    e.AddChangeHandler([&](const TEditorChange&) { ++notices; });
    EXPECT_THROW(e.CommandProcessor(ecPaste), std::runtime_error);
    EXPECT_THROW(
        {
            TmwCustomEdit::TEditGroup group(e);
            e.CommandProcessor(ecChar, 'c');
            e.PasteFromClipboard();
        },
        std::runtime_error);
    EXPECT_EQ(notices, 1) << "what changed and changed back is told when the group unwinds";
    EXPECT_EQ(Picture(e), "ab|") << "the group's edits are taken back as a whole";
    EXPECT_FALSE(e.CanUndo());
    EXPECT_FALSE(e.Modified());
    e.CommandProcessor(ecChar, 'd');
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(Picture(e), "abd|");
    e.Undo();
    EXPECT_EQ(Picture(e), "ab|");
    EXPECT_FALSE(e.CanUndo());
}

// An Undo inside a group takes back "c" without recording a step of its own, so Redo becomes
// available. The second group, "x" plus a line break, is one step and discards that redo entry.
TEST(Undo, AGroupIsOneStepAndUndoInsideItIsNotRecorded) {
    TmwCustomEdit e;
    SetPicture(e, "ab|");
    e.CommandProcessor(ecChar, 'c');
    {
        TmwCustomEdit::TEditGroup group(e);
        e.CommandProcessor(ecUndo);
    }
    EXPECT_EQ(Picture(e), "ab|");
    EXPECT_FALSE(e.CanUndo());
    EXPECT_TRUE(e.CanRedo());
    {
        TmwCustomEdit::TEditGroup group(e);
        e.SetCaretXY({1, 1});
        e.CommandProcessor(ecChar, 'x');
        e.CommandProcessor(ecLineBreak);
    }
    EXPECT_EQ(Picture(e), "x\n|ab");
    EXPECT_FALSE(e.CanRedo());
    e.Undo();
    EXPECT_EQ(Picture(e), "ab|");
    EXPECT_FALSE(e.CanUndo());
    e.Redo();
    EXPECT_EQ(Picture(e), "x\n|ab");
}

TEST(Undo, ALargeDeletionComesBackWholeAndGoesAgain) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += i % 7 ? "\r\n" : "line " + std::to_string(i) + "\r\n";
    TmwCustomEdit e;
    e.LoadFromBytes(text);
    e.SetCaretXY({3, 1});
    e.CommandProcessor(ecSelEditorBottom);
    e.CommandProcessor(ecDeleteChar);
    EXPECT_EQ(e.SaveToBytes(), "li\r\n");
    e.CommandProcessor(ecUndo);
    EXPECT_TRUE(e.SaveToBytes() == text) << "the lines come back";
    EXPECT_TRUE(e.SelText() == text.substr(2, text.size() - 4)) << "and the selection";
    e.CommandProcessor(ecRedo);
    EXPECT_EQ(e.SaveToBytes(), "li\r\n");
    e.CommandProcessor(ecUndo);
    e.MoveCaret({1, 5000}, false);
    e.CommandProcessor(ecChar, 'x');
    EXPECT_EQ(e.LineText(5000), "x");
    EXPECT_EQ(e.LineText(4999), "line 4998");
}

// ---- Drag-and-drop ------------------------------------------------------------

struct TDropCase {
    // A drop case: the picture, the target point in the coordinates before the move, whether to
    // copy, and the expected picture.
    const char* name;
    const char* before;
    TPoint target;
    bool copy;
    const char* after;
};
void PrintTo(const TDropCase& c, std::ostream* os) { *os << c.name; }

class DropTest : public ::testing::TestWithParam<TDropCase> {};

// Any drop that changes the bytes must be one undo step that restores text, caret and selection
// together.
TEST_P(DropTest, MovesOrCopiesInOneUndoStep) {
    const TDropCase& c = GetParam();
    TmwCustomEdit e;
    SetPicture(e, c.before);
    const std::string text = e.SaveToBytes();
    e.DropSelection(c.target, c.copy);
    EXPECT_EQ(Picture(e), c.after);
    if (e.SaveToBytes() != text) {
        e.Undo();
        EXPECT_EQ(Picture(e), c.before) << "one undo step restores text, caret and selection";
        e.Redo();
        EXPECT_EQ(Picture(e), c.after);
    }
}

// In MoveRight, target (7,1) is the "e" of the original "AB cd ef", so AB lands before "ef". A
// target inside the selection, or on its end, leaves a move unchanged, while a copy onto the end
// inserts after it. Target (9,2) is clamped to the end of "cd".
INSTANTIATE_TEST_SUITE_P(
    Cases, DropTest,
    ::testing::Values(TDropCase{"MoveRight", "[AB|] cd ef", {7, 1}, false, " cd [AB|]ef"},
                      TDropCase{"MoveLeft", "ab cd [EF|]", {1, 1}, false, "[EF|]ab cd "},
                      TDropCase{"MoveLinesDown", "[xy\nz|]w\nend", {4, 3}, false, "w\nend[xy\nz|]"},
                      TDropCase{"MoveOntoTheLineItEnds", "a[b\ncd|]ef", {4, 2}, false, "ae[b\ncd|]f"},
                      TDropCase{"MoveUpAcrossLines", "top\nx[yz|]", {2, 1}, false, "t[yz|]op\nx"},
                      TDropCase{"IntoItself", "a[bcdef|]g", {4, 1}, false, "a[bcdef|]g"},
                      TDropCase{"OntoItsOwnEnd", "a[bc|]d", {4, 1}, false, "a[bc|]d"},
                      TDropCase{"Copy", "[AB|] cd", {5, 1}, true, "AB c[AB|]d"},
                      TDropCase{"CopyOntoItsOwnEnd", "a[bc|]d", {4, 1}, true, "abc[bc|]d"},
                      TDropCase{"TargetClampedToTheLine", "[ab|]\ncd", {9, 2}, false, "\ncd[ab|]"}),
    [](const ::testing::TestParamInfo<TDropCase>& info) { return std::string(info.param.name); });

// Without a selection, nothing is dropped. In read-only mode, not even a copy drop is.
TEST(Drop, NothingWhenReadOnlyOrNothingSelected) {
    TmwCustomEdit e;
    SetPicture(e, "ab|cd");
    e.DropSelection({1, 1}, false);
    EXPECT_EQ(Picture(e), "ab|cd");
    SetPicture(e, "[ab|]cd");
    e.SetReadOnly(true);
    e.DropSelection({4, 1}, true);
    EXPECT_EQ(Picture(e), "[ab|]cd");
}

// ---- The highlighter's lifetime ------------------------------------------------

// A highlighter destroyed before the editor that holds it: the editor lets go
// of it, as if it had been set to none, and goes on working without one.
TEST(HighLighterLifetime, AnEditorOutlivesItsHighlighter) {
    TmwCustomEdit e;
    e.LoadFromBytes("( a\nb )\nc");
    unsigned changes = 0;
    e.AddChangeHandler([&](const TEditorChange& c) { changes |= c.What; });
    {
        test::TTestHighLighter h;
        e.SetHighLighter(&h);
        EXPECT_EQ(e.LineStartState(3), 0);
        EXPECT_NE(e.LineStartState(2), 0);
        changes = 0;
    }
    EXPECT_EQ(e.HighLighter(), nullptr);
    EXPECT_NE(changes & TEditorChange::chHighLighter, 0u);
    EXPECT_EQ(e.LineStartState(2), 0);
    e.SetCaretXY({1, 1});
    e.SetSelText("x");
    EXPECT_EQ(e.LineText(1), "x( a");

    // An editor that lets go first is not told later.
    test::TTestHighLighter kept;
    {
        TmwCustomEdit shorter;
        shorter.SetHighLighter(&kept);
    }
    TmwCustomEdit other;
    other.SetHighLighter(&kept);
    other.SetHighLighter(nullptr);
}

}  // namespace
}  // namespace orbelin
