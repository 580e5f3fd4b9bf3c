// Bulk edits on a large document (200 MB of System RPL by default): Select All
// + Delete, and the Undo that brings everything back, each against opening the
// same file the way the editor does (the file read into memory, then split into
// lines). Goal: each at most 0.2 times the open, in CPU and in wall time.
//
// Before the table the program prints the peak resident memory while deleting
// and while undoing, measured in a child process of its own (the peak is reset
// through /proc/self/clear_refs before each step), against the file's size.
// Goal: the process at most 2 times the file during either step, the loaded
// document included. The same again with the recovery journal attached as the
// program has it, the journal brought up to date after each step.
//
// Then Replace All of a word on most lines of a 50 MB document
// (ORBELIN_BENCH_REPLACE_MB) and its Undo, in a child of its own: the peak
// resident memory of each above the loaded document, against the file's
// size (goal: at most 1.5 times), and the time of the Undo against the
// Replace All's (goal: at most 1.2 times; three rounds, medians).
//
// --benchmark_filter etc. as for any Google Benchmark program; the document's
// size in megabytes may be given with ORBELIN_BENCH_BULK_MB (default 200). The
// file is made under $TMPDIR (default /tmp).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <time.h>
#include <algorithm>
#include <vector>

#include <QCoreApplication>

#include "ProcessMemory.h"
#include "RecordingReporter.h"
#include "RplLibrary.h"
#include "YesDialogs.h"
#include "app/TDocumentJournal.h"
#include "common/RegularFile.h"
#include "editor/TmwCustomEdit.h"
#include "search/TextSearchEngine.h"

namespace orbelin {
namespace {

std::size_t DocumentBytes() {
    const char* mb = std::getenv("ORBELIN_BENCH_BULK_MB");
    return std::size_t(mb && *mb ? std::atoi(mb) : 200) << 20;
}

class TBenchFile {
public:
    TBenchFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbelin-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        path = folder / "library.s";
        // About 46 bytes a line.
        const std::string text = MakeLibrary(static_cast<int>(DocumentBytes() / 46));
        size = text.size();
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~TBenchFile() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    std::filesystem::path path;
    std::size_t size = 0;
};

TBenchFile& File() {
    static TBenchFile file;
    return file;
}

// The editor's open: the whole file read (with the room the editor asks for
// after the text), then split into lines.
std::unique_ptr<TmwCustomEdit> Open() {
    TRegularFileReadOptions options;
    options.spareFraction = 16;
    TRegularFileRead read = ReadRegularFile(File().path.string(), options);
    if (read.status != TRegularFileRead::TStatus::Read) {
        std::fprintf(stderr, "cannot read %s: %s\n", File().path.c_str(), read.reason.c_str());
        std::exit(1);
    }
    auto editor = std::make_unique<TmwCustomEdit>();
    editor->SetMaxUndo(10);
    editor->LoadFromOwnedBytes(std::move(read.bytes));
    return editor;
}

void BM_Open(benchmark::State& state) {
    for (auto _ : state) {
        auto editor = Open();
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectAllDelete(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = Open();
        const int lines = editor->LineCount();
        state.ResumeTiming();
        editor->SelectAll();
        editor->CommandProcessor(ecDeleteChar);
        state.PauseTiming();
        if (editor->LineCount() != 1 || !editor->Line(1).empty() || lines < 2) state.SkipWithError("not deleted");
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAllDelete)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoSelectAllDelete(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = Open();
        const int lines = editor->LineCount();
        editor->SelectAll();
        editor->CommandProcessor(ecDeleteChar);
        state.ResumeTiming();
        editor->Undo();
        state.PauseTiming();
        if (editor->LineCount() != lines) state.SkipWithError("the undo lost lines");
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoSelectAllDelete)->Unit(benchmark::kMillisecond)->Iterations(3);

// In a child, so that nothing measured before has grown the heap; with the
// journal, in a journal folder of its own.
void ReportMemory(bool withJournal) {
    const pid_t child = ::fork();
    if (child == 0) {
        int argc = 1;
        char name[] = "bench_bulk_edit";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        const double mb = static_cast<double>(File().size) / (1 << 20);
        const long before = StatusKb("VmRSS");
        auto editor = Open();
        TYesDialogs dialogs;
        std::unique_ptr<TDocumentJournal> journal;
        if (withJournal) {
            journal = std::make_unique<TDocumentJournal>(*editor, dialogs, File().folder / "journal");
            journal->Start(TFileName(File().path), {}, 0);
        }
        const long loaded = StatusKb("VmRSS");
        editor->SelectAll();
        ResetPeak();
        editor->CommandProcessor(ecDeleteChar);
        if (journal) journal->FlushNow();
        const long deleting = StatusKb("VmHWM");
        ResetPeak();
        editor->Undo();
        if (journal) journal->FlushNow();
        const long undoing = StatusKb("VmHWM");
        auto show = [&](const char* what, long kb) {
            const double used = (kb - before) / 1024.0;
            std::printf("%s: %.1f MB (%.2f x the file)\n", what, used, used / mb);
        };
        std::printf("document %.1f MB, %d lines%s; resident memory above the process's own:\n", mb,
                    editor->LineCount(), withJournal ? ", with the recovery journal" : "");
        show("  loaded", loaded);
        show("  peak while deleting everything", deleting);
        show("  peak while undoing that", undoing);
        if (journal && !dialogs.said.empty()) std::printf("  the journal said: %s\n", dialogs.said[0].c_str());
        std::fflush(stdout);
        journal.reset();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

double Seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class TQuietSink : public TMessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

// Replace All of "DUP" (first on most lines of the library) and its Undo.
void ReportReplaceAll() {
    const pid_t child = ::fork();
    if (child == 0) {
        const char* mbText = std::getenv("ORBELIN_BENCH_REPLACE_MB");
        const std::size_t bytes = std::size_t(mbText && *mbText ? std::atoi(mbText) : 50) << 20;
        auto editor = std::make_unique<TmwCustomEdit>();
        editor->SetMaxUndo(10);
        // The library with "DUP" first on every indented line: most of them.
        std::string text;
        {
            const std::string library = MakeLibrary(static_cast<int>(bytes / 50));
            text.reserve(library.size() + library.size() / 8);
            for (std::size_t at = 0; at < library.size();) {
                const std::size_t end = library.find('\n', at) + 1;
                const std::string_view line = std::string_view(library).substr(at, end - at);
                if (line.rfind("  ", 0) == 0) text.append("  DUP");
                text.append(line);
                at = end;
            }
        }
        editor->LoadFromOwnedBytes(std::move(text));
        const double mb = static_cast<double>(editor->TextSize()) / (1 << 20);
        int holding = 0;
        for (int y = 1; y <= editor->LineCount(); ++y)
            if (editor->Line(y).find("DUP") != std::string_view::npos) ++holding;
        TQuietSink sink;
        TTextSearchEngine engine(sink);
        engine.Editor = editor.get();
        engine.Options = {opCaseSensitive};
        engine.Scope = scGlobal;
        engine.Direction = drForword;
        engine.Origin = orEntireScope;
        engine.SearchText = "DUP";
        engine.ReplaceText = "DUP2";
        std::vector<double> replaceTimes, undoTimes;
        long replacePeak = 0, undoPeak = 0;
        const long loaded = StatusKb("VmRSS");
        for (int round = 0; round < 3; ++round) {
            ResetPeak();
            const long before = StatusKb("VmRSS");
            double start = Seconds();
            if (!engine.ReplaceAll()) std::printf("ERROR: nothing replaced\n");
            replaceTimes.push_back(Seconds() - start);
            if (round == 0) replacePeak = StatusKb("VmHWM") - before;
            ResetPeak();
            const long beforeUndo = StatusKb("VmRSS");
            start = Seconds();
            editor->Undo();
            undoTimes.push_back(Seconds() - start);
            if (round == 0) undoPeak = StatusKb("VmHWM") - beforeUndo;
        }
        std::sort(replaceTimes.begin(), replaceTimes.end());
        std::sort(undoTimes.begin(), undoTimes.end());
        const double replace = replaceTimes[1], undo = undoTimes[1];
        std::printf("Replace All of a word on %d of %d lines, %.1f MB (loaded: %.1f MB resident):\n", holding,
                    editor->LineCount(), mb, loaded / 1024.0);
        std::printf("  peak above the loaded document: Replace All %.1f MB (%.2f x the file), Undo %.1f MB "
                    "(%.2f x) (goal <= 1.5: %s)\n",
                    replacePeak / 1024.0, replacePeak / 1024.0 / mb, undoPeak / 1024.0, undoPeak / 1024.0 / mb,
                    std::max(replacePeak, undoPeak) / 1024.0 / mb <= 1.5 ? "met" : "MISSED");
        std::printf("  median time: Replace All %.0f ms, Undo %.0f ms: Undo / Replace All %.2f (goal <= 1.2: %s)\n",
                    replace * 1e3, undo * 1e3, undo / replace, undo / replace <= 1.2 ? "met" : "MISSED");
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

}  // namespace
}  // namespace orbelin

int main(int argc, char** argv) {
    orbelin::ReportReplaceAll();
    orbelin::File();  // made before any timing
    orbelin::ReportMemory(false);
    orbelin::ReportMemory(true);
    orbelin::TRecordingReporter reporter;
    if (!orbelin::RunRecording(argc, argv, reporter)) return 1;
    const auto& t = reporter.seconds;
    const std::string open = "BM_Open/iterations:3";
    for (const char* what : {"BM_SelectAllDelete/iterations:3", "BM_UndoSelectAllDelete/iterations:3"}) {
        if (!t.count(what) || !t.count(open)) continue;
        const double cpu = t.at(what).second / t.at(open).second;
        const double wall = t.at(what).first / t.at(open).first;
        std::printf("%s / open: CPU %.3f, wall %.3f (goal <= 0.2: %s)\n", what, cpu, wall,
                    cpu <= 0.2 && wall <= 0.2 ? "met" : "MISSED");
    }
    return 0;
}
