// The highlighter host contract: every start state handed out is the one a full
// scan from the top gives; after a change the rescan stops at the first line whose
// derived state equals the stored one; nothing is scanned before it is asked for.

#include <gtest/gtest.h>

#include <random>

#include "EditorTestSupport.h"
#include "editor/LineStore.h"
#include "highlighter/TktRPLsyn.h"

namespace orbelin {
namespace {

using test::AllLines;
using test::ReferenceStates;
using test::TCountingHighLighter;

std::vector<int> EditorStates(TmwCustomEdit& e) {
    std::vector<int> states;
    for (int n = 1; n <= e.LineCount(); ++n) states.push_back(e.LineStartState(n));
    return states;
}

class LineStatesTest : public ::testing::Test {
protected:
    void Load(const std::string& text) {
        e.LoadFromBytes(text);
        e.SetHighLighter(&h);
        h.linesScanned = 0;
        h.scannedIndexes.clear();
    }
    void ForgetScans() {
        h.linesScanned = 0;
        h.scannedIndexes.clear();
    }
    TCountingHighLighter h;
    TmwCustomEdit e;
};

TEST_F(LineStatesTest, NothingIsScannedUntilAskedAndThenOnlyUpToTheLine) {
    Load("a\nb\nc\nd\ne\nf");
    EXPECT_EQ(h.linesScanned, 0);
    EXPECT_EQ(e.LineStartState(1), 0);
    EXPECT_EQ(h.linesScanned, 0);  // line 1 starts from ResetState
    e.LineStartState(4);
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{0, 1, 2}));
    e.LineStartState(3);
    e.LineStartState(4);
    EXPECT_EQ(h.linesScanned, 3);  // stored, not scanned again
}

TEST_F(LineStatesTest, RescanAfterChangeStopsAtFirstUnchangedState) {
    Load("x\ny\nz\n)\nw\nv");
    e.LineStartState(6);
    ForgetScans();
    e.SetCaretXY({1, 2});
    e.SetSelText("( ");  // opens a comment that line 4 closes
    EXPECT_EQ(h.linesScanned, 0);
    EXPECT_EQ(EditorStates(e), (std::vector<int>{0, 0, 1, 1, 0, 0}));
    // Line 2 gives line 3's state, ... line 4 gives line 5's, which is as stored.
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{1, 2, 3}));
}

TEST_F(LineStatesTest, ChangeThatKeepsStateRescansOneLine) {
    Load("a\nb\nc\nd\ne\nf");
    e.LineStartState(6);
    ForgetScans();
    e.SetCaretXY({2, 3});
    e.CommandProcessor(ecChar, 'q');
    EXPECT_EQ(EditorStates(e), ReferenceStates(h, AllLines(e)));
    ForgetScans();
    e.SetCaretXY({2, 3});
    e.CommandProcessor(ecChar, 'r');
    e.LineStartState(6);
    EXPECT_EQ(h.scannedIndexes, (std::vector<int>{2}));
}

TEST_F(LineStatesTest, EditNearTopOfLongTextScansOnlyWhatIsAsked) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "word " + std::to_string(i) + "\n";
    Load(text);
    e.LineStartState(100000);
    ForgetScans();
    // Every following line now starts inside the comment.
    e.SetCaretXY({1, 1});
    e.SetSelText("( ");
    EXPECT_EQ(e.LineStartState(40), 1);
    EXPECT_EQ(h.linesScanned, 39);
    // Closed again before anything further down was asked for: the rescan runs
    // into the states stored before the comment and stops there.
    e.SetCaretXY({1, 1});
    e.CommandProcessor(ecDeleteChar);
    e.CommandProcessor(ecDeleteChar);
    ForgetScans();
    EXPECT_EQ(e.LineStartState(40), 0);
    EXPECT_EQ(e.LineStartState(100000), 0);
    EXPECT_EQ(h.linesScanned, 40);
    // Asking for the end with the comment open scans everything, once.
    e.SetSelText("( ");
    EXPECT_EQ(e.LineStartState(100000), 1);
    ForgetScans();
    EXPECT_EQ(e.LineStartState(99999), 1);
    EXPECT_EQ(h.linesScanned, 0);
}

TEST_F(LineStatesTest, EditsStackedBeforeAnyQueryStayExact) {
    Load("a\n( \nb\n) \nc\nd\n( \ne\nf");
    e.LineStartState(9);
    ForgetScans();
    e.SetCaretXY({1, 9});
    e.SetSelText(") ");
    e.SetCaretXY({1, 1});
    e.SetSelText("( \n");
    e.SetCaretXY({1, 5});
    e.CommandProcessor(ecDeleteLine);
    EXPECT_EQ(EditorStates(e), ReferenceStates(h, AllLines(e)));
}

TEST_F(LineStatesTest, DeletingFirstLineRestartsFromResetState) {
    Load("( \na\nb");
    e.LineStartState(3);
    e.SetCaretXY({1, 1});
    e.CommandProcessor(ecDeleteLine);
    EXPECT_EQ(EditorStates(e), (std::vector<int>{0, 0}));
}

TEST_F(LineStatesTest, DeletingFirstLineWhileTheNextIsStillStale) {
    Load("a ( \nb\nc");
    e.LineStartState(3);
    e.SetCaretXY({1, 1});
    e.CommandProcessor(ecDeleteChar);  // line 2 now waits to be compared
    e.CommandProcessor(ecDeleteLine);  // and moves up to be the first line
    EXPECT_EQ(EditorStates(e), ReferenceStates(h, AllLines(e)));
}

// Random edits, undos and redos with random queries in between; every state the
// editor hands out must match a scan from the top.
TEST_F(LineStatesTest, RandomEditsMatchFullScan) {
    std::mt19937 rng(12345);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* pieces[] = {"( ", ") ", "CODE ", "RPL ", "x ", "\n", "\r\n", "( \n) ", "CODE\n\nRPL\n", "y"};
    TCountingHighLighter reference;
    for (int round = 0; round < 30; ++round) {
        std::string text;
        for (int i = 0; i < 40; ++i) text += std::string(pieces[pick(10)]) + (pick(3) == 0 ? "\n" : "");
        Load(text);
        for (int step = 0; step < 60; ++step) {
            const int y = 1 + pick(e.LineCount());
            const TPoint at{1 + pick(static_cast<int>(e.Line(y).size()) + 1), y};
            switch (pick(8)) {
            case 0: case 1: case 2:
                e.SetCaretXY(at);
                e.SetSelText(pieces[pick(10)]);
                break;
            case 3: {
                e.SetBlockBegin(at);
                const int y2 = std::min(e.LineCount(), y + pick(4));
                e.SetBlockEnd({1 + pick(static_cast<int>(e.Line(y2).size()) + 1), y2});
                e.CommandProcessor(ecDeleteChar);
                break;
            }
            case 4: e.SetCaretXY(at), e.CommandProcessor(ecDeleteLine); break;
            case 5: e.Undo(); break;
            case 6: e.Redo(); break;
            case 7: e.SetCaretXY(at), e.CommandProcessor(ecLineBreak); break;
            }
            if (pick(3) == 0) {
                const int n = 1 + pick(e.LineCount());
                const std::vector<int> expected = ReferenceStates(reference, AllLines(e));
                ASSERT_EQ(e.LineStartState(n), expected[static_cast<std::size_t>(n - 1)])
                    << "round " << round << " step " << step << " line " << n;
            }
        }
        ASSERT_EQ(EditorStates(e), ReferenceStates(reference, AllLines(e))) << "round " << round;
    }
}

TEST_F(LineStatesTest, AttributeChangeNotifiesWithoutRescan) {
    Load("a\nb");
    e.LineStartState(2);
    ForgetScans();
    unsigned what = 0;
    e.AddChangeHandler([&](const TEditorChange& c) { what |= c.What; });
    EXPECT_FALSE(e.AnyAttributeBold());
    h.Attr().SetStyle(fsBold);
    EXPECT_TRUE(what & TEditorChange::chAttributes);
    EXPECT_TRUE(e.AnyAttributeBold());
    EXPECT_EQ(h.linesScanned, 0);
}

TEST_F(LineStatesTest, LettingGoOfHighlighterStopsItsNotices) {
    Load("a");
    int notices = 0;
    e.AddChangeHandler([&](const TEditorChange& c) { notices += (c.What & TEditorChange::chAttributes) ? 1 : 0; });
    e.SetHighLighter(nullptr);
    h.Attr().SetStyle(fsItalic);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(e.LineStartState(1), 0);
    {
        TmwCustomEdit other;
        other.SetHighLighter(&h);
    }
    h.Attr().SetStyle(fsBold);  // the destroyed editor is no longer a host
}

TEST(RplLineStates, FollowLanguagesAndCommentsOfRealHighlighter) {
    TktRPLsyn rpl;
    TktRPLsyn reference;
    TmwCustomEdit e;
    e.LoadFromBytes("::\nCODE\n  A=0 A\n( comment\nstill )\nENDCODE\n( rpl\ncomment )\n;");
    e.SetHighLighter(&rpl);
    const std::vector<int> states = EditorStates(e);
    EXPECT_EQ(states, ReferenceStates(reference, AllLines(e)));
    EXPECT_EQ(states[2] & 0xFF, rsASM);
    EXPECT_EQ(states[4] & 0xFF, rsComRpl);
    EXPECT_EQ(states[5] & 0xFF, rsASM);  // the comment returns to assembler
    EXPECT_EQ(states[7] & 0xFF, rsComRpl);
    EXPECT_EQ(states[8] & 0xFF, rsRPL);
    // Typing "( " at the top puts the whole text in a comment up to "still )".
    e.SetCaretXY({1, 1});
    e.SetSelText("( ");
    EXPECT_EQ(EditorStates(e), ReferenceStates(reference, AllLines(e)));
}

TEST(RplLineStates, BaseRangeAssemblerStartsFirstLineInAssembler) {
    TktRPLsyn rpl;
    rpl.SetBaseRange(rsASM);
    TmwCustomEdit e;
    e.LoadFromBytes("A=0 A");
    e.SetHighLighter(&rpl);
    EXPECT_EQ(e.LineStartState(1) & 0xFF, rsASM);
}

// ---- The compact line store ---------------------------------------------------

TEST(LineStore, ManyRewritesPackAndKeepEveryLine) {
    TLineStore store;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += std::string(700, static_cast<char>('a' + i % 26)) + "\r\n";
    store.Load(std::move(text));
    std::vector<std::string> expected;
    for (int i = 0; i < store.Count(); ++i) expected.emplace_back(store.Text(i));
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < store.Count(); ++i) {
            std::string line = expected[static_cast<std::size_t>(i)];
            line[rng() % line.size()] = 'Z';
            line += std::to_string(round);
            expected[static_cast<std::size_t>(i)] = line;
            store.SetText(i, line);
            store.SetState(i, i);
        }
    }
    // Lines inserted and deleted in the middle.
    store.Replace(10, 2, {"x", "y", "z"});
    expected.erase(expected.begin() + 10, expected.begin() + 12);
    expected.insert(expected.begin() + 10, {"x", "y", "z"});
    ASSERT_EQ(store.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < store.Count(); ++i) ASSERT_EQ(store.Text(i), expected[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(store.State(9), 9);
    EXPECT_EQ(store.State(2999), 2998);
    // Dead copies were dropped: far less than the four versions of every line.
    EXPECT_LT(store.MemoryBytes(), 3u * 3000 * 710);
}

TEST(LineStore, RandomInsertsAndDeletesMatchPlainList) {
    TLineStore store;
    std::vector<std::string> expected;
    std::vector<int> states;
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
    store.Load(std::move(text));
    for (int i = 0; i < store.Count(); ++i) {
        expected.emplace_back(store.Text(i));
        states.push_back(i);
        store.SetState(i, i);
    }
    std::mt19937 rng(99);
    for (int step = 0; step < 5000; ++step) {
        const int count = store.Count();
        const int first = static_cast<int>(rng() % static_cast<unsigned>(count + 1));
        const int oldCount = first == count ? 0 : static_cast<int>(rng() % std::min(5u, static_cast<unsigned>(count - first) + 1));
        std::vector<std::string> texts(rng() % 5);
        for (auto& t : texts) t = "new " + std::to_string(step);
        if (count - oldCount + static_cast<int>(texts.size()) == 0) continue;
        // The state a new line inherits when lines are only inserted.
        const int inherited = (oldCount == 0 && first < count) ? states[static_cast<std::size_t>(first)] : 0;
        const int common = std::min(oldCount, static_cast<int>(texts.size()));
        store.Replace(first, oldCount, texts);
        expected.erase(expected.begin() + first, expected.begin() + first + oldCount);
        expected.insert(expected.begin() + first, texts.begin(), texts.end());
        std::vector<int> fresh(texts.size(), inherited);
        for (int i = 0; i < common; ++i) fresh[static_cast<std::size_t>(i)] = states[static_cast<std::size_t>(first + i)];
        states.erase(states.begin() + first, states.begin() + first + oldCount);
        states.insert(states.begin() + first, fresh.begin(), fresh.end());
        ASSERT_EQ(store.Count(), static_cast<int>(expected.size())) << step;
        const int probe = static_cast<int>(rng() % expected.size());
        ASSERT_EQ(store.Text(probe), expected[static_cast<std::size_t>(probe)]) << step;
        ASSERT_EQ(store.State(probe), states[static_cast<std::size_t>(probe)]) << step;
    }
    for (int i = 0; i < store.Count(); ++i) {
        ASSERT_EQ(store.Text(i), expected[static_cast<std::size_t>(i)]) << i;
        ASSERT_EQ(store.State(i), states[static_cast<std::size_t>(i)]) << i;
    }
}

}  // namespace
}  // namespace orbelin
