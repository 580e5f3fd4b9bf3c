// The document with its recovery journal: unsaved edits come back after a
// crash (at open, or from Recover Unsaved Work), a file changed or deleted by
// another program is asked about once and never overwritten without Yes, and a
// file with unsaved changes in another running program is asked about.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTemporaryDir>

#include "DocumentRun.h"
#include "ScriptedDialogs.h"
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
    std::string CrashWhileEditing(const TFileName& file, const std::string& typed) {
        auto run = Start();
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
    CrashWhileEditing(Path("b.s"), "Z");
    Put(Path("b.s"), "three\r\n");
    run = Start();
    run->dialogs.answers = {TAnswer::Yes};  // for a.s, below
    run->doc.OpenFile(Path("b.s"));
    EXPECT_TRUE(run->dialogs.asks.empty());
    ASSERT_EQ(run->dialogs.messages.size(), 1u);
    EXPECT_NE(run->dialogs.messages[0].find("cannot be applied"), std::string::npos);
    EXPECT_EQ(run->Text(), "three\r\n");
    EXPECT_FALSE(run->editor.Modified());
    run->doc.OpenFile(Path("a.s"));
    EXPECT_EQ(run->Text(), "XYone\r\n") << "the journal a recovery took over";
}

TEST_F(RecoveryTest, UntitledWorkComesBackFromRecoverUnsavedWork) {
    const std::string crashed = CrashWhileEditing({}, ":: DUP ;");
    auto run = Start();
    run->dialogs.rowChoices = {0};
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
    ASSERT_TRUE(QFile::remove(Path("a.s")));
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

}  // namespace
}  // namespace orbelin
