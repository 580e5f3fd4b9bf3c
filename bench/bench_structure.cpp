// The structure layer on a 1,000,000-line document (about 50 MB of balanced
// System RPL: named secondaries with lists, inner secondaries, strings and
// comments holding delimiters, comments over several lines and assembler blocks).
//
// BM_PlainScan walks every line of the editor with a highlighter the way the
// editor keeps its line states (restore the state, start the line, step through
// its tokens): the floor for anything that reads the document through the
// highlighter. BM_CheckStructure is Tools > Check Structure on the same editor;
// the goal is at most 2 x BM_PlainScan (the program prints the ratio after the
// table). BM_Definitions is the list behind Tools > Definitions.
//
// BM_PartnerAtOpener is the mark search from a "::" whose partner is 10,000 lines
// away (the farthest the editor looks), the worst a caret move can cost.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "RecordingReporter.h"
#include "RplLibrary.h"
#include "editor/TmwCustomEdit.h"
#include "highlighter/TktRPLsyn.h"
#include "structure/Definitions.h"
#include "structure/EditorTokenSource.h"
#include "structure/StructureCheck.h"

namespace {

using namespace orbelin;

constexpr int kLines = 1000000;

// The editor with a highlighter of its own, as the program's has: the structure
// reads the editor's tokens.
TmwCustomEdit& Editor() {
    static TmwCustomEdit* editor = [] {
        auto* e = new TmwCustomEdit;  // lives until the program ends, with its highlighter
        e->LoadFromOwnedBytes(MakeLibrary(kLines));
        e->SetHighLighter(new TktRPLsyn);
        return e;
    }();
    return *editor;
}

void BM_PlainScan(benchmark::State& state) {
    TmwCustomEdit& e = Editor();
    TktRPLsyn syn;
    TmwCustomHighLighter& hl = syn;  // as the editor sees it
    std::string buffer;
    for (auto _ : state) {
        std::size_t sum = 0;
        hl.ResetState();
        int lineState = hl.LineState();
        for (int n = 1; n <= e.LineCount(); ++n) {
            hl.RestoreState(lineState);
            buffer.assign(e.Line(n));
            hl.StartLine(buffer, n - 1);
            while (!hl.AtLineEnd()) {
                sum += static_cast<std::size_t>(hl.CurrentTokenKind() + hl.CurrentTokenLength());
                hl.Advance();
            }
            lineState = hl.LineState();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

void BM_CheckStructure(benchmark::State& state) {
    TEditorTokenSource source(Editor());
    for (auto _ : state) {
        const TStructureReport report = CheckStructure(source);
        if (report.Problem) state.SkipWithError(report.Message().c_str());
        benchmark::DoNotOptimize(report.Secondaries);
    }
    const TStructureReport report = CheckStructure(source);
    state.counters["secondaries"] = report.Secondaries;
    state.counters["lists"] = report.Lists;
    state.counters["code_blocks"] = report.CodeBlocks;
}
BENCHMARK(BM_CheckStructure)->Unit(benchmark::kMillisecond);

void BM_Definitions(benchmark::State& state) {
    TEditorTokenSource source(Editor());
    for (auto _ : state) benchmark::DoNotOptimize(ListDefinitions(source).size());
}
BENCHMARK(BM_Definitions)->Unit(benchmark::kMillisecond);

// A document of one secondary whose ";" stands just beyond the search's reach.
void BM_PartnerAtOpener(benchmark::State& state) {
    std::string text = "::\r\n";
    for (int i = 0; i < kPartnerSearchLines; ++i) text += "  DUP SWAP { ONE } :: DROP ; ( ; ) \"}\" OVER ROT\r\n";
    text += ";\r\n";
    TktRPLsyn syn;
    TmwCustomEdit e;
    e.LoadFromBytes(text);
    e.SetHighLighter(&syn);
    TEditorTokenSource source(e);
    for (auto _ : state) {
        const TPartner p = FindPartner(source, 1, 1);
        if (p.Kind != TPartner::pkNone) state.SkipWithError("the partner was found");
    }
}
BENCHMARK(BM_PartnerAtOpener)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    TRecordingReporter reporter;
    if (!RunRecording(argc, argv, reporter)) return 1;
    const auto& t = reporter.seconds;
    if (t.count("BM_CheckStructure") && t.count("BM_PlainScan"))
        std::printf("document %d lines; structure check %.1f ms (CPU %.1f), plain scan %.1f ms (CPU %.1f), "
                    "ratio %.2f (CPU %.2f; goal <= 2)\n",
                    Editor().LineCount(), t.at("BM_CheckStructure").first * 1e3, t.at("BM_CheckStructure").second * 1e3,
                    t.at("BM_PlainScan").first * 1e3, t.at("BM_PlainScan").second * 1e3,
                    t.at("BM_CheckStructure").first / t.at("BM_PlainScan").first,
                    t.at("BM_CheckStructure").second / t.at("BM_PlainScan").second);
    return 0;
}
