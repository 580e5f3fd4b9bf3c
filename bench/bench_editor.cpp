// The editor core on a 1,000,000-line document (about 50 MB of RPL with assembler
// blocks, comment lines and comments over several lines).
//
// BM_LoadAndFirstScreen loads the bytes and takes the line states of the first
// screen; BM_PlainSplit only cuts the same bytes into a vector of strings, the
// floor for any loader. BM_TypeAtMiddle types (and takes back) one character at
// line 500,000, BM_TypeParenAtTop types "( " at line 1 and takes it back, each
// keystroke followed by the states of one screen. BM_TypeParenAtTopNoClose does
// the same on a document with no ")" at all, so the opened comment really changes
// the state of every following line. The ...Marked variants do the same with the
// delimiter marks of the caret worked out for each screen, as the editor view
// asks for them when it paints: their figures should match the plain ones. Goal: under 1 ms per keystroke. After the
// table the program prints the ratios and the resident memory after loading.
//
// Long lines and many blank lines, each against a baseline of the same run:
// - BM_TypeAtEndOfLongLine types one character at the end of a 1 MB line and
//   takes the next line's state (one rescan of the line); BM_ScanLongLine is
//   one scan of that line by the highlighter. Goal: ratio <= 2.
// - BM_EntersBelowBlankLines/first and /last: the first and the last 1,000 of
//   30,000 Enters typed after a line of text and 30,000 blank lines (auto-
//   indent looks up through them). Goal: last / first <= 2.
// - BM_UndoDeleteAllEmptyLines undoes Select All + Delete on 20,000,000 empty
//   lines; BM_LoadEmptyLines loads the same text. Goal: ratio <= 2, and the
//   peak memory of the undo within 2 times the loaded text's (printed first).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "RecordingReporter.h"
#include "RplLibrary.h"
#include "editor/TmwCustomEdit.h"
#include "highlighter/TktRPLsyn.h"
#include "structure/DelimiterMarks.h"

namespace {

using namespace orbelin;

constexpr int kLines = 1000000;
constexpr int kScreen = 50;


const std::string& Document() {
    static const std::string doc = MakeEditorDocument(kLines, true);
    return doc;
}

void AddKeywords(TktRPLsyn& syn) {
    for (const char* w : kEditorRplWords) syn.RplKeys().Add(w);
    for (const char* w : kEditorAsmWords) syn.AsmKeys().Add(w);
}

// Asks for the states of lines first .. first + kScreen - 1, as painting does.
int ScreenStates(TmwCustomEdit& e, int first) {
    int sum = 0;
    for (int n = first; n < first + kScreen; ++n) sum += e.LineStartState(n);
    return sum;
}

void BM_PlainSplit(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t i = 0; i < doc.size(); ++i) {
            if (doc[i] != '\r' && doc[i] != '\n') continue;
            lines.emplace_back(doc, start, i - start);
            if (doc[i] == '\r' && i + 1 < doc.size() && doc[i + 1] == '\n') ++i;
            start = i + 1;
        }
        if (start < doc.size()) lines.emplace_back(doc, start);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_PlainSplit)->Unit(benchmark::kMillisecond);

void BM_LoadAndFirstScreen(benchmark::State& state) {
    const std::string& doc = Document();
    TktRPLsyn syn;
    AddKeywords(syn);
    TmwCustomEdit e;
    e.SetHighLighter(&syn);
    for (auto _ : state) {
        e.LoadFromBytes(doc);
        benchmark::DoNotOptimize(ScreenStates(e, 1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_LoadAndFirstScreen)->Unit(benchmark::kMillisecond);

// The editor with the document loaded and the screen around line painted once;
// with marks, the delimiter marks of structure/ listen to it as in the program.
struct Loaded {
    explicit Loaded(const std::string& doc, int line, bool marked = false) {
        AddKeywords(syn);
        e.SetHighLighter(&syn);
        e.LoadFromBytes(doc);
        e.SetLinesInWindow(kScreen);
        e.SetTopLine(line);
        if (marked) marks = std::make_unique<TDelimiterMarks>(e);
        Screen(line);
    }
    // What painting the screen from first asks of the core: the line states,
    // and the marks on those lines when they are on.
    int Screen(int first) {
        int sum = ScreenStates(e, first);
        if (marks) {
            shown.clear();
            marks->LineMarks(first, first + kScreen - 1, shown);
            sum += static_cast<int>(shown.size());
        }
        return sum;
    }
    TktRPLsyn syn;
    TmwCustomEdit e;
    std::unique_ptr<TDelimiterMarks> marks;
    std::vector<TLineMark> shown;
};

void TypeAtMiddle(benchmark::State& state, Loaded& loaded) {
    TmwCustomEdit& e = loaded.e;
    for (auto _ : state) {
        e.SetCaretXY({5, 500000});
        e.CommandProcessor(ecChar, 'x');
        benchmark::DoNotOptimize(loaded.Screen(500000));
        e.CommandProcessor(ecDeleteLastChar);
        benchmark::DoNotOptimize(loaded.Screen(500000));
    }
}

void BM_TypeAtMiddle(benchmark::State& state) {
    static Loaded loaded(Document(), 500000);
    TypeAtMiddle(state, loaded);
}
BENCHMARK(BM_TypeAtMiddle)->Unit(benchmark::kMicrosecond);

void BM_TypeAtMiddleMarked(benchmark::State& state) {
    static Loaded loaded(Document(), 500000, true);
    TypeAtMiddle(state, loaded);
}
BENCHMARK(BM_TypeAtMiddleMarked)->Unit(benchmark::kMicrosecond);

void TypeParenAtTop(benchmark::State& state, Loaded& loaded) {
    TmwCustomEdit& e = loaded.e;
    for (auto _ : state) {
        e.SetCaretXY({1, 1});
        e.CommandProcessor(ecChar, '(');
        benchmark::DoNotOptimize(loaded.Screen(1));
        e.CommandProcessor(ecChar, ' ');
        benchmark::DoNotOptimize(loaded.Screen(1));
        e.CommandProcessor(ecDeleteLastChar);
        benchmark::DoNotOptimize(loaded.Screen(1));
        e.CommandProcessor(ecDeleteLastChar);
        benchmark::DoNotOptimize(loaded.Screen(1));
    }
}

void BM_TypeParenAtTop(benchmark::State& state) {
    static Loaded loaded(Document(), 1);
    TypeParenAtTop(state, loaded);
}
BENCHMARK(BM_TypeParenAtTop)->Unit(benchmark::kMicrosecond);

void BM_TypeParenAtTopMarked(benchmark::State& state) {
    static Loaded loaded(Document(), 1, true);
    TypeParenAtTop(state, loaded);
}
BENCHMARK(BM_TypeParenAtTopMarked)->Unit(benchmark::kMicrosecond);

void BM_TypeParenAtTopNoClose(benchmark::State& state) {
    static Loaded loaded(MakeEditorDocument(kLines, false), 1);
    TypeParenAtTop(state, loaded);
}
BENCHMARK(BM_TypeParenAtTopNoClose)->Unit(benchmark::kMicrosecond);

// Enter at the top and Backspace to join again: every line reference below moves.
void BM_LineBreakAtTop(benchmark::State& state) {
    static Loaded loaded(Document(), 1);
    TmwCustomEdit& e = loaded.e;
    for (auto _ : state) {
        e.SetCaretXY({3, 1});
        e.CommandProcessor(ecLineBreak);
        benchmark::DoNotOptimize(ScreenStates(e, 1));
        e.CommandProcessor(ecUndo);
        benchmark::DoNotOptimize(ScreenStates(e, 1));
    }
}
BENCHMARK(BM_LineBreakAtTop)->Unit(benchmark::kMicrosecond);

// The first visit to the middle of the document after loading: every line above
// has to be scanned once, as the host contract requires.
void BM_FirstJumpToMiddle(benchmark::State& state) {
    const std::string& doc = Document();
    TktRPLsyn syn;
    AddKeywords(syn);
    TmwCustomEdit e;
    e.SetHighLighter(&syn);
    for (auto _ : state) {
        state.PauseTiming();
        e.LoadFromBytes(doc);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ScreenStates(e, 500000));
    }
}
BENCHMARK(BM_FirstJumpToMiddle)->Unit(benchmark::kMillisecond);

// ---- Long lines and many lines --------------------------------------------------

constexpr std::size_t kLongLineBytes = 1u << 20;

// One line of RPL words, about 1 MB long, without a line break.
std::string LongLine() { return RplWordLine(15, kEditorRplWords, std::size(kEditorRplWords), kLongLineBytes); }

void BM_ScanLongLine(benchmark::State& state) {
    const std::string line = LongLine();
    TktRPLsyn syn;
    AddKeywords(syn);
    syn.ResetState();
    const int start = syn.LineState();
    for (auto _ : state) {
        syn.RestoreState(start);
        syn.StartLine(line, 0);
        while (!syn.AtLineEnd()) syn.Advance();
        benchmark::DoNotOptimize(syn.LineState());
    }
}
BENCHMARK(BM_ScanLongLine)->Unit(benchmark::kMillisecond);

void BM_TypeAtEndOfLongLine(benchmark::State& state) {
    TktRPLsyn syn;
    AddKeywords(syn);
    TmwCustomEdit e;
    e.SetHighLighter(&syn);
    e.LoadFromBytes(LongLine() + "\r\nDUP\r\n");
    e.SetLinesInWindow(kScreen);
    e.LineStartState(2);
    e.SetCaretXY({e.LineEndColumn(1), 1});
    for (auto _ : state) {
        e.CommandProcessor(ecChar, 'x');
        benchmark::DoNotOptimize(e.LineStartState(2));
    }
}
BENCHMARK(BM_TypeAtEndOfLongLine)->Unit(benchmark::kMillisecond);

constexpr int kBlankLines = 30000;
constexpr int kEnterBatch = 1000;

// Times Enters [skip, skip + kEnterBatch) of kBlankLines typed on the last of
// kBlankLines blank lines below a line of text.
void BM_EntersBelowBlankLines(benchmark::State& state) {
    const int skip = static_cast<int>(state.range(0));
    std::string doc = "  :: DUP DROP ;\r\n";
    for (int i = 0; i < kBlankLines; ++i) doc += "\r\n";
    TmwCustomEdit e;
    for (auto _ : state) {
        state.PauseTiming();
        e.LoadFromBytes(doc);
        e.SetCaretXY({1, e.LineCount()});
        for (int i = 0; i < skip; ++i) e.CommandProcessor(ecLineBreak);
        state.ResumeTiming();
        for (int i = 0; i < kEnterBatch; ++i) e.CommandProcessor(ecLineBreak);
    }
    if (e.CaretX() != 3) state.SkipWithError("the indent was not copied");
}
BENCHMARK(BM_EntersBelowBlankLines)->Arg(0)->Arg(kBlankLines - kEnterBatch)->Unit(benchmark::kMillisecond);

constexpr int kEmptyLines = 20000000;

std::string EmptyLines() { return std::string(static_cast<std::size_t>(kEmptyLines), '\n'); }

void BM_LoadEmptyLines(benchmark::State& state) {
    const std::string text = EmptyLines();
    TmwCustomEdit e;
    for (auto _ : state) {
        e.LoadFromBytes(text);
        benchmark::DoNotOptimize(e.LineCount());
    }
}
BENCHMARK(BM_LoadEmptyLines)->Unit(benchmark::kMillisecond);

void BM_UndoDeleteAllEmptyLines(benchmark::State& state) {
    TmwCustomEdit e;
    e.LoadFromBytes(EmptyLines());
    e.SelectAll();
    e.CommandProcessor(ecDeleteChar);
    for (auto _ : state) {
        e.Undo();
        state.PauseTiming();
        if (e.LineCount() != kEmptyLines) state.SkipWithError("the undo lost lines");
        e.Redo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoDeleteAllEmptyLines)->Unit(benchmark::kMillisecond);

// Loads the document the way the program opens a file (the bytes read are handed
// over), in a fresh process before anything else has grown the heap.
void ReportMemory() {
    std::string bytes = MakeEditorDocument(kLines, true);
    const double mb = static_cast<double>(bytes.size()) / (1 << 20);
    const long before = StatusKb("VmRSS");
    auto e = std::make_unique<TmwCustomEdit>();
    e->LoadFromOwnedBytes(std::move(bytes));
    const long after = StatusKb("VmRSS");
    const long peak = StatusKb("VmHWM");
    std::printf("document %.1f MB, %d lines\n", mb, e->LineCount());
    std::printf("resident after load %.1f MB (%.2f x file; %.1f MB before loading, file bytes included), peak %.1f MB (%.2f x file)\n",
                after / 1024.0, after / 1024.0 / mb, before / 1024.0, peak / 1024.0, peak / 1024.0 / mb);
}

// The peak memory of undoing Select All + Delete on kEmptyLines empty lines,
// against what the loaded text itself takes, from the resident size before
// loading (the peak is reset before the undo).
void ReportUndoMemory() {
    const long before = StatusKb("VmRSS");
    auto e = std::make_unique<TmwCustomEdit>();
    e->LoadFromOwnedBytes(EmptyLines());
    const long loaded = StatusKb("VmRSS") - before;
    e->SelectAll();
    e->CommandProcessor(ecDeleteChar);
    ResetPeak();
    e->Undo();
    const long peak = StatusKb("VmHWM") - before;
    std::printf("%d empty lines: loaded text %.1f MB, peak while undoing Select All + Delete %.1f MB (%.2f x, goal <= 2)\n",
                e->LineCount(), loaded / 1024.0, peak / 1024.0, static_cast<double>(peak) / static_cast<double>(loaded));
}

}  // namespace

int main(int argc, char** argv) {
    ReportMemory();
    ReportUndoMemory();
    TRecordingReporter reporter;
    if (!RunRecording(argc, argv, reporter)) return 1;
    const auto& t = reporter.seconds;
    auto ratio = [&](const char* what, const char* base, double goal) {
        if (!t.count(what) || !t.count(base)) return;
        const double r = t.at(what).second / t.at(base).second;
        std::printf("%s: %.2f ms / %s: %.2f ms = %.2f CPU time (wall %.2f), goal <= %.0f: %s\n", what,
                    t.at(what).second * 1e3, base, t.at(base).second * 1e3, r, t.at(what).first / t.at(base).first,
                    goal, r <= goal ? "met" : "MISSED");
    };
    ratio("BM_TypeAtEndOfLongLine", "BM_ScanLongLine", 2);
    ratio("BM_EntersBelowBlankLines/29000", "BM_EntersBelowBlankLines/0", 2);
    ratio("BM_UndoDeleteAllEmptyLines", "BM_LoadEmptyLines", 2);
    if (t.count("BM_LoadAndFirstScreen") && t.count("BM_PlainSplit"))
        std::printf("load + first screen: %.1f ms (CPU %.1f), plain split: %.1f ms (CPU %.1f), ratio %.2f (CPU %.2f)\n",
                    t.at("BM_LoadAndFirstScreen").first * 1e3, t.at("BM_LoadAndFirstScreen").second * 1e3,
                    t.at("BM_PlainSplit").first * 1e3, t.at("BM_PlainSplit").second * 1e3,
                    t.at("BM_LoadAndFirstScreen").first / t.at("BM_PlainSplit").first,
                    t.at("BM_LoadAndFirstScreen").second / t.at("BM_PlainSplit").second);
    const char* keystrokes[][2] = {{"BM_TypeAtMiddle", "2"},          {"BM_TypeAtMiddleMarked", "2"},
                                   {"BM_TypeParenAtTop", "4"},        {"BM_TypeParenAtTopMarked", "4"},
                                   {"BM_TypeParenAtTopNoClose", "4"}, {"BM_LineBreakAtTop", "2"}};
    for (const auto& k : keystrokes)
        if (t.count(k[0]))
            std::printf("%s: %.1f us per keystroke (CPU %.1f) with one screen of states (goal < 1000)\n", k[0],
                        t.at(k[0]).first * 1e6 / std::stoi(k[1]), t.at(k[0]).second * 1e6 / std::stoi(k[1]));
    return 0;
}
