// Lazy line states. First TLineStates on its own, driven by a host in miniature:
// every state it hands out is the one a scan from the top gives; after a change
// the rescan stops at the first line whose derived state equals the stored one;
// nothing is derived before it is asked for. Then the same promises through the
// editor with real highlighters (the highlighter host contract), and the compact
// line store the states live in.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>

#include "EditorTestSupport.h"
#include "FailingAllocations.h"
#include "editor/LineStates.h"
#include "editor/LineStore.h"
#include "highlighter/TktRPLsyn.h"

namespace orbelin {
namespace {

// ---- TLineStates on its own -----------------------------------------------------

// A line "(" opens a comment (state 1), a line ")" closes it (state 0); any other
// line ends in the state it starts in.
int EndState(std::string_view text, int start) {
    if (text == "(") return 1;
    if (text == ")") return 0;
    return start;
}

// Drives TLineStates as the editor does, over a line store; records which lines
// it scans.
struct TMiniHost {
    explicit TMiniHost(std::string text, int firstState = 0) {
        store.Load(std::move(text));
        states.Reset(firstState);
        this->firstState = firstState;
    }
    int StartState(int index) {
        while (!states.Known(index)) {
            const int k = states.FirstUnknown() - 1;
            scanned.push_back(k);
            states.Derive(EndState(store.Text(k), states.State(k)));
        }
        return states.State(index);
    }
    std::vector<int> AllStates() {
        std::vector<int> all;
        for (int i = 0; i < store.Count(); ++i) all.push_back(StartState(i));
        return all;
    }
    std::vector<int> Reference() const {
        std::vector<int> all;
        int state = firstState;
        for (int i = 0; i < store.Count(); ++i) {
            all.push_back(state);
            state = EndState(store.Text(i), state);
        }
        return all;
    }
    void Replace(int first, int oldCount, const std::vector<std::string>& texts) {
        store.Replace(first, oldCount, texts);
        states.LinesReplaced(first, oldCount, static_cast<int>(texts.size()));
    }

    TLineStore store;
    TLineStates states{store};
    int firstState = 0;
    std::vector<int> scanned;
};

TEST(LineStates, NothingIsDerivedUntilAskedAndThenOnlyUpToTheLine) {
    TMiniHost host("a\n(\nb\n)\nc");
    EXPECT_EQ(host.states.FirstUnknown(), 1);
    EXPECT_EQ(host.StartState(0), 0);
    EXPECT_TRUE(host.scanned.empty()) << "line 0 starts in the first state";
    EXPECT_EQ(host.StartState(3), 1);
    EXPECT_EQ(host.scanned, (std::vector<int>{0, 1, 2}));
    host.StartState(2);
    EXPECT_EQ(host.scanned.size(), 3u) << "stored, not derived again";
}

// Each case: the text, every state known, then one replacement; the lines the
// next full query scans, and the states it gives.
struct TReplaceCase {
    const char* name;
    const char* text;
    int first, oldCount;
    std::vector<std::string> texts;
    std::vector<int> scanned;
};

void PrintTo(const TReplaceCase& c, std::ostream* os) { *os << c.name; }

class LineStatesReplace : public ::testing::TestWithParam<TReplaceCase> {};

TEST_P(LineStatesReplace, RescanStopsAtTheFirstUnchangedState) {
    const TReplaceCase& c = GetParam();
    TMiniHost host(c.text);
    host.AllStates();
    host.scanned.clear();
    host.Replace(c.first, c.oldCount, c.texts);
    EXPECT_EQ(host.AllStates(), host.Reference());
    EXPECT_EQ(host.scanned, c.scanned);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineStatesReplace,
    ::testing::Values(
        // The changed line still ends as before: the next line is compared, equal.
        TReplaceCase{"KeepsItsEndState", "a\nb\nc\nd", 1, 1, {"x"}, {1}},
        // A comment opens: its lines follow until the old ")" gives the old state.
        TReplaceCase{"OpensAComment", "a\nb\nc\n)\nd\ne", 1, 1, {"("}, {1, 2, 3}},
        // No ")" below: the change reaches the last line.
        TReplaceCase{"OpensACommentToTheEnd", "a\nb\nc\nd", 0, 1, {"("}, {0, 1, 2}},
        // Lines inserted: the new ones are derived, the old line after them compared.
        TReplaceCase{"InsertsLines", "a\nb\nc", 1, 0, {"x", "y"}, {1, 2}},
        // The first line deleted: the new first line starts in the first state and
        // the line after it is compared.
        TReplaceCase{"DeletesTheFirstLine", "(\na\nb", 0, 1, {}, {0}},
        // A comment line deleted: everything after it changes.
        TReplaceCase{"DeletesAnOpeningLine", "a\n(\nb\nc", 1, 1, {}, {0, 1}}),
    [](const ::testing::TestParamInfo<TReplaceCase>& info) { return std::string(info.param.name); });

TEST(LineStates, TheFirstLineAlwaysStartsInTheFirstState) {
    TMiniHost host("a\n)\nb", 1);  // the text starts inside a comment
    EXPECT_EQ(host.AllStates(), (std::vector<int>{1, 1, 0}));
    host.Replace(0, 2, {});
    EXPECT_EQ(host.AllStates(), (std::vector<int>{1}));
}

TEST(LineStates, AScannedLineDerivesOnlyTheFirstUnknownLine) {
    TMiniHost host("a\n(\nb\nc");
    host.StartState(1);
    ASSERT_EQ(host.states.FirstUnknown(), 2);
    host.states.LineScanned(0, 7);  // line 1 is known already: nothing happens
    EXPECT_EQ(host.states.State(1), 0);
    host.states.LineScanned(1, 1);
    EXPECT_TRUE(host.states.Known(2));
    EXPECT_EQ(host.states.State(2), 1);
    host.StartState(3);
    host.states.LineScanned(3, 5);  // the last line: no next line to derive
    EXPECT_EQ(host.states.FirstUnknown(), 4);
    // After an edit the scanned line's end is compared like a derived one.
    host.Replace(2, 1, {"x"});
    ASSERT_EQ(host.states.FirstUnknown(), 3);
    host.states.LineScanned(2, 1);  // line 3 starts as it did: nothing more to derive
    host.scanned.clear();
    EXPECT_EQ(host.AllStates(), host.Reference());
    EXPECT_TRUE(host.scanned.empty());
}

// Random replacements and queries; every state handed out matches a scan from
// the top.
TEST(LineStates, RandomReplacementsMatchAFullScan) {
    std::mt19937 rng(2026);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* lines[] = {"(", ")", "a", "b"};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        for (int i = 0; i < 30; ++i) text += std::string(lines[pick(4)]) + "\n";
        TMiniHost host(text, pick(2));
        for (int step = 0; step < 80; ++step) {
            const int count = host.store.Count();
            const int first = pick(count);
            const int oldCount = std::min(pick(4), count - first);
            std::vector<std::string> texts(static_cast<std::size_t>(pick(4)));
            for (auto& t : texts) t = lines[pick(4)];
            if (count - oldCount + static_cast<int>(texts.size()) == 0) texts.push_back("a");
            host.Replace(first, oldCount, texts);
            if (pick(3) == 0) {
                const int n = pick(host.store.Count());
                ASSERT_EQ(host.StartState(n), host.Reference()[static_cast<std::size_t>(n)])
                    << "round " << round << " step " << step;
            }
            if (pick(5) == 0) {
                // A walk that scans a known line hands its end over.
                const int k = pick(host.states.FirstUnknown());
                host.states.LineScanned(k, EndState(host.store.Text(k), host.states.State(k)));
            }
        }
        ASSERT_EQ(host.AllStates(), host.Reference()) << "round " << round;
    }
}

// ---- Through the editor: the highlighter host contract ----------------------------

using test::AllLines;
using test::ReferenceStates;
using test::TTestHighLighter;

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
    TTestHighLighter h;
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
// Random edits, Undo and Redo against a scan from the top; also with texts and
// deletions large enough that whole lines move out and back in with their
// states (compared, not derived, when they come back).
TEST_F(LineStatesTest, RandomEditsMatchFullScan) {
    struct TSize {
        int pieces;   // of the text
        int maxSpan;  // lines a deletion reaches below its start
    };
    for (const TSize size : {TSize{40, 4}, TSize{600, 300}}) {
        std::mt19937 rng(12345);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const char* pieces[] = {"( ", ") ", "CODE ", "RPL ", "x ", "\n", "\r\n", "( \n) ", "CODE\n\nRPL\n", "y"};
        TTestHighLighter reference;
        for (int round = 0; round < 30; ++round) {
            std::string text;
            for (int i = 0; i < size.pieces; ++i) text += std::string(pieces[pick(10)]) + (pick(3) == 0 ? "\n" : "");
            Load(text);
            e.SetMaxUndo(20);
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
                    const int y2 = std::min(e.LineCount(), y + pick(size.maxSpan));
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
                        << "size " << size.pieces << " round " << round << " step " << step << " line " << n;
                }
            }
            ASSERT_EQ(EditorStates(e), ReferenceStates(reference, AllLines(e)))
                << "size " << size.pieces << " round " << round;
        }
    }
}

// Lines deleted and brought back by Undo keep their states: a jump to the end
// afterwards scans the line before them and the one after them, not all of
// them; a comment opened above them in between still reaches them.
TEST_F(LineStatesTest, LinesBroughtBackByUndoKeepTheirStates) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += i % 7 == 0 ? "( comment\n" : i % 7 == 3 ? ") x\n" : "KEY text\n";
    TTestHighLighter reference;
    // Lines in the middle, and everything (nothing stays below them to compare).
    for (const auto& [from, to] : {std::pair{TPoint{3, 10}, TPoint{2, 2900}}, std::pair{TPoint{1, 1}, TPoint{1, 3001}}}) {
        Load(text);
        e.SetMaxUndo(10);
        e.LineStartState(e.LineCount());
        e.SetBlockBegin(from);
        e.SetBlockEnd(to);
        e.CommandProcessor(ecDeleteChar);
        e.LineStartState(e.LineCount());
        ForgetScans();
        e.Undo();
        e.LineStartState(e.LineCount());
        EXPECT_LE(h.linesScanned, 4) << "the lines put back are compared, not derived";
        EXPECT_EQ(EditorStates(e), ReferenceStates(reference, AllLines(e)));
    }
    // The same after the text above them changed the way they start.
    e.Redo();
    e.SetCaretXY({1, 5});
    e.SetSelText("( ");
    e.SetCaretXY({1, 1});
    e.Undo();
    e.Undo();
    EXPECT_EQ(EditorStates(e), ReferenceStates(reference, AllLines(e)));
}

TEST_F(LineStatesTest, AttributeChangeNotifiesWithoutRescan) {
    Load("a\nb");
    e.LineStartState(2);
    ForgetScans();
    unsigned what = 0;
    e.AddChangeHandler([&](const TEditorChange& c) { what |= c.What; });
    EXPECT_FALSE(e.AnyAttributeBold());
    h.Attr(TTestHighLighter::kText).SetStyle(fsBold);
    EXPECT_TRUE(what & TEditorChange::chAttributes);
    EXPECT_TRUE(e.AnyAttributeBold());
    EXPECT_EQ(h.linesScanned, 0);
}

TEST_F(LineStatesTest, LettingGoOfHighlighterStopsItsNotices) {
    Load("a");
    int notices = 0;
    e.AddChangeHandler([&](const TEditorChange& c) { notices += (c.What & TEditorChange::chAttributes) ? 1 : 0; });
    e.SetHighLighter(nullptr);
    h.Attr(TTestHighLighter::kText).SetStyle(fsItalic);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(e.LineStartState(1), 0);
    // An editor that goes lets go of its highlighter as well: the highlighter
    // goes on notifying the hosts it still has, and only them.
    int otherNotices = 0;
    {
        TmwCustomEdit other;
        other.SetHighLighter(&h);
        other.AddChangeHandler([&](const TEditorChange& c) { otherNotices += (c.What & TEditorChange::chAttributes) ? 1 : 0; });
        h.Attr(TTestHighLighter::kText).SetStyle(fsUnderline);
        EXPECT_EQ(otherNotices, 1);
    }
    e.SetHighLighter(&h);
    h.Attr(TTestHighLighter::kText).SetStyle(fsBold);
    EXPECT_EQ(otherNotices, 1);
    EXPECT_EQ(notices, 1);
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

// Typing into the last line of a loaded text, a one-line file above all, changes
// it where it stands: into the room the reader left after the text, with no copy
// of the line.
TEST(LineStore, TheLastLoadedLineGrowsWhereItStands) {
    for (const std::string end : {"", "\n", "\r\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(end));
        TLineStore store;
        std::string text(1u << 20, 'w');
        text.insert(0, "first\n");
        text += end;
        text.reserve(text.size() + 4096);
        store.Load(std::move(text));
        ASSERT_EQ(store.Count(), 2);
        const char* where = store.Text(1).data();
        const std::size_t memory = store.MemoryBytes();
        std::string expected(store.Text(1));
        for (int i = 0; i < 50; ++i) {
            store.Splice(1, expected.size(), 0, "k");
            expected += 'k';
        }
        store.Splice(1, 3, 2, "");  // and a deletion inside it
        expected.erase(3, 2);
        EXPECT_EQ(store.Text(1), expected);
        EXPECT_EQ(store.Text(1).data(), where);
        EXPECT_EQ(store.MemoryBytes(), memory);
        EXPECT_EQ(store.Text(0), "first");
    }
}

// Splices anywhere, on lines loaded, rewritten, inserted and deleted, the last
// one most of all, and text taken from the store itself: every line reads as a
// plain list of strings says.
TEST(LineStore, RandomSplicesMatchPlainList) {
    for (const char* loaded : {"a\nbb\nccc", "a\r\nbb\r\n", "only", "", "x\n\n"}) {
        SCOPED_TRACE(loaded);
        TLineStore store;
        std::string bytes(loaded);
        bytes.reserve(64);
        store.Load(std::move(bytes));
        std::vector<std::string> expected;
        for (int i = 0; i < store.Count(); ++i) expected.emplace_back(store.Text(i));
        std::mt19937 rng(5);
        for (int step = 0; step < 3000; ++step) {
            const int count = store.Count();
            switch (rng() % 6) {
                case 0: {  // a line inserted or deleted at the end, or in the middle
                    const int at = rng() % 2 ? count : static_cast<int>(rng() % static_cast<unsigned>(count + 1));
                    store.Replace(at, 0, {"new" + std::to_string(step)});
                    expected.insert(expected.begin() + at, "new" + std::to_string(step));
                    break;
                }
                case 1:
                    if (count > 1) {
                        const int at = rng() % 2 ? count - 1 : static_cast<int>(rng() % static_cast<unsigned>(count));
                        store.Replace(at, 1, std::vector<std::string>{});
                        expected.erase(expected.begin() + at);
                    }
                    break;
                default: {  // a splice, mostly on the last line
                    const int line = rng() % 3 ? count - 1 : static_cast<int>(rng() % static_cast<unsigned>(count));
                    std::string& e = expected[static_cast<std::size_t>(line)];
                    const std::size_t at = rng() % (e.size() + 1);
                    const std::size_t removed = rng() % (e.size() - at + 1);
                    // Sometimes the inserted text is a piece of the store itself.
                    const std::string_view own = store.Text(static_cast<int>(rng() % static_cast<unsigned>(count)));
                    const std::string_view text = rng() % 4 == 0 ? own.substr(0, std::min<std::size_t>(own.size(), 3))
                                                                 : std::string_view("xyz").substr(rng() % 3);
                    const std::string inserted(text);
                    store.Splice(line, at, removed, text);
                    e.replace(at, removed, inserted);
                }
            }
            ASSERT_EQ(store.Count(), static_cast<int>(expected.size())) << step;
            const int probe = static_cast<int>(rng() % expected.size());
            ASSERT_EQ(store.Text(probe), expected[static_cast<std::size_t>(probe)]) << step;
            ASSERT_EQ(store.Text(store.Count() - 1), expected.back()) << step;
        }
        for (int i = 0; i < store.Count(); ++i) ASSERT_EQ(store.Text(i), expected[static_cast<std::size_t>(i)]) << i;
    }
}


// Lines given instead of found (a text rebuilt from a loaded one by replaying
// edits on it): the pieces of the bytes stay where they are, other lines are
// copied, and the store edits on as after any load, its last line included.
TEST(LineStore, GivenLinesKeepTheirPlaceInTheBytes) {
    // A line is a piece of the bytes (at, length) or a text of its own.
    struct TLine {
        std::size_t at;
        std::size_t length;
        const char* own;
    };
    struct TCase {
        std::string bytes;
        std::vector<TLine> lines;
    };
    const std::string wide(100000, 'w');
    const TCase cases[] = {
        {"ab\ncd", {{0, 2, nullptr}, {3, 2, nullptr}}},  // short enough to live inside the string
        {"ab\ncd", {{0, 2, nullptr}, {0, 0, "new"}, {3, 2, nullptr}}},
        {"", {}},
        {"", {{0, 0, "x"}, {0, 0, ""}}},
        {"one\r\ntwo\r\nthree\r\n", {{0, 0, "zero"}, {5, 3, nullptr}, {10, 5, nullptr}}},
        {"one\r\ntwo", {{0, 3, nullptr}, {5, 3, nullptr}}},
        {wide + "\nlast", {{0, wide.size(), nullptr}, {0, 0, "between"}, {wide.size() + 1, 4, nullptr}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 20)) + " " + std::to_string(c.lines.size()));
        std::string bytes = c.bytes;
        std::vector<std::string> own;
        own.reserve(c.lines.size());
        std::vector<std::vector<std::string_view>> lines(1);
        std::vector<std::string> expected;
        std::size_t copied = 0;
        for (const TLine& line : c.lines) {
            std::string_view text;
            if (line.own) {
                text = own.emplace_back(line.own);
                copied += text.size();
            } else {
                text = std::string_view(bytes).substr(line.at, line.length);
            }
            if (lines.back().size() == 2) lines.emplace_back();
            lines.back().push_back(text);
            expected.emplace_back(text);
        }
        if (expected.empty()) expected.emplace_back();
        const char* const first = bytes.data();
        const std::size_t room = bytes.capacity();
        TLineStore store;
        store.Load(std::move(bytes), lines);
        for (std::string& o : own) std::fill(o.begin(), o.end(), '?');  // copies were taken

        ASSERT_EQ(store.Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < store.Count(); ++i) ASSERT_EQ(store.Text(i), expected[static_cast<std::size_t>(i)]) << i;
        if (room > 15 && !c.lines.empty() && !c.lines[0].own) {
            EXPECT_EQ(store.Text(0).data(), first);
        }
        // The bytes, the copied lines and a reference per line: nothing twice.
        EXPECT_LE(store.MemoryBytes(), room + std::max<std::size_t>(copied, 15) + 16 * expected.size());

        for (int i = 0; i < 30; ++i) {  // typing at the end of the last line
            const int last = store.Count() - 1;
            store.Splice(last, expected.back().size(), 0, "k");
            expected.back() += 'k';
        }
        store.Splice(0, 0, 0, "<");
        expected.front().insert(0, "<");
        store.Replace(1, 0, {"inserted"});
        expected.insert(expected.begin() + 1, "inserted");
        ASSERT_EQ(store.Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < store.Count(); ++i) EXPECT_EQ(store.Text(i), expected[static_cast<std::size_t>(i)]) << i;
    }
}

// Lines taken out as they are and put back later, in any order, with every
// other kind of change in between: the store and the lines it holds out keep
// their text, whichever way the references change hands (most of the lines
// at once, or a few).
TEST(LineStore, LinesTakenOutAndPutBackKeepTheirTextAmongOtherChanges) {
    TLineStore store;
    std::vector<std::string> expected;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + (i % 5 ? "\n" : "\tx\r\n");
    store.Load(std::move(text));
    for (int i = 0; i < store.Count(); ++i) expected.emplace_back(store.Text(i));
    struct THeld {
        TLineStore::TRun run;
        std::vector<std::string> lines;
    };
    std::vector<THeld> held;
    std::mt19937 rng(28);
    auto pick = [&](int below) { return below <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(below)); };
    for (int step = 0; step < 3000; ++step) {
        const int count = store.Count();
        const unsigned kind = rng() % 6;
        const int first = pick(count);
        if (kind <= 1) {
            // Replace lines, sometimes most of them, sometimes putting held lines back.
            const int most = count - first;
            const int oldCount = 1 + (rng() % 4 == 0 ? pick(most) : pick(std::min(most, 6)));
            std::string newText = "new " + std::to_string(step);
            if (rng() % 2) newText += "\nmore " + std::to_string(step);
            const bool putBack = kind == 1 && !held.empty();
            THeld in;
            if (putBack) {
                const std::size_t which = static_cast<std::size_t>(pick(static_cast<int>(held.size())));
                in = std::move(held[which]);
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
            }
            THeld out;
            const std::string tail = "tail " + std::to_string(step);
            store.Exchange(first, oldCount, newText, putBack ? &in.run : nullptr, tail, rng() % 3 ? &out.run : nullptr);
            EXPECT_TRUE(in.run.Empty());
            std::vector<std::string> fresh;
            for (std::size_t at = 0;;) {
                const std::size_t br = newText.find('\n', at);
                fresh.push_back(newText.substr(at, br == std::string::npos ? std::string::npos : br - at));
                if (br == std::string::npos) break;
                at = br + 1;
            }
            if (putBack) {
                fresh.insert(fresh.end(), in.lines.begin(), in.lines.end());
                fresh.push_back(tail);
            }
            if (!out.run.Empty()) {
                out.lines.assign(expected.begin() + first + 1, expected.begin() + first + oldCount - 1);
                held.push_back(std::move(out));
            }
            expected.erase(expected.begin() + first, expected.begin() + first + oldCount);
            expected.insert(expected.begin() + first, fresh.begin(), fresh.end());
        } else if (kind == 2) {
            const std::string piece = "typed" + std::to_string(step);
            const std::size_t at = expected[static_cast<std::size_t>(first)].size() / 2;
            store.Splice(first, at, 0, piece);
            expected[static_cast<std::size_t>(first)].insert(at, piece);
        } else if (kind == 3) {
            const std::string line = "set " + std::to_string(step);
            store.SetText(first, line);
            expected[static_cast<std::size_t>(first)] = line;
        } else if (kind == 4) {
            // Typing at the end of the last line, where it stands.
            store.Splice(count - 1, expected.back().size(), 0, "e");
            expected.back() += "e";
        } else if (held.size() > 3) {
            held.erase(held.begin());  // an old undo step dropped
        }
        ASSERT_EQ(store.Count(), static_cast<int>(expected.size())) << step;
        for (int i = 0; i < store.Count(); ++i)
            ASSERT_EQ(store.Text(i), expected[static_cast<std::size_t>(i)]) << "step " << step << " line " << i;
        for (const THeld& h : held) {
            ASSERT_EQ(h.run.Count(), static_cast<int>(h.lines.size())) << step;
            for (int i = 0; i < h.run.Count(); ++i)
                ASSERT_EQ(store.Text(h.run, i), h.lines[static_cast<std::size_t>(i)]) << "step " << step;
        }
        if (store.Count() < 50) {
            // Grow again so that large moves stay possible.
            std::string lines;
            for (int i = 0; i < 2000; ++i) lines += (i ? "\n" : "") + std::string("grown ") + std::to_string(i);
            store.Replace(store.Count(), 0, 2000, lines);
            for (int i = 0; i < 2000; ++i) expected.push_back("grown " + std::to_string(i));
        }
    }
}

// Taking edits back allocates nothing: lines put back with their run's room
// kept go out into that room again, and lines handed over come back into the
// references they took along; with room made for the bytes, neither step
// needs memory.
TEST(LineStore, LinesGoBackOutIntoTheRoomTheyLeftAndInAgainWithoutMemory) {
    TLineStore store;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
    store.Load(std::move(text));
    std::vector<std::string> original;
    for (int i = 0; i < store.Count(); ++i) original.emplace_back(store.Text(i));
    auto lines = [&store] {
        std::vector<std::string> out;
        for (int i = 0; i < store.Count(); ++i) out.emplace_back(store.Text(i));
        return out;
    };
    store.HoldPacking(true);
    // Most of the lines go out (their references are handed over), then come
    // back with the run keeping its room.
    TLineStore::TRun run;
    store.Exchange(10, 2000, "a", nullptr, "", &run);
    ASSERT_EQ(run.Count(), 1998);
    store.Exchange(10, 1, "line 10", &run, "line 2009", nullptr, true);
    ASSERT_TRUE(run.Empty());
    ASSERT_EQ(lines(), original);
    store.MakeRoom(64);
    {
        test::TFailingAllocations memory(0, test::TFailingAllocations::TFailing::FromThenOn);
        // Back out, into the room the run kept ...
        store.Exchange(10, 2000, "a", nullptr, "", &run);
        // ... and in again, into the references it took along.
        store.Exchange(10, 1, "line 10", &run, "line 2009", nullptr);
        EXPECT_FALSE(memory.Refused());
    }
    EXPECT_EQ(lines(), original);
    // The same with a few lines, which are copied rather than handed over.
    TLineStore::TRun few;
    store.Exchange(100, 300, "b", nullptr, "", &few);
    store.Exchange(100, 1, "line 100", &few, "line 399", nullptr, true);
    ASSERT_EQ(lines(), original);
    store.MakeRoom(64);
    {
        test::TFailingAllocations memory(0, test::TFailingAllocations::TFailing::FromThenOn);
        store.Exchange(100, 300, "b", nullptr, "", &few);
        store.Exchange(100, 1, "line 100", &few, "line 399", nullptr);
        // A line changed where it stands and changed back.
        store.Splice(5, 2, 1, "XYZ");
        store.Splice(5, 2, 3, "n");
        EXPECT_FALSE(memory.Refused());
    }
    EXPECT_EQ(lines(), original);
    store.HoldPacking(false);
}

// A loaded file costs its bytes and 8 bytes a line (and a few bytes more).
TEST(LineStore, ALoadedTextCostsEightBytesALine) {
    TLineStore store;
    std::string text;
    for (int i = 0; i < 100000; ++i) text += (i % 7 ? "  DUP " : "\t( c ") + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
    const std::size_t capacity = text.capacity();
    store.Load(std::move(text));
    ASSERT_EQ(store.Count(), 100000);
    EXPECT_LE(store.MemoryBytes(), capacity + 8u * 100000 + 64);
}

// Lines longer than a reference holds, and start states other than the
// highlighter's few, go through every change (rewritten, spliced, taken out
// and put back, packed) as a plain list says; and every change that needs a
// place for them either happens whole or, when memory runs out at any of its
// allocations, not at all.
TEST(LineStore, LongLinesAndUncommonStatesKeepThroughEveryChange) {
    const std::string longLine(70000, 'L');
    TLineStore store;
    std::string text;
    for (int i = 0; i < 400; ++i) text += (i % 50 == 7 ? longLine + std::to_string(i) : "line " + std::to_string(i)) + "\n";
    store.Load(std::move(text));
    std::vector<std::string> expected;
    std::vector<int> states;
    // States the highlighter uses (0-3, 0x102 ...) and others, negative too.
    const int kStates[] = {0, 1, 3, 0x102, 0x302, 4, 0x10000, -5, 123456};
    for (int i = 0; i < store.Count(); ++i) {
        expected.emplace_back(store.Text(i));
        states.push_back(kStates[i % 9]);
        store.SetState(i, states.back());
    }
    auto check = [&](int step) {
        ASSERT_EQ(store.Count(), static_cast<int>(expected.size())) << step;
        for (int i = 0; i < store.Count(); ++i) {
            ASSERT_EQ(store.Text(i), expected[static_cast<std::size_t>(i)]) << "step " << step << " line " << i;
            ASSERT_EQ(store.State(i), states[static_cast<std::size_t>(i)]) << "step " << step << " line " << i;
            ASSERT_EQ(store.HasTabs(i), expected[static_cast<std::size_t>(i)].find('\t') != std::string::npos);
        }
    };
    check(-1);
    struct THeld {
        TLineStore::TRun run;
        std::vector<std::string> lines;
        std::vector<int> states;
    };
    std::vector<THeld> held;
    std::mt19937 rng(40);
    auto pick = [&](int below) { return below <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(below)); };
    auto someText = [&](int step) {
        return rng() % 4 == 0 ? longLine.substr(0, 65530 + rng() % 10) + "\t" + std::to_string(step)
                              : "t" + std::to_string(step);
    };
    for (int step = 0; step < 600; ++step) {
        const int count = store.Count();
        const int first = pick(count);
        const unsigned kind = rng() % 5;
        if (kind == 0) {
            const int oldCount = 1 + pick(std::min(count - first, 30));
            const std::string newText = someText(step) + "\n" + someText(step);
            const bool putBack = !held.empty() && rng() % 2;
            THeld in;
            if (putBack) {
                in = std::move(held.back());
                held.pop_back();
            }
            THeld out;
            const std::string tail = someText(step);
            const int firstState = states[static_cast<std::size_t>(first)];
            store.Exchange(first, oldCount, newText, putBack ? &in.run : nullptr, tail, &out.run);
            if (!out.run.Empty()) {
                out.lines.assign(expected.begin() + first + 1, expected.begin() + first + oldCount - 1);
                out.states.assign(states.begin() + first + 1, states.begin() + first + oldCount - 1);
                held.push_back(std::move(out));
            }
            std::vector<std::string> fresh = {newText.substr(0, newText.find('\n')), newText.substr(newText.find('\n') + 1)};
            std::vector<int> freshStates = {firstState, 0};
            if (putBack) {
                fresh.insert(fresh.end(), in.lines.begin(), in.lines.end());
                freshStates.insert(freshStates.end(), in.states.begin(), in.states.end());
                fresh.push_back(tail);
                freshStates.push_back(0);
            }
            expected.erase(expected.begin() + first, expected.begin() + first + oldCount);
            expected.insert(expected.begin() + first, fresh.begin(), fresh.end());
            states.erase(states.begin() + first, states.begin() + first + oldCount);
            states.insert(states.begin() + first, freshStates.begin(), freshStates.end());
        } else if (kind == 1) {
            const std::string piece = rng() % 3 ? "ab" : longLine;
            const std::string& line = expected[static_cast<std::size_t>(first)];
            const std::size_t at = line.size() / 2;
            const std::size_t removed = std::min<std::size_t>(line.size() - at, rng() % 2 ? 0 : 70000);
            store.Splice(first, at, removed, piece);
            expected[static_cast<std::size_t>(first)].replace(at, removed, piece);
        } else if (kind == 2) {
            const std::string line = someText(step);
            store.SetText(first, line);
            expected[static_cast<std::size_t>(first)] = line;
        } else if (kind == 3) {
            const int state = kStates[rng() % 9];
            store.SetState(first, state);
            states[static_cast<std::size_t>(first)] = state;
        } else if (!held.empty()) {
            held.erase(held.begin());  // an old undo step dropped
        }
        check(step);
        for (const THeld& h : held)
            for (int i = 0; i < h.run.Count(); ++i)
                ASSERT_EQ(store.Text(h.run, i), h.lines[static_cast<std::size_t>(i)]) << "step " << step;
        if (store.Count() < 40) {
            std::string lines;
            for (int i = 0; i < 200; ++i) lines += (i ? "\n" : "") + someText(i);
            store.Replace(store.Count(), 0, 200, lines);
            for (std::size_t at = 0;;) {
                const std::size_t br = lines.find('\n', at);
                expected.push_back(lines.substr(at, br == std::string::npos ? std::string::npos : br - at));
                states.push_back(0);
                if (br == std::string::npos) break;
                at = br + 1;
            }
        }
    }
    held.clear();
    // Every change that makes long lines or uncommon states, failing at each
    // of its allocations in turn.
    const std::vector<std::function<void(TLineStore&)>> changes = {
        [&](TLineStore& s) { s.SetText(3, longLine); },
        [&](TLineStore& s) { s.Splice(4, 0, 0, longLine); },
        [&](TLineStore& s) { s.SetState(5, 77777); },
        [&](TLineStore& s) { s.Replace(2, 0, 3, longLine + "\nx\n" + longLine); },
        [&](TLineStore& s) { s.Replace(2, 3, 1, longLine); },
        [&](TLineStore& s) {
            TLineStore::TRun run;
            s.Exchange(1, 10, longLine + "\n" + longLine, nullptr, "", &run);
        },
    };
    for (std::size_t c = 0; c < changes.size(); ++c) {
        for (long allowed = 0;; ++allowed) {
            const std::vector<std::string> before = expected;
            bool refused = false;
            try {
                test::TFailingAllocations memory(allowed, test::TFailingAllocations::TFailing::FromThenOn);
                changes[c](store);
                refused = memory.Refused();
            } catch (const std::bad_alloc&) {
                refused = true;
                check(static_cast<int>(1000 + c));  // nothing changed
                if (HasFatalFailure()) return;
                continue;
            }
            ASSERT_FALSE(refused) << c;
            // Done: the plain list follows, from the store itself.
            expected.clear();
            states.clear();
            for (int i = 0; i < store.Count(); ++i) {
                expected.emplace_back(store.Text(i));
                states.push_back(store.State(i));
            }
            if (c == 0) EXPECT_EQ(store.Text(3), longLine);
            if (c == 2) EXPECT_EQ(store.State(5), 77777);
            break;
        }
    }
}

}  // namespace
}  // namespace orbelin
