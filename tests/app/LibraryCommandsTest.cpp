// The library's commands in the main window: Go to Definition and Find Uses
// across the files of the document's folder and what it includes, the Results
// panel with F8, Find in Files, the definitions of the library, Back and
// Forward. A place in another file goes to the window's opener (a window of
// its own), and the document here stays as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "app/FileNames.h"
#include "app/TDefinitionsDialog.h"
#include "app/TDocument.h"
#include "app/TFindInFilesDialog.h"
#include "app/TLibraryCommands.h"
#include "app/TLibraryIndexer.h"
#include "app/TResultsPanel.h"
#include "library/LibraryFiles.h"
#include "search/TMRUComboBox.h"

namespace orbelin {
namespace {

// Queues a check of the next modal dialog, which runs only once the command that opens it enters
// the dialog's event loop.
void OnNextModal(std::function<void(QDialog*)> check) {
    QTimer::singleShot(0, [check] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        check(dialog);
        // A check may already have closed the dialog with Find or Return; otherwise the reject
        // lets the command's modal call return.
        if (dialog->isVisible()) dialog->reject();
    });
}

class LibraryCommandsTest : public TMainWindowFixture {
protected:
    void SetUp() override {
        TMainWindowFixture::SetUp();
        WriteKeywordFiles();
        ASSERT_TRUE(Put(FileNameFromQt(dir.filePath("main.s")), "INCLUDE inc/lib.h\r\nxNAME Main ( -> )\r\n:: Helper Shared ;\r\n"));
        ASSERT_TRUE(Put(FileNameFromQt(dir.filePath("other.s")), "\r\nNULLNAME Helper ( ob -> )\r\n:: Shared DROP ;\r\n"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("inc"));
        ASSERT_TRUE(Put(FileNameFromQt(dir.filePath("inc/lib.h")), "DEFINE Shared ONE\r\n( Helper ) \"Helper\" :: Helper ;\r\n"));
    }
    void Open(const char* name) {
        Start();
        form->show();
        // Key clicks reach the focused widget of the active window, so the window is made active
        // and the editor focused.
        QApplication::setActiveWindow(form.get());
        form->Editor->setFocus();
        // Places in other files are recorded here instead of opening a window; set before
        // StartWith so every jump is seen.
        form->LibraryCommands().SetOpenElsewhere([this](const TPlace& place) { elsewhere.push_back(place); });
        form->StartWith(FileNameFromQt(dir.filePath(name)));
    }
    // P("") is the folder itself; Results cuts its length plus one separator to leave names like
    // "inc/lib.h".
    std::string P(const char* name) { return LibraryPath(FileNameFromQt(dir.filePath(name)).Bytes()); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form->Editor, Qt::Key(key), modifiers);
    }
    std::vector<std::string> Results() {
        std::vector<std::string> places;
        // Each result becomes "file:line:column", with " def" when it is a definition.
        for (const TResult& r : form->LibraryCommands().Results().Results())
            places.push_back(LibraryPath(r.File).substr(P("").size() + 1) + ":" + std::to_string(r.Line) + ":" +
                             std::to_string(r.Column) + (r.Definition ? " def" : ""));
        return places;
    }

    std::vector<TPlace> elsewhere;
};

TEST_F(LibraryCommandsTest, F12GoesIntoAnotherFileAndLeavesThisDocumentAlone) {
    Open("main.s");
    const std::string text = Core().SaveToBytes();
    // Column 5 of ":: Helper Shared ;" lies inside Helper.
    Core().SetCaretXY({5, 3});  // Helper
    Key(Qt::Key_F12);
    EXPECT_EQ(elsewhere, (std::vector<TPlace>{{P("other.s"), 2, 10}}));
    EXPECT_EQ(Core().SaveToBytes(), text);
    EXPECT_FALSE(Core().Modified());
    EXPECT_EQ(form->Document().FileName(), FileNameFromQt(dir.filePath("main.s")));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.asks.empty()) << "no question about unsaved changes";

    // On an INCLUDE line, the file it names.
    Core().SetCaretXY({12, 1});
    Key(Qt::Key_F12);
    ASSERT_EQ(elsewhere.size(), 2u);
    // Column 12 of "INCLUDE inc/lib.h" falls inside the file name; the jump lands at the start of
    // that file.
    EXPECT_EQ(elsewhere[1], (TPlace{P("inc/lib.h"), 1, 1}));

    // A definition in this file is shown here.
    Core().SetCaretXY({1, 3});
    Core().LoadFromBytes(Core().SaveToBytes() + ":: Main ;\r\n");
    Core().SetCaretXY({5, 4});
    Key(Qt::Key_F12);
    EXPECT_EQ(Core().CaretXY(), (TPoint{7, 2}));
    EXPECT_EQ(elsewhere.size(), 2u);
}

TEST_F(LibraryCommandsTest, TheUnsavedTextCountsAndSeveralDefinitionsAreAList) {
    Open("main.s");
    Core().SetCaretXY({1, 1});
    // The new first line defines Helper again, only in the unsaved text, and pushes every line
    // down by one.
    Type("NULLNAME Helper ( here )\r");
    ASSERT_TRUE(Core().Modified());
    Core().SetCaretXY({5, 4});  // Helper, a line further down now
    // The queued answer picks the first row of the list the command shows.
    dialogs.rowChoices.push_back(TDialogs::TRowChoice{0});
    Key(Qt::Key_F12);
    ASSERT_EQ(dialogs.rowLists.size(), 1u);
    // Each row is file and line, then the stack comment of that definition.
    EXPECT_EQ(dialogs.rowLists[0], (std::vector<std::string>{"main.s:1   ( here )", "other.s:2   ( ob -> )"}));
    EXPECT_EQ(Core().CaretXY(), (TPoint{10, 1}));
    EXPECT_TRUE(elsewhere.empty());

    // Row 1 is the definition on disk in other.s, which goes to the opener.
    dialogs.rowChoices.push_back(TDialogs::TRowChoice{1});
    Core().SetCaretXY({5, 4});
    Key(Qt::Key_F12);
    EXPECT_EQ(elsewhere, (std::vector<TPlace>{{P("other.s"), 2, 10}}));
}

TEST_F(LibraryCommandsTest, FindUsesListsTheDefinitionFirstAndF8WalksThem) {
    Open("main.s");
    Core().SetCaretXY({12, 3});  // Shared
    Key(Qt::Key_F12, Qt::ShiftModifier);
    // "DEFINE Shared" puts the definition at column 8; the two uses follow it.
    EXPECT_EQ(Results(), (std::vector<std::string>{"inc/lib.h:1:8 def", "main.s:3:11", "other.s:3:4"}));
    TResultsPanel* panel = form->LibraryCommands().Panel();
    EXPECT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->List()->topLevelItemCount(), 3);
    EXPECT_EQ(panel->List()->topLevelItem(1)->text(0), "main.s:3:11");
    EXPECT_EQ(panel->List()->topLevelItem(2)->text(1), ":: Shared DROP ;");
    // Three entries but two uses: the definition is listed without being counted as a use.
    EXPECT_EQ(panel->Status()->text(), "Uses of 'Shared': 2 uses in 3 files");

    // Comments and strings are no uses.
    Core().SetCaretXY({5, 3});
    Key(Qt::Key_F12, Qt::ShiftModifier);
    // In inc/lib.h only the use at column 24 counts; the comment and the string at columns 3 and
    // 13 do not.
    EXPECT_EQ(Results(), (std::vector<std::string>{"other.s:2:10 def", "main.s:3:4", "inc/lib.h:2:24"}));

    // The first F8 takes the first entry, the definition in other.s, which goes to the opener.
    Key(Qt::Key_F8);
    EXPECT_EQ(elsewhere, (std::vector<TPlace>{{P("other.s"), 2, 10}}));
    Core().SetCaretXY({1, 1});
    Key(Qt::Key_F8);
    // The caret lands after the selected word: column 4 plus six letters of Helper gives 10.
    EXPECT_EQ(Core().CaretXY(), (TPoint{10, 3}));
    EXPECT_EQ(Core().SelText(), "Helper");
    Key(Qt::Key_F8);
    Key(Qt::Key_F8);
    // Past the last entry F8 reports that there are no more results.
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{TLibraryCommands::kNoMoreResults});
    Key(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(Core().CaretXY(), (TPoint{10, 3}));

    // Enter on an entry goes there.
    Core().SetCaretXY({1, 1});
    // Entry 1 is the use in main.s, the same place F8 reached before.
    panel->List()->setCurrentItem(panel->List()->topLevelItem(1));
    QTest::keyClick(panel->List(), Qt::Key_Return);
    EXPECT_EQ(Core().CaretXY(), (TPoint{10, 3}));
}

TEST_F(LibraryCommandsTest, FindInFilesSearchesTheFolderIntoTheResults) {
    Open("main.s");
    // Column 5 lies inside Helper, so the dialog starts with that word.
    Core().SetCaretXY({5, 3});  // the word at the caret is the text to find
    OnNextModal([&](QDialog* dialog) {
        auto* find = dynamic_cast<TFindInFilesDialog*>(dialog);
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(find->Text()->Text(), "Helper");
        EXPECT_EQ(find->Folder()->text(), dir.path());
        EXPECT_EQ(find->Patterns()->text().toStdString(), TFindInFiles::DefaultPatterns());
        EXPECT_TRUE(find->Subfolders()->isChecked());
        find->WholeWords()->setChecked(true);
        find->findChild<QPushButton*>("Find")->click();
    });
    Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    TLibraryCommands& library = form->LibraryCommands();
    // Waits at most 500 times 10 ms for the search to end and its stop button to hide.
    for (int i = 0; i < 500 && (library.FindRunning() || library.Panel()->StopButton()->isVisible()); ++i)
        QTest::qWait(10);
    // A plain word search also finds Helper in the comment and the string of inc/lib.h, unlike
    // Find Uses.
    EXPECT_EQ(Results(), (std::vector<std::string>{"inc/lib.h:2:3", "inc/lib.h:2:13", "inc/lib.h:2:24", "main.s:3:4",
                                                   "other.s:2:10"}));
    // Five matches: three in inc/lib.h and one each in main.s and other.s.
    EXPECT_EQ(library.Panel()->Status()->text(), "'Helper' in files: 5 matches in 3 files");
    QApplication::setActiveWindow(form.get());  // back from the dialog
    Core().SetCaretXY({1, 1});
    Key(Qt::Key_F8);
    EXPECT_EQ(elsewhere, (std::vector<TPlace>{{P("inc/lib.h"), 2, 3}}));
}

TEST_F(LibraryCommandsTest, BackAndForwardGoThroughTheJumps) {
    Open("main.s");
    std::string text;
    for (int i = 0; i < 60; ++i) text += ":: Helper ;\r\n";
    Core().LoadFromBytes(text);
    Core().SetCaretXY({3, 2});
    // The answer given to the line number question that Ctrl+G asks.
    dialogs.lineTexts.push_back("40");
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(Core().CaretY(), 40);
    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Core().CaretXY(), (TPoint{3, 2}));
    Key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Core().CaretXY(), (TPoint{1, 40}));
    Key(Qt::Key_Left, Qt::AltModifier);
    Key(Qt::Key_Left, Qt::AltModifier);  // nothing further back
    EXPECT_EQ(Core().CaretXY(), (TPoint{3, 2}));
}

TEST_F(LibraryCommandsTest, DefinitionsOfTheLibraryAndTheChoiceIsKept) {
    Open("main.s");
    OnNextModal([&](QDialog* dialog) {
        auto* list = dynamic_cast<TDefinitionsDialog*>(dialog);
        ASSERT_NE(list, nullptr);
        // The dialog opens on this file's definitions; main.s defines only Main.
        EXPECT_TRUE(list->ThisFileChoice()->isChecked());
        EXPECT_EQ(list->Rows().rowCount(), 1);
        // With the whole library, Main, Shared and Helper give three rows.
        list->LibraryChoice()->click();
        ASSERT_EQ(list->Rows().rowCount(), 3);
        EXPECT_EQ(list->Rows().index(1, 0).data().toString(), "Shared");
        EXPECT_EQ(list->Rows().index(1, 1).data().toString(), "inc/lib.h");
        list->List()->setCurrentIndex(list->Rows().index(2, 0));
        QTest::keyClick(list->List(), Qt::Key_Return);
    });
    Key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(elsewhere, (std::vector<TPlace>{{P("other.s"), 2, 10}}));

    // Closing ends the run; Open then starts a new window on the same file.
    form->close();
    Open("main.s");
    OnNextModal([&](QDialog* dialog) {
        auto* list = dynamic_cast<TDefinitionsDialog*>(dialog);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->LibraryChoice()->isChecked()) << "kept between runs";
        EXPECT_EQ(list->Rows().rowCount(), 3);
    });
    Key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
}

TEST_F(LibraryCommandsTest, AFileChangedOnDiskIsSeenByTheNextCommand) {
    Open("main.s");
    Core().SetCaretXY({5, 3});
    Key(Qt::Key_F12);
    ASSERT_EQ(elsewhere.size(), 1u);
    ASSERT_TRUE(Put(FileNameFromQt(dir.filePath("other.s")), "\r\n\r\n\r\nNULLNAME Helper ( moved )\r\n"));
    Key(Qt::Key_F12);
    ASSERT_EQ(elsewhere.size(), 2u);
    EXPECT_EQ(elsewhere[1], (TPlace{P("other.s"), 4, 10}));
}

// Without any command: the watcher sees a file appear and the worker reads it,
// while the window goes on answering.
TEST_F(LibraryCommandsTest, TheIndexFollowsTheDiskByItself) {
    Open("main.s");
    const TLibraryIndex& index = form->LibraryCommands().Indexer().Index();
    // Waits up to 10 s for the index to hold the three files of the folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return index.Files().size() == 3u; }, 10000));
    ASSERT_TRUE(Put(FileNameFromQt(dir.filePath("new.s")), "NULLNAME Appeared\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return index.DefinitionsOf("Appeared").size() == 1u; }, 10000));
    ASSERT_TRUE(Put(FileNameFromQt(dir.filePath("new.s")), "\r\nNULLNAME Appeared\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return index.DefinitionsOf("Appeared")[0].Definition.Line == 2; }, 10000));
    // Typing reaches the index once typing stops.
    Core().SetCaretXY({1, 1});
    // The new definition exists only in the unsaved text of the editor.
    Type("NULLNAME Typed ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return index.DefinitionsOf("Typed").size() == 1u; }, 10000));
}

}  // namespace
}  // namespace orbelin
