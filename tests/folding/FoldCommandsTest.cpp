// Folding in the editor: the commands, caret moves over folded blocks, the
// commands that unfold what they need, edits that break a folded pair, and text
// operations that see hidden lines.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "StopAtStep.h"
#include "editor/TmwCustomEdit.h"
#include "folding/FoldCommands.h"
#include "highlighter/TktRPLsyn.h"
#include "search/TextSearchEngine.h"
#include "structure/StructureCommands.h"

namespace orbelin {
namespace {

// Lines 1-20; the blocks that fold are named at their first line.
const char* const kLibrary =
    "( Two words\n"           // 1  comment 1-3
    "  for the tests\n"       // 2
    "  and more )\n"          // 3
    "NULLNAME ONE\n"          // 4
    "::\n"                    // 5  secondary 5-11
    "  { A\n"                 // 6  list 6-8
    "    B\n"                 // 7
    "  }\n"                   // 8
    "  DUP\n"                 // 9
    "  SWAP\n"                // 10
    ";\n"                     // 11
    "NULLNAME TWO\n"          // 12
    "::\n"                    // 13 secondary 13-19
    "  CODE\n"                // 14 code 14-17
    "    A=0 W\n"             // 15
    "    RTNCC\n"             // 16
    "  ENDCODE\n"             // 17
    "  ONE\n"                 // 18
    ";\n"                     // 19
    "* end\n";                // 20

// Every test gets the kLibrary text with the RPL highlighter and a five-line window, which sets
// how far the page moves go.
class FoldingTest : public ::testing::Test {
protected:
    FoldingTest() {
        editor.SetHighLighter(&syn);
        editor.LoadFromBytes(kLibrary);
        editor.SetLinesInWindow(5);
    }
    std::vector<TFold> Folds() const { return editor.Folds().Folds(); }
    void Caret(int x, int y) { editor.MoveCaret({x, y}, false); }

    // commands is constructed from editor and members are built in declaration order, so syn and
    // editor must stay above it.
    TktRPLsyn syn;
    TmwCustomEdit editor;
    TFoldCommands commands{editor};
};

TEST_F(FoldingTest, FoldAllDefinitionsFoldsEveryTopLevelBlock) {
    EXPECT_EQ(commands.FoldAllDefinitions(), 3);
    EXPECT_EQ(Folds(), (std::vector<TFold>{{1, 3}, {5, 11}, {13, 19}}));
    EXPECT_EQ(editor.VisibleLineCount(), 20 - 1 - 5 - 5);
    // The outline: first lines, closers and what lies between the blocks.
    std::vector<int> shown;
    for (int v = 1; v <= editor.VisibleLineCount(); ++v) shown.push_back(editor.LineOfVisible(v));
    EXPECT_EQ(shown, (std::vector<int>{1, 3, 4, 5, 11, 12, 13, 19, 20}));
    commands.UnfoldAll();
    EXPECT_TRUE(Folds().empty());
    EXPECT_EQ(editor.VisibleLineCount(), 20);
}

// Folding every definition of a document walks all of it as one piece of
// long work; stopped, it folds nothing.
TEST_F(FoldingTest, FoldAllDefinitionsCanBeStopped) {
    // The stop at the first progress step throws, the recorded description shows the work ran as
    // one piece, and no fold is left behind; with the progress sink cleared, the same call runs to
    // its end.
    test::TStopAtStep stop(1);
    editor.SetWorkProgress(&stop);
    EXPECT_THROW(commands.FoldAllDefinitions(), EWorkCancelled);
    EXPECT_EQ(stop.Whats, std::vector<std::string>{"Finding the blocks to fold..."});
    EXPECT_TRUE(Folds().empty());
    editor.SetWorkProgress(nullptr);
    EXPECT_EQ(commands.FoldAllDefinitions(), 3);
}

TEST_F(FoldingTest, FoldAndUnfoldAtTheCaret) {
    struct TCase {
        int line;                   // of the caret
        std::vector<TFold> folded;  // after Fold, then Fold again
    };
    const TCase cases[] = {
        {7, {{5, 11}, {6, 8}}},   // the list, then the secondary around it
        {6, {{5, 11}, {6, 8}}},
        {15, {{13, 19}, {14, 17}}},
        {2, {{1, 3}}},            // a comment; nothing around it
        {4, {}},                  // between blocks
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        commands.UnfoldAll();
        Caret(1, c.line);
        commands.Fold();
        commands.Fold();
        EXPECT_EQ(Folds(), c.folded);
        // The caret never stays on a hidden line.
        EXPECT_FALSE(editor.Folds().IsHidden(editor.CaretY()));
    }
    // Unfold on a folded block's first line or its closing line.
    commands.UnfoldAll();
    Caret(1, 7);
    commands.Fold();
    EXPECT_EQ(editor.CaretY(), 6);
    EXPECT_TRUE(commands.Unfold());
    EXPECT_TRUE(Folds().empty());
    commands.Fold();
    Caret(1, 8);
    EXPECT_TRUE(commands.Unfold());
    EXPECT_TRUE(Folds().empty());
    EXPECT_FALSE(commands.Unfold());
}

TEST_F(FoldingTest, FoldColumnClickAndSigns) {
    EXPECT_TRUE(commands.ToggleAt(5));
    EXPECT_EQ(Folds(), (std::vector<TFold>{{5, 11}}));
    EXPECT_TRUE(commands.ToggleAt(5));
    EXPECT_TRUE(Folds().empty());
    EXPECT_FALSE(commands.ToggleAt(9));  // opens nothing
    const std::vector<bool> signs = commands.Signs(1, 8);
    EXPECT_EQ(signs, (std::vector<bool>{true, false, false, false, true, true, false, false}));
    commands.ToggleAt(13);
    EXPECT_EQ(editor.HiddenText(13, 2), "  CODE\n    A=0 W");
    EXPECT_EQ(editor.HiddenText(13), "  CODE\n    A=0 W\n    RTNCC\n  ENDCODE\n  ONE");
    EXPECT_EQ(editor.HiddenText(12), "");
}

// Caret moves with blocks 1-3, 5-11 and 13-19 folded.
struct TMoveCase {
    const char* what;
    TPoint from;
    TmwEditorCommand command;
    TPoint to;
};

class FoldedMoveTest : public FoldingTest, public ::testing::WithParamInterface<TMoveCase> {};

TEST_P(FoldedMoveTest, SkipsHiddenLines) {
    const TMoveCase& c = GetParam();
    // Every case folds 1-3, 5-11 and 13-19 first, and all three folds must still be there
    // afterwards.
    commands.FoldAllDefinitions();
    editor.MoveCaret(c.from, false);
    editor.CommandProcessor(c.command);
    EXPECT_EQ(editor.CaretXY(), c.to);
    EXPECT_EQ(Folds().size(), 3u) << "a move unfolds nothing";
}

const TMoveCase kMoves[] = {
    {"down from a first line to its closer", {2, 5}, ecDown, {2, 11}},
    {"up from a closer to its first line", {1, 11}, ecUp, {1, 5}},
    {"down keeps the column", {3, 1}, ecDown, {3, 3}},
    {"left at the start of a closer", {1, 19}, ecLeft, {3, 13}},
    {"word left at the start of a closer", {1, 11}, ecWordLeft, {3, 5}},
    {"word right at the end of a first line", {3, 5}, ecWordRight, {1, 11}},
    {"page down counts visible lines", {1, 1}, ecPageDown, {1, 12}},
    {"page up counts visible lines", {1, 20}, ecPageUp, {1, 5}},
    {"editor bottom", {1, 1}, ecEditorBottom, {6, 20}},
    {"selection down over a block", {1, 5}, ecSelDown, {1, 11}},
};

INSTANTIATE_TEST_SUITE_P(Moves, FoldedMoveTest, ::testing::ValuesIn(kMoves),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(FoldingTest, PageBottomAndScrollingCountVisibleLines) {
    commands.FoldAllDefinitions();
    editor.SetTopLine(1);
    editor.CommandProcessor(ecPageBottom);
    EXPECT_EQ(editor.CaretY(), 11);  // rows 1, 3, 4, 5, 11
    editor.CommandProcessor(ecScrollDown);
    EXPECT_EQ(editor.TopLine(), 3);
    editor.SetTopLine(7);  // a jump to a hidden line shows it
    EXPECT_EQ(editor.TopLine(), 7);
    EXPECT_EQ(Folds(), (std::vector<TFold>{{1, 3}, {13, 19}}));
    EXPECT_EQ(editor.VisibleLineOf(11) - editor.VisibleLineOf(editor.TopLine()), 11 - 7);
}

// Commands that put the caret or a selection on a hidden line unfold the
// blocks that hide it, and only those.
struct TUnfoldCase {
    const char* what;
    std::function<void(TmwCustomEdit&)> command;
    int line;  // where the caret ends
};

TEST_F(FoldingTest, CommandsReachingIntoAFoldUnfoldIt) {
    TRecordingMessageSink messages;
    const TUnfoldCase cases[] = {
        {"go to line", [](TmwCustomEdit& e) {
             TmwCustomEdit::TEditGroup group(e);
             e.SetCaretXY({1, 9});
             e.EnsureCursorPosVisible();
         }, 9},
        {"a caret set without a group", [](TmwCustomEdit& e) { e.SetCaretXY({1, 16}); }, 16},
        {"find", [&](TmwCustomEdit& e) {
             TTextSearchEngine engine(messages);
             engine.Editor = &e;
             engine.SearchText = "RTNCC";
             engine.Origin = orEntireScope;
             engine.FindNext();
         }, 16},
        {"bookmark", [](TmwCustomEdit& e) {
             e.SetMarker(3, 10);
             e.CommandProcessor(ecGotoMarker3);
         }, 10},
        {"check structure", [&](TmwCustomEdit& e) {
             // A problem inside a folded block: ";" closing the list.
             {
                 TmwCustomEdit::TEditGroup group(e);
                 e.SetCaretXY({1, 20});
             }
             TStructureCommands structure(e, messages);
             e.Fold({5, 11});
             e.SetCaretXY({1, 20});
             structure.CheckStructure();
         }, 20},
        {"go to definition", [&](TmwCustomEdit& e) {
             TStructureCommands structure(e, messages);
             e.SetCaretXY({4, 18});  // ONE, inside the folded TWO
             structure.GoToDefinition();
         }, 4},
        {"undo of an edit in a folded block", [](TmwCustomEdit& e) {
             e.UnfoldAll();
             e.SetCaretXY({3, 9});
             e.CommandProcessor(ecChar, 'X');
             e.SetCaretXY({1, 1});
             e.FoldMany({{1, 3}, {5, 11}, {13, 19}});
             e.Undo();
         }, 9},
        {"redo", [](TmwCustomEdit& e) {
             e.UnfoldAll();
             e.SetCaretXY({3, 15});
             e.CommandProcessor(ecChar, 'X');
             e.Undo();
             e.SetCaretXY({1, 1});
             e.FoldMany({{1, 3}, {5, 11}, {13, 19}});
             e.Redo();
         }, 15},
    };
    for (const TUnfoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        editor.LoadFromBytes(kLibrary);
        commands.FoldAllDefinitions();
        editor.SetCaretXY({1, 20});
        c.command(editor);
        EXPECT_EQ(editor.CaretY(), c.line);
        EXPECT_FALSE(editor.Folds().IsHidden(editor.CaretY()));
        EXPECT_FALSE(editor.Folds().IsHidden(editor.BlockBegin().y));
        EXPECT_FALSE(editor.Folds().IsHidden(editor.BlockEnd().y));
        // The comment's fold is no business of any of them.
        EXPECT_EQ(editor.Folds().FoldedUntil(1), 2);
    }
}

TEST_F(FoldingTest, CheckStructureShowsAProblemInsideAFold) {
    editor.LoadFromBytes("::\n  {\n  a\n  ;\n  b\n}\n");
    editor.Fold({1, 6});
    TRecordingMessageSink messages;
    TStructureCommands(editor, messages).CheckStructure();
    EXPECT_EQ(editor.CaretY(), 4);
    EXPECT_TRUE(editor.Folds().Empty());
}

// Edits on visible lines (or through undo) that break a folded pair unfold
// it; edits that keep it keep the fold.
struct TEditCase {
    const char* what;
    std::function<void(TmwCustomEdit&)> edit;
    std::vector<TFold> folds;  // afterwards; {5, 11} and {13, 19} before
};

TEST_F(FoldingTest, EditsThatBreakAPairUnfoldIt) {
    // Types the text one character at a time, so each partial text counts: typing " ( x )" passes
    // through " ( x", an open comment that hides every closer and breaks both folds, while pasting
    // the same text keeps them.
    auto typeAt = [](TPoint p, const std::string& text) {
        return [p, text](TmwCustomEdit& e) {
            e.SetCaretXY(p);
            for (char ch : text) e.CommandProcessor(ecChar, ch);
        };
    };
    const TEditCase cases[] = {
        {"a comment pasted after the opener", [](TmwCustomEdit& e) {
             e.SetCaretXY({3, 5});
             e.SetSelText(" ( x )");
         }, {{5, 11}, {13, 19}}},
        {"a comment typed after the opener: while open it hides every closer", typeAt({3, 5}, " ( x )"), {}},
        {"typing before the opener", typeAt({1, 5}, "  "), {{5, 11}, {13, 19}}},
        {"opener made another word", typeAt({3, 5}, "x"), {{13, 19}}},
        {"closer made another word", typeAt({2, 11}, "x"), {{13, 19}}},
        {"text typed after the closer", typeAt({2, 11}, " DROP"), {{5, 11}, {13, 19}}},
        {"closer removed", [](TmwCustomEdit& e) {
             e.SetCaretXY({2, 11});
             e.CommandProcessor(ecDeleteLastChar);
         }, {{13, 19}}},
        {"closer line deleted", [](TmwCustomEdit& e) {
             e.SetCaretXY({1, 11});
             e.CommandProcessor(ecDeleteLine);
         }, {{12, 18}}},
        {"opener glued to the word above", [](TmwCustomEdit& e) {
             e.SetCaretXY({1, 5});
             e.CommandProcessor(ecDeleteLastChar);
         }, {{12, 18}}},
        {"first line joined to the one above, opener apart", [](TmwCustomEdit& e) {
             // The space typed first keeps the opener apart, so the joined "NULLNAME ONE ::" still
             // opens the block, now 4-10.
             e.SetCaretXY({1, 5});
             e.CommandProcessor(ecChar, ' ');
             e.SetCaretXY({1, 5});
             e.CommandProcessor(ecDeleteLastChar);
         }, {{4, 10}, {12, 18}}},
        {"a new closer typed on the first line", typeAt({3, 5}, " ;"), {{13, 19}}},
        {"lines inserted above", [](TmwCustomEdit& e) {
             e.SetCaretXY({1, 4});
             e.CommandProcessor(ecLineBreak);
         }, {{6, 12}, {14, 20}}},
        {"a comment opened above that runs on", typeAt({13, 4}, " ( x"), {}},
        {"a comment opened and closed above", [](TmwCustomEdit& e) {
             e.SetCaretXY({13, 4});
             e.SetSelText(" ( x )");
         }, {{5, 11}, {13, 19}}},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.what);
        editor.LoadFromBytes(kLibrary);
        // Only the two secondaries are folded; the comment 1-3 stays open.
        editor.FoldMany({{5, 11}, {13, 19}});
        c.edit(editor);
        EXPECT_EQ(Folds(), c.folds);
    }
}

TEST_F(FoldingTest, TextOperationsSeeHiddenLines) {
    commands.FoldAllDefinitions();
    // A selection from line 4 over the folded secondary to line 12.
    editor.MoveCaret({1, 4}, false);
    editor.CommandProcessor(ecSelDown);
    editor.CommandProcessor(ecSelDown);
    editor.CommandProcessor(ecSelDown);
    EXPECT_EQ(editor.CaretY(), 12);
    editor.CopyToClipboard();
    EXPECT_EQ(editor.Clipboard().Text(),
              "NULLNAME ONE\r\n::\r\n  { A\r\n    B\r\n  }\r\n  DUP\r\n  SWAP\r\n;\r\n");
    // Cut takes them too, and the fold goes with its text.
    editor.CutToClipboard();
    EXPECT_EQ(editor.LineCount(), 12);
    EXPECT_EQ(Folds(), (std::vector<TFold>{{1, 3}, {5, 11}}));
    // Saving writes every line.
    editor.LoadFromBytes(kLibrary);
    commands.FoldAllDefinitions();
    std::string expected = kLibrary;
    // Inserts "\r" before each "\n"; stepping by 2 moves past the inserted "\r" and the "\n" just
    // found.
    for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) expected.insert(at, "\r");
    EXPECT_EQ(editor.SaveToBytes(), expected);
    // Loading starts unfolded.
    editor.LoadFromBytes(editor.SaveToBytes());
    EXPECT_TRUE(Folds().empty());
}

TEST_F(FoldingTest, ReplaceAllOverAFoldedSelectionReplacesHiddenText) {
    commands.FoldAllDefinitions();
    editor.MoveCaret({1, 4}, false);
    editor.MoveCaret({1, 20}, true);
    TRecordingMessageSink messages;
    TTextSearchEngine engine(messages);
    engine.Editor = &editor;
    engine.SearchText = "DUP";
    engine.ReplaceText = "OVER";
    engine.Scope = scSelectedText;
    engine.Origin = orEntireScope;
    EXPECT_TRUE(engine.ReplaceAll());
    EXPECT_EQ(editor.LineText(9), "  OVER");
}

// Random folds, edits and moves on a generated library: the view always shows
// all lines minus the folded ranges, the caret stays on a visible line, and
// every fold left is still a block of the text.
TEST_F(FoldingTest, RandomFoldsAndEditsStaySound) {
    // A fixed seed makes every round repeat exactly, so the round/step pair in a failure message
    // can be replayed.
    std::mt19937 rng(2026);
    const char* const lines[] = {"::", ";", "{", "}", "  DUP", "  ( note", "  end )", "CODE", "ENDCODE",
                                 "  SWAP ;", "NULLNAME X", ""};
    for (int round = 0; round < 20; ++round) {
        std::string text;
        for (int i = 0; i < 120; ++i) text += std::string(lines[rng() % std::size(lines)]) + "\n";
        editor.LoadFromBytes(text);
        for (int step = 0; step < 150; ++step) {
            const int y = 1 + static_cast<int>(rng() % editor.LineCount());
            switch (rng() % 12) {
                case 0: commands.FoldAllDefinitions(); break;
                case 1: commands.ToggleAt(y); break;
                // Moves the caret to the nearest visible line at or above y before folding there.
                case 2: editor.MoveCaret({1, editor.Folds().VisibleAtOrAbove(y)}, false); commands.Fold(); break;
                case 3: editor.CommandProcessor(ecDown); break;
                case 4: editor.CommandProcessor(ecPageUp); break;
                // One of five characters that make, break or glue delimiters.
                case 5: editor.CommandProcessor(ecChar, "x;{} "[rng() % 5]); break;
                case 6: editor.CommandProcessor(ecDeleteLastChar); break;
                case 7: editor.CommandProcessor(ecLineBreak); break;
                case 8: editor.CommandProcessor(ecDeleteLine); break;
                case 9: editor.Undo(); break;
                case 10: editor.Redo(); break;
                default: editor.SetCaretXY({1, y}); break;
            }
            ASSERT_FALSE(editor.Folds().IsHidden(editor.CaretY())) << round << "/" << step;
            ASSERT_FALSE(editor.Folds().IsHidden(editor.TopLine())) << round << "/" << step;
            // Indexed by line number with slot 0 unused; a fold hides the lines strictly between
            // its Header and Last.
            std::vector<bool> hidden(static_cast<std::size_t>(editor.LineCount() + 1), false);
            for (const TFold& f : Folds()) {
                ASSERT_LE(f.Last, editor.LineCount());
                for (int n = f.Header + 1; n < f.Last; ++n) hidden[static_cast<std::size_t>(n)] = true;
                // Scanning the current text again must still find a block that opens on the fold's
                // header and ends on its Last line.
                TEditorTokenSource source(editor);
                const std::vector<TFoldBlock> blocks = BlocksOpeningOn(source, f.Header);
                ASSERT_TRUE(std::any_of(blocks.begin(), blocks.end(), [&](const TFoldBlock& b) { return b.Last == f.Last; }))
                    << round << "/" << step << " fold " << f.Header << "-" << f.Last;
            }
            // The lines from 1 that no fold hides; the view must show exactly that many rows.
            const int visible = static_cast<int>(std::count(hidden.begin() + 1, hidden.end(), false));
            ASSERT_EQ(editor.VisibleLineCount(), visible) << round << "/" << step;
        }
    }
}

}  // namespace
}  // namespace orbelin
