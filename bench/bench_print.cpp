// Printing a 10,000-line highlighted document into a PDF file, with the request
// the Print command makes. The time per page is the counter "per_page"
// (seconds per printed page, as Google Benchmark shows inverted rates).
//
// BM_PrintHighlighted prints each token in its style, as the program does;
// BM_PrintPlain prints the same text without highlighting, for comparison.

#include <benchmark/benchmark.h>

#include <string>

#include <QGuiApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include "RplLibrary.h"
#include "app/TPrintCommands.h"
#include "print/PrintLines.h"
#include "editor/TmwCustomEdit.h"
#include "highlighter/TktRPLsyn.h"

namespace {

using namespace orbelin;

constexpr int kLines = 10000;


void Highlight(TktRPLsyn& syn) {
    for (const char* word : {"NULLNAME", "::", ";", "CK2NOLASTWD", "DUP", "ITE", "SWAPDROP", "CODE",
                             "ENDCODE", "#>", "%1+"})
        syn.RplKeys().Add(word);
    for (const char* word : {"GOSBVL", "GOVLNG", "A=DAT1"}) syn.AsmKeys().Add(word);
    syn.AsmKey().SetForeground(clGreen);
    syn.AsmKey().SetStyle(fsBold);
    syn.AsmTxt().SetForeground(clGreen);
    syn.AsmComment().SetForeground(clBlue);
    syn.RplKey().SetStyle(fsBold);
    syn.RplComment().SetForeground(clBlue);
    syn.StringTxt().SetForeground(clMaroon);
}

void Print(benchmark::State& state, bool highlighted) {
    QTemporaryDir dir;
    TmwCustomEdit editor;
    TktRPLsyn syn;
    Highlight(syn);
    editor.SetHighLighter(highlighted ? &syn : nullptr);
    editor.LoadFromBytes(MakeRoutines(kLines));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("bench.pdf"));
    const TmwPrintOptions request = TPrintCommands::ProgramRequest(editor, TFileName("/src/bench.s"), 1);
    TPrintEnvironment environment;
    environment.EditorFont = QFont("Courier New", 10);
    int pages = 0;
    environment.OnProgress = [&pages](int) {
        ++pages;
        return true;
    };

    for (auto _ : state) PrintLines(editor, printer, nullptr, request, environment);

    editor.SetHighLighter(nullptr);
    state.counters["pages"] = double(pages) / double(state.iterations());
    state.counters["per_page"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PrintHighlighted(benchmark::State& state) { Print(state, true); }
void BM_PrintPlain(benchmark::State& state) { Print(state, false); }

BENCHMARK(BM_PrintHighlighted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintPlain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
