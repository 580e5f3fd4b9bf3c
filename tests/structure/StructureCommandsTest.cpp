// The structure commands on the editor core, and the marks that follow the caret
// and every edit.
#include <gtest/gtest.h>

#include "common/WorkProgress.h"
#include "editor/TmwCustomEdit.h"
#include "structure/DelimiterMarks.h"
#include "structure/StructureCommands.h"
#include "StopAtStep.h"

namespace orbelin {
namespace {

using test::TStopAtStep;

class StructureCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor.SetHighLighter(&syn);
        editor.SetLinesInWindow(3);
    }
    void TearDown() override { editor.SetHighLighter(nullptr); }
    void Load(const std::string& text) { editor.LoadFromBytes(text); }

    TktRPLsyn syn;
    TmwCustomEdit editor;
    TRecordingMessageSink messages;
    TStructureCommands commands{editor, messages};
};

TEST_F(StructureCommandsTest, CheckSelectsTheProblemAndSaysWhere) {
    Load("::\r\n  :: DUP\r\n  { ONE }\r\n;\r\n");
    commands.CheckStructure();
    ASSERT_EQ(messages.messages, std::vector<std::string>{"Line 1: '::' is never closed."});
    EXPECT_EQ(editor.BlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(editor.BlockEnd(), (TPoint{3, 1}));
    EXPECT_EQ(editor.SelText(), "::");
}

TEST_F(StructureCommandsTest, CheckOfABalancedSourceGivesTheCountsAndKeepsTheCaret) {
    Load(":: { } CODE\r\nENDCODE ;\r\n");
    editor.SetCaretXY({2, 2});
    commands.CheckStructure();
    EXPECT_EQ(messages.messages,
              std::vector<std::string>{"The structure is balanced: 1 secondaries, 1 lists, 1 code blocks."});
    EXPECT_EQ(editor.CaretXY(), (TPoint{2, 2}));
    EXPECT_FALSE(editor.SelAvail());
}


// A check of a long document reports line by line and can be stopped: then
// nothing is said and the caret stays.
TEST_F(StructureCommandsTest, ALongCheckReportsAndCanBeStopped) {
    std::string text = "::\r\n";
    for (int i = 0; i < 50000; ++i) text += "  DUP { ONE }\r\n";
    Load(text);  // the secondary is never closed: the check reads to the end
    TStopAtStep counting(0);
    editor.SetWorkProgress(&counting);
    commands.CheckStructure();
    EXPECT_EQ(counting.Whats, std::vector<std::string>{"Checking the structure..."});
    EXPECT_GT(counting.Steps, 1000);
    ASSERT_EQ(messages.messages.size(), 1u);
    messages.messages.clear();

    editor.MoveCaret({3, 7}, false);
    TStopAtStep stop(counting.Steps / 2);
    editor.SetWorkProgress(&stop);
    EXPECT_THROW(commands.CheckStructure(), EWorkCancelled);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(editor.CaretXY(), (TPoint{3, 7}));
    EXPECT_FALSE(editor.SelAvail());
    // The next walk starts afresh.
    editor.SetWorkProgress(nullptr);
    commands.CheckStructure();
    EXPECT_EQ(messages.messages, std::vector<std::string>{"Line 1: '::' is never closed."});
}

TEST_F(StructureCommandsTest, GoToDefinitionShowsItsLineWithTheLineBefore) {
    Load("RPL\r\nNULLNAME MIMENU ( -> {} )\r\n:: ;\r\n\r\n\r\n\r\n:: MIMENU UNKNOWN ;\r\n");
    editor.SetTopLine(5);
    editor.SetCaretXY({6, 7});
    commands.GoToDefinition();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(editor.CaretXY(), (TPoint{10, 2}));
    EXPECT_EQ(editor.TopLine(), 1);

    editor.SetCaretXY({14, 7});
    commands.GoToDefinition();
    EXPECT_EQ(messages.messages, std::vector<std::string>{"No definition of 'UNKNOWN' in this document."});
    EXPECT_EQ(editor.CaretXY(), (TPoint{14, 7}));
}

// A jump far down the document lands a third of the way down the view, one
// within the view does not scroll, and the check's problem is shown the same way.
TEST_F(StructureCommandsTest, JumpsShowTheirTargetWithTheLinesBeforeIt) {
    editor.SetLinesInWindow(9);
    std::string text = "NULLNAME FIRST\r\n";
    for (int line = 2; line <= 59; ++line) text += "DUP\r\n";
    text += "NULLNAME LATER\r\n:: FIRST LATER ;\r\n::\r\n";  // lines 60 to 62
    Load(text);

    editor.SetCaretXY({12, 61});
    commands.GoToDefinition();
    EXPECT_EQ(editor.CaretXY(), (TPoint{10, 60}));
    EXPECT_EQ(editor.TopLine(), 54);  // the last possible top: line 62 on the last row

    editor.SetCaretXY({5, 61});
    commands.GoToDefinition();
    EXPECT_EQ(editor.CaretXY(), (TPoint{10, 1}));
    EXPECT_EQ(editor.TopLine(), 1);

    editor.SetTopLine(20);
    editor.SetCaretXY({1, 2});
    commands.CheckStructure();
    EXPECT_EQ(editor.SelText(), "::");
    EXPECT_EQ(editor.CaretY(), 62);
    EXPECT_EQ(editor.TopLine(), 54);

    editor.SetTopLine(1);
    editor.SetCaretXY({12, 61});
    editor.SetTopLine(52);
    commands.GoToDefinition();  // line 60 is in view: the view stays
    EXPECT_EQ(editor.TopLine(), 52);
}

// The message quotes a long word by its start only, so the box stays narrow.
TEST_F(StructureCommandsTest, GoToDefinitionShortensALongWordInItsMessage) {
    Load(":: " + std::string(800, 'W') + " ;\r\n");
    editor.SetCaretXY({5, 1});
    commands.GoToDefinition();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "No definition of '" + std::string(40, 'W') + "\xE2\x80\xA6' in this document.");
}

TEST_F(StructureCommandsTest, MarksFollowTheCaretAndEveryEdit) {
    TDelimiterMarks marks(editor);
    Load(":: DUP\r\n;\r\n");
    auto shown = [&] {
        std::vector<TLineMark> m;
        marks.LineMarks(1, editor.LineCount(), m);
        return m;
    };
    editor.SetCaretXY({1, 1});
    std::vector<TLineMark> m = shown();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].Line, 1);
    EXPECT_EQ(m[0].Column, 1);
    EXPECT_EQ(m[0].Length, 2);
    EXPECT_EQ(m[1].Line, 2);
    EXPECT_EQ(m[1].Column, 1);
    EXPECT_EQ(m[0].Color, TDelimiterMarks::kPartnerColor);

    // Only the lines asked for.
    std::vector<TLineMark> firstLine;
    marks.LineMarks(1, 1, firstLine);
    EXPECT_EQ(firstLine.size(), 1u);

    // The closer goes into a comment: the opener is left alone.
    editor.SetCaretXY({1, 2});
    editor.CommandProcessor(ecChar, '(');
    editor.CommandProcessor(ecChar, ' ');
    editor.SetCaretXY({1, 1});
    m = shown();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].Color, TDelimiterMarks::kUnpartneredColor);

    editor.SetCaretXY({5, 1});
    EXPECT_TRUE(shown().empty());
}

}  // namespace
}  // namespace orbelin
