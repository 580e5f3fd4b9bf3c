// A program killed at a random moment of a burst of editing on a large
// document: the journal it leaves gives back the text as it stood at some
// moment of the last second before the kill, never older, never a mixture.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>

#include "EditBurst.h"
#include "TempFolder.h"
#include "recovery/JournalReplay.h"
#include "recovery/JournalWriter.h"
#include "recovery/RecoveryFolder.h"

namespace orbelin {
namespace {

constexpr int kMaxSteps = 200000;
// The document's own timing: the first edit after a flush starts a timer,
// and the flush begins when it runs out.
constexpr std::int64_t kFlushDelayNs = 500'000'000;
constexpr std::int64_t kSecondNs = 1'000'000'000;

std::int64_t NowNs() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * kSecondNs + t.tv_nsec;
}

// What the child tells the parent: how many steps it has finished, and when.
struct TProgressShared {
    std::atomic<int> steps;
    std::int64_t doneNs[kMaxSteps];
};

[[noreturn]] void EditUntilKilled(const std::filesystem::path& folder, const std::string& base, unsigned seed,
                                  TProgressShared& shared) {
    TJournalWriter writer(folder);
    TJournalHeader header;
    header.FileName = "/work/big.s";
    header.ProcessId = ::getpid();
    header.Base = {true, 1, 1, base.size(), 1};
    header.BaseDigest = ContentDigest(base);
    writer.Start(header);
    TmwCustomEdit editor;
    editor.LoadFromBytes(base);
    std::int64_t flushAt = 0;  // 0: no timer running
    editor.AddEditHandler([&](const TTextEdit& e) {
        writer.Edit(e.From, e.To, editor.InsertedText(e));
        if (flushAt == 0) flushAt = NowNs() + kFlushDelayNs;
    });
    testing::TEditBurst burst(seed);
    for (int i = 0; i < kMaxSteps; ++i) {
        burst.Step(editor);
        shared.doneNs[i] = NowNs();
        shared.steps.store(i + 1, std::memory_order_release);
        if (flushAt != 0 && NowNs() >= flushAt) {
            flushAt = 0;
            writer.FlushSoon();
        }
        ::usleep(500);
    }
    for (;;) ::pause();
}

TEST(KillTest, TheJournalOfAKilledProgramHoldsTheTextOfItsLastSecond) {
    const std::string base = testing::LargeDocument(20000);  // about half a megabyte
    void* memory = ::mmap(nullptr, sizeof(TProgressShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) TProgressShared{};
    std::mt19937 rng(7);
    for (unsigned round = 1; round <= 4; ++round) {
        testing::TTempFolder folder("orbelin-kill");
        shared->steps = 0;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) EditUntilKilled(folder.Path(), base, round, *shared);

        // Kill it somewhere between 1.2 and 3 seconds into its editing.
        while (shared->steps.load() == 0) ::usleep(1000);
        const std::int64_t started = NowNs();
        const std::int64_t killAt = started + std::uniform_int_distribution<std::int64_t>(1'200'000'000, 3'000'000'000)(rng);
        while (NowNs() < killAt) ::usleep(1000);
        const std::int64_t killedNs = NowNs();
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const int steps = shared->steps.load(std::memory_order_acquire);

        const auto orphans = TRecoveryFolder(folder.Path()).Orphans();
        ASSERT_EQ(orphans.size(), 1u) << "round " << round << ": no journal after " << steps << " steps";
        const TJournalContents journal = ReadJournal(TRecoveryFolder::ReadAll(orphans[0].File));
        ASSERT_TRUE(journal.Header);
        TmwCustomEdit recoveredEditor;
        ReplayJournal(journal, base, recoveredEditor);
        const std::uint64_t recovered = ContentDigest(recoveredEditor.SaveToBytes());

        // The same burst again: the text after each step of the last second.
        TmwCustomEdit editor;
        editor.LoadFromBytes(base);
        testing::TEditBurst burst(round);
        int match = -1;
        for (int k = 1; k <= steps; ++k) {
            burst.Step(editor);
            // The text after step k stood until step k + 1 was done.
            if (k < steps && shared->doneNs[k] < killedNs - kSecondNs) continue;
            if (ContentDigest(editor.SaveToBytes()) == recovered) match = k;
        }
        EXPECT_GE(match, 0) << "round " << round << ": the recovered text is not the text of any moment of the last "
                            << "second (" << steps << " steps, " << journal.Records.size() << " records)";
    }
    ::munmap(memory, sizeof(TProgressShared));
}

}  // namespace
}  // namespace orbelin
