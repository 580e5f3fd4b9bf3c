// Build output: 1,000,000 lines as make and an assembler print them (about
// 60 bytes each: directory notes, command lines, and one in twenty an error
// in "file:line:column: message" form), already in memory in chunks of 64 KiB
// as a pipe delivers them.
//
// BM_SplitLines only cuts the chunks into lines; BM_ParseErrors cuts them and
// matches each line with the ready-made GNU pattern. Goal: BM_ParseErrors at
// most 3 x BM_SplitLines (the program prints the ratio). BM_ParseErrorsRegex
// matches with the same expression through std::regex, as a pattern of the
// user's own is matched; BM_OutputAppend is the whole TBuildOutput (lines
// kept, bounded, errors listed), what a build costs the window.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "RecordingReporter.h"
#include "build/BuildOutput.h"
#include "build/ErrorPattern.h"

namespace {

using namespace orbelin;

constexpr int kLines = 1000000;
constexpr std::size_t kChunk = 64 * 1024;

const std::vector<std::string>& Chunks() {
    static const std::vector<std::string> chunks = [] {
        std::string all;
        for (int i = 0; i < kLines; ++i) {
            char line[128];
            if (i % 20 == 7)
                std::snprintf(line, sizeof line, "src/module%d/prog%d.s:%d:%d: unbalanced :: before ;\n", i % 13, i % 7,
                              i % 5000 + 1, i % 60 + 1);
            else if (i % 2 == 0)
                std::snprintf(line, sizeof line, "make[2]: Entering directory '/src/module%d' (pass %d)\n", i % 13, i);
            else
                std::snprintf(line, sizeof line, "sasm -I include -o obj/prog%d.o src/prog%d.s  # %d bytes\n", i % 7, i % 7, i * 3);
            all += line;
        }
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < all.size(); at += kChunk) pieces.push_back(all.substr(at, kChunk));
        return pieces;
    }();
    return chunks;
}

// Cuts the chunks into lines, a line across chunks joined, and hands each on.
template <typename TLineFn>
void ForEachLine(const std::vector<std::string>& chunks, TLineFn&& line) {
    std::string pending;
    for (const std::string& chunk : chunks) {
        std::string_view bytes(chunk);
        while (!bytes.empty()) {
            const void* found = std::memchr(bytes.data(), '\n', bytes.size());
            if (!found) {
                pending.append(bytes);
                break;
            }
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
            if (pending.empty()) {
                line(bytes.substr(0, end));
            } else {
                pending.append(bytes.substr(0, end));
                line(std::string_view(pending));
                pending.clear();
            }
            bytes.remove_prefix(end + 1);
        }
    }
}

void BM_SplitLines(benchmark::State& state) {
    const auto& chunks = Chunks();
    for (auto _ : state) {
        std::size_t lines = 0, bytes = 0;
        ForEachLine(chunks, [&](std::string_view line) {
            ++lines;
            bytes += line.size();
        });
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

void ParseWith(benchmark::State& state, const TErrorPattern& pattern) {
    const auto& chunks = Chunks();
    for (auto _ : state) {
        std::size_t errors = 0;
        TBuildError error;
        ForEachLine(chunks, [&](std::string_view line) {
            if (pattern.MatchInto(line, error)) errors += static_cast<std::size_t>(error.Line > 0);
        });
        if (errors != kLines / 20) state.SkipWithError("wrong number of errors");
        benchmark::DoNotOptimize(errors);
    }
}

void BM_ParseErrors(benchmark::State& state) { ParseWith(state, TErrorPattern(TErrorPattern::kGnuPattern)); }
BENCHMARK(BM_ParseErrors)->Unit(benchmark::kMillisecond);

void BM_ParseErrorsRegex(benchmark::State& state) {
    ParseWith(state, TErrorPattern(TErrorPattern::kGnuPattern, TErrorPattern::TEngine::Regex));
}
BENCHMARK(BM_ParseErrorsRegex)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OutputAppend(benchmark::State& state) {
    const auto& chunks = Chunks();
    TBuildOutput output;
    for (auto _ : state) {
        output.Begin("make", TErrorPattern(), "/work");
        for (const std::string& chunk : chunks) output.Append(chunk, false);
        output.End("Finished");
        benchmark::DoNotOptimize(output.Errors().size());
    }
}
BENCHMARK(BM_OutputAppend)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    TRecordingReporter reporter;
    if (!RunRecording(argc, argv, reporter)) return 1;
    const auto& t = reporter.seconds;
    if (t.count("BM_ParseErrors") && t.count("BM_SplitLines"))
        std::printf("%d output lines; parse %.1f ms (CPU %.1f), split %.1f ms (CPU %.1f), ratio %.2f (CPU %.2f; goal <= 3)\n",
                    kLines, t.at("BM_ParseErrors").first * 1e3, t.at("BM_ParseErrors").second * 1e3,
                    t.at("BM_SplitLines").first * 1e3, t.at("BM_SplitLines").second * 1e3,
                    t.at("BM_ParseErrors").first / t.at("BM_SplitLines").first,
                    t.at("BM_ParseErrors").second / t.at("BM_SplitLines").second);
    return 0;
}
