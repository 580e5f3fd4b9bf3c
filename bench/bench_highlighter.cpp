// Highlighter throughput on a large generated document.
//
// BM_ScanDocument scans a 16 MB mixed RPL/assembler document the way the editor
// keeps its line states (restore, start the line, walk every token through the
// base interface), with 2,000-word keyword lists for both languages.
// BM_SplitBlankWordRuns only cuts the same bytes into blank and word runs: the
// floor any scanner has to pay. The goal is a ratio of at least 0.25; the
// program prints it after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "highlighter/TktRPLsyn.h"

namespace {

using namespace orbelin;

constexpr std::size_t kDocumentBytes = 16u << 20;
constexpr std::size_t kKeywordCount = 2000;

std::string RandomWord(std::mt19937& rng, const std::string& alphabet, std::size_t minLength, std::size_t maxLength) {
    std::string w(minLength + rng() % (maxLength - minLength + 1), ' ');
    for (char& c : w) c = alphabet[rng() % alphabet.size()];
    return w;
}

std::vector<std::string> MakeKeywords(std::mt19937& rng, const std::string& alphabet) {
    std::vector<std::string> words;
    TKeywordList unique;
    while (words.size() < kKeywordCount) {
        std::string w = RandomWord(rng, alphabet, 2, 12);
        if (unique.Add(w)) words.push_back(std::move(w));
    }
    return words;
}

struct Corpus {
    std::vector<std::string> rplKeys;
    std::vector<std::string> asmKeys;
    std::vector<std::string> lines;
    std::size_t bytes = 0;  // line breaks included
};

// RPL with keywords, plain names, numbers, strings, stack comments, comment
// lines and comments over several lines; now and then an assembler block with
// mnemonics, operands and % comments.
const Corpus& TheCorpus() {
    static const Corpus corpus = [] {
        Corpus c;
        std::mt19937 rng(20261216);
        c.rplKeys = MakeKeywords(rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZ#%$>?!&0123456789");
        c.asmKeys = MakeKeywords(rng, "ABCDPRSTX=+-?#<>()0123456789");
        const std::string lower = "abcdefghijklmnopqrstuvwxyz";
        auto pick = [&](const std::vector<std::string>& v) -> const std::string& { return v[rng() % v.size()]; };
        auto push = [&](std::string line) {
            c.bytes += line.size() + 1;
            c.lines.push_back(std::move(line));
        };

        while (c.bytes < kDocumentBytes) {
            const unsigned roll = rng() % 100;
            if (roll < 6) {
                push("  CODE");
                const unsigned n = 5 + rng() % 25;
                for (unsigned i = 0; i < n; ++i) {
                    std::string line = "\t" + pick(c.asmKeys);
                    if (rng() % 2) line += "\t" + std::string(1, "ABCDWXPS"[rng() % 8]);
                    if (rng() % 3 == 0) line += "\t% " + RandomWord(rng, lower, 3, 10) + " " + RandomWord(rng, lower, 2, 8);
                    if (rng() % 15 == 0) line += " ( note )";
                    push(std::move(line));
                }
                push("  ENDCODE");
            } else if (roll < 10) {
                push("* " + RandomWord(rng, lower, 3, 9) + " " + RandomWord(rng, lower, 3, 9) + " " +
                     RandomWord(rng, lower, 3, 9));
            } else if (roll < 12) {
                push("  ( " + RandomWord(rng, lower, 3, 9) + " " + RandomWord(rng, lower, 3, 9));
                push("    " + RandomWord(rng, lower, 3, 9) + " ) " + pick(c.rplKeys));
            } else {
                std::string line(2 + 2 * (rng() % 3), ' ');
                const unsigned words = 2 + rng() % 7;
                for (unsigned i = 0; i < words; ++i) {
                    if (i) line += ' ';
                    const unsigned kind = rng() % 20;
                    if (kind < 11) line += pick(c.rplKeys);
                    else if (kind < 14) line += RandomWord(rng, lower, 2, 10);
                    else if (kind < 16) line += "# " + std::to_string(rng() % 4096);
                    else if (kind < 17) line += "\"" + RandomWord(rng, lower, 1, 8) + " " + RandomWord(rng, lower, 1, 8) + "\"";
                    else if (kind < 18) line += "( " + RandomWord(rng, lower, 2, 6) + " -> " + RandomWord(rng, lower, 2, 6) + " )";
                    else line += "%" + std::to_string(rng() % 100);
                }
                push(std::move(line));
            }
        }
        return c;
    }();
    return corpus;
}

void BM_ScanDocument(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    TktRPLsyn syn;
    for (const auto& w : corpus.rplKeys) syn.RplKeys().Add(w);
    for (const auto& w : corpus.asmKeys) syn.AsmKeys().Add(w);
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

void BM_SplitBlankWordRuns(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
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
    return 0;
}
