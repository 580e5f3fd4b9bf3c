// Highlighter throughput on a large generated document.
//
// BM_ScanDocument scans a 16 MB mixed RPL/assembler document the way the editor
// keeps its line states (restore, start the line, walk every token through the
// base interface), with 2,000-word keyword lists for both languages.
// BM_ScanDocumentStates derives the same lines' end states the way the editor
// derives line start states ahead of the screen (ScanLineState, no tokens):
// its ratio to BM_ScanDocument is printed after the table too.
// BM_SplitBlankWordRuns only cuts the same bytes into blank and word runs: the
// floor any scanner has to pay. The goal is a ratio of at least 0.25; the
// program prints it after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RplLibrary.h"
#include "highlighter/TktRPLsyn.h"

namespace {

using namespace orbelin;

constexpr std::size_t kDocumentBytes = 16u << 20;
constexpr std::size_t kKeywordCount = 2000;

// The corpus, once for the whole run.
const TRandomCorpus& TheCorpus() {
    static const TRandomCorpus corpus = MakeRandomCorpus(kDocumentBytes, kKeywordCount);
    return corpus;
}

// The highlighter's keyword lists, as the corpus has them.
void AddCorpusKeywords(TktRPLsyn& syn, const TRandomCorpus& corpus) {
    for (const auto& w : corpus.rplKeys) syn.RplKeys().Add(w);
    for (const auto& w : corpus.asmKeys) syn.AsmKeys().Add(w);
}

void BM_ScanDocument(benchmark::State& state) {
    const TRandomCorpus& corpus = TheCorpus();
    TktRPLsyn syn;
    AddCorpusKeywords(syn, corpus);
    TmwCustomHighLighter& hl = syn;  // as the editor sees it

    for (auto _ : state) {
        std::size_t sum = 0;
        hl.ResetState();
        int lineState = hl.LineState();
        for (std::size_t i = 0; i < corpus.lines.size(); ++i) {
            hl.RestoreState(lineState);
            hl.StartLine(corpus.lines[i], static_cast<int>(i));
            while (!hl.AtLineEnd()) {
                sum += static_cast<std::size_t>(hl.CurrentTokenKind() + hl.CurrentTokenLength());
                hl.Advance();
            }
            lineState = hl.LineState();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
}
BENCHMARK(BM_ScanDocument)->Unit(benchmark::kMillisecond);

void BM_ScanDocumentStates(benchmark::State& state) {
    const TRandomCorpus& corpus = TheCorpus();
    TktRPLsyn syn;
    AddCorpusKeywords(syn, corpus);
    TmwCustomHighLighter& hl = syn;

    for (auto _ : state) {
        std::size_t sum = 0;
        hl.ResetState();
        int lineState = hl.LineState();
        for (std::size_t i = 0; i < corpus.lines.size(); ++i) {
            hl.RestoreState(lineState);
            lineState = hl.ScanLineState(corpus.lines[i], static_cast<int>(i));
            sum += static_cast<std::size_t>(lineState);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
}
BENCHMARK(BM_ScanDocumentStates)->Unit(benchmark::kMillisecond);

void BM_SplitBlankWordRuns(benchmark::State& state) {
    const TRandomCorpus& corpus = TheCorpus();
    for (auto _ : state) {
        std::size_t runs = 0;
        for (const std::string& line : corpus.lines) {
            const auto* p = reinterpret_cast<const unsigned char*>(line.data());
            const auto* end = p + line.size();
            while (p < end) {
                if (*p <= 32) {
                    while (p < end && *p <= 32) ++p;
                } else {
                    while (p < end && *p > 32) ++p;
                }
                ++runs;
            }
        }
        benchmark::DoNotOptimize(runs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
}
BENCHMARK(BM_SplitBlankWordRuns)->Unit(benchmark::kMillisecond);

// Remembers the throughput of every run so the ratio can follow the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) rates[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto scan = reporter.rates.find("BM_ScanDocument");
    const auto split = reporter.rates.find("BM_SplitBlankWordRuns");
    if (scan != reporter.rates.end() && split != reporter.rates.end() && split->second > 0) {
        std::printf("document %.1f MB, %zu lines; scanner %.0f MB/s, blank/word split %.0f MB/s, ratio %.2f (goal >= 0.25)\n",
                    TheCorpus().bytes / 1e6, TheCorpus().lines.size(), scan->second / 1e6, split->second / 1e6,
                    scan->second / split->second);
    }
    const auto states = reporter.rates.find("BM_ScanDocumentStates");
    if (scan != reporter.rates.end() && states != reporter.rates.end() && scan->second > 0) {
        std::printf("states alone %.0f MB/s, %.2f times the token scan\n", states->second / 1e6,
                    states->second / scan->second);
    }
    return 0;
}
