// The recovery journal's costs, each against a baseline of the same run:
//
// - BM_Type10000/0 types 10,000 characters into a 10,000-line document with
//   no journal; BM_Type10000/1 does the same with every edit journaled and a
//   flush asked for after each 1,000 keystrokes (far more often than the
//   half-second timer would for a fast typist). Goal: on / off <= 1.1.
// - The bytes one flush writes after a single keystroke into a 50 MB document
//   (1,000,000 lines), printed before the table. Goal: under 1 KB.
// - BM_OpenFile reads a 50 MB file and loads it as opening does (digest
//   included); BM_RecoverFile recovers it from a journal of 100,000 edits
//   (typing, line breaks and deletions spread over the document): the file
//   read, its digest checked, the journal read and replayed. Goal:
//   recover / open <= 2.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "RecordingReporter.h"
#include "common/RegularFile.h"
#include "editor/TmwCustomEdit.h"
#include "recovery/JournalReplay.h"
#include "recovery/JournalWriter.h"
#include "recovery/RecoveryFolder.h"

namespace {

using namespace orbelin;

std::string Document(int lines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 50);
    for (int i = 0; i < lines; ++i)
        text += (i % 5 == 0 ? ":: DUP SWAP ROT ; ( a comment of some length here )"
                            : "  #" + std::to_string(i) + " DROP OVER SWAP ROT 2DUP NULL$ &$ TYPE") +
                std::string("\r\n");
    return text;
}

// A folder of its own for the run, removed at exit.
struct TBenchFolder {
    TBenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbelin-bench-recovery-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TBenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};
TBenchFolder& Folder() {
    static TBenchFolder folder;
    return folder;
}

TJournalHeader HeaderFor(const std::string& base) {
    TJournalHeader h;
    h.FileName = (Folder().path / "big.s").string();
    h.ProcessId = ::getpid();
    h.Base.Exists = true;
    h.Base.Size = base.size();
    h.BaseDigest = ContentDigest(base);
    return h;
}

void BM_Type10000(benchmark::State& state) {
    const bool journal = state.range(0) != 0;
    const std::string base = Document(10000);
    TJournalWriter writer(Folder().path / "typing");
    TmwCustomEdit editor;
    if (journal) editor.AddEditHandler([&](const TTextEdit& e) { writer.Edit(e.From, e.To, e.Text); });
    for (auto _ : state) {
        state.PauseTiming();
        editor.LoadFromBytes(base);
        editor.SetCaretXY({5, 5000});
        writer.Start(HeaderFor(base));
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) {
            editor.CommandProcessor(ecChar, static_cast<char>('a' + i % 26));
            if (journal && i % 1000 == 999) writer.FlushSoon();
        }
    }
    writer.Remove();
}
BENCHMARK(BM_Type10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The 50 MB file and a journal of 100,000 edits on it, made once.
struct TRecoveryCase {
    std::filesystem::path file;
    std::filesystem::path journal;
    std::string expected;  // the text the edits make
};
const TRecoveryCase& RecoveryCase() {
    static const TRecoveryCase c = [] {
        TRecoveryCase made;
        const std::string base = Document(1000000);
        made.file = Folder().path / "big.s";
        std::ofstream(made.file, std::ios::binary) << base;
        TJournalWriter writer(Folder().path / "recovery", false);
        writer.Start(HeaderFor(base));
        TmwCustomEdit editor;
        editor.LoadFromBytes(base);
        editor.AddEditHandler([&](const TTextEdit& e) { writer.Edit(e.From, e.To, e.Text); });
        std::mt19937 rng(23);
        for (int i = 0; i < 100000; ++i) {
            if (i % 40 == 0) editor.SetCaretXY({1 + static_cast<int>(rng() % 20), 1 + static_cast<int>(rng() % 1000000)});
            const unsigned what = rng() % 20;
            if (what == 0)
                editor.CommandProcessor(ecLineBreak);
            else if (what == 1)
                editor.CommandProcessor(ecDeleteLastChar);
            else
                editor.CommandProcessor(ecChar, static_cast<char>('a' + what));
            if (i % 5000 == 0) writer.Flush();
        }
        writer.Flush();
        made.journal = writer.File();
        made.expected = editor.SaveToBytes();
        if (std::getenv("ORBELIN_BENCH_KEEP")) std::printf("%s %s\n", made.file.c_str(), made.journal.c_str());
        // The writer's destructor lets go of the lock: an orphan, as after a crash.
        return made;
    }();
    return c;
}

void BM_OpenFile(benchmark::State& state) {
    const TRecoveryCase& c = RecoveryCase();
    for (auto _ : state) {
        TRegularFileRead read = ReadRegularFile(c.file.string());
        benchmark::DoNotOptimize(ContentDigest(read.bytes));
        TmwCustomEdit editor;
        editor.LoadFromOwnedBytes(std::move(read.bytes));
        benchmark::DoNotOptimize(editor.LineCount());
    }
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);

void BM_RecoverFile(benchmark::State& state) {
    const TRecoveryCase& c = RecoveryCase();
    bool same = true;
    for (auto _ : state) {
        TRegularFileRead read = ReadRegularFile(c.file.string());
        const TJournalContents journal = ReadJournal(TRecoveryFolder::ReadAll(c.journal));
        if (!journal.Header || ContentDigest(read.bytes) != journal.Header->BaseDigest) state.SkipWithError("base");
        TmwCustomEdit editor;
        ReplayJournal(journal, read.bytes, editor);
        benchmark::DoNotOptimize(editor.LineCount());
        state.PauseTiming();
        same = same && editor.SaveToBytes() == c.expected;
        state.ResumeTiming();
    }
    if (!same) state.SkipWithError("the recovered text differs");
}
BENCHMARK(BM_RecoverFile)->Unit(benchmark::kMillisecond);

// One keystroke into the 50 MB document, then one flush.
void ReportFlushBytes() {
    const std::string base = Document(1000000);
    TJournalWriter writer(Folder().path / "flush", false);
    writer.Start(HeaderFor(base));
    TmwCustomEdit editor;
    editor.LoadFromBytes(base);
    editor.AddEditHandler([&](const TTextEdit& e) { writer.Edit(e.From, e.To, e.Text); });
    editor.SetCaretXY({3, 500000});
    editor.CommandProcessor(ecChar, 'x');
    writer.Flush();
    const std::uint64_t first = writer.LastFlushBytes();
    editor.CommandProcessor(ecChar, 'y');
    writer.Flush();
    std::printf("bytes written by the flush after one keystroke into a %.1f MB document: %llu (the journal's first, "
                "header included), %llu (a later one); goal < 1024: %s\n",
                static_cast<double>(base.size()) / 1e6, static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(writer.LastFlushBytes()), first < 1024 ? "met" : "MISSED");
    writer.Remove();
}

}  // namespace

int main(int argc, char** argv) {
    ReportFlushBytes();
    TRecordingReporter reporter;
    if (!RunRecording(argc, argv, reporter)) return 1;
    const auto& t = reporter.seconds;
    auto ratio = [&](const char* what, const char* base, double goal) {
        if (!t.count(what) || !t.count(base)) return;
        const double r = t.at(what).first / t.at(base).first;
        std::printf("%s: %.2f ms / %s: %.2f ms = %.2f wall time (CPU %.2f), goal <= %.1f: %s\n", what,
                    t.at(what).first * 1e3, base, t.at(base).first * 1e3, r, t.at(what).second / t.at(base).second,
                    goal, r <= goal ? "met" : "MISSED");
    };
    ratio("BM_Type10000/1", "BM_Type10000/0", 1.1);
    ratio("BM_RecoverFile", "BM_OpenFile", 2);
    return 0;
}
