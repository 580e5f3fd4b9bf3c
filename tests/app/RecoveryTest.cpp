// The document with its recovery journal: unsaved edits come back after a
// crash (at open, or from Recover Unsaved Work), a file changed or deleted by
// another program is asked about once and never overwritten without Yes, and a
// file with unsaved changes in another running program is asked about.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTemporaryDir>

#include "DocumentRun.h"
#include "ScriptedDialogs.h"
#include "SmallTmpfs.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "app/FileNames.h"
#include "app/TDocument.h"
#include "app/TDocumentJournal.h"
#include "editor/TmwCustomEdit.h"
#include "recovery/JournalReplay.h"
#include "recovery/JournalWriter.h"
#include "recovery/RecoveryFolder.h"

namespace orbelin {
namespace {

class RecoveryTest : public ::testing::Test {
protected:
    TFileName Path(const std::string& name) const { return TFileName(dir.path().toStdString() + "/" + name); }
    std::unique_ptr<TRun> Start() { return std::make_unique<TRun>(state.Path()); }
    // The run's journal on disk replayed on the file it names: the text a
    // crash now would bring back (empty with no journal yet).
    std::string JournalText(TRun& run, const char* file) const {
        const std::filesystem::path journal = run.journal.Writer().File();
        if (journal.empty()) return {};
        TmwCustomEdit replayed;
        ReplayJournal(ReadJournal(TRecoveryFolder::ReadAll(journal)), Slurp(Path(file)), replayed);
        return replayed.SaveToBytes();
    }
    // Waits (letting events through) until the journal brings back text.
    bool WaitForJournal(TRun& run, const char* file, const std::string& text) const {
        QElapsedTimer waited;
        waited.start();
        while (JournalText(run, file) != text && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return JournalText(run, file) == text;
    }
    std::vector<std::string> FilesInState() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(state.Path(), ec))
            names.push_back(e.path().filename().string());
        return names;
    }
    // A run that opened the file, typed and crashed; returns the text it had.
    // keepTextUpTo: see TDocumentJournal::KeepTextUpTo (0: edits only).
    std::string CrashWhileEditing(const TFileName& file, const std::string& typed,
                                  std::uint64_t keepTextUpTo = 64u << 20) {
        auto run = Start();
        run->journal.KeepTextUpTo = keepTextUpTo;
        if (!file.Empty()) run->doc.OpenFile(file);
        run->editor.SetCaretXY({1, 2});
        run->Type(typed);
        run->journal.FlushNow();
        return run->Text();
    }

    QTemporaryDir dir;
    testing::TTempFolder state{"orbelin-state"};
};

TEST_F(RecoveryTest, OpeningAFileWithUnsavedWorkAsksToRecoverIt) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Put(Path("a.s"), "one\r\ntwo\r\n");
        const std::string crashed = CrashWhileEditing(Path("a.s"), "new\nline ");
        auto run = Start();
        run->dialogs.answers = {yes ? TAnswer::Yes : TAnswer::No};
        run->doc.OpenFile(Path("a.s"));
        ASSERT_EQ(run->dialogs.asks.size(), 1u);
        EXPECT_EQ(run->dialogs.asks[0].text.rfind("Unsaved changes to " + Path("a.s").Display() + " from ", 0), 0u);
        EXPECT_NE(run->dialogs.asks[0].text.find(" were found. Recover them?"), std::string::npos);
        EXPECT_EQ(run->doc.FileName(), Path("a.s"));
        EXPECT_EQ(Slurp(Path("a.s")), "one\r\ntwo\r\n") << "nothing is saved without the user";
        if (yes) {
            EXPECT_EQ(run->Text(), crashed);
            EXPECT_TRUE(run->editor.Modified());
            EXPECT_EQ(run->editor.CaretXY(), (TPoint{6, 3})) << "the caret where the last edit was";
            EXPECT_TRUE(run->dialogs.messages.empty());
        } else {
            EXPECT_EQ(run->Text(), "one\r\ntwo\r\n");
            EXPECT_FALSE(run->editor.Modified());
            const auto files = FilesInState();
            ASSERT_EQ(files.size(), 1u);
            EXPECT_NE(files[0].find(".journal.discarded-"), std::string::npos) << "set aside, not deleted";
        }
        // Saving, or a normal end, leaves nothing to recover.
        run->doc.Save();
        run->doc.Closed();
        for (const auto& name : FilesInState()) EXPECT_NE(name.find("discarded"), std::string::npos) << name;
        std::filesystem::remove_all(state.Path());
        std::filesystem::create_directories(state.Path());
    }
}

// A journal whose last record was torn by the crash gives the edits before it,
// and says so.
TEST_F(RecoveryTest, ADamagedJournalGivesItsValidPrefixAndSaysSo) {
    Put(Path("a.s"), "one\r\n");
    {
        auto run = Start();
        run->doc.OpenFile(Path("a.s"));
        run->Type("AB");
        run->journal.FlushNow();
        run->Type("C");
        run->journal.FlushNow();
    }
    const auto orphans = TRecoveryFolder(state.Path()).Orphans();
    ASSERT_EQ(orphans.size(), 1u);
    std::filesystem::resize_file(orphans[0].File, orphans[0].Size - 3);
    auto run = Start();
    run->dialogs.answers = {TAnswer::Yes};
    run->doc.OpenFile(Path("a.s"));
    EXPECT_EQ(run->Text(), "ABone\r\n");
    ASSERT_EQ(run->dialogs.messages.size(), 1u);
    EXPECT_EQ(run->dialogs.messages[0], TDocument::DamagedText(Path("a.s")));
    EXPECT_TRUE(run->editor.Modified());
}

// Whole lines deleted and brought back by Undo reach the journal without a
// copy of them in memory: a few lines as an edit read from the editor, most of
// a large document as a snapshot written from the editor's lines at the flush
// (edits after it are in it too). Either way the work comes back whole.
TEST_F(RecoveryTest, LinesBroughtBackByUndoComeBackAfterACrash) {
    std::string file;
    for (int i = 0; i < 100000; ++i) file += "  :: DUP SWAP ; line " + std::to_string(i) + "\r\n";  // 2.6 MB
    Put(Path("big.s"), file);
    struct TCase {
        const char* name;
        TPoint from, to;  // deleted, then undone
        bool snapshot;
    };
    for (const TCase& c : {TCase{"a few hundred lines", {3, 10}, {1, 400}, false},
                           TCase{"everything", {1, 1}, {1, 100001}, true}}) {
        SCOPED_TRACE(c.name);
        std::string crashed;
        std::filesystem::path journal;
        {
            auto run = Start();
            run->journal.KeepTextUpTo = 0;  // the edits alone, as for a large document
            run->editor.SetMaxUndo(10);
            run->doc.OpenFile(Path("big.s"));
            run->editor.MoveCaret(c.from, false);
            run->editor.MoveCaret(c.to, true);
            run->editor.CommandProcessor(ecDeleteChar, 0);
            run->journal.FlushNow();
            run->editor.Undo();
            ASSERT_TRUE(run->Text() == file);
            run->editor.MoveCaret({1, 2}, false);
            run->Type("Z");
            run->journal.FlushNow();
            crashed = run->Text();
            journal = run->journal.Writer().File();
            EXPECT_EQ(run->journal.Writer().LastFlushBytes() > file.size(), c.snapshot);
        }
        ASSERT_NE(crashed, file);
        const std::string bytes = Slurp(TFileName(journal));
        EXPECT_EQ(HasSnapshot(ReadJournal(bytes)), c.snapshot);
        EXPECT_LT(bytes.size(), file.size() + file.size() / 2) << "the text is in the journal once at most";
        auto run = Start();
        run->dialogs.answers = {TAnswer::Yes};
        run->doc.OpenFile(Path("big.s"));
        EXPECT_TRUE(run->Text() == crashed);
        run->doc.Closed();
        std::filesystem::remove_all(state.Path());
        std::filesystem::create_directories(state.Path());
    }
}

// The snapshot of a large text is written a slice at a time between events;
// an edit in between starts it again, and after a few such starts it is
// written at once. The journal then holds the text with every edit.
TEST_F(RecoveryTest, ALargeSnapshotIsWrittenBetweenEventsAndAgainAfterEdits) {
    std::string file;
    for (int i = 0; i < 120000; ++i) file += "  :: DUP SWAP ; line " + std::to_string(i) + "\r\n";  // 3.2 MB
    Put(Path("big.s"), file);
    auto run = Start();
    run->journal.FlushDelayMs = 1;
    run->journal.SliceTime = std::chrono::milliseconds(0);  // one piece a slice
    run->editor.SetMaxUndo(10);
    run->doc.OpenFile(Path("big.s"));
    run->editor.SelectAll();
    run->editor.CommandProcessor(ecDeleteChar, 0);
    run->journal.FlushNow();
    run->editor.Undo();
    auto waitFor = [&](const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        // One pass at a time: a slice is one event.
        while (!done() && waited.elapsed() < 10000) QCoreApplication::processEvents();
        return done();
    };
    auto snapshotFlushed = [&] {
        return !run->journal.Writer().HasPending() && run->journal.Writer().LastFlushBytes() > file.size();
    };
    int starts = 0;
    for (int typed = 0; typed < 5; ++typed) {
        if (!waitFor([&] { return run->journal.WritingSnapshot() || snapshotFlushed(); })) break;
        if (!run->journal.WritingSnapshot()) break;  // written whole
        ++starts;
        run->editor.MoveCaret({1, 1 + typed}, false);
        run->Type("Q");
    }
    EXPECT_EQ(starts, 3) << "started again three times, then written at once";
    ASSERT_TRUE(waitFor(snapshotFlushed));
    const std::filesystem::path journal = run->journal.Writer().File();
    const TJournalContents contents = ReadJournal(TRecoveryFolder::ReadAll(journal));
    ASSERT_TRUE(HasSnapshot(contents));
    TmwCustomEdit replayed;
    ReplayJournal(contents, "another base", replayed);
    EXPECT_TRUE(replayed.SaveToBytes() == run->Text());
    EXPECT_EQ(FilesInState().size(), 1u) << "nothing left beside the journal";
}

// The file changed on disk after the crash: a journal with a snapshot still
// recovers (and the question says the file changed); one without cannot be
// applied, says so, and is set aside.
TEST_F(RecoveryTest, AFileChangedSinceTheCrashIsToldAbout) {
    Put(Path("a.s"), "one\r\n");
    {
        auto run = Start();
        run->doc.OpenFile(Path("a.s"));
        run->Type("X");
        run->journal.Snapshot();
        run->Type("Y");
        run->journal.FlushNow();
    }
    Put(Path("a.s"), "changed by another program\r\n");
    auto run = Start();
    run->dialogs.answers = {TAnswer::Yes};
    run->doc.OpenFile(Path("a.s"));
    ASSERT_EQ(run->dialogs.asks.size(), 1u);
    EXPECT_NE(run->dialogs.asks[0].text.find("has changed on disk since"), std::string::npos);
    EXPECT_EQ(run->Text(), "XYone\r\n");
    EXPECT_TRUE(run->editor.Modified());
    run.reset();  // a crash again: the snapshot journal carries on

    Put(Path("b.s"), "two\r\n");
    CrashWhileEditing(Path("b.s"), "Z", 0);  // a document over the size whose text the journal keeps
    Put(Path("b.s"), "three\r\n");
    run = Start();
    run->dialogs.answers = {TAnswer::Yes};  // for a.s, below
    run->doc.OpenFile(Path("b.s"));
    EXPECT_TRUE(run->dialogs.asks.empty());
    ASSERT_EQ(run->dialogs.messages.size(), 1u);
    EXPECT_NE(run->dialogs.messages[0].find("cannot be applied"), std::string::npos);
    // The message names the file the journal was kept in, whole.
    std::string keptIn;
    for (const std::string& name : FilesInState())
        if (name.find(".journal.discarded-") != std::string::npos) keptIn = (state.Path() / name).string();
    ASSERT_FALSE(keptIn.empty());
    EXPECT_NE(run->dialogs.messages[0].find("They were kept in " + keptIn + "."), std::string::npos)
        << run->dialogs.messages[0];
    EXPECT_EQ(run->Text(), "three\r\n");
    EXPECT_FALSE(run->editor.Modified());
    run->doc.OpenFile(Path("a.s"));
    EXPECT_EQ(run->Text(), "XYone\r\n") << "the journal a recovery took over";
}

// The journal keeps the text it started from (documents up to a size), so
// the work comes back even when the file changed after the crash; the
// question says so, and the text opens modified, the caret where the work was.
TEST_F(RecoveryTest, WorkComesBackWhenTheFileChangedAfterTheCrash) {
    Put(Path("a.s"), "one\r\ntwo\r\n");
    const std::string crashed = CrashWhileEditing(Path("a.s"), "new ");
    QFile other(FileNameToQt(Path("a.s")));
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("appended by another program\r\n");
    other.close();
    auto run = Start();
    run->dialogs.answers = {TAnswer::Yes};
    run->doc.OpenFile(Path("a.s"));
    ASSERT_EQ(run->dialogs.asks.size(), 1u);
    EXPECT_NE(run->dialogs.asks[0].text.find("has changed on disk since"), std::string::npos) << run->dialogs.asks[0].text;
    EXPECT_TRUE(run->dialogs.messages.empty());
    EXPECT_EQ(run->Text(), crashed);
    EXPECT_EQ(run->editor.CaretXY(), (TPoint{5, 2}));
    EXPECT_TRUE(run->editor.Modified());
}

// The recovery list has Discard beside Recover: asked once, a discarded entry
// is set aside (as No does at open) and the list shows what is left; a
// journal whose header is damaged is listed as such and set aside when chosen.
TEST_F(RecoveryTest, TheRecoveryListDiscardsAndSetsDamagedJournalsAside) {
    CrashWhileEditing({}, "untitled work");
    Put(Path("a.s"), "one\r\n");
    CrashWhileEditing(Path("a.s"), "X");
    testing::WriteBytes(state.Path() / "1-1.journal", "ORBJ\x01 not a header");
    auto run = Start();
    run->dialogs.rowChoices = {TDialogs::TRowChoice{0, true}, TDialogs::TRowChoice{0, true}, std::nullopt};
    run->dialogs.answers = {TAnswer::No, TAnswer::Yes};
    // The damaged one is the newest: first in the list.
    run->doc.OfferRecovery(true);
    ASSERT_EQ(run->dialogs.rowLists.size(), 3u);
    ASSERT_EQ(run->dialogs.rowLists[0].size(), 3u);
    EXPECT_EQ(run->dialogs.rowLists[0][0].rfind("Damaged recovery file 1-1.journal    ", 0), 0u)
        << run->dialogs.rowLists[0][0];
    ASSERT_EQ(run->dialogs.asks.size(), 2u);
    EXPECT_EQ(run->dialogs.asks[0].text.rfind("Discard the unsaved changes to ", 0), 0u) << run->dialogs.asks[0].text;
    EXPECT_EQ(run->dialogs.rowLists[1].size(), 3u) << "No discards nothing";
    EXPECT_EQ(run->dialogs.rowLists[2].size(), 2u);
    EXPECT_EQ(run->Text(), "\r\n") << "nothing recovered";
    int setAside = 0;
    for (const std::string& name : FilesInState()) setAside += name.rfind("1-1.journal.discarded-", 0) == 0;
    EXPECT_EQ(setAside, 1);

    // Recover on a damaged one sets it aside as well, and says where.
    testing::WriteBytes(state.Path() / "2-2.journal", "damaged");
    run->dialogs.rowLists.clear();
    run->dialogs.rowChoices = {TDialogs::TRowChoice{0, false}, std::nullopt};
    run->doc.OfferRecovery(false);
    ASSERT_EQ(run->dialogs.messages.size(), 1u);
    EXPECT_EQ(run->dialogs.messages[0].rfind("This recovery file is damaged", 0), 0u) << run->dialogs.messages[0];
    EXPECT_NE(run->dialogs.messages[0].find((state.Path() / "2-2.journal.discarded-").string()), std::string::npos);
    ASSERT_EQ(run->dialogs.rowLists.size(), 2u);
    EXPECT_EQ(run->dialogs.rowLists[1].size(), 2u);
}

// A recovery folder that is a link (or another user's): one message, nothing
// read or recovered, nothing written there; editing goes on.
TEST_F(RecoveryTest, ARecoveryFolderThatIsALinkIsToldOnceAndNeverUsed) {
    Put(Path("a.s"), "one\r\n");
    CrashWhileEditing(Path("a.s"), "X");
    const std::filesystem::path link = state.Path().string() + "-link";
    std::filesystem::create_directory_symlink(state.Path(), link);
    const auto before = FilesInState();
    {
        TRun run(link);
        run.journal.FlushDelayMs = 1;
        run.doc.OpenFile(Path("a.s"));
        run.doc.OfferRecovery(false);
        run.Type("abc");
        QTest::qWait(100);
        run.journal.FlushNow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(run.dialogs.asks.empty());
        ASSERT_EQ(run.dialogs.messages.size(), 1u);
        EXPECT_EQ(run.dialogs.messages[0],
                  TDocumentJournal::CannotWriteText(link.string(), "it is a symbolic link, not a folder of your own"));
        EXPECT_EQ(run.Text(), "abcone\r\n");
        run.doc.Closed();
    }
    EXPECT_EQ(FilesInState(), before);
    std::filesystem::remove(link);
}

// A save interrupted part-way in place leaves the file torn and the old text
// in "<name>~save": opening the file says so; Yes puts the copy back, No
// opens it (the file untouched until saved); either way the unsaved work of
// the journal comes back on it. No save removes a copy it did not make, but
// the one a document was opened from goes once the document is saved.
TEST_F(RecoveryTest, AFileWithTheCopyOfAnInterruptedSaveOffersTheCopy) {
    const std::string old = "one\r\ntwo\r\n";
    for (const TAnswer answer : {TAnswer::Yes, TAnswer::No, TAnswer::Cancel}) {
        SCOPED_TRACE(static_cast<int>(answer));
        Put(Path("a.s"), old);
        const std::string crashed = CrashWhileEditing(Path("a.s"), "typed ", 0);  // edits made on the old text
        Put(Path("a.s"), "ONE\r\nTW");  // torn
        Put(Path("a.s~save"), old);
        auto run = Start();
        run->dialogs.answers = {answer, TAnswer::Yes};
        run->doc.OpenFile(Path("a.s"));
        ASSERT_GE(run->dialogs.asks.size(), 1u);
        EXPECT_EQ(run->dialogs.asks[0].text.rfind("A save of " + Path("a.s").Display() + " was interrupted", 0), 0u)
            << run->dialogs.asks[0].text;
        EXPECT_NE(run->dialogs.asks[0].text.find(Path("a.s~save").Display()), std::string::npos);
        if (answer == TAnswer::Cancel) {
            EXPECT_TRUE(run->doc.FileName().Empty());
            EXPECT_EQ(Slurp(Path("a.s~save")), old);
            EXPECT_EQ(Slurp(Path("a.s")), "ONE\r\nTW");
            run->dialogs.answers.clear();
        } else {
            ASSERT_EQ(run->dialogs.asks.size(), 2u) << "then the journal";
            EXPECT_EQ(run->dialogs.asks[1].text.find("has changed on disk since"), std::string::npos);
            EXPECT_EQ(run->Text(), crashed);
            EXPECT_TRUE(run->editor.Modified());
            EXPECT_EQ(run->doc.FileName(), Path("a.s"));
            EXPECT_EQ(std::filesystem::exists(Path("a.s~save").Path()), answer == TAnswer::No);
            EXPECT_EQ(Slurp(Path("a.s")), answer == TAnswer::Yes ? old : "ONE\r\nTW");
            EXPECT_TRUE(run->doc.Save());
            EXPECT_EQ(Slurp(Path("a.s")), crashed);
            EXPECT_FALSE(std::filesystem::exists(Path("a.s~save").Path()));
        }
        run->doc.Closed();
        std::filesystem::remove(Path("a.s~save").Path());
        std::filesystem::remove_all(state.Path());
        std::filesystem::create_directories(state.Path());
    }
}

// Another program replaces the file while a long save writes it: the file
// keeps its text, this one goes beside it, and the question says so; Yes
// then puts this text in the file after all.
TEST_F(RecoveryTest, AChangeDuringASaveKeepsBothAndAsks) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Put(Path("a.s"), "one\r\n");
        auto run = Start();
        run->doc.SaveProgressFrom = 0;  // a box from the start: its steps come while the file is written
        run->doc.OpenFile(Path("a.s"));
        run->Type("mine ");
        bool changed = false;
        run->dialogs.progressScript = [&](std::uint64_t, std::uint64_t) {
            if (!changed) {
                changed = true;
                Put(Path("other.tmp"), "theirs\r\n");
                std::filesystem::rename(Path("other.tmp").Path(), Path("a.s").Path());
            }
            return true;
        };
        run->dialogs.answers = {yes ? TAnswer::Yes : TAnswer::No};
        EXPECT_EQ(run->doc.Save(), yes);
        ASSERT_TRUE(changed);
        ASSERT_EQ(run->dialogs.asks.size(), 1u);
        EXPECT_NE(run->dialogs.asks[0].text.find("was changed by another program while it was being saved"),
                  std::string::npos)
            << run->dialogs.asks[0].text;
        std::vector<QString> beside;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            if (name.startsWith("a.s.orbelin-")) beside.push_back(name);
        if (yes) {
            EXPECT_EQ(Slurp(Path("a.s")), "mine one\r\n");
            EXPECT_TRUE(beside.empty());
            EXPECT_FALSE(run->editor.Modified());
        } else {
            EXPECT_EQ(Slurp(Path("a.s")), "theirs\r\n");
            ASSERT_EQ(beside.size(), 1u);
            EXPECT_NE(run->dialogs.asks[0].text.find(Path(beside[0].toStdString()).Display()), std::string::npos);
            EXPECT_EQ(Slurp(Path(beside[0].toStdString())), "mine one\r\n");
            EXPECT_TRUE(run->editor.Modified());
            std::filesystem::remove(Path(beside[0].toStdString()).Path());
        }
        run->doc.Closed();
    }
}

// Bytes changed in place, the size kept and the modification time put back:
// the change time tells, and Save asks before replacing them.
TEST_F(RecoveryTest, AnInPlaceChangeWithTheOldTimePutBackIsAskedAbout) {
    Put(Path("a.s"), "one\r\n");
    auto run = Start();
    run->doc.OpenFile(Path("a.s"));
    run->Type("mine ");
    const TFileName file = Path("a.s");
    struct stat before {};
    ASSERT_EQ(::stat(file.CStr(), &before), 0);
    QTest::qWait(20);  // the change time's clock moves on
    QFile other(FileNameToQt(file));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    other.write("ONE");
    other.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.CStr(), times, 0), 0);
    run->dialogs.answers = {TAnswer::No};
    EXPECT_FALSE(run->doc.Save());
    ASSERT_EQ(run->dialogs.asks.size(), 1u);
    EXPECT_EQ(run->dialogs.asks[0].text, TDocument::SaveChangedText(file));
    EXPECT_EQ(Slurp(file), "ONE\r\n");
}

TEST_F(RecoveryTest, UntitledWorkComesBackFromRecoverUnsavedWork) {
    const std::string crashed = CrashWhileEditing({}, ":: DUP ;");
    auto run = Start();
    run->dialogs.rowChoices = {TDialogs::TRowChoice{0, false}};
    run->doc.OfferRecovery(true);
    ASSERT_EQ(run->dialogs.rowLists.size(), 1u);
    ASSERT_EQ(run->dialogs.rowLists[0].size(), 1u);
    EXPECT_EQ(run->dialogs.rowLists[0][0].rfind("Untitled    ", 0), 0u) << run->dialogs.rowLists[0][0];
    EXPECT_EQ(run->Text(), crashed);
    EXPECT_TRUE(run->editor.Modified());
    EXPECT_EQ(run->caption, "Noname");
    EXPECT_TRUE(run->doc.FileName().Empty());
    // Taken: no longer offered, at start-up nothing shows; from the menu, a message.
    run->doc.OfferRecovery(true);
    run->doc.OfferRecovery(false);
    EXPECT_EQ(run->dialogs.rowLists.size(), 1u);
    EXPECT_EQ(run->dialogs.messages, std::vector<std::string>{TDocument::kNothingToRecover});
}

// Every edit is on disk within the flush delay: after a flush made by the
// timer and after one asked for at once alike, the next edit starts the timer
// again.
TEST_F(RecoveryTest, EveryEditReachesTheJournalWithinTheFlushDelay) {
    Put(Path("a.s"), "one\r\ntwo\r\n");
    auto run = Start();
    run->journal.FlushDelayMs = 10;
    run->doc.OpenFile(Path("a.s"));
    // The journal on disk, replayed on the file, gives the editor's text.
    auto written = [&] { return JournalText(*run, "a.s") == run->Text(); };
    auto waitUntilWritten = [&] { return WaitForJournal(*run, "a.s", run->Text()); };
    run->Type("a");
    EXPECT_TRUE(waitUntilWritten()) << "the first edit";
    run->Type("b");
    EXPECT_TRUE(waitUntilWritten()) << "an edit after the timer's flush";
    run->Type("c");
    run->journal.FlushNow();
    EXPECT_TRUE(written()) << "flushed at once";
    run->Type("d\ne");
    EXPECT_TRUE(waitUntilWritten()) << "an edit after a flush at once";
    EXPECT_EQ(run->Text(), "abcd\r\neone\r\ntwo\r\n");
}

// Long work lets events through while its edits are half done: the journal
// writes them once the work is over, so that a crash brings back whole
// commands, never half of one.
TEST_F(RecoveryTest, TheEditsOfLongWorkReachTheJournalWhenItIsOver) {
    Put(Path("a.s"), "one\r\ntwo\r\n");
    auto run = Start();
    run->journal.FlushDelayMs = 10;
    run->doc.OpenFile(Path("a.s"));
    auto onDisk = [&] { return JournalText(*run, "a.s"); };
    auto waitFor = [&](const std::string& text) { return WaitForJournal(*run, "a.s", text); };
    run->Type("a");
    const std::string before = run->Text();
    ASSERT_TRUE(waitFor(before));
    {
        TmwCustomEdit::TEditGroup group(run->editor);
        run->editor.MoveCaret({1, 2}, false);
        run->editor.SetSelText("x");
        QTest::qWait(300);  // many flush delays, events let through as a progress box does
        EXPECT_EQ(onDisk(), before) << "half a command on disk";
        run->editor.SetSelText("y");
    }
    EXPECT_TRUE(waitFor(run->Text()));
    EXPECT_EQ(run->Text(), "aone\r\nxytwo\r\n");
}

// Another program appends to the open file: activating the window asks once;
// Save asks before replacing; the file is never overwritten without Yes.
TEST_F(RecoveryTest, AnOutsideChangeIsAskedAboutOnceAndNeverOverwrittenWithoutYes) {
    Put(Path("a.s"), "one\r\n");
    auto run = Start();
    run->doc.OpenFile(Path("a.s"));
    run->Type("mine ");
    QFile other(FileNameToQt(Path("a.s")));
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("theirs\r\n");
    other.close();
    run->dialogs.answers = {TAnswer::No};
    for (int i = 0; i < 10; ++i) run->doc.CheckDisk();
    ASSERT_EQ(run->dialogs.asks.size(), 1u);
    EXPECT_EQ(run->dialogs.asks[0].text, TDocument::ChangedModifiedText(Path("a.s")));

    for (const bool yes : {false, true}) {
        run->dialogs.asks.clear();
        run->dialogs.answers = {yes ? TAnswer::Yes : TAnswer::No};
        EXPECT_EQ(run->doc.Save(), yes);
        ASSERT_EQ(run->dialogs.asks.size(), 1u);
        EXPECT_EQ(run->dialogs.asks[0].text, TDocument::SaveChangedText(Path("a.s")));
        EXPECT_EQ(Slurp(Path("a.s")), yes ? "mine one\r\n" : "one\r\ntheirs\r\n");
        EXPECT_EQ(run->editor.Modified(), !yes);
    }
    // The program's own save asks nothing afterwards.
    run->dialogs.asks.clear();
    run->Type("again");
    run->doc.CheckDisk();
    EXPECT_TRUE(run->doc.Save());
    run->doc.CheckDisk();
    EXPECT_TRUE(run->dialogs.asks.empty());
}

TEST_F(RecoveryTest, AnUnmodifiedDocumentReloadsKeepingTheCaretLine) {
    Put(Path("a.s"), "1\r\n2\r\n3\r\n4\r\n");
    auto run = Start();
    run->doc.OpenFile(Path("a.s"));
    run->editor.SetCaretXY({1, 3});
    Put(Path("a.s"), "1\r\n2\r\nthree\r\n4\r\n5\r\n");
    run->dialogs.answers = {TAnswer::Yes};
    run->doc.CheckDisk();
    ASSERT_EQ(run->dialogs.asks.size(), 1u);
    EXPECT_EQ(run->dialogs.asks[0].text, TDocument::ChangedText(Path("a.s")));
    EXPECT_EQ(run->Text(), "1\r\n2\r\nthree\r\n4\r\n5\r\n");
    EXPECT_EQ(run->editor.CaretY(), 3);
    EXPECT_FALSE(run->editor.Modified());
    // A file only touched (the same text) asks nothing.
    Put(Path("a.s"), "1\r\n2\r\nthree\r\n4\r\n5\r\n");
    run->doc.CheckDisk();
    EXPECT_EQ(run->dialogs.asks.size(), 1u);
}

// A reload after an outside change keeps the view where it was and the caret
// where it stood, on the same line (clamped when the text got shorter).
TEST_F(RecoveryTest, AReloadKeepsTheViewAndTheCaret) {
    std::string text;
    for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n";
    const struct {
        const char* what;
        std::string changed;
        int top, caretLine;
    } cases[] = {
        {"a line added at the top", "new\r\n" + text, 100, 110},
        {"the file cut short", "1\r\n2\r\n3\r\n", 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(Path("a.s"), text);
        auto run = Start();
        run->editor.SetLinesInWindow(20);
        run->doc.OpenFile(Path("a.s"));
        run->editor.SetTopLine(100);
        run->editor.SetCaretXY({4, 110});
        Put(Path("a.s"), c.changed);
        run->dialogs.answers = {TAnswer::Yes};
        run->doc.CheckDisk();
        ASSERT_EQ(run->Text(), c.changed);
        EXPECT_EQ(run->editor.TopLine(), c.top);
        EXPECT_EQ(run->editor.CaretY(), c.caretLine);
        if (c.caretLine == 110) EXPECT_EQ(run->editor.CaretX(), 4);
    }
}

// A question whose Yes throws away unsaved text or another program's changes
// says No to Enter, and one that comes by itself takes no key typed before it.
TEST_F(RecoveryTest, QuestionsThatLoseWorkDefaultToNo) {
    Put(Path("a.s"), "one\r\n");
    auto run = Start();
    run->doc.OpenFile(Path("a.s"));
    Put(Path("a.s"), "two\r\n");
    run->dialogs.answers = {TAnswer::No};
    run->doc.CheckDisk();  // unmodified: Reload it?
    run->Type("mine ");
    Put(Path("a.s"), "three\r\n");
    run->dialogs.answers = {TAnswer::No, TAnswer::No};
    run->doc.CheckDisk();  // Reload it and lose your changes?
    EXPECT_FALSE(run->doc.Save());  // Save anyway?
    ASSERT_EQ(run->dialogs.asks.size(), 3u);
    const struct {
        std::string text;
        TDefaultButton defaultButton;
        TArrival arrival;
    } expected[] = {
        {TDocument::ChangedText(Path("a.s")), TDefaultButton::Yes, TArrival::Unasked},
        {TDocument::ChangedModifiedText(Path("a.s")), TDefaultButton::No, TArrival::Unasked},
        {TDocument::SaveChangedText(Path("a.s")), TDefaultButton::No, TArrival::Asked},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run->dialogs.asks[i].text, expected[i].text);
        EXPECT_EQ(run->dialogs.asks[i].defaultButton, expected[i].defaultButton);
        EXPECT_EQ(run->dialogs.asks[i].arrival, expected[i].arrival);
    }
    // A file deleted meanwhile is told about unasked.
    ASSERT_TRUE(std::filesystem::remove(Path("a.s").Path()));
    run->doc.CheckDisk();
    EXPECT_EQ(run->dialogs.notices, std::vector<std::string>{TDocument::DeletedText(Path("a.s"))});
}

// Long work in the editor lets events through while its edits are half done:
// a change on disk seen then is asked about (and reloaded) only once the
// work is over, never in the middle of it.
TEST_F(RecoveryTest, AnOutsideChangeSeenDuringLongWorkIsAskedAboutAfterIt) {
    Put(Path("a.s"), "1\r\n2\r\n3\r\n");
    auto run = Start();
    run->doc.OpenFile(Path("a.s"));
    Put(Path("a.s"), "one\r\n");
    run->dialogs.answers = {TAnswer::Yes};
    {
        TmwCustomEdit::TEditGroup group(run->editor);
        run->editor.MoveCaret({1, 2}, false);
        run->editor.SetSelText("x");
        run->doc.CheckDisk();  // as the watcher or an activation would, between the edits
        EXPECT_TRUE(run->dialogs.asks.empty());
        QTest::qWait(250);  // it looks again meanwhile, and waits on
        EXPECT_TRUE(run->dialogs.asks.empty());
        run->editor.SetSelText("y");
    }
    EXPECT_EQ(run->Text(), "1\r\nxy2\r\n3\r\n");
    QTest::qWait(250);
    ASSERT_EQ(run->dialogs.asks.size(), 1u);
    EXPECT_EQ(run->dialogs.asks[0].text, TDocument::ChangedModifiedText(Path("a.s")));
    EXPECT_EQ(run->Text(), "one\r\n");
}

TEST_F(RecoveryTest, ADeletedFileIsToldAboutAndSaveWritesItAgain) {
    Put(Path("a.s"), "one\r\n");
    auto run = Start();
    run->doc.OpenFile(Path("a.s"));
    ASSERT_TRUE(std::filesystem::remove(Path("a.s").Path()));
    run->doc.CheckDisk();
    run->doc.CheckDisk();
    EXPECT_EQ(run->dialogs.messages, std::vector<std::string>{TDocument::DeletedText(Path("a.s"))});
    EXPECT_TRUE(run->editor.Modified());
    EXPECT_EQ(run->Text(), "one\r\n");
    EXPECT_TRUE(run->doc.Save());
    EXPECT_EQ(Slurp(Path("a.s")), "one\r\n");
    EXPECT_TRUE(run->dialogs.asks.empty());
}

// The file-system watcher brings the question without any activation.
TEST_F(RecoveryTest, TheWatcherNoticesAChange) {
    Put(Path("a.s"), "one\r\n");
    auto run = Start();
    run->doc.OpenFile(Path("a.s"));
    QFile other(FileNameToQt(Path("a.s")));
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("two\r\n");
    other.close();
    run->dialogs.answers = {TAnswer::Yes};
    QElapsedTimer waited;
    waited.start();
    while (run->dialogs.asks.empty() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(run->dialogs.asks.size(), 1u);
    EXPECT_EQ(run->Text(), "one\r\ntwo\r\n");
}

// A second process with unsaved changes to the file: opening it asks, with
// that process's id; No leaves the document as it was. A process that has
// ended is not counted.
TEST_F(RecoveryTest, AFileWithUnsavedChangesInAnotherProcessIsAskedAbout) {
    Put(Path("a.s"), "one\r\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TJournalWriter writer(state.Path(), false);
        TJournalHeader header;
        header.FileName = Path("a.s").Bytes();
        header.ProcessId = ::getpid();
        header.Base.Exists = true;
        header.BaseDigest = ContentDigest("one\r\n");
        writer.Start(header);
        writer.Edit({1, 1}, {1, 1}, "x");
        writer.Flush();
        (void)!::write(ready[1], "r", 1);
        for (;;) ::pause();
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    auto run = Start();
    run->dialogs.answers = {TAnswer::No};
    run->doc.OpenFile(Path("a.s"));
    ASSERT_EQ(run->dialogs.asks.size(), 1u);
    EXPECT_EQ(run->dialogs.asks[0].text, TDocument::OtherWindowText(Path("a.s"), child));
    EXPECT_TRUE(run->doc.FileName().Empty());
    EXPECT_EQ(run->Text(), "\r\n");

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    run->dialogs.asks.clear();
    run->dialogs.answers = {TAnswer::No};  // the ended program's work: not now
    run->doc.OpenFile(Path("a.s"));
    ASSERT_EQ(run->dialogs.asks.size(), 1u);
    EXPECT_EQ(run->dialogs.asks[0].text.rfind("Unsaved changes to ", 0), 0u);
    EXPECT_EQ(run->Text(), "one\r\n");
}

// Journals that cannot be written: one message naming the folder and the
// reason, however much is typed, and editing goes on.
TEST_F(RecoveryTest, AStateFolderThatCannotBeWrittenIsToldOnce) {
    testing::WriteBytes(state.Path() / "blocked", "a file, not a folder");
    TmwCustomEdit editor;
    TScriptedDialogs dialogs;
    TDocumentJournal journal(editor, dialogs, state.Path() / "blocked" / "recovery");
    TDocument doc(editor, dialogs, [](const QString&) {});
    doc.SetJournal(&journal);
    doc.FormCreate();
    for (int i = 0; i < 3; ++i) {
        editor.CommandProcessor(ecChar, 'a');
        journal.Writer().FlushSoon();
        QElapsedTimer waited;
        waited.start();
        while (dialogs.messages.empty() && waited.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], TDocumentJournal::CannotWriteText((state.Path() / "blocked" / "recovery").string(),
                                                                     "Not a directory"));
    EXPECT_EQ(editor.SaveToBytes(), "aaa\r\n");
    doc.SetJournal(nullptr);
}

// The disk fills while the user types: the flushes after the first fail, the
// message comes once, the window keeps answering; with room again the
// journal holds the whole text.
TEST_F(RecoveryTest, AJournalDiskThatFillsIsToldOnceAndTheJournalIsWholeAgainLater) {
    testing::TSmallTmpfs disk("size=512k");
    if (!disk.Usable()) GTEST_SKIP() << disk.Why();
    Put(Path("a.s"), "one\r\n");
    const std::filesystem::path folder = disk.Path() / "recovery";
    TRun run(folder);
    run.journal.FlushDelayMs = 1;
    run.doc.OpenFile(Path("a.s"));
    run.Type("a");
    run.journal.FlushNow();
    ASSERT_FALSE(run.journal.Writer().File().empty());
    ASSERT_TRUE(disk.FillLeaving(0));
    for (int round = 0; round < 4; ++round) {
        run.editor.SetSelText(std::string(9000, static_cast<char>('b' + round)) + "\n");
        QElapsedTimer waited;
        waited.start();
        while (!run.journal.Writer().HasPending() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Flushes come and fail meanwhile; the window answers.
        QTest::qWait(50);
    }
    QElapsedTimer waited;
    waited.start();
    while (run.dialogs.messages.empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(100);
    ASSERT_EQ(run.dialogs.messages.size(), 1u);
    EXPECT_EQ(run.dialogs.messages[0],
              TDocumentJournal::CannotWriteText(folder.string(), "No space left on device"));
    std::filesystem::remove(disk.Path() / "filler");
    run.Type("z");
    EXPECT_TRUE(WaitForJournal(run, "a.s", run.Text()));
    EXPECT_EQ(run.dialogs.messages.size(), 1u);
    run.doc.Closed();
}

}  // namespace
}  // namespace orbelin
