// The journal on disk: edits replayed on their base give the editor's text
// exactly; flushes cost in proportion to the edits; a compaction, a removal, a
// failed write and a lock each do what the document relies on.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "EditBurst.h"
#include "FileSizeLimit.h"
#include "SmallTmpfs.h"
#include "TempFolder.h"
#include "common/ByteSource.h"
#include "recovery/JournalReplay.h"
#include "recovery/JournalWriter.h"
#include "recovery/RecoveryFolder.h"

namespace orbelin {
namespace {

using testing::ReadBytes;
using testing::TTempFolder;

TJournalHeader HeaderFor(const std::string& fileName, const std::string& base) {
    TJournalHeader h;
    h.FileName = fileName;
    h.ProcessId = ::getpid();
    h.Base.Exists = !fileName.empty();
    h.Base.Size = base.size();
    h.BaseDigest = ContentDigest(base);
    return h;
}

// An editor whose every edit goes to a writer, as the document has it.
struct TJournaledEditor {
    explicit TJournaledEditor(TJournalWriter& writer, const std::string& base) {
        editor.LoadFromBytes(base);
        editor.AddEditHandler([this, &writer](const TTextEdit& e) { writer.Edit(e.From, e.To, editor.InsertedText(e)); });
    }
    TmwCustomEdit editor;
};

std::string Recovered(const std::filesystem::path& journal, const std::string& base) {
    TmwCustomEdit editor;
    ReplayJournal(ReadJournal(TRecoveryFolder::ReadAll(journal)), base, editor);
    return editor.SaveToBytes();
}

// Replayed, the journal gives the editor's text exactly, whether its flushes
// ran on the writer's thread while editing went on (a large paste among the
// edits) or on the editor's; and the recovered text edits on like a loaded one.
TEST(JournalTest, ReplayingTheEditsOnTheBaseGivesTheText) {
    TTempFolder folder("orbelin-journal");
    const std::string base = testing::LargeDocument(300);
    std::string paste;
    for (int i = 0; i < 12000; ++i) paste += std::string(98, 'p') + "\r\n";
    for (const bool worker : {false, true}) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE((worker ? "flushed on the writer's thread, seed " : "flushed here, seed ") +
                         std::to_string(seed));
            TJournalWriter writer(folder.Path(), worker);
            writer.Start(HeaderFor("/x/prog.s", base));
            TJournaledEditor doc(writer, base);
            testing::TEditBurst burst(seed);
            for (int i = 0; i < 400; ++i) {
                burst.Step(doc.editor);
                if (worker && i == 200) doc.editor.SetSelText(paste);
                if (i % 50 == 0) {
                    if (worker)
                        writer.FlushSoon();
                    else
                        ASSERT_TRUE(writer.Flush());
                }
            }
            ASSERT_TRUE(writer.Flush());
            TmwCustomEdit recovered;
            ReplayJournal(ReadJournal(TRecoveryFolder::ReadAll(writer.File())), base, recovered);
            ASSERT_EQ(recovered.SaveToBytes(), doc.editor.SaveToBytes());

            // Both edited on alike: typing, breaks and deletions, at the ends
            // of the text most of all.
            std::mt19937 rng(seed);
            for (int i = 0; i < 300; ++i) {
                const int lines = doc.editor.LineCount();
                const int y = rng() % 2 ? lines : 1 + static_cast<int>(rng() % static_cast<unsigned>(lines));
                const TPoint at{1 + static_cast<int>(rng() % 40), y};
                const TmwEditorCommand commands[] = {ecChar, ecChar, ecLineBreak, ecDeleteLastChar, ecDeleteChar};
                const TmwEditorCommand command = commands[rng() % 5];
                for (TmwCustomEdit* editor : {&doc.editor, &recovered}) {
                    if (i % 10 == 0) editor->SetCaretXY(at);
                    editor->CommandProcessor(command, 'e');
                }
            }
            EXPECT_EQ(recovered.SaveToBytes(), doc.editor.SaveToBytes());
            writer.Remove();
        }
    }
}

// The base is cut into lines as the editor cuts a loaded text: CR LF, lone CR
// and lone LF, no line after a final break, nothing after a NUL.
TEST(JournalTest, ReplayCutsTheBaseAsTheEditorLoadsIt) {
    const std::string bases[] = {"",       "\r\n",      "a",           "a\r",   "a\rb\nc\r\n", "\n\n",
                                 "x\r\r\ny", "\r\n\r", std::string("a\0b\nc", 5), "tail\nno break"};
    for (const std::string& base : bases) {
        TmwCustomEdit loaded;
        loaded.LoadFromBytes(base);
        TJournalContents journal;
        journal.Header = HeaderFor("", base);
        journal.Records.push_back({TJournalRecord::TKind::Edit, {1, 1}, {1, 1}, "+"});
        loaded.SetSelText("+");
        TmwCustomEdit replayed;
        ReplayJournal(journal, base, replayed);
        EXPECT_EQ(replayed.SaveToBytes(), loaded.SaveToBytes()) << ::testing::PrintToString(base);
    }
}

TEST(JournalTest, AFlushWritesTheEditsNotTheDocument) {
    TTempFolder folder("orbelin-journal");
    const std::string base = testing::LargeDocument(100000);  // about 2.5 MB
    TJournalWriter writer(folder.Path(), false);
    writer.Start(HeaderFor("/x/big.s", base));
    TJournaledEditor doc(writer, base);
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ(writer.File(), std::filesystem::path()) << "no edits, no journal";
    doc.editor.SetCaretXY({3, 50000});
    doc.editor.CommandProcessor(ecChar, 'q');
    ASSERT_TRUE(writer.Flush());
    EXPECT_LT(writer.LastFlushBytes(), 1024u);  // header and one record
    doc.editor.CommandProcessor(ecChar, 'r');
    ASSERT_TRUE(writer.Flush());
    EXPECT_LT(writer.LastFlushBytes(), 64u);
    EXPECT_EQ(Recovered(writer.File(), base), doc.editor.SaveToBytes());
}

// Past a few times the document's size the journal asks for the whole text;
// after it the journal is small again and no longer needs the base.
TEST(JournalTest, ACompactionReplacesTheJournalWithTheText) {
    TTempFolder folder("orbelin-journal");
    const std::string base = "short\r\n";
    TJournalWriter writer(folder.Path(), false);
    writer.Start(HeaderFor("/x/s.s", base));
    TJournaledEditor doc(writer, base);
    while (!writer.NeedsCompaction()) {
        doc.editor.SelectAll();
        doc.editor.SetSelText(std::string(4000, 'a' + static_cast<char>(writer.BytesWritten() % 26)));
        ASSERT_TRUE(writer.Flush());
    }
    const std::filesystem::path file = writer.File();
    const std::string whole = doc.editor.SaveToBytes();
    TStringSource text(whole);
    ASSERT_TRUE(writer.Snapshot(text));
    doc.editor.CommandProcessor(ecChar, 'z');
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(writer.File(), file) << "the compacted journal keeps its name";
    EXPECT_LT(std::filesystem::file_size(file), 4200u);
    EXPECT_FALSE(writer.NeedsCompaction());
    EXPECT_EQ(Recovered(file, "another base entirely"), doc.editor.SaveToBytes());
}

// A snapshot is written beside the journal at once, from the text piece by
// piece, and takes the journal's place only when a flush has synced it: a
// crash before that finds the old journal whole. One that cannot be written
// leaves the old journal, says why, and is asked for again.
TEST(JournalTest, ASnapshotTakesTheJournalsPlaceWhenFlushed) {
    TTempFolder folder("orbelin-journal");
    const std::string base = "one\r\n";
    TJournalWriter writer(folder.Path(), false);
    std::vector<std::string> errors;
    writer.SetOnError([&](const std::string& reason) { errors.push_back(reason); });
    writer.Start(HeaderFor("/x/one.s", base));
    TJournaledEditor doc(writer, base);
    doc.editor.CommandProcessor(ecChar, 'a');
    ASSERT_TRUE(writer.Flush());
    const std::filesystem::path file = writer.File();
    const std::string before = ReadBytes(file);

    // A source that ends before the size it gave: nothing replaces the journal.
    class TShortSource : public TByteSource {
    public:
        std::uint64_t Size() const override { return 100; }
        void Rewind() override { given_ = false; }
        std::string_view Next(char*, std::size_t) override {
            if (given_) return {};
            given_ = true;
            return "short";
        }

    private:
        bool given_ = false;
    } shortSource;
    EXPECT_FALSE(writer.Snapshot(shortSource));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(writer.NeedsCompaction()) << "the whole text is asked for again";
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    doc.editor.CommandProcessor(ecChar, 'b');
    std::string whole = doc.editor.SaveToBytes();
    whole += std::string(3u << 20, 'x') + "\r\n";  // more than one block
    TStringSource text(whole);
    ASSERT_TRUE(writer.Snapshot(text));
    EXPECT_FALSE(writer.NeedsCompaction());
    EXPECT_EQ(ReadBytes(file), before) << "not in the journal's place before the flush";
    EXPECT_EQ(Recovered(file, base), "aone\r\n");
    doc.editor.CommandProcessor(ecChar, 'c');  // after the snapshot: appended to it
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(writer.File(), file);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "nothing left beside it";
    const TJournalContents contents = ReadJournal(ReadBytes(file));
    ASSERT_EQ(contents.Records.size(), 2u);
    EXPECT_TRUE(contents.Records[0].Text == whole);
    EXPECT_EQ(contents.Records[1].Text, "c");
    EXPECT_EQ(errors.size(), 1u);
}

TEST(JournalTest, StartAndRemoveTakeTheJournalAway) {
    TTempFolder folder("orbelin-journal");
    TJournalWriter writer(folder.Path(), false);
    writer.Start(HeaderFor("", ""));
    TJournaledEditor doc(writer, "");
    doc.editor.CommandProcessor(ecChar, 'a');
    ASSERT_TRUE(writer.Flush());
    const std::filesystem::path first = writer.File();
    ASSERT_TRUE(std::filesystem::exists(first));
    writer.Start(HeaderFor("/x/saved.s", "a\r\n"));  // saved: a new base
    EXPECT_FALSE(std::filesystem::exists(first));
    doc.editor.CommandProcessor(ecChar, 'b');
    ASSERT_TRUE(writer.Flush());
    const std::filesystem::path second = writer.File();
    writer.Remove();
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// The writer holds its journal's lock while it lives; afterwards the journal
// is an orphan that the folder offers.
TEST(JournalTest, AJournalIsLiveWhileItsWriterLives) {
    TTempFolder folder("orbelin-journal");
    const TRecoveryFolder journals(folder.Path());
    std::filesystem::path file;
    {
        TJournalWriter writer(folder.Path());
        writer.Start(HeaderFor("/x/a.s", ""));
        writer.Edit({1, 1}, {1, 1}, "x");
        ASSERT_TRUE(writer.Flush());
        file = writer.File();
        const int fd = ::open(file.c_str(), O_RDONLY);
        EXPECT_NE(::flock(fd, LOCK_SH | LOCK_NB), 0) << "the writer's lock";
        ::close(fd);
        EXPECT_TRUE(journals.Orphans().empty());
    }
    const auto orphans = journals.OrphansOf("/x/a.s");
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].File, file);
    EXPECT_TRUE(journals.OrphansOf("/x/b.s").empty());
}

// A folder that cannot be written: the error is told with the folder and the
// reason, the edits stay in memory, and once the folder can be written nothing
// is missing.
TEST(JournalTest, AFailedFlushKeepsTheEditsForTheNextOne) {
    struct TCase {
        const char* what;
        bool needsNonRoot;  // root writes into read-only folders
        std::function<void(const std::filesystem::path&)> block, unblock;
        const char* reason;
    };
    const TCase cases[] = {
        {"read-only folder", true,
         [](const std::filesystem::path& f) {
             std::filesystem::create_directories(f);
             ::chmod(f.c_str(), 0500);
         },
         [](const std::filesystem::path& f) { ::chmod(f.c_str(), 0700); }, "Permission denied"},
        {"a file where a folder should be", false,
         [](const std::filesystem::path& f) { testing::WriteBytes(f.parent_path(), "not a folder"); },
         [](const std::filesystem::path& f) { std::filesystem::remove(f.parent_path()); }, "Not a directory"},
    };
    for (const TCase& c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0) continue;
        SCOPED_TRACE(c.what);
        TTempFolder folder("orbelin-journal");
        const std::filesystem::path inside = folder.Path() / "state" / "recovery";
        c.block(inside);
        TJournalWriter writer(inside, false);
        std::vector<std::string> errors;
        writer.SetOnError([&](const std::string& reason) { errors.push_back(reason); });
        writer.Start(HeaderFor("", ""));
        TJournaledEditor doc(writer, "");
        doc.editor.CommandProcessor(ecChar, 'a');
        EXPECT_FALSE(writer.Flush());
        doc.editor.CommandProcessor(ecChar, 'b');
        EXPECT_FALSE(writer.Flush());
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(inside.string()), std::string::npos) << errors[0];
        c.unblock(inside);
        ASSERT_TRUE(writer.Flush());
        EXPECT_EQ(Recovered(writer.File(), ""), doc.editor.SaveToBytes());
    }
}

// Ends the test program when a step does not come back in a generous time:
// a writer that hangs would otherwise hang the whole suite.
class TWatchdog {
public:
    explicit TWatchdog(const char* what)
        : thread_([this, what] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(60), [this] { return over_; })) {
                  std::fprintf(stderr, "hung: %s\n", what);
                  std::abort();
              }
          }) {}
    ~TWatchdog() {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false;
    std::thread thread_;
};

// Flushes that fail after the first (a full disk, a file-size limit, a
// snapshot that cannot take the journal's place), on the writer's own thread
// as the document has them: the handler hears each failure, the document's
// calls keep answering, and once there is room again the journal is whole.
TEST(JournalTest, FlushesThatFailAfterTheFirstNeverStopTheWriter) {
    struct TCase {
        const char* what;
        bool onSmallDisk;
        std::function<void(testing::TSmallTmpfs&, const std::filesystem::path& journal)> block;
        std::function<void(testing::TSmallTmpfs&, const std::filesystem::path& journal)> unblock;
        bool snapshot;  // the failing flushes put a snapshot in place
    };
    std::optional<TFileSizeLimit> limit;
    const TCase cases[] = {
        {"a full disk", true, [](testing::TSmallTmpfs& disk, auto&) { ASSERT_TRUE(disk.FillLeaving(0)); },
         [](testing::TSmallTmpfs& disk, auto&) { std::filesystem::remove(disk.Path() / "filler"); }, false},
        {"a file-size limit", false,
         [&](testing::TSmallTmpfs&, const std::filesystem::path& journal) {
             limit.emplace(std::filesystem::file_size(journal) + 100);
         },
         [&](testing::TSmallTmpfs&, auto&) { limit.reset(); }, false},
        {"a snapshot that cannot be renamed", false,
         [](testing::TSmallTmpfs&, const std::filesystem::path& journal) {
             // A folder in the journal's place, which no rename replaces.
             std::filesystem::remove(journal);
             testing::WriteBytes(journal / "in the way", "x");
         },
         [](testing::TSmallTmpfs&, const std::filesystem::path& journal) { std::filesystem::remove_all(journal); },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TSmallTmpfs disk("size=256k");
        if (c.onSmallDisk && !disk.Usable()) {
            std::printf("not run (%s): %s\n", c.what, disk.Why().c_str());
            continue;
        }
        TTempFolder temp("orbelin-journal");
        const std::filesystem::path folder = (c.onSmallDisk ? disk.Path() : temp.Path()) / "recovery";
        TWatchdog watchdog(c.what);
        TJournalWriter writer(folder, true);
        std::mutex errorsMutex;
        std::vector<std::string> errors;
        writer.SetOnError([&](const std::string& reason) {
            std::lock_guard lock(errorsMutex);
            errors.push_back(reason);
        });
        auto errorCount = [&] {
            std::lock_guard lock(errorsMutex);
            return errors.size();
        };
        writer.Start(HeaderFor("", ""));
        TJournaledEditor doc(writer, "");
        doc.editor.CommandProcessor(ecChar, 'a');
        ASSERT_TRUE(writer.Flush()) << "the first flush";
        const std::filesystem::path journal = writer.File();
        c.block(disk, journal);
        for (std::size_t failed = 1; failed <= 3; ++failed) {
            doc.editor.SetSelText(std::string(6000, static_cast<char>('b' + failed)) + "\n");
            if (c.snapshot) {
                const std::string bytes = doc.editor.SaveToBytes();
                TStringSource text(bytes);
                ASSERT_TRUE(writer.Snapshot(text));
            }
            writer.FlushSoon();
            // The document's thread goes on meanwhile: typing, asking.
            while (errorCount() < failed) {
                doc.editor.CommandProcessor(ecChar, 'z');
                writer.FlushSoon();
                (void)writer.HasPending();
                (void)writer.NeedsCompaction();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        c.unblock(disk, journal);
        if (writer.NeedsCompaction()) {
            const std::string bytes = doc.editor.SaveToBytes();
            TStringSource text(bytes);
            ASSERT_TRUE(writer.Snapshot(text));
        }
        ASSERT_TRUE(writer.Flush());
        EXPECT_TRUE(Recovered(writer.File(), "") == doc.editor.SaveToBytes()) << "the journal whole";


        std::lock_guard lock(errorsMutex);
        EXPECT_NE(errors[0].find(folder.string() + ": "), std::string::npos) << errors[0];
    }
}

// Taking over an orphan: cut back to its valid prefix, written on from there,
// and it says whose it is now.
TEST(JournalTest, AnAdoptedOrphanGoesOnFromItsValidPrefix) {
    TTempFolder folder("orbelin-journal");
    const std::string base = "one\r\n";
    std::filesystem::path file;
    TJournalHeader header = HeaderFor("/x/a.s", base);
    header.ProcessId = 1;  // an ended program
    {
        TJournalWriter writer(folder.Path(), false);
        writer.Start(header);
        writer.Edit({4, 1}, {4, 1}, "!");
        ASSERT_TRUE(writer.Flush());
        file = writer.File();
    }
    {
        std::ofstream torn(file, std::ios::binary | std::ios::app);
        torn << "E\x10\x00";  // a record cut short
    }
    TJournalContents contents = ReadJournal(ReadBytes(file));
    ASSERT_TRUE(contents.Damaged);
    TJournalWriter writer(folder.Path(), false);
    writer.Start(HeaderFor("/x/a.s", base));
    TJournalHeader mine = header;
    mine.ProcessId = ::getpid();
    ASSERT_TRUE(writer.Adopt(file, contents.ValidBytes, mine, base.size()));
    writer.Edit({5, 1}, {5, 1}, "?");
    ASSERT_TRUE(writer.Flush());
    contents = ReadJournal(ReadBytes(file));
    EXPECT_FALSE(contents.Damaged);
    EXPECT_EQ(contents.Header->ProcessId, ::getpid());
    EXPECT_EQ(Recovered(file, base), "one!?\r\n");
    EXPECT_TRUE(TRecoveryFolder(folder.Path()).Orphans().empty());
}

// A journal whose header cannot be read is listed as damaged (never as any
// file's), so that it can be set aside like the others.
TEST(JournalTest, AJournalWithADamagedHeaderIsListedAndSetAside) {
    TTempFolder folder("orbelin-journal");
    const TRecoveryFolder journals(folder.Path());
    std::string damaged = EncodeHeader(HeaderFor("/x/a.s", ""));
    damaged[8] ^= 0x55;
    testing::WriteBytes(folder.Path() / "1-1.journal", damaged);
    const auto orphans = journals.Orphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_TRUE(orphans[0].Damaged);
    EXPECT_TRUE(journals.OrphansOf("/x/a.s").empty());
    EXPECT_TRUE(journals.OrphansOf("").empty());
    const std::filesystem::path setAside = journals.SetAside(orphans[0].File, 1'800'000'000);
    EXPECT_EQ(setAside.filename().string().rfind("1-1.journal.discarded-", 0), 0u) << setAside;
    EXPECT_TRUE(std::filesystem::exists(setAside));
    EXPECT_TRUE(journals.Journals().empty());
}

// A recovery folder that another user owns or that is a symbolic link, or a
// journal in it that is not the user's: nothing is read, nothing written,
// nothing changed (no mode made private through a link), and why is told.
TEST(JournalTest, AFolderOrJournalThatIsNotTheUsersIsNeitherReadNorChanged) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user can only be made by root";
    constexpr uid_t kOther = 4242;
    struct TCase {
        const char* what;
        // Makes the folder to use from a real folder holding an orphan journal.
        std::function<std::filesystem::path(const std::filesystem::path& real, const std::filesystem::path& journal)> make;
        const char* reason;
    };
    const TCase cases[] = {
        {"a folder of another user",
         [](const std::filesystem::path& real, const std::filesystem::path& journal) {
             EXPECT_EQ(::chown(journal.c_str(), kOther, kOther), 0);
             EXPECT_EQ(::chown(real.c_str(), kOther, kOther), 0);
             return real;
         },
         "it belongs to another user"},
        {"a link to a folder anyone may write in",
         [](const std::filesystem::path& real, const std::filesystem::path&) {
             const std::filesystem::path link = real.parent_path() / "link";
             std::filesystem::create_directory_symlink(real, link);
             return link;
         },
         "it is a symbolic link"},
        {"a journal of another user",
         [](const std::filesystem::path& real, const std::filesystem::path& journal) {
             EXPECT_EQ(::chown(journal.c_str(), kOther, kOther), 0);
             return real;
         },
         "not a file of yours"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTempFolder temp("orbelin-journal");
        const std::filesystem::path real = temp.Path() / "recovery";
        std::filesystem::create_directory(real);
        ASSERT_EQ(::chmod(real.c_str(), 01777), 0);
        const std::filesystem::path journal = real / "1-1.journal";
        std::string planted = EncodeHeader(HeaderFor("/x/a.s", ""));
        AppendEditRecord(planted, {1, 1}, {1, 1}, "planted");
        testing::WriteBytes(journal, planted);
        const std::filesystem::path folder = c.make(real, journal);
        auto names = [&] {
            std::vector<std::string> list;
            for (const auto& e : std::filesystem::directory_iterator(real)) list.push_back(e.path().filename().string());
            return list;
        };
        const auto before = names();

        const TRecoveryFolder journals(folder);
        EXPECT_TRUE(journals.Orphans().empty());
        EXPECT_NE(journals.Problem().find(c.reason), std::string::npos) << journals.Problem();
        EXPECT_TRUE(journals.SetAside(folder / "1-1.journal", 1'800'000'000).empty());
        journals.RemoveOldSetAside(1'900'000'000);

        TJournalWriter writer(folder, false);
        std::vector<std::string> errors;
        writer.SetOnError([&](const std::string& reason) { errors.push_back(reason); });
        writer.Start(HeaderFor("", ""));
        writer.Edit({1, 1}, {1, 1}, "x");
        EXPECT_FALSE(writer.Flush());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];

        struct stat st {};
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 01777u) << "the folder's mode is left alone";
        EXPECT_EQ(names(), before);
        EXPECT_EQ(ReadBytes(journal), planted);
    }
}

TEST(JournalTest, SetAsideJournalsGoAfterAWeek) {
    TTempFolder folder("orbelin-journal");
    const TRecoveryFolder journals(folder.Path());
    testing::WriteBytes(folder.Path() / "1-1.journal", EncodeHeader(HeaderFor("/x/a.s", "")));
    const std::time_t now = 1'800'000'000;
    journals.SetAside(folder.Path() / "1-1.journal", now);
    EXPECT_TRUE(journals.Journals().empty()) << "set aside, no longer offered";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("1-1.journal.discarded-", 0), 0u) << names[0];
    journals.RemoveOldSetAside(now + 6 * 24 * 3600);
    EXPECT_FALSE(std::filesystem::is_empty(folder.Path())) << "kept for a week";
    journals.RemoveOldSetAside(now + 8 * 24 * 3600);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace orbelin
