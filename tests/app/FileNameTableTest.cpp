// One table of file names (tests/common/FileNameCases.h) through every way a
// name goes: the command line, the open dialog, a drop and Recent Files bring
// it in; open, save, the check for changes made by others, the recovery
// journal and the build hand its bytes to the system unchanged.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "DocumentRun.h"
#include "FileNameCases.h"
#include "MainWindowFixture.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "app/CommandLine.h"
#include "app/FileNames.h"
#include "app/TBuildCommands.h"
#include "app/TRecentFiles.h"
#include "build/BuildSettings.h"
#include "recovery/JournalFormat.h"
#include "recovery/RecoveryFolder.h"

namespace orbelin {
namespace {

using testing::FileNameCases;
using testing::TFileNameCase;

std::vector<std::string> FilesIn(const TFileName& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each case in a folder of its own, so that what else a save leaves beside
// the file shows.
TFileName CaseFile(const std::filesystem::path& top, std::size_t index, const TFileNameCase& c) {
    const TFileName name(top.string() + "/" + std::to_string(index) + "/" + c.path);
    std::filesystem::create_directories(name.Folder().Path());
    return name;
}

class FileNameTable : public ::testing::Test {
protected:
    std::unique_ptr<TRun> Start() { return std::make_unique<TRun>(state.Path()); }
    // Lets events in until the run has asked something.
    static bool WaitForQuestion(TRun& run) {
        QElapsedTimer waited;
        waited.start();
        while (run.dialogs.asks.empty() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !run.dialogs.asks.empty();
    }

    testing::TTempFolder dir{"orbelin-names"};
    testing::TTempFolder state{"orbelin-state"};
};

// Opened through the dialog, saved, changed by another program (replaced,
// then deleted): the file itself every time, never another of a similar name.
TEST_F(FileNameTable, OpenSaveAndChangesByOthersReachTheFileItself) {
    for (std::size_t i = 0; i < FileNameCases().size(); ++i) {
        const TFileNameCase& c = FileNameCases()[i];
        SCOPED_TRACE(c.what);
        const TFileName name = CaseFile(dir.Path(), i, c);
        const std::string leaf = name.Leaf().Bytes();
        ASSERT_TRUE(Put(name, "one\r\n"));
        auto run = Start();
        run->dialogs.openNames = {name};
        run->doc.Open();
        EXPECT_EQ(run->Text(), "one\r\n");
        EXPECT_EQ(run->doc.FileName(), name);
        EXPECT_EQ(run->caption, DisplayFileName(name));

        run->Type("A");
        ASSERT_TRUE(run->doc.Save());
        EXPECT_EQ(Slurp(name), "Aone\r\n");
        EXPECT_EQ(FilesIn(name.Folder()), std::vector<std::string>{leaf});

        // Replaced by another program as editors save: the watcher brings the
        // question (through the folder for a name it cannot hold; where the
        // folder's own name is not UTF-8, the window's activation does).
        const TFileName theirs(name.Folder().Bytes() + "/theirs.tmp");
        ASSERT_TRUE(Put(theirs, "theirs\r\n"));
        std::filesystem::rename(theirs.Path(), name.Path());
        run->dialogs.answers = {TAnswer::No};
        if (name.Folder().IsUtf8())
            EXPECT_TRUE(WaitForQuestion(*run));
        else
            run->doc.CheckDisk();
        ASSERT_EQ(run->dialogs.asks.size(), 1u);
        EXPECT_EQ(run->dialogs.asks[0].text, TDocument::ChangedText(name));

        // Save asks before it replaces their text, and No keeps it.
        run->Type("B");
        run->dialogs.answers = {TAnswer::No};
        EXPECT_FALSE(run->doc.Save());
        ASSERT_EQ(run->dialogs.asks.size(), 2u);
        EXPECT_EQ(run->dialogs.asks[1].text, TDocument::SaveChangedText(name));
        EXPECT_EQ(Slurp(name), "theirs\r\n");

        // Deleted: said so, and Save writes it again.
        std::filesystem::remove(name.Path());
        run->doc.CheckDisk();
        EXPECT_EQ(run->dialogs.messages, std::vector<std::string>{TDocument::DeletedText(name)});
        ASSERT_TRUE(run->doc.Save());
        EXPECT_EQ(Slurp(name), "ABone\r\n");
        EXPECT_EQ(FilesIn(name.Folder()), std::vector<std::string>{leaf});
        EXPECT_TRUE(run->dialogs.AllAnswersUsed());
        run->doc.Closed();
    }
}

// The name from the command line (relative, after "--"); unsaved work kept
// under the file's own name, offered when it opens again and in File >
// Recover Unsaved Work, and brought back to the file itself.
TEST_F(FileNameTable, UnsavedWorkIsKeptAndRecoveredUnderTheFilesName) {
    const std::filesystem::path saved = std::filesystem::current_path();
    for (std::size_t i = 0; i < FileNameCases().size(); ++i) {
        const TFileNameCase& c = FileNameCases()[i];
        SCOPED_TRACE(c.what);
        const TFileName name = CaseFile(dir.Path(), i, c);
        ASSERT_TRUE(Put(name, "base\r\n"));
        {
            const TCommandLine line = TCommandLine::Parse({"--", c.path});
            ASSERT_EQ(line.Action, TCommandLine::TAction::Run);
            EXPECT_EQ(line.FileName, TFileName(c.path));
            auto run = Start();
            std::filesystem::current_path(dir.Path() / std::to_string(i));
            run->doc.StartWith(line.FileName);
            std::filesystem::current_path(saved);
            EXPECT_EQ(run->doc.FileName(), name);
            EXPECT_EQ(run->Text(), "base\r\n");
            run->Type("X");
            run->journal.FlushNow();
            const auto contents = ReadJournal(TRecoveryFolder::ReadAll(run->journal.Writer().File()));
            ASSERT_TRUE(contents.Header);
            EXPECT_EQ(contents.Header->FileName, name.Bytes());
        }  // a crash
        {
            auto run = Start();
            run->dialogs.answers = {TAnswer::Yes};
            run->doc.OpenFile(name);
            ASSERT_EQ(run->dialogs.asks.size(), 1u);
            EXPECT_EQ(run->dialogs.asks[0].text.rfind("Unsaved changes to " + name.Display() + " from ", 0), 0u)
                << run->dialogs.asks[0].text;
            EXPECT_EQ(run->Text(), "Xbase\r\n");
            EXPECT_EQ(run->doc.FileName(), name);
            EXPECT_TRUE(run->editor.Modified());
            run->Type("Y");
            run->journal.FlushNow();
        }  // a crash again
        {
            auto run = Start();
            run->dialogs.rowChoices = {0};
            run->doc.OfferRecovery(false);
            ASSERT_EQ(run->dialogs.rowLists.size(), 1u);
            ASSERT_EQ(run->dialogs.rowLists[0].size(), 1u);
            EXPECT_EQ(run->dialogs.rowLists[0][0].rfind(name.Display() + "    ", 0), 0u);
            EXPECT_EQ(run->doc.FileName(), name);
            EXPECT_EQ(run->caption, DisplayFileName(name));
            EXPECT_EQ(run->Text(), "XYbase\r\n");
            ASSERT_TRUE(run->doc.Save());
            EXPECT_EQ(Slurp(name), "XYbase\r\n");
            EXPECT_EQ(FilesIn(name.Folder()), std::vector<std::string>{name.Leaf().Bytes()});
            EXPECT_TRUE(run->dialogs.AllAnswersUsed());
            run->doc.Closed();
        }
        EXPECT_TRUE(TRecoveryFolder(state.Path()).Orphans().empty());
    }
}

class FileNameTableWindow : public TMainWindowFixture {};

// A drop (the URL's bytes), Recent Files (stored, read back by the next run,
// and opened from the menu) and the build's %f, %d and %n: each the name's
// very bytes.
TEST_F(FileNameTableWindow, DropsRecentFilesAndBuildsKeepTheBytes) {
    testing::TTempFolder top{"orbelin-names"};
    testing::TTempFolder out{"orbelin-build-out"};
    WriteKeywordFiles();
    Start();
    form->show();
    TBuildSettings settings = TBuildSettings::Defaults();
    settings.Command = "printf '%%s' %f >'" + (out.Path() / "f").string() + "'; printf '%%s' %d >'" +
                       (out.Path() / "d").string() + "'; printf '%%s' %n >'" + (out.Path() / "n").string() + "'";
    form->BuildCommands().Settings().SaveDefault(settings);
    for (std::size_t i = 0; i < FileNameCases().size(); ++i) {
        const TFileNameCase& c = FileNameCases()[i];
        SCOPED_TRACE(c.what);
        const TFileName name = CaseFile(top.Path(), i, c);
        ASSERT_TRUE(Put(name, "DUP\r\n"));

        QMimeData data;
        data.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(name.Bytes()).toPercentEncoding("/"))});
        const QPoint at = form->Editor->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->Document().FileName(), name);
        EXPECT_EQ(Core().SaveToBytes(), "DUP\r\n");
        EXPECT_EQ(TRecentFiles(form->SettingsFolder()).Files().front(), name);

        Trigger("Close1");  // File > New
        form->FillRecentFiles();
        const QList<QAction*> items = form->RecentFiles1->actions();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_TRUE(items[0]->text().endsWith(DisplayFileName(name).replace('&', "&&")));
        items[0]->trigger();
        EXPECT_EQ(form->Document().FileName(), name);
        EXPECT_EQ(Core().SaveToBytes(), "DUP\r\n");

        for (const char* part : {"f", "d", "n"}) std::filesystem::remove(out.Path() / part);
        form->BuildCommands().Build();
        QElapsedTimer waited;
        waited.start();
        while (form->BuildCommands().Running() && waited.elapsed() < 20000) QTest::qWait(10);
        ASSERT_FALSE(form->BuildCommands().Running());
        EXPECT_EQ(testing::ReadBytes(out.Path() / "f"), name.Bytes());
        EXPECT_EQ(testing::ReadBytes(out.Path() / "d"), name.Folder().Bytes());
        EXPECT_EQ(testing::ReadBytes(out.Path() / "n"), name.Path().stem().string());
        EXPECT_EQ(FilesIn(name.Folder()), std::vector<std::string>{name.Leaf().Bytes()});
    }
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{});
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

}  // namespace
}  // namespace orbelin
