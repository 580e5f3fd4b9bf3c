// The edit-build-fix loop in the main window: Build saves first and runs the
// folder's command, the panel shows the output, Next and Previous Error go
// through the errors across files, and the questions about a running build.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
    EXPECT_EQ(Build().Output().Line(0).Text, "./build.sh 'a'");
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
    const std::string quoted = "'" + Folder() + "/new.s'";
    EXPECT_EQ(Build().Output().Line(0).Text, "'" + Folder() + "/orbelin-check' " + quoted);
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

}  // namespace
}  // namespace orbelin
