// Search engine speed on a 1,000,000-line document, each measured against a
// plain std::string::find loop over the same lines in the same run:
// - FindNext from the top for a text that occurs only on the last line
//   (goal: within 3 times the loop);
// - ReplaceAll of a word with 100,000 occurrences (goal: within 10 times a
//   loop that also builds the replaced lines).
// - ReplaceAll of 20,000 occurrences on one line against the same 20,000
//   occurrences one per line (goal: within 2 times).
// - FindNext and ReplaceAll telling a work progress how far they have come,
//   as they do in the program (each report reads the clock, as the program's
//   box does), against the same without one (goal: within 1.05 times).
// The ratios are printed after the benchmarks' own table.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RplLibrary.h"
#include "common/MessageSink.h"
#include "common/WorkProgress.h"
#include "editor/TmwCustomEdit.h"
#include "highlighter/TktRPLsyn.h"
#include "search/TextSearchEngine.h"

namespace orbelin {
namespace {

constexpr int kLines = 1'000'000;
constexpr int kEvery = kLines / 100'000;  // one occurrence of the word per kEvery lines

const char* const kNeedle = "ZQXWVUT";  // only on the last line
const char* const kWordA = "GOLDFISH";  // kLines / kEvery occurrences
const char* const kWordB = "SILVERFISH";


// The document, once for the whole run: as lines for the loops and in an
// editor (with the highlighter attached, as in the program) for the engine.
struct TDocument {
    std::vector<std::string> lines = MakeShapeLines(kLines, kEvery, kWordA, kNeedle);
    TktRPLsyn highlighter;
    TmwCustomEdit editor;
    TRecordingMessageSink messages;
    TTextSearchEngine engine{messages};
    // Which word the loop's lines and the editor's lines hold now: benchmarks
    // are run more than once, and each run goes on from where the last ended.
    bool linesHoldA = true;
    bool editorHoldsA = true;

    TDocument() {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        editor.LoadFromOwnedBytes(std::move(bytes));
        editor.SetHighLighter(&highlighter);
        editor.SetLinesInWindow(40);
        editor.LineStartState(40);  // the first screen has been painted
        engine.Editor = &editor;
        engine.Options = {opCaseSensitive, opWholeWords};  // the main window's setting
        engine.Scope = scGlobal;
        engine.Direction = drForword;
    }
};

TDocument& Document() {
    static TDocument document;
    return document;
}

void BM_FindLoop(benchmark::State& state) {
    const std::vector<std::string>& lines = Document().lines;
    for (auto _ : state) {
        int found = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(kNeedle) != std::string::npos) {
                found = static_cast<int>(i) + 1;
                break;
            }
        if (found != kLines) state.SkipWithError("the loop did not find the text");
        benchmark::DoNotOptimize(found);
    }
}

void FindNext(benchmark::State& state, TOptions options) {
    TDocument& doc = Document();
    doc.engine.SearchText = kNeedle;
    doc.engine.Options = options;
    for (auto _ : state) {
        doc.editor.SetBlockBegin({1, 1});
        doc.editor.SetCaretXY({1, 1});
        doc.engine.Origin = orFromCursor;
        if (!doc.engine.FindNext() || doc.editor.CaretY() != kLines)
            state.SkipWithError("FindNext did not find the text");
    }
}

void BM_FindNext(benchmark::State& state) { FindNext(state, {opCaseSensitive, opWholeWords}); }
void BM_FindNextIgnoringCase(benchmark::State& state) { FindNext(state, {opWholeWords}); }

// What the program's progress box costs work that runs under a second: a
// clock reading each report.
class TClockReadingProgress : public TWorkProgress {
public:
    void Begin(const std::string&) override { ++depth_; }
    bool Step(std::uint64_t, std::uint64_t) override {
        benchmark::DoNotOptimize(std::chrono::steady_clock::now());
        return true;
    }
    void End() noexcept override { --depth_; }

private:
    int depth_ = 0;
};

// Runs body with the editor telling a progress, as in the program.
template <class TBody>
void Reporting(TBody body) {
    TClockReadingProgress progress;
    Document().editor.SetWorkProgress(&progress);
    body();
    Document().editor.SetWorkProgress(nullptr);
}

void BM_FindNextReporting(benchmark::State& state) {
    Reporting([&] { FindNext(state, {opCaseSensitive, opWholeWords}); });
}

// Replaces the word in place and back again on alternate iterations, so every
// iteration does the same amount of work on the same document.
void BM_ReplaceLoop(benchmark::State& state) {
    TDocument& doc = Document();
    std::vector<std::string>& lines = doc.lines;
    for (auto _ : state) {
        const std::string from = doc.linesHoldA ? kWordA : kWordB;
        const std::string to = doc.linesHoldA ? kWordB : kWordA;
        int count = 0;
        for (std::string& line : lines) {
            std::size_t at = line.find(from);
            if (at == std::string::npos) continue;
            std::string replaced;
            std::size_t done = 0;
            for (; at != std::string::npos; at = line.find(from, done)) {
                replaced.append(line, done, at - done).append(to);
                done = at + from.size();
                ++count;
            }
            replaced.append(line, done);
            line = std::move(replaced);
        }
        if (count != kLines / kEvery) state.SkipWithError("the loop replaced a wrong count");
        doc.linesHoldA = !doc.linesHoldA;
    }
}

// Each iteration replaces every kWordA by kWordB in the whole text, the next
// one back again; holdsA says which word the text holds.
void ReplaceBackAndForth(benchmark::State& state, TTextSearchEngine& engine, bool& holdsA) {
    for (auto _ : state) {
        engine.SearchText = holdsA ? kWordA : kWordB;
        engine.ReplaceText = holdsA ? kWordB : kWordA;
        engine.Origin = orEntireScope;
        if (!engine.ReplaceAll()) state.SkipWithError("ReplaceAll found nothing");
        holdsA = !holdsA;
    }
}

void BM_ReplaceAll(benchmark::State& state) {
    TDocument& doc = Document();
    doc.engine.Options = {opCaseSensitive, opWholeWords};
    ReplaceBackAndForth(state, doc.engine, doc.editorHoldsA);
    // Spot check: the first and the last occurrence were replaced.
    const char* const now = doc.editorHoldsA ? kWordA : kWordB;
    const int last = kLines - kEvery + kEvery / 2 + 1;
    if (doc.editor.Line(kEvery / 2 + 1).find(now) == std::string_view::npos ||
        doc.editor.Line(last).find(now) == std::string_view::npos)
        state.SkipWithError("ReplaceAll left the document wrong");
}

void BM_ReplaceAllReporting(benchmark::State& state) {
    Reporting([&] { BM_ReplaceAll(state); });
}

// The same 20,000 occurrences of a word, on one line or one per line; each
// iteration replaces them by another word and the next one back again.
constexpr int kMatches = 20'000;

struct TShapedDocument {
    TktRPLsyn highlighter;
    TmwCustomEdit editor;
    TRecordingMessageSink messages;
    TTextSearchEngine engine{messages};
    bool holdsA = true;

    explicit TShapedDocument(bool oneLine) {
        std::string bytes;
        for (int i = 0; i < kMatches; ++i) bytes += std::string(kWordA) + (oneLine ? " DUP " : " DUP\r\n");
        editor.LoadFromOwnedBytes(std::move(bytes));
        editor.SetHighLighter(&highlighter);
        editor.SetLinesInWindow(40);
        editor.LineStartState(40);
        engine.Editor = &editor;
        engine.Options = {opCaseSensitive, opWholeWords};
    }
};

void ReplaceAllShaped(benchmark::State& state, TShapedDocument& doc) {
    ReplaceBackAndForth(state, doc.engine, doc.holdsA);
    const std::string_view last = doc.editor.Line(doc.editor.LineCount());
    if (last.find(doc.holdsA ? kWordA : kWordB) == std::string_view::npos)
        state.SkipWithError("ReplaceAll left the document wrong");
}

void BM_ReplaceAllOnePerLine(benchmark::State& state) {
    static TShapedDocument doc(false);
    ReplaceAllShaped(state, doc);
}

void BM_ReplaceAllOneLine(benchmark::State& state) {
    static TShapedDocument doc(true);
    ReplaceAllShaped(state, doc);
}

BENCHMARK(BM_FindLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextIgnoringCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllOnePerLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextReporting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllReporting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllOneLine)->Unit(benchmark::kMillisecond);

// Prints each engine benchmark as a ratio to its loop from the same run.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times_[run.run_name.function_name] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("BM_FindNext", "BM_FindLoop", 3);
        Ratio("BM_FindNextIgnoringCase", "BM_FindLoop", 3);
        Ratio("BM_ReplaceAll", "BM_ReplaceLoop", 10);
        Ratio("BM_ReplaceAllOneLine", "BM_ReplaceAllOnePerLine", 2);
        Ratio("BM_FindNextReporting", "BM_FindNext", 1.05);
        Ratio("BM_ReplaceAllReporting", "BM_ReplaceAll", 1.05);
    }

private:
    // The goal is judged on CPU time, which other work on a shared machine
    // disturbs less than wall time; both are shown.
    void Ratio(const std::string& engine, const std::string& loop, double goal) {
        if (!times_.count(engine) || !times_.count(loop)) return;
        const TTimes e = times_[engine], l = times_[loop];
        if (l.cpu <= 0 || l.real <= 0) return;
        const double ratio = e.cpu / l.cpu;
        std::printf("%-24s %6.2f x %-15s CPU time (wall time %.2f x), goal within %g x: %s\n",
                    engine.c_str(), ratio, loop.c_str(), e.real / l.real, goal,
                    ratio <= goal ? "met" : "MISSED");
    }
    struct TTimes {
        double cpu = 0, real = 0;
    };
    std::map<std::string, TTimes> times_;
};

}  // namespace
}  // namespace orbelin

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    orbelin::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
