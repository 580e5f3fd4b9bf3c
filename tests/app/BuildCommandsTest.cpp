// The edit-build-fix loop in the main window: Build saves first and runs the
// folder's command, the panel shows the output, Next and Previous Error go
// through the errors across files, and the questions about a running build.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "app/FileNames.h"
#include "app/TApplication.h"
#include "app/TBuildCommands.h"
#include "app/TDocument.h"
#include "app/TForm1.h"
#include "build/BuildErrorList.h"
#include "build/BuildOutputView.h"
#include "build/BuildSettings.h"
#include "build/BuildCommand.h"
#include "build/BuildProcess.h"
#include "build/BuildSettingsDialog.h"
#include "build/ErrorMarks.h"
#include "editview/TmwEditView.h"

namespace orbelin {
namespace {

TApplication* App() { return dynamic_cast<TApplication*>(QCoreApplication::instance()); }

class BuildCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App()->SetDialogs(&dialogs);
        ASSERT_TRUE(Put(Path("a.s"), "one\r\ntwo\r\nthree\r\n"));
        ASSERT_TRUE(Put(Path("b.s"), "b1\r\nb2\r\nb3\r\nb4\r\n"));
        Script("build.sh",
               "echo \"building $1\"\n"
               "echo 'a.s:2:3: first' >&2\n"
               "sleep 0.2\n"  // the two streams are two pipes: keep their order
               "echo 'b.s:4: second'\n"
               "exit 3\n");
    }
    void TearDown() override {
        form.reset();
        App()->SetDialogs(nullptr);
    }
    TFileName Path(const std::string& name) const { return TFileName(dir.path().toStdString() + "/" + name); }
    std::string Folder() const { return dir.path().toStdString(); }
    void Script(const char* name, const std::string& body) {
        ASSERT_TRUE(Put(Path(name), "#!/bin/sh\n" + body));
        ::chmod(Path(name).CStr(), 0755);
    }
    void Start() {
        form = std::make_unique<TForm1>(dialogs);
        dialogs.messages.clear();  // no keyword files here: not this test's business
    }
    TBuildCommands& Build() { return form->BuildCommands(); }
    TmwCustomEdit& Core() { return form->EditorCore(); }
    void UseCommand(const std::string& command) {
        TBuildSettings settings = TBuildSettings::Defaults();
        settings.Command = command;
        Build().Settings().SaveFor(Folder(), settings);
    }
    void Trigger(const char* item) {
        QAction* action = form->MenuItem(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    bool WaitForBuild(int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (Build().Running() && timer.elapsed() < ms) QTest::qWait(10);
        QTest::qWait(10);
        return !Build().Running();
    }
    std::string LastLine() const {
        const TBuildOutput& output = form->BuildCommands().Output();
        return output.LineCount() == 0 ? "" : output.Line(output.LineCount() - 1).Text;
    }
    // The caret, and the selected line as "from-to" columns.
    std::string Place() {
        return std::to_string(Core().CaretY()) + ":" + std::to_string(Core().CaretX()) + " sel " +
               std::to_string(Core().BlockBegin().y) + ":" + std::to_string(Core().BlockBegin().x) + "-" +
               std::to_string(Core().BlockEnd().y) + ":" + std::to_string(Core().BlockEnd().x);
    }

    QString Status() const { return form->BuildCommands().Panel()->findChild<QLabel*>("BuildStatus")->text(); }
    // Runs the dialog of Tools > Build Settings, handing it to work.
    void InSettingsDialog(std::function<void(TBuildSettingsDialog&)> work) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TBuildSettingsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ran = true;
            work(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        Trigger("BuildSettings1");
        EXPECT_TRUE(ran);
    }

    QTemporaryDir dir;
    TScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
};

TEST_F(BuildCommandsTest, BuildThenWalkTheErrorsAcrossFiles) {
    Start();
    form->OpenFile(Path("a.s"));
    UseCommand("./build.sh %n");
    Trigger("Build1");
    EXPECT_TRUE(Build().Running());
    EXPECT_FALSE(Build().Panel()->isHidden()) << "the panel opens by itself";
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(LastLine().rfind("Finished with exit status 3 after ", 0), 0u) << LastLine();
    EXPECT_EQ(Build().Output().Line(0).Text, "./build.sh \"${ORBELIN_NAME}\"");
    EXPECT_EQ(Build().Output().Line(1).Text, "building a");
    ASSERT_EQ(Build().Output().Errors().size(), 2u);
    EXPECT_EQ(Build().Marks().Lines(), std::vector<int>{2}) << "the open file's error lines are marked";

    Trigger("NextError1");
    EXPECT_EQ(Place(), "2:3 sel 2:1-2:4");
    Trigger("NextError1");
    EXPECT_EQ(form->Document().FileName(), Path("b.s")) << "the second error opens its file";
    EXPECT_EQ(Place(), "4:1 sel 4:1-4:3");
    EXPECT_EQ(Build().Marks().Lines(), std::vector<int>{4});
    Trigger("NextError1");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"No more errors."});
    Trigger("PreviousError1");
    EXPECT_EQ(form->Document().FileName(), Path("a.s"));
    EXPECT_EQ(Place(), "2:3 sel 2:1-2:4");
    EXPECT_TRUE(dialogs.asks.empty()) << "nothing was modified, so nothing was asked";
}

TEST_F(BuildCommandsTest, BuildSavesFirst) {
    Start();
    // Untitled: Save As first; cancelled, nothing runs.
    Core().LoadFromBytes("text\r\n");
    Core().SetModified(true);
    dialogs.saveNames = {std::nullopt};
    Trigger("Build1");
    EXPECT_FALSE(Build().Running());
    EXPECT_EQ(Build().Output().LineCount(), 0u);
    EXPECT_TRUE(Build().Panel()->isHidden());

    // Named through Save As, then built with the default command's checker
    // looked for beside the program (none in this test's folder: PATH).
    Build().SetProgramFolder(QFile::encodeName(dir.path()).toStdString());
    Script("orbelin-check", "echo \"checked $1\"\nexit 0\n");
    dialogs.saveNames = {Path("new.s")};
    Trigger("Build1");
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(Slurp(Path("new.s")), "text\r\n");
    EXPECT_EQ(Build().Output().Line(0).Text, "'" + Folder() + "/orbelin-check' \"${ORBELIN_FILE}\"");
    EXPECT_EQ(Build().Output().Line(1).Text, "checked " + Folder() + "/new.s");
    EXPECT_EQ(LastLine().rfind("Finished with exit status 0", 0), 0u);

    // Modified and named: saved as Save does, without a question.
    Core().SetCaretXY({1, 1});
    form->Editor->ExecuteCommand(ecChar, 'X');
    Trigger("Build1");
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(Slurp(Path("new.s")), "Xtext\r\n");
    EXPECT_FALSE(Core().Modified());
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(BuildCommandsTest, AnotherFileAsksAboutUnsavedChangesAndMissingFilesAreReported) {
    Script("build.sh", "echo 'b.s:2: in b'\necho 'gone.s:1: nowhere'\necho 'a.s:1: in a'\n");
    Start();
    form->OpenFile(Path("a.s"));
    UseCommand("./build.sh");
    Trigger("Build1");
    ASSERT_TRUE(WaitForBuild());
    form->Editor->ExecuteCommand(ecChar, 'Z');  // modified after the build
    dialogs.answers = {TAnswer::Cancel};
    Trigger("NextError1");
    EXPECT_EQ(form->Document().FileName(), Path("a.s")) << "Cancel keeps the document";
    ASSERT_EQ(dialogs.asks.size(), 1u);
    EXPECT_EQ(dialogs.asks[0].text, TDocument::kAskText);
    Trigger("NextError1");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"File gone.s named by the build output was not found."});
    Trigger("NextError1");
    EXPECT_EQ(Place(), "1:1 sel 1:1-1:5");
    EXPECT_EQ(Core().LineText(1), "Zone") << "the open file needs no question";
}

TEST_F(BuildCommandsTest, AClickOnAnErrorLineJumpsThere) {
    Start();
    form->OpenFile(Path("a.s"));
    UseCommand("./build.sh");
    Trigger("Build1");
    ASSERT_TRUE(WaitForBuild());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TBuildOutputView* view = Build().View();
    view->Refresh();
    const int row = static_cast<int>(Build().Output().Errors()[1].OutputLine);
    const int y = (row - view->RowAt(0)) * view->RowHeight() + view->RowHeight() / 2;
    ASSERT_EQ(view->RowAt(y), row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, y));
    EXPECT_EQ(form->Document().FileName(), Path("b.s"));
    EXPECT_EQ(Core().CaretY(), 4);
    // Enter on the chosen row of the panel: the first error.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(form->Document().FileName(), Path("a.s"));
    EXPECT_EQ(Core().CaretY(), 2);

    // The list of errors beside the output: a click on its second row.
    TBuildErrorList* list = Build().ErrorList();
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->RowText(0), "a.s:2:3: first");
    EXPECT_EQ(list->RowText(1), "b.s:4: second");
    const QRect second = list->visualRect(list->model()->index(1, 0));
    ASSERT_TRUE(second.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(form->Document().FileName(), Path("b.s"));
    EXPECT_EQ(Core().CaretY(), 4);
    EXPECT_EQ(list->currentIndex().row(), 1);
    // Previous Error from there: the list follows.
    Trigger("PreviousError1");
    EXPECT_EQ(list->currentIndex().row(), 0);
}

TEST_F(BuildCommandsTest, QuestionsWhileABuildRuns) {
    Script("slow.sh", "echo started $$\nexec sleep 1000\n");
    Start();
    form->OpenFile(Path("a.s"));
    UseCommand("./slow.sh");
    Trigger("Build1");
    ASSERT_TRUE(Build().Running());

    // A second F9: No leaves it running.
    dialogs.answers = {TAnswer::No};
    Trigger("Build1");
    ASSERT_EQ(dialogs.asks.size(), 1u);
    EXPECT_EQ(dialogs.asks[0].text, "A build is running. Stop it and start again?");
    EXPECT_TRUE(Build().Running());
    // Yes stops it, and the new build starts once the old one has ended.
    dialogs.answers = {TAnswer::Yes};
    Trigger("Build1");
    QElapsedTimer timer;
    timer.start();
    while (Build().Output().Line(Build().Output().LineCount() - 1).Text != "./slow.sh" && timer.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_TRUE(Build().Running()) << "started again";

    // Closing the window: No keeps it open and the build running.
    form->show();
    dialogs.answers = {TAnswer::No};
    EXPECT_FALSE(form->close());
    EXPECT_EQ(dialogs.asks.back().text, "A build is running. Stop it and exit?");
    EXPECT_TRUE(Build().Running());
    Trigger("StopBuild1");
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(LastLine(), "Stopped");
    // Nothing runs: closing asks nothing.
    const std::size_t asked = dialogs.asks.size();
    EXPECT_TRUE(form->close());
    EXPECT_EQ(dialogs.asks.size(), asked);
}

TEST_F(BuildCommandsTest, BuildSettingsRefuseAnInvalidPattern) {
    Start();
    form->OpenFile(Path("a.s"));
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TBuildSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Command()->text(), "orbelin-check %f");
        EXPECT_EQ(dialog->Pattern()->currentText(), TBuildSettingsDialog::kGnuChoice);
        dialog->Command()->setText("make -C %d");
        dialog->Pattern()->setEditText("^(?<file>[^:]+):(?<line>\\d+");
        dialog->accept();
        EXPECT_TRUE(dialog->isVisible()) << "refused";
        EXPECT_FALSE(dialog->Problem()->isHidden());
        EXPECT_NE(dialog->Problem()->text().indexOf("not a valid regular expression"), -1);
        dialog->Pattern()->setCurrentIndex(1);
        dialog->accept();
        EXPECT_FALSE(dialog->isVisible());
    });
    Trigger("BuildSettings1");
    const TBuildSettings saved = Build().Settings().For(Folder());
    EXPECT_EQ(saved.Command, "make -C %d");
    EXPECT_EQ(saved.ErrorPattern, TErrorPattern::kParenPattern);
    EXPECT_EQ(Build().Settings().Default(), TBuildSettings::Defaults()) << "the default is left alone";
}

TEST_F(BuildCommandsTest, PanelKeepsItsHeightAndVisibilityBetweenRuns) {
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    if (!Build().Panel()->isHidden()) Trigger("BuildOutput1");  // left so by an earlier test of this run
    Trigger("BuildOutput1");
    EXPECT_FALSE(Build().Panel()->isHidden());
    EXPECT_TRUE(form->MenuItem("BuildOutput1")->isChecked());
    form->resizeDocks({Build().Panel()}, {131}, Qt::Vertical);
    QTest::qWait(50);
    const int height = Build().Panel()->height();
    EXPECT_TRUE(form->close());
    form.reset();

    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(50);
    EXPECT_FALSE(Build().Panel()->isHidden());
    EXPECT_EQ(Build().Panel()->height(), height);
    Trigger("BuildOutput1");
    EXPECT_TRUE(form->close());
    form.reset();

    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(Build().Panel()->isHidden());
    EXPECT_FALSE(form->MenuItem("BuildOutput1")->isChecked());
}

// F9 on a file whose text is on disk as it stands runs the build and leaves
// the file alone: not rewritten (its LF line ends stay), its time unchanged.
TEST_F(BuildCommandsTest, BuildLeavesAnUnmodifiedFileUntouched) {
    ASSERT_TRUE(Put(Path("lf.s"), "one\ntwo\n"));
    const std::string name = Path("lf.s").Bytes();
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), old, 0), 0);
    Start();
    form->OpenFile(Path("lf.s"));
    UseCommand("echo built");
    Trigger("Build1");
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(Build().Output().Line(1).Text, "built");
    EXPECT_EQ(Slurp(Path("lf.s")), "one\ntwo\n");
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
}

// What the shell's exit statuses 127 and 126 mean, and the folder a build
// could not start in, are said in words.
TEST_F(BuildCommandsTest, EndsThatSayWhatHappened) {
    ASSERT_TRUE(Put(Path("noexec.sh"), "#!/bin/sh\necho never\n"));
    Start();
    form->OpenFile(Path("a.s"));
    const struct {
        const char* command;
        const char* working;
        std::string starts;
    } cases[] = {
        {"orbelin-no-such-command", "", "Finished with exit status 127 (command not found) after "},
        {"./noexec.sh", "", "Finished with exit status 126 (not executable) after "},
        {"exit 3", "", "Finished with exit status 3 after "},
        {"true", "missing", "Could not start: chdir: " + Folder() + "/missing: No such file or directory"},
    };
    for (const auto& c : cases) {
        TBuildSettings settings = TBuildSettings::Defaults();
        settings.Command = c.command;
        settings.WorkingFolder = c.working;
        Build().Settings().SaveFor(Folder(), settings);
        Trigger("Build1");
        ASSERT_TRUE(WaitForBuild());
        EXPECT_EQ(LastLine().rfind(c.starts, 0), 0u) << LastLine();
        EXPECT_EQ(Status().toStdString().rfind(c.starts, 0), 0u) << Status().toStdString();
    }
    // The dialog warns while the working folder is not there.
    InSettingsDialog([&](TBuildSettingsDialog& dialog) {
        EXPECT_EQ(dialog.WorkingFolder()->text(), "missing");
        EXPECT_FALSE(dialog.FolderWarning()->isHidden());
        EXPECT_EQ(dialog.FolderWarning()->text().toStdString(),
                  "The working folder " + Folder() + "/missing does not exist.");
        dialog.WorkingFolder()->setText("");
        EXPECT_TRUE(dialog.FolderWarning()->isHidden());
        dialog.WorkingFolder()->setText("..");
        EXPECT_TRUE(dialog.FolderWarning()->isHidden());
    });
}

// Enter in the error-pattern field accepts the dialog with the text as typed.
TEST_F(BuildCommandsTest, EnterInThePatternFieldAcceptsWhatWasTyped) {
    const std::string typed = R"(^(?<file>[^(]+)\((?<line>\d+),(?<column>\d+)\):\s*(?<message>.*)$)";
    Start();
    form->OpenFile(Path("a.s"));
    InSettingsDialog([&](TBuildSettingsDialog& dialog) {
        dialog.show();
        dialog.activateWindow();
        QLineEdit* field = dialog.Pattern()->lineEdit();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << dialog.Problem()->text().toStdString();
    });
    EXPECT_EQ(Build().Settings().For(Folder()).ErrorPattern, typed);
    // Again, over what was kept: the same text, accepted again.
    InSettingsDialog([&](TBuildSettingsDialog& dialog) {
        EXPECT_EQ(dialog.Pattern()->currentText().toStdString(), typed);
        QTest::keyClick(dialog.Pattern()->lineEdit(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << dialog.Problem()->text().toStdString();
    });
    EXPECT_EQ(Build().Settings().For(Folder()).ErrorPattern, typed);
}

// A subfolder without settings of its own builds with those of the folder
// above it, and the dialog says whose settings it shows.
TEST_F(BuildCommandsTest, SubfoldersBuildWithTheSettingsOfTheFolderAbove) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub/deeper"));
    ASSERT_TRUE(Put(Path("sub/deeper/c.s"), "c\r\n"));
    Start();
    UseCommand("echo top %n");
    form->OpenFile(Path("sub/deeper/c.s"));
    Trigger("Build1");
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(Build().Output().Line(1).Text, "top c");
    InSettingsDialog([&](TBuildSettingsDialog& dialog) {
        EXPECT_EQ(dialog.Command()->text(), "echo top %n");
        EXPECT_NE(dialog.Origin()->text().indexOf("the settings of " + dir.path() + ", the nearest folder above"), -1)
            << dialog.Origin()->text().toStdString();
        dialog.Command()->setText("echo own %n");
        dialog.accept();
    });
    InSettingsDialog([&](TBuildSettingsDialog& dialog) {
        EXPECT_EQ(dialog.Origin()->text(), "These are this folder's own settings.");
    });
    Trigger("Build1");
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(Build().Output().Line(1).Text, "own c");
    EXPECT_EQ(Build().Settings().For(Folder()).Command, "echo top %n") << "the folder above keeps its own";
}

// The error list names files from the working folder, the full path in the
// tooltip; its width is kept between runs; in a small window the panel
// leaves the editor at least half.
TEST_F(BuildCommandsTest, TheErrorListAndThePanelInASmallWindow) {
    Script("full.sh", "echo \"$PWD/a.s:2:3: first\"\necho \"$PWD/sub/b.s:4: second\"\necho '/elsewhere/c.s:1: third'\n");
    Start();
    form->resize(400, 300);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->OpenFile(Path("a.s"));
    UseCommand("./full.sh");
    Trigger("Build1");
    ASSERT_TRUE(WaitForBuild());
    TBuildErrorList* list = Build().ErrorList();
    ASSERT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->RowText(0), "a.s:2:3: first");
    EXPECT_EQ(list->RowText(1), "sub/b.s:4: second");
    EXPECT_EQ(list->RowText(2), "/elsewhere/c.s:1: third");
    EXPECT_EQ(list->RowToolTip(0), DisplayFileName(Path("a.s")));
    QTest::qWait(50);
    EXPECT_LE(Build().Panel()->height(), form->height() / 2);
    EXPECT_GE(form->Editor->height(), form->height() / 4) << "the editor keeps room";
    // A larger window, the list made wider by its splitter: kept.
    form->resize(900, 600);
    QTest::qWait(50);
    QSplitter* split = Build().Splitter();
    const int total = split->sizes()[0] + split->sizes()[1];
    split->setSizes({total - 420, 420});
    QTest::qWait(20);
    const int width = list->width();
    EXPECT_GE(width, 400);
    EXPECT_TRUE(form->close());
    form.reset();
    Start();
    form->resize(900, 600);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(50);
    ASSERT_FALSE(Build().Panel()->isHidden());
    EXPECT_EQ(Build().ErrorList()->width(), width);
    // Shrunk to 400 x 300, the panel gives the editor back its room.
    form->resize(400, 300);
    QElapsedTimer timer;
    timer.start();
    while (Build().Panel()->height() > form->height() / 2 && timer.elapsed() < 5000) QTest::qWait(20);
    EXPECT_LE(Build().Panel()->height(), form->height() / 2);
    Trigger("BuildOutput1");
}

// A build whose shell ended while what it started runs on says so, and Stop
// Build ends it.
TEST_F(BuildCommandsTest, WhatABuildLeftRunningCanStillBeStopped) {
    Start();
    form->OpenFile(Path("a.s"));
    UseCommand("sleep 1011 & echo hi");
    Trigger("Build1");
    QElapsedTimer timer;
    timer.start();
    while (Status().indexOf("still runs") < 0 && timer.elapsed() < 20000) QTest::qWait(10);
    EXPECT_EQ(Status().toStdString(),
              "The command ended with exit status 0, but 1 process it started still runs (Stop Build ends them)");
    EXPECT_TRUE(Build().Running());
    EXPECT_TRUE(form->MenuItem("StopBuild1")->isEnabled());
    EXPECT_EQ(TBuildProcess::LiveDescendants().size(), 1u);
    Trigger("StopBuild1");
    ASSERT_TRUE(WaitForBuild());
    EXPECT_EQ(LastLine(), "Stopped");
    timer.restart();
    while (!TBuildProcess::LiveDescendants().empty() && timer.elapsed() < 10000) QTest::qWait(20);
    EXPECT_TRUE(TBuildProcess::LiveDescendants().empty());
}

// In the build tree the programs share one folder, so the default command
// finds the checker beside the editor as an installed copy does.
#ifdef ORBELIN_EDITOR_DIR
TEST(BuildTreeTest, TheCheckerIsBesideTheEditor) {
    const std::filesystem::path programs = ORBELIN_EDITOR_DIR;
    EXPECT_EQ(ResolveChecker(kDefaultBuildCommand, programs),
              ShellQuote((programs / "orbelin-check").string()) + " %f");
}
#endif

}  // namespace
}  // namespace orbelin
