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

#include <QCoreApplication>

#include "ProcessMemory.h"
#include "RecordingReporter.h"
#include "RplLibrary.h"
#include "YesDialogs.h"
#include "app/TDocumentJournal.h"
#include "common/RegularFile.h"
#include "editor/TmwCustomEdit.h"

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

}  // namespace
}  // namespace orbelin

int main(int argc, char** argv) {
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
