// Tools > Definitions on a large library: 360,000 definitions (a 200 MB
// source has that many). BM_DefinitionsDialogOpen makes the dialog with
// every row; BM_DefinitionsFilterKey is one key typed in its filter box (the
// filter text alternates between "word12" and "word1", so each key changes
// the rows shown), with the view laid out and painted as the user sees it.
// BM_FilterNamesOnly is the plain filter over the names (FilterDefinitions),
// the least any filter does. Goal: a key under 50 ms, and at most 3 x the plain
// filter (the program prints both figures).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RecordingReporter.h"
#include "app/TDefinitionsDialog.h"
#include "structure/Definitions.h"

namespace {

using namespace orbelin;

constexpr int kDefinitions = 360000;

const std::vector<TDefinition>& Library() {
    static const std::vector<TDefinition> definitions = [] {
        std::vector<TDefinition> d;
        d.reserve(kDefinitions);
        for (int i = 0; i < kDefinitions; ++i)
            d.push_back({"WORD" + std::to_string(i), 3 * i + 1, 10, i % 4 == 0 ? "( ob -> ob' )" : ""});
        return d;
    }();
    return definitions;
}

void BM_DefinitionsDialogOpen(benchmark::State& state) {
    for (auto _ : state) {
        TDefinitionsDialog dialog(Library());
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.List()->model()->rowCount());
    }
}
BENCHMARK(BM_DefinitionsDialogOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DefinitionsFilterKey(benchmark::State& state) {
    TDefinitionsDialog dialog(Library());
    dialog.show();
    QApplication::processEvents();
    bool longer = true;
    for (auto _ : state) {
        dialog.Filter()->setText(longer ? "word12" : "word1");
        longer = !longer;
        dialog.List()->viewport()->repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.List()->model()->rowCount());
    }
}
BENCHMARK(BM_DefinitionsFilterKey)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_FilterNamesOnly(benchmark::State& state) {
    bool longer = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FilterDefinitions(Library(), longer ? "word12" : "word1"));
        longer = !longer;
    }
}
BENCHMARK(BM_FilterNamesOnly)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Library();
    TRecordingReporter reporter;
    if (!RunRecording(argc, argv, reporter)) return 1;
    auto seconds = [&](const std::string& name) -> const std::pair<double, double>* {
        for (const auto& [run, time] : reporter.seconds)
            if (run.rfind(name + "/", 0) == 0 || run == name) return &time;
        return nullptr;
    };
    const auto* key = seconds("BM_DefinitionsFilterKey");
    const auto* plain = seconds("BM_FilterNamesOnly");
    if (key && plain)
        std::printf("a key in the filter of %d definitions: %.1f ms (goal under 50 ms); the plain filter %.1f ms; "
                    "ratio %.2f (goal at most 3)\n",
                    kDefinitions, key->first * 1e3, plain->first * 1e3, key->first / plain->first);
    return 0;
}
