// Every edit, undo and redo happens completely or not at all: when memory runs
// out in the middle of one (at any of its allocations, in turn), or the user
// stops a long one (at any of its progress steps), the text, the caret and
// selection, both histories, the modified flag and the data kept beside the
// lines are exactly as before the command.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "common/WorkProgress.h"
#include "FailingAllocations.h"
#include "StopAtStep.h"

namespace orbelin {
namespace {

using test::AllLines;
using test::ReferenceStates;
using test::TFailingAllocations;
using test::TStopAtStep;
using test::TTestHighLighter;

// 2,500 lines with comments over several lines, so that line states matter.
constexpr int kLines = 2500;
std::string DocumentText() {
    std::string text;
    for (int i = 1; i <= kLines; ++i) {
        if (i % 20 == 5)
            text += "  ( a comment from line " + std::to_string(i) + "\r\n";
        else if (i % 20 == 8)
            text += "  ends here ) DUP\r\n";
        else
            text += "  WORD" + std::to_string(i) + " text" + (i % 3 ? "\tTAB" : "") + "\r\n";
    }
    return text;
}

// The text as the replacements told to edit handlers (a recovery journal)
// make it, replayed on the text as it was: lines joined by '\n'. Room is
// made in advance, so that replaying allocates nothing.
class TReplayedText {
public:
    void Start(const TmwCustomEdit& e) {
        text_.reserve(1u << 20);
        text_ = Joined(e);
    }
    void Replay(const TmwCustomEdit& e, const TTextEdit& edit) {
        const std::size_t from = Offset(edit.From);
        if (!edit.InEditor) {
            text_.replace(from, Offset(edit.To) - from, edit.Text);
            return;
        }
        // Whole lines came in: the new text is read from the editor, piece by
        // piece, as a handler that keeps no copy of it does.
        text_.erase(from, Offset(edit.To) - from);
        std::size_t at = from;
        for (int y = edit.From.y; y <= edit.End.y; ++y) {
            std::string_view line = e.Line(y);
            if (y == edit.End.y) line = line.substr(0, static_cast<std::size_t>(edit.End.x - 1));
            if (y == edit.From.y) line = line.substr(static_cast<std::size_t>(edit.From.x - 1));
            if (y > edit.From.y) text_.insert(at++, 1, '\n');
            text_.insert(at, line);
            at += line.size();
        }
        EXPECT_EQ(at - from, edit.Size);
    }
    const std::string& Text() const { return text_; }
    static std::string Joined(const TmwCustomEdit& e) {
        std::string text;
        for (int y = 1; y <= e.LineCount(); ++y) text.append(y > 1 ? "\n" : "").append(e.Line(y));
        return text;
    }

private:
    std::size_t Offset(TPoint p) const {
        std::size_t at = 0;
        for (int y = 1; y < p.y; ++y) at = text_.find('\n', at) + 1;
        return at + static_cast<std::size_t>(p.x - 1);
    }
    std::string text_;
};

struct TDocument {
    TmwCustomEdit e;
    TTestHighLighter h;
    TReplayedText told;
};

// Loaded, highlighted, two bookmarks, one step to undo (typing on line 3) and
// one to redo (typing on the last line, undone), a clipboard of three lines.
void Prepare(TDocument& d) {
    TmwCustomEdit& e = d.e;
    e.LoadFromBytes(DocumentText());
    d.told.Start(e);
    e.AddEditHandler([&d](const TTextEdit& edit) { d.told.Replay(d.e, edit); });
    e.SetHighLighter(&d.h);
    e.SetMaxUndo(10);
    e.SetMarker(0, 5);
    e.SetMarker(1, kLines - 10);
    e.MoveCaret({3, 3}, false);
    e.CommandProcessor(ecChar, 'x');
    e.MoveCaret({2, kLines}, false);
    e.CommandProcessor(ecChar, 'y');
    e.Undo();
    e.Clipboard().SetText("pasted\r\none ( two\r\nthree");
    e.SetModified(false);
}

// What a failed command must leave as it was (the caret and the selection may
// have moved before the command's edits began).
struct TState {
    std::string text;
    bool modified, canUndo, canRedo;
    std::array<int, 10> marks;
    std::vector<int> states;
    friend bool operator==(const TState&, const TState&) = default;
};

void PrintTo(const TState& s, std::ostream* os) {
    *os << s.text.size() << " bytes" << (s.modified ? ", modified" : "") << (s.canUndo ? ", undo" : "")
        << (s.canRedo ? ", redo" : "") << ", marks " << s.marks[0] << " " << s.marks[1];
}

TState StateOf(TmwCustomEdit& e) {
    TState s{e.SaveToBytes(), e.Modified(), e.CanUndo(), e.CanRedo(), {}, {}};
    for (int n = 0; n < 10; ++n) s.marks[static_cast<std::size_t>(n)] = e.Marker(n);
    for (int y = 1; y <= e.LineCount(); ++y) s.states.push_back(e.LineStartState(y));
    return s;
}

// The texts every undo and then every redo gives, newest first: the two
// histories as they can be seen. Changes the document.
std::vector<std::string> Histories(TmwCustomEdit& e) {
    std::vector<std::string> texts;
    while (e.CanUndo()) {
        e.Undo();
        texts.push_back(e.SaveToBytes());
    }
    texts.push_back("--");
    while (e.CanRedo()) {
        e.Redo();
        texts.push_back(e.SaveToBytes());
    }
    return texts;
}

struct TCommandCase {
    const char* name;
    std::function<void(TmwCustomEdit&)> setup;    // after Prepare, memory plenty
    std::function<void(TmwCustomEdit&)> command;  // memory runs out in here
};

void Nothing(TmwCustomEdit&) {}

void SelectLines(TmwCustomEdit& e, int from, int to) {
    e.MoveCaret({3, from}, false);
    e.MoveCaret({4, to}, true);
}

// Four words replaced in one group, as Replace All does them: one undo step.
void ReplaceWordsInOneGroup(TmwCustomEdit& e) {
    TmwCustomEdit::TEditGroup group(e);
    for (int y : {10, 50, 90, 130}) {
        e.MoveCaret({3, y}, false);
        e.MoveCaret({7, y}, true);
        e.SetSelText("REPLACED");
    }
}

// Lines 300 to 500 dragged up to line 100: many whole lines move out into the
// step, then come back in as text.
void MoveManyLinesUp(TmwCustomEdit& e) {
    SelectLines(e, 300, 500);
    e.DropSelection({1, 100}, false);
}

// A setup that does and then undoes what setup does (for a Redo).
std::function<void(TmwCustomEdit&)> Undone(void (*setup)(TmwCustomEdit&)) {
    return [setup](TmwCustomEdit& e) {
        setup(e);
        e.Undo();
    };
}

void ReplaceOverLineBreaks(TmwCustomEdit& e) {
    TmwCustomEdit::TEditGroup group(e);
    for (int y : {200, 150, 100, 50}) {
        e.MoveCaret({3, y}, false);
        e.MoveCaret({5, y + 3}, true);
        e.SetSelText(y % 100 ? "one\r\ntwo ( three\r\nfour" : "joined");
    }
}

const TCommandCase kCommands[] = {
    {"TypeACharacter", [](TmwCustomEdit& e) { e.MoveCaret({4, 40}, false); },
     [](TmwCustomEdit& e) { e.CommandProcessor(ecChar, 'z'); }},
    {"TypeOpeningAComment", [](TmwCustomEdit& e) { e.MoveCaret({1, 2}, false); },
     [](TmwCustomEdit& e) { e.SetSelText("( "); }},
    {"BreakALine", [](TmwCustomEdit& e) { e.MoveCaret({5, 60}, false); },
     [](TmwCustomEdit& e) { e.CommandProcessor(ecLineBreak); }},
    {"DeleteASelectionOfAFewLines", [](TmwCustomEdit& e) { SelectLines(e, 4, 9); },
     [](TmwCustomEdit& e) { e.CommandProcessor(ecDeleteChar); }},
    // More than half of the lines (their references change hands), and fewer.
    {"DeleteASelectionOfMostLines", [](TmwCustomEdit& e) { SelectLines(e, 2, kLines - 2); },
     [](TmwCustomEdit& e) { e.CommandProcessor(ecDeleteChar); }},
    {"DeleteASelectionOfManyLines", [](TmwCustomEdit& e) { SelectLines(e, 200, 900); },
     [](TmwCustomEdit& e) { e.CommandProcessor(ecDeleteChar); }},
    {"SelectAllAndDelete", Nothing,
     [](TmwCustomEdit& e) {
         e.SelectAll();
         e.CommandProcessor(ecDeleteChar);
     }},
    {"PasteOverManyLines", [](TmwCustomEdit& e) { SelectLines(e, 10, 120); },
     [](TmwCustomEdit& e) { e.CommandProcessor(ecPaste); }},
    {"IndentABlock", [](TmwCustomEdit& e) { SelectLines(e, 20, 30); },
     [](TmwCustomEdit& e) { e.CommandProcessor(ecBlockIndent); }},
    {"MoveTextByDragAndDrop", [](TmwCustomEdit& e) { SelectLines(e, 10, 12); },
     [](TmwCustomEdit& e) { e.DropSelection({1, 100}, false); }},
    {"SeveralReplacementsInOneGroup", Nothing, ReplaceWordsInOneGroup},
    // Many whole lines move out into the step first, then come back in
    // elsewhere as text; the most of the lines, and fewer.
    {"MoveManyLinesUpByDragAndDrop", [](TmwCustomEdit& e) { SelectLines(e, 300, 500); },
     [](TmwCustomEdit& e) { e.DropSelection({1, 100}, false); }},
    {"MoveMostLinesUpByDragAndDrop", [](TmwCustomEdit& e) { SelectLines(e, 3, kLines - 1); },
     [](TmwCustomEdit& e) { e.DropSelection({1, 2}, false); }},
    {"UndoMovingManyLines", MoveManyLinesUp, [](TmwCustomEdit& e) { e.Undo(); }},
    {"RedoMovingManyLines", Undone(MoveManyLinesUp), [](TmwCustomEdit& e) { e.Redo(); }},
    {"UndoMovingMostLines",
     [](TmwCustomEdit& e) {
         SelectLines(e, 3, kLines - 1);
         e.DropSelection({1, 2}, false);
     },
     [](TmwCustomEdit& e) { e.Undo(); }},
    {"RedoMovingMostLines",
     [](TmwCustomEdit& e) {
         SelectLines(e, 3, kLines - 1);
         e.DropSelection({1, 2}, false);
         e.Undo();
     },
     [](TmwCustomEdit& e) { e.Redo(); }},
    {"UnindentABlock", [](TmwCustomEdit& e) { SelectLines(e, 20, 40); },
     [](TmwCustomEdit& e) { e.CommandProcessor(ecBlockUnindent); }},
    // Replacements that break and join lines, in one group.
    {"SeveralReplacementsOverLineBreaks", Nothing, ReplaceOverLineBreaks},
    {"UndoSeveralReplacementsOverLineBreaks", ReplaceOverLineBreaks, [](TmwCustomEdit& e) { e.Undo(); }},
    {"Undo", Nothing, [](TmwCustomEdit& e) { e.Undo(); }},
    {"RedoADeletionOfAFewLines",
     [](TmwCustomEdit& e) {
         SelectLines(e, 4, 9);
         e.CommandProcessor(ecDeleteChar);
         e.Undo();
     },
     [](TmwCustomEdit& e) { e.Redo(); }},
    {"UndoSelectAllAndDelete",
     [](TmwCustomEdit& e) {
         e.SelectAll();
         e.CommandProcessor(ecDeleteChar);
     },
     [](TmwCustomEdit& e) { e.Undo(); }},
    {"RedoSelectAllAndDelete",
     [](TmwCustomEdit& e) {
         e.SelectAll();
         e.CommandProcessor(ecDeleteChar);
         e.Undo();
     },
     [](TmwCustomEdit& e) { e.Redo(); }},
    {"UndoAPasteOverManyLines",
     [](TmwCustomEdit& e) {
         SelectLines(e, 10, 120);
         e.CommandProcessor(ecPaste);
     },
     [](TmwCustomEdit& e) { e.Undo(); }},
    {"UndoADragAndDrop",
     [](TmwCustomEdit& e) {
         SelectLines(e, 10, 12);
         e.DropSelection({1, 100}, false);
     },
     [](TmwCustomEdit& e) { e.Undo(); }},
    {"UndoSeveralReplacements", ReplaceWordsInOneGroup, [](TmwCustomEdit& e) { e.Undo(); }},
};

using TFailing = TFailingAllocations::TFailing;

struct TRun {
    TCommandCase command;
    TFailing failing;
};
void PrintTo(const TRun& r, std::ostream* os) { *os << r.command.name; }

class AllOrNothing : public ::testing::TestWithParam<TRun> {};

TEST_P(AllOrNothing, MemoryRunningOutAnywhereLeavesTheDocumentAsItWas) {
    const TCommandCase& c = GetParam().command;
    const TFailing failing = GetParam().failing;
    // What the command does with memory enough, and the histories before it.
    TDocument reference;
    Prepare(reference);
    c.setup(reference.e);
    TDocument untouched;
    Prepare(untouched);
    c.setup(untouched.e);
    const std::vector<std::string> historiesBefore = Histories(untouched.e);
    c.command(reference.e);
    const TState done = StateOf(reference.e);
    const TPoint caretDone = reference.e.CaretXY();
    const std::vector<std::string> historiesAfter = Histories(reference.e);

    int refusals = 0;
    for (long allowed = 0;; ++allowed) {
        ASSERT_LT(allowed, 5000) << "the command never got through";
        TDocument d;
        Prepare(d);
        c.setup(d.e);
        const TState before = StateOf(d.e);
        bool failed = false;
        {
            TFailingAllocations memory(allowed, failing);
            try {
                c.command(d.e);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (!failed) {
            EXPECT_TRUE(d.told.Text() == TReplayedText::Joined(d.e));
            EXPECT_EQ(StateOf(d.e), done) << "with memory enough from allocation " << allowed << " on";
            EXPECT_EQ(d.e.CaretXY(), caretDone);
            EXPECT_EQ(Histories(d.e), historiesAfter);
            break;
        }
        ++refusals;
        ASSERT_TRUE(d.told.Text() == TReplayedText::Joined(d.e))
            << "the edit handlers heard what happened, at allocation " << allowed;
        const TState after = StateOf(d.e);
        TTestHighLighter scan;
        ASSERT_EQ(after.states, ReferenceStates(scan, AllLines(d.e))) << "at allocation " << allowed;
        ASSERT_EQ(after, before) << "memory ran out at allocation " << allowed;
        ASSERT_EQ(Histories(d.e), historiesBefore) << "memory ran out at allocation " << allowed;
    }
    EXPECT_GT(refusals, 0) << "the command allocates nothing, so this checks nothing";
}

std::vector<TRun> Runs(TFailing failing) {
    std::vector<TRun> runs;
    for (const TCommandCase& c : kCommands) runs.push_back({c, failing});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(MemoryGone, AllOrNothing, ::testing::ValuesIn(Runs(TFailing::FromThenOn)),
                         [](const auto& info) { return std::string(info.param.command.name); });
INSTANTIATE_TEST_SUITE_P(OneRequestRefused, AllOrNothing, ::testing::ValuesIn(Runs(TFailing::Once)),
                         [](const auto& info) { return std::string(info.param.command.name); });

// ---- Stopped by the user -------------------------------------------------------

void SelectAll(TmwCustomEdit& e) { e.SelectAll(); }


void IndentEveryLine(TmwCustomEdit& e) {
    e.SelectAll();
    e.CommandProcessor(ecBlockIndent);
}

// The commands that report their progress: indenting many lines, and the
// Undo and Redo of steps of several edits.
const TCommandCase kLongCommands[] = {
    {"IndentEveryLine", SelectAll, [](TmwCustomEdit& e) { e.CommandProcessor(ecBlockIndent); }},
    {"UnindentEveryLine", IndentEveryLine, [](TmwCustomEdit& e) { e.CommandProcessor(ecBlockUnindent); }},
    {"UndoIndentingEveryLine", IndentEveryLine, [](TmwCustomEdit& e) { e.Undo(); }},
    {"RedoIndentingEveryLine", Undone(IndentEveryLine), [](TmwCustomEdit& e) { e.Redo(); }},
    {"UndoSeveralReplacementsOverLineBreaks", ReplaceOverLineBreaks, [](TmwCustomEdit& e) { e.Undo(); }},
    // Stopped before the text goes in, or after: then it is taken back.
    {"PasteOverManyLines", [](TmwCustomEdit& e) { SelectLines(e, 10, 120); },
     [](TmwCustomEdit& e) { e.CommandProcessor(ecPaste); }},
    {"PasteManyLines",
     [](TmwCustomEdit& e) {
         std::string many;
         for (int i = 0; i < 200000; ++i) many += "line ( " + std::to_string(i) + "\r\n";
         e.Clipboard().SetText(many);
         e.MoveCaret({3, 7}, false);
     },
     [](TmwCustomEdit& e) { e.CommandProcessor(ecPaste); }},
    {"UndoMovingMostLines",
     [](TmwCustomEdit& e) {
         SelectLines(e, 3, kLines - 1);
         e.DropSelection({1, 2}, false);
     },
     [](TmwCustomEdit& e) { e.Undo(); }},
};

void PrintTo(const TCommandCase& c, std::ostream* os) { *os << c.name; }

class StoppedByTheUser : public ::testing::TestWithParam<TCommandCase> {};

TEST_P(StoppedByTheUser, StoppingItAnywhereLeavesTheDocumentAsItWas) {
    const TCommandCase& c = GetParam();
    TDocument reference;
    Prepare(reference);
    c.setup(reference.e);
    TStopAtStep counting(0);
    reference.e.SetWorkProgress(&counting);
    c.command(reference.e);
    reference.e.SetWorkProgress(nullptr);
    ASSERT_GT(counting.Steps, 1) << "the command reports no progress";
    ASSERT_EQ(counting.Whats.size(), 1u);
    EXPECT_TRUE(counting.Ended());
    const TState done = StateOf(reference.e);
    TDocument untouched;
    Prepare(untouched);
    c.setup(untouched.e);
    const std::vector<std::string> historiesBefore = Histories(untouched.e);

    // The first steps, some in the middle, the last ones.
    const int n = counting.Steps;
    std::set<int> stops;
    for (int stopAt : {1, 2, 3, n / 3, n / 2, n - 1, n})
        if (stopAt >= 1 && stopAt <= n) stops.insert(stopAt);
    for (int stopAt : stops) {
        TDocument d;
        Prepare(d);
        c.setup(d.e);
        const TState before = StateOf(d.e);
        const TPoint caretBefore = d.e.CaretXY();
        TStopAtStep stop(stopAt);
        d.e.SetWorkProgress(&stop);
        EXPECT_THROW(c.command(d.e), EWorkCancelled) << "stopped at step " << stopAt;
        d.e.SetWorkProgress(nullptr);
        EXPECT_TRUE(stop.Ended());
        EXPECT_FALSE(d.e.Editing());
        ASSERT_TRUE(d.told.Text() == TReplayedText::Joined(d.e)) << "stopped at step " << stopAt;
        const TState after = StateOf(d.e);
        TTestHighLighter scan;
        ASSERT_EQ(after.states, ReferenceStates(scan, AllLines(d.e))) << "stopped at step " << stopAt;
        ASSERT_EQ(after, before) << "stopped at step " << stopAt;
        EXPECT_EQ(d.e.CaretXY(), caretBefore);
        ASSERT_EQ(Histories(d.e), historiesBefore) << "stopped at step " << stopAt;
        // Run again after a stop, it does what it does without one.
        TDocument again;
        Prepare(again);
        c.setup(again.e);
        TStopAtStep stopAgain(stopAt);
        again.e.SetWorkProgress(&stopAgain);
        EXPECT_THROW(c.command(again.e), EWorkCancelled);
        again.e.SetWorkProgress(nullptr);
        c.command(again.e);
        EXPECT_EQ(StateOf(again.e), done) << "run again after a stop at step " << stopAt;
        EXPECT_TRUE(again.told.Text() == TReplayedText::Joined(again.e));
    }
}

INSTANTIATE_TEST_SUITE_P(LongCommands, StoppedByTheUser, ::testing::ValuesIn(kLongCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// Taking back a long command that was stopped tells how it goes.
TEST(StoppedByTheUser, TakingBackManyEditsTellsHowFarItHasCome) {
    TDocument d;
    Prepare(d);
    IndentEveryLine(d.e);
    TStopAtStep stop(kLines / 2);
    d.e.SetWorkProgress(&stop);
    EXPECT_THROW(d.e.Undo(), EWorkCancelled);
    EXPECT_GT(stop.Back.size(), 0u);
    EXPECT_TRUE(std::is_sorted(stop.Back.rbegin(), stop.Back.rend())) << "counting down";
    EXPECT_EQ(stop.Whats, std::vector<std::string>{"Undoing..."});
}

// A large paste reports while its text is split into lines, where it cannot
// stop: a stop asked for then takes the paste back once it is in.
TEST(StoppedByTheUser, APasteOfManyLinesReportsWhileItIsSplit) {
    TDocument d;
    Prepare(d);
    std::string many;
    for (int i = 0; i < 300000; ++i) many += "w" + std::to_string(i) + "\r\n";
    d.e.Clipboard().SetText(many);
    TStopAtStep counting(0);
    d.e.SetWorkProgress(&counting);
    d.e.CommandProcessor(ecPaste);
    EXPECT_GE(counting.Steps, 2 + 4) << "the split of 300,000 lines reports";
    EXPECT_EQ(counting.Whats, std::vector<std::string>{"Pasting..."});
    d.e.Undo();

    const TState before = StateOf(d.e);
    TStopAtStep stop(3);  // in the middle of the split
    d.e.SetWorkProgress(&stop);
    EXPECT_THROW(d.e.CommandProcessor(ecPaste), EWorkCancelled);
    EXPECT_EQ(StateOf(d.e), before);
    EXPECT_TRUE(d.told.Text() == TReplayedText::Joined(d.e));
}

// Copying a large selection reports and can be stopped; the clipboard then
// keeps what it held.
TEST(StoppedByTheUser, CopyingManyLinesCanBeStopped) {
    TDocument d;
    Prepare(d);
    const std::string held = d.e.Clipboard().Text();
    d.e.SelectAll();
    TStopAtStep counting(0);
    d.e.SetWorkProgress(&counting);
    d.e.CopyToClipboard();
    EXPECT_GT(counting.Steps, 100);
    EXPECT_EQ(counting.Whats, std::vector<std::string>{"Copying..."});
    EXPECT_EQ(d.e.Clipboard().Text(), d.e.SaveToBytes().substr(0, d.e.SaveToBytes().size() - 2));
    d.e.Clipboard().SetText(held);
    for (auto cut : {false, true}) {
        TStopAtStep stop(50);
        d.e.SetWorkProgress(&stop);
        const TState before = StateOf(d.e);
        EXPECT_THROW(cut ? d.e.CutToClipboard() : d.e.CopyToClipboard(), EWorkCancelled);
        EXPECT_EQ(d.e.Clipboard().Text(), held);
        EXPECT_EQ(StateOf(d.e), before);
    }
}

// In a child process: 0 when everything held and nothing failed, 1 when a
// step failed but the text stayed whole, 2 when part of the text was lost, 3
// when the limit could not be set.
int SelectAllDeleteUndoUnderALimit() {
    // 48 MB in lines of about 40 bytes.
    std::string text;
    text.reserve(50u << 20);
    for (int i = 0; text.size() < (48u << 20); ++i)
        text += "  WORD" + std::to_string(i) + " DUP SWAP ( stack ) DROP\r\n";
    const std::size_t size = text.size();
    TmwCustomEdit e;
    e.LoadFromBytes(text);
    const int lines = e.LineCount();
    // What is mapped now, and room for 1.5 times the text more: enough for
    // a copy of it, not for two.
    std::ifstream status("/proc/self/status");
    std::string line;
    long vmKb = 0;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) vmKb = std::stol(line.substr(7));
    const rlim_t limit = static_cast<rlim_t>(vmKb) * 1024 + size * 3 / 2;
    rlimit lim{};
    ::getrlimit(RLIMIT_AS, &lim);
    lim.rlim_cur = limit;
    if (vmKb == 0 || ::setrlimit(RLIMIT_AS, &lim) != 0) return 3;
    int failures = 0;
    auto run = [&](auto command) {
        try {
            command();
        } catch (const std::bad_alloc&) {
            ++failures;
        }
    };
    run([&] { e.SelectAll(); e.CommandProcessor(ecDeleteChar); });
    const bool deleted = e.LineCount() == 1;
    run([&] { e.Undo(); });
    // Whole: every line back (or never gone), the same bytes.
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_AS, &lim);
    const bool whole = e.LineCount() == lines && e.SaveToBytes() == text;
    if (whole && deleted && failures == 0) return 0;
    if (whole) return 1;  // all or nothing held, but a step failed
    return 2;             // half a document
}

// In a child process: 0 when every line of a large text got indented, 1 when
// the command failed and left the text exactly as it was, 2 when it left part
// of it indented, 3 when the limit could not be set. Indenting makes one
// replacement per line, in one undo step.
int IndentEveryLineUnderALimit() {
    std::string text;
    text.reserve(50u << 20);
    for (int i = 0; text.size() < (48u << 20); ++i)
        text += "WORD" + std::to_string(i) + " DUP SWAP ( stack ) DROP\r\n";
    TmwCustomEdit e;
    e.LoadFromBytes(text);
    e.SelectAll();
    std::ifstream status("/proc/self/status");
    std::string line;
    long vmKb = 0;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) vmKb = std::stol(line.substr(7));
    rlimit lim{};
    ::getrlimit(RLIMIT_AS, &lim);
    lim.rlim_cur = static_cast<rlim_t>(vmKb) * 1024 + text.size() * 3 / 2;
    if (vmKb == 0 || ::setrlimit(RLIMIT_AS, &lim) != 0) return 3;
    bool failed = false;
    try {
        e.CommandProcessor(ecBlockIndent);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_AS, &lim);
    const std::string now = e.SaveToBytes();
    if (failed) return now == text && !e.CanUndo() ? 1 : 2;
    return e.Line(1).substr(0, 6) == "  WORD" && e.Line(e.LineCount() - 1).substr(0, 6) == "  WORD" ? 0 : 2;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// Runs body in a child process of its own (the limit stays there); its exit
// code, 4 when it threw, -1 when it did not exit.
int ExitCodeInAChild(int (*body)()) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        int code = 4;  // anything thrown
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The same under a real limit of the process's address space, as with
// `prlimit --as`: a large text, Select All, Delete, Undo, with room for the
// text and little more. Each command either happens or not; the text is never
// left half restored.
TEST(AllOrNothingUnderALimit, SelectAllDeleteUndoOnALargeTextUnderAnAddressSpaceLimit) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run under an address space limit";
    const int code = ExitCodeInAChild(SelectAllDeleteUndoUnderALimit);
    ASSERT_NE(code, -1);
    EXPECT_NE(code, 3) << "the limit could not be set";
    EXPECT_NE(code, 4) << "an error outside the commands";
    EXPECT_NE(code, 2) << "the undo left part of the text";
    EXPECT_EQ(code, 0) << "Select All, Delete and Undo need little beyond the text";
}

// A command of many replacements under such a limit: indenting every line
// of a large text does not fit, and fails as a whole.
TEST(AllOrNothingUnderALimit, IndentingEveryLineOfALargeTextUnderAnAddressSpaceLimitIsWholeOrNothing) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run under an address space limit";
    const int code = ExitCodeInAChild(IndentEveryLineUnderALimit);
    ASSERT_NE(code, -1);
    EXPECT_NE(code, 3) << "the limit could not be set";
    EXPECT_NE(code, 4) << "an error outside the command";
    EXPECT_NE(code, 2) << "the command left part of the text indented";
}

}  // namespace
}  // namespace orbelin
