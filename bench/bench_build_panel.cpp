// A keystroke in the editor while a build floods the output panel. The main
// window (offscreen) holds a 2,000-line RPL document; the build command is
// `yes` printing error lines as fast as the pipe takes them, so the panel's
// side of the event loop is as busy as any build can make it.
//
// Each iteration types one character, paints the editor and runs what the
// event loop has pending (the output that arrived meanwhile, the panel's
// repaint): what the user waits for between two keys. BM_KeystrokeNoBuild is
// the same with no build running. Goal: BM_KeystrokeDuringFlood at most
// 2 x BM_KeystrokeNoBuild (the program prints the ratio).

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>

#include "RecordingReporter.h"
#include "app/TApplication.h"
#include "app/TBuildCommands.h"
#include "app/TForm1.h"
#include "app/TQtDialogs.h"
#include "build/BuildSettings.h"
#include "editview/TmwEditView.h"

namespace {

using namespace orbelin;

// No keyword files here: their messages go to standard error, not to boxes
// that would wait for a click.
class TQuietDialogs : public TQtDialogs {
public:
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
};

TForm1* g_form = nullptr;
std::filesystem::path g_folder;

void Keystroke() {
    QTest::keyClick(g_form->Editor, Qt::Key_X);
    g_form->Editor->viewport()->repaint();
    QCoreApplication::processEvents();
}

void Type(benchmark::State& state) {
    TmwCustomEdit& core = g_form->EditorCore();
    int typed = 0;
    for (auto _ : state) {
        Keystroke();
        // Keep the line short: a new line every 60 characters.
        if (++typed % 60 == 0) {
            state.PauseTiming();
            core.CommandProcessor(ecLineBreak);
            state.ResumeTiming();
        }
    }
}

void BM_KeystrokeNoBuild(benchmark::State& state) { Type(state); }
BENCHMARK(BM_KeystrokeNoBuild)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_KeystrokeDuringFlood(benchmark::State& state) {
    TBuildCommands& build = g_form->BuildCommands();
    g_form->MenuItem("Build1")->trigger();
    if (!build.Running()) {
        state.SkipWithError("the build did not start");
        return;
    }
    // The flood is on before the first measured key.
    for (int i = 0; i < 50; ++i) QTest::qWait(2);
    Type(state);
    state.counters["output_lines"] = static_cast<double>(build.Output().Dropped() + build.Output().LineCount());
    build.StopBuild();
    while (build.Running()) QTest::qWait(10);
}
BENCHMARK(BM_KeystrokeDuringFlood)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char pattern[] = "/tmp/orbelin-bench-build-XXXXXX";
    g_folder = ::mkdtemp(pattern);
    ::setenv("XDG_CONFIG_HOME", (g_folder / "config").c_str(), 1);
    {
        std::ofstream source(g_folder / "prog.s", std::ios::binary);
        for (int i = 0; i < 2000; ++i) source << ":: DUP SWAP ( comment " << i << " ) ROT DROP ;\r\n";
        std::ofstream flood(g_folder / "flood.sh");
        flood << "#!/bin/sh\nexec yes 'prog.s:12:3: unbalanced :: in a flood of output lines of some length'\n";
    }
    ::chmod((g_folder / "flood.sh").c_str(), 0755);

    TApplication app(argc, argv);
    TQuietDialogs dialogs;
    app.SetDialogs(&dialogs);
    int status = 0;
    {
        auto form = std::make_unique<TForm1>(dialogs);
        g_form = form.get();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) return 1;
        form->OpenFile(TFileName(g_folder / "prog.s"));
        TBuildSettings settings = TBuildSettings::Defaults();
        settings.Command = "./flood.sh";
        form->BuildCommands().Settings().SaveFor(g_folder.string(), settings);
        form->Editor->setFocus();

        TRecordingReporter reporter;
        if (!RunRecording(argc, argv, reporter)) return 1;
        // Fixed iteration counts put "/iterations:N" after the names.
        auto seconds = [&](const std::string& name) -> const std::pair<double, double>* {
            for (const auto& [run, time] : reporter.seconds)
                if (run.rfind(name + "/", 0) == 0 || run == name) return &time;
            return nullptr;
        };
        const auto* flood = seconds("BM_KeystrokeDuringFlood");
        const auto* idle = seconds("BM_KeystrokeNoBuild");
        if (flood && idle)
            std::printf("keystroke + paint: during a flood %.3f ms (CPU %.3f), no build %.3f ms (CPU %.3f), "
                        "ratio %.2f (goal <= 2)\n",
                        flood->first * 1e3, flood->second * 1e3, idle->first * 1e3, idle->second * 1e3,
                        flood->first / idle->first);
        // Unsaved typing: nothing to ask on the way out.
        form->EditorCore().SetModified(false);
        g_form = nullptr;
    }
    app.SetDialogs(nullptr);
    std::error_code error;
    std::filesystem::remove_all(g_folder, error);
    return status;
}
