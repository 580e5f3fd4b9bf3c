// The recovery journal's costs, each measured against a baseline in the same
// run, through the program's own document (TDocument with its TDocumentJournal,
// as the main window holds them; no widgets):
//
// - Typing: 10,000 characters typed into a 10,000-line document with the
//   journal on (every edit journaled, the journal's flush timer armed by the
//   first edit after a flush) against the same document with no journal. The
//   event loop runs as often in both; the timer is set to fire at its next
//   run, which then hands the edits over to the writer's thread. Two rates:
//   once a run (the program's own: 10,000 keystrokes take a few milliseconds,
//   far less than the half-second delay, so a run sees one flush at most),
//   which the goal applies to, and after every 1,000 keystrokes (ten flushes a
//   run, ten times what the timer allows), which shows what a flush costs
//   the typing thread. On and off alternate in rounds (their order too); each
//   round gives the ratio of the typing thread's CPU time and of wall time;
//   the median over the rounds is the figure, the quartiles and the extremes
//   its spread. Goal: on / off <= 1.1.
// - The bytes one flush writes after a single keystroke into a 50 MB document
//   (1,000,000 lines). Goal: under 1 KB.
// - Opening a 50 MB file (File > Open's path: the journal folder looked up,
//   the file read, its digest taken, the text loaded, a journal started)
//   against recovering the same file from the orphaned journal of 100,000
//   edits a killed program left (the same Open, answered Yes at the recovery
//   question: journal read, file read and checked against the journal's
//   base, edits replayed, the journal taken over). The recovered text is
//   checked against the text the edits made. Alternating rounds again; the
//   figure is the median ratio of the opening thread's CPU time and of wall
//   time. Goal: recover / open <= 2.
//
// Usage: bench_recovery [--rounds=N] [--typing | --recovery]: N typing rounds
// (41 by default); the file rounds are a fifth of them, at least 3.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QString>

#include "RplLibrary.h"
#include "YesDialogs.h"
#include "app/TDialogs.h"
#include "app/TDocument.h"
#include "app/TDocumentJournal.h"
#include "editor/TmwCustomEdit.h"
#include "recovery/JournalWriter.h"

namespace {

using namespace orbelin;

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

// The document of one window: its editor, dialogs and (when a journal folder
// is given) its journal.
struct TWindow {
    explicit TWindow(const std::filesystem::path* stateFolder)
        : doc(editor, dialogs, [](const QString&) {}) {
        if (stateFolder) {
            journal = std::make_unique<TDocumentJournal>(editor, dialogs, *stateFolder);
            doc.SetJournal(journal.get());
        }
        doc.FormCreate();
    }
    ~TWindow() { doc.SetJournal(nullptr); }

    TmwCustomEdit editor;
    TYesDialogs dialogs;
    std::unique_ptr<TDocumentJournal> journal;
    TDocument doc;
};

struct TTimes {
    double cpu = 0;   // the calling thread's
    double wall = 0;
};

double Now(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TTimes Measure(const std::function<void()>& work) {
    const double cpu = Now(CLOCK_THREAD_CPUTIME_ID);
    const double wall = Now(CLOCK_MONOTONIC);
    work();
    return {Now(CLOCK_THREAD_CPUTIME_ID) - cpu, Now(CLOCK_MONOTONIC) - wall};
}

// Median, quartiles and extremes of a set of ratios.
struct TSpread {
    explicit TSpread(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        auto at = [&](double q) {
            const double i = q * static_cast<double>(values.size() - 1);
            const auto lo = static_cast<std::size_t>(i);
            const std::size_t hi = std::min(lo + 1, values.size() - 1);
            return values[lo] + (values[hi] - values[lo]) * (i - static_cast<double>(lo));
        };
        min = values.front();
        q1 = at(0.25);
        median = at(0.5);
        q3 = at(0.75);
        max = values.back();
    }
    double min, q1, median, q3, max;
};

// Runs a and b alternately (b first every other round), rounds times; prints
// and returns the median CPU ratio b / a, against goal unless it is 0.
double Compare(const char* what, const char* nameA, const char* nameB, int rounds, const std::function<TTimes()>& a,
               const std::function<TTimes()>& b, double goal) {
    std::vector<double> cpuRatios, wallRatios;
    double cpuA = 0, cpuB = 0, wallA = 0, wallB = 0;
    for (int round = 0; round < rounds; ++round) {
        TTimes ta, tb;
        if (round % 2 == 0) {
            ta = a();
            tb = b();
        } else {
            tb = b();
            ta = a();
        }
        cpuRatios.push_back(tb.cpu / ta.cpu);
        wallRatios.push_back(tb.wall / ta.wall);
        cpuA += ta.cpu;
        cpuB += tb.cpu;
        wallA += ta.wall;
        wallB += tb.wall;
    }
    const TSpread cpu(cpuRatios), wall(wallRatios);
    const double n = rounds;
    std::printf("%s, %d rounds\n", what, rounds);
    std::printf("  mean per run: %s %.2f ms CPU (%.2f ms wall), %s %.2f ms CPU (%.2f ms wall)\n", nameA,
                cpuA / n * 1e3, wallA / n * 1e3, nameB, cpuB / n * 1e3, wallB / n * 1e3);
    std::printf("  %s / %s, CPU:  median %.3f  quartiles %.3f-%.3f  range %.3f-%.3f\n", nameB, nameA, cpu.median,
                cpu.q1, cpu.q3, cpu.min, cpu.max);
    std::printf("  %s / %s, wall: median %.3f  quartiles %.3f-%.3f  range %.3f-%.3f\n", nameB, nameA, wall.median,
                wall.q1, wall.q3, wall.min, wall.max);
    if (goal > 0) std::printf("  goal <= %.1f (median CPU): %s\n", goal, cpu.median <= goal ? "met" : "MISSED");
    std::fflush(stdout);
    return cpu.median;
}

// ---- Typing -------------------------------------------------------------------

// Typing 10,000 characters into the window's document, the event loop run
// after each flushEvery keystrokes (the journal's timer, set to fire at the
// next run of the loop, hands the edits to the writer's thread then).
void CompareTyping(const std::filesystem::path& folder, int rounds, int flushEvery, const char* what, double goal) {
    const std::filesystem::path file = folder / "typing.s";
    std::ofstream(file, std::ios::binary) << MakeStackLines(10000);
    const std::filesystem::path state = folder / "typing-state";
    TWindow on(&state);
    TWindow off(nullptr);
    on.journal->FlushDelayMs = 0;
    const TFileName name(file);
    auto type = [&](TWindow& window) {
        // Untimed: the file opened afresh (a new journal for the on side).
        window.editor.SetModified(false);
        window.doc.OpenFile(name);
        window.editor.SetCaretXY({5, 5000});
        QCoreApplication::processEvents();
        const TTimes t = Measure([&] {
            for (int i = 1; i <= 10000; ++i) {
                window.editor.CommandProcessor(ecChar, static_cast<char>('a' + i % 26));
                if (i % flushEvery == 0) QCoreApplication::processEvents();
            }
        });
        // Untimed: the writer's thread done before the next run starts.
        if (window.journal) window.journal->FlushNow();
        return t;
    };
    // A first run of each warms the caches and the allocator.
    type(off);
    type(on);
    const std::uint64_t before = on.journal->Writer().BytesWritten();
    Compare(what, "off", "on", rounds, [&] { return type(off); }, [&] { return type(on); }, goal);
    if (on.journal->Writer().BytesWritten() == before) std::printf("  ERROR: the journal wrote nothing\n");
    on.journal->Remove();
}

// ---- One flush after one keystroke ----------------------------------------------

void ReportFlushBytes(const std::filesystem::path& folder) {
    const std::string base = MakeStackLines(1000000);
    TJournalWriter writer(folder / "flush", false);
    TJournalHeader header;
    header.FileName = (folder / "big.s").string();
    header.ProcessId = ::getpid();
    header.Base.Exists = true;
    header.Base.Size = base.size();
    header.BaseDigest = ContentDigest(base);
    writer.Start(header);
    TmwCustomEdit editor;
    editor.LoadFromBytes(base);
    editor.AddEditHandler([&](const TTextEdit& e) { writer.Edit(e.From, e.To, editor.InsertedText(e)); });
    editor.SetCaretXY({3, 500000});
    editor.CommandProcessor(ecChar, 'x');
    writer.Flush();
    const std::uint64_t first = writer.LastFlushBytes();
    editor.CommandProcessor(ecChar, 'y');
    writer.Flush();
    std::printf("Bytes written by the flush after one keystroke into a %.1f MB document: %llu (the journal's first, "
                "header included), %llu (a later one); goal < 1024: %s\n",
                static_cast<double>(base.size()) / 1e6, static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(writer.LastFlushBytes()), first < 1024 ? "met" : "MISSED");
    std::fflush(stdout);
    writer.Remove();
}

// ---- Recovering against opening -------------------------------------------------

void CompareRecovery(const std::filesystem::path& folder, int rounds) {
    const std::filesystem::path file = folder / "big.s";
    const std::filesystem::path crashState = folder / "crash-state";
    const std::filesystem::path emptyState = folder / "open-state";
    const std::filesystem::path recoverState = folder / "recover-state";
    const TFileName name(file);
    std::ofstream(file, std::ios::binary) << MakeStackLines(1000000);

    // A program opens the file, makes 100,000 edits all over it and is
    // killed: its journal stays behind, unlocked.
    std::string expected;
    std::filesystem::path orphan;
    {
        TWindow crashed(&crashState);
        crashed.doc.OpenFile(name);
        std::mt19937 rng(23);
        TmwCustomEdit& editor = crashed.editor;
        for (int i = 0; i < 100000; ++i) {
            if (i % 40 == 0)
                editor.SetCaretXY({1 + static_cast<int>(rng() % 20), 1 + static_cast<int>(rng() % 1000000)});
            const unsigned what = rng() % 20;
            if (what == 0)
                editor.CommandProcessor(ecLineBreak);
            else if (what == 1)
                editor.CommandProcessor(ecDeleteLastChar);
            else
                editor.CommandProcessor(ecChar, static_cast<char>('a' + what));
            if (i % 5000 == 4999) crashed.journal->Writer().FlushSoon();
        }
        crashed.journal->FlushNow();
        expected = editor.SaveToBytes();
        orphan = crashed.journal->Writer().File();
        // No Closed(): the window's end leaves the journal as a crash does.
    }
    std::printf("Journal of 100,000 edits on a %.1f MB file: %ju bytes\n",
                static_cast<double>(std::filesystem::file_size(file)) / 1e6,
                static_cast<std::uintmax_t>(std::filesystem::file_size(orphan)));

    bool failed = false;
    auto open = [&] {
        std::filesystem::remove_all(emptyState);
        TWindow window(&emptyState);
        const TTimes t = Measure([&] { window.doc.OpenFile(name); });
        failed = failed || !window.dialogs.asked.empty() || window.editor.Modified();
        return t;
    };
    auto recover = [&] {
        std::filesystem::remove_all(recoverState);
        std::filesystem::create_directories(recoverState);
        std::filesystem::copy_file(orphan, recoverState / orphan.filename());
        TWindow window(&recoverState);
        const TTimes t = Measure([&] { window.doc.OpenFile(name); });
        failed = failed || window.dialogs.asked.size() != 1 || !window.editor.Modified() ||
                 window.editor.SaveToBytes() != expected;
        return t;
    };
    open();
    recover();
    Compare("Recovering 100,000 edits of a 50 MB file / opening it", "open", "recover", rounds, open, recover, 2.0);
    if (failed) std::printf("  ERROR: a run did not open or recover the text expected\n");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 41;
    bool typing = true, recovery = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0 && std::atoi(argv[i] + 9) > 0) {
            rounds = std::atoi(argv[i] + 9);
        } else if (std::strcmp(argv[i], "--typing") == 0) {
            recovery = false;
        } else if (std::strcmp(argv[i], "--recovery") == 0) {
            typing = false;
        } else {
            std::fprintf(stderr, "usage: %s [--rounds=N] [--typing | --recovery]\n", argv[0]);
            return 2;
        }
    }
    QCoreApplication app(argc, argv);
    TBenchFolder folder;
    if (typing) {
        CompareTyping(folder.path, rounds, 10000,
                      "Typing 10,000 characters, journal on / off (one flush a run: a run is far shorter than the "
                      "flush delay)",
                      1.1);
        CompareTyping(folder.path, rounds, 1000,
                      "Typing 10,000 characters, journal on / off (a flush every 1,000 keystrokes, ten times what "
                      "the timer allows)",
                      0);
    }
    if (recovery) {
        ReportFlushBytes(folder.path);
        CompareRecovery(folder.path, std::max(3, rounds / 5));
    }
    return 0;
}
