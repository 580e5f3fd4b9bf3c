#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QTreeView>

#include "MainWindowFixture.h"
#include "app/FileNames.h"
#include "app/TAboutBox.h"
#include "app/TApplication.h"
#include "app/TDefinitionsDialog.h"
#include "app/TDocument.h"
#include "app/TForm1.h"
#include "app/TRecentFiles.h"
#include "completion/TktTextCompletion.h"
#include "app/Tfrm_options.h"
#include "editview/EditFont.h"
#include "editview/Keystrokes.h"
#include "editview/TmwEditView.h"
#include "search/TmwFindReplaceDialog.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFolder.h"

namespace orbelin {
namespace {

// Runs check on the modal dialog that the next command opens, then closes it.
void OnNextModal(std::function<void(QDialog*)> check) {
    QTimer::singleShot(0, [check] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        check(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
}

class MainWindowTest : public TMainWindowFixture {};

TEST_F(MainWindowTest, StartsWithItsSettings) {
    WriteKeywordFiles();
    Start();
    EXPECT_EQ(form->windowTitle(), "Orbelin");
    EXPECT_EQ(form->pos(), QPoint(110, 113));
    EXPECT_EQ(form->size(), QSize(655, 445));
    EXPECT_EQ(Core().SaveToBytes(), "\r\n");
    EXPECT_FALSE(Core().Modified());
    EXPECT_TRUE(form->Document().FileName().Empty());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.errors.empty());

    EXPECT_EQ(form->Editor->HighLighter(), &form->rplsyn);
    EXPECT_EQ(Core().MaxUndo(), 10);
    EXPECT_EQ(Core().TabWidth(), 8);
    EXPECT_TRUE(Core().InsertMode());
    EXPECT_FALSE(Core().ReadOnly());
    EXPECT_TRUE(form->Editor->WantTabs());
    EXPECT_EQ(form->Editor->Font().pointSize(), 10);

    TktRPLsyn& syn = form->rplsyn;
    EXPECT_EQ(syn.BaseRange(), rsRPL);
    EXPECT_EQ(syn.AsmFile(), "asmkeys.tok");
    EXPECT_EQ(syn.RplFile(), "rplkeys.tok");
    EXPECT_TRUE(syn.IsRplKeyword("DUP"));
    EXPECT_TRUE(syn.IsAsmKeyword("GOSUB"));
    const struct {
        int index;
        TColor foreground;
        TFontStyles style;
    } attributes[] = {
        {tkAsmKey, clGreen, fsBold},       {tkAsmTxt, clGreen, 0},      {tkAsmComment, clBlue, 0},
        {tkRplKey, clWindowText, fsBold},  {tkRplTxt, clWindowText, 0}, {tkRplComment, clBlue, 0},
        {tkNull, clWindowText, 0},         {tkSpace, clWindowText, 0},  {tkStringTxt, clMaroon, 0},
    };
    for (const auto& a : attributes) {
        SCOPED_TRACE(a.index);
        EXPECT_EQ(syn.AttributeAt(a.index)->Background(), clWindow);
        EXPECT_EQ(syn.AttributeAt(a.index)->Foreground(), a.foreground);
        EXPECT_EQ(syn.AttributeAt(a.index)->Style(), a.style);
    }

    ASSERT_NE(form->AboutBox, nullptr);
    ASSERT_NE(form->frm_options, nullptr);
    EXPECT_FALSE(form->AboutBox->isVisible());
    EXPECT_FALSE(form->frm_options->isVisible());

    // The search histories and the window's settings live in one store.
    EXPECT_EQ(form->SettingsFolder(), DefaultSettingsFolder());
    ASSERT_NE(form->FindReplace, nullptr);
    EXPECT_EQ(form->FindReplace->SettingsFolder(), form->SettingsFolder());
}

TEST_F(MainWindowTest, MissingKeywordFilesAreReportedInTurn) {
    Start();
    EXPECT_EQ(dialogs.messages,
              (std::vector<std::string>{"File asmkeys.tok not Found!", "File rplkeys.tok not Found!"}));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(form->rplsyn.AsmFile(), "");
    EXPECT_EQ(form->rplsyn.RplFile(), "");
}

// A keyword file that exists but cannot be read is reported, and the program
// starts without that language's keywords.
TEST_F(MainWindowTest, AnUnreadableKeywordFileDoesNotStopStartUp) {
    WriteKeywordFiles();
    QFile::remove(dir.filePath("asmkeys.tok"));
    // Reading /proc/self/mem from its start fails even for root, which a
    // permission bit would not.
    if (!QFile::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
    ASSERT_TRUE(QFile::link("/proc/self/mem", dir.filePath("asmkeys.tok")));
    Start();
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot open file asmkeys.tok. Input/output error."});
    EXPECT_FALSE(form->rplsyn.IsAsmKeyword("GOSUB"));
    EXPECT_TRUE(form->rplsyn.IsRplKeyword("DUP"));
    EXPECT_EQ(form->windowTitle(), "Orbelin");
}

// The menu bar, item by item: caption and shortcut (the name only tells the
// items apart in failures); "-" is a separator.
TEST_F(MainWindowTest, MenuBarFollowsTheMenuMap) {
    WriteKeywordFiles();
    Start();
    struct TItem {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    auto check = [](QMenu* menu, const std::vector<TItem>& expected) {
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size())) << menu->objectName().toStdString();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const TItem& e = expected[static_cast<std::size_t>(i)];
            QAction* a = actions[i];
            SCOPED_TRACE(e.name);
            if (std::string(e.caption) == "-") {
                EXPECT_TRUE(a->isSeparator());
                continue;
            }
            EXPECT_EQ(a->text(), e.caption);
            EXPECT_EQ(a->shortcut(), QKeySequence(e.shortcut));
            EXPECT_TRUE(a->isEnabled());
        }
    };
    const QList<QAction*> top = form->Menu->actions();
    ASSERT_EQ(top.size(), 6);
    const char* menus[] = {"&File", "&Edit", "&Search", "&View", "&Tools", "&Help"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(top[i]->text(), menus[i]);
    check(top[0]->menu(), {{"Close1", "&New", ""},
                           {"Open1", "&Open", "Ctrl+O"},
                           {"Save1", "&Save", "Ctrl+S"},
                           {"SaveAS1", "Save &As", "Ctrl+Shift+S"},
                           {"RecentFiles1", "&Recent Files", ""},
                           {"RecoverUnsavedWork1", "Recover &Unsaved Work...", ""},
                           {"N1", "-", ""},
                           {"PageSetup1", "Page Se&tup...", ""},
                           {"Print1", "&Print", "Ctrl+P"},
                           {"N2", "-", ""},
                           {"Exit1", "E&xit", "Ctrl+Q"}});
    check(top[1]->menu(), {{"Undo1", "&Undo", "Ctrl+Z"},
                           {"Redo1", "&Redo", "Ctrl+Shift+Z"},
                           {"N3", "-", ""},
                           {"Cut1", "Cu&t", "Ctrl+X"},
                           {"Copy1", "&Copy", "Ctrl+C"},
                           {"Paste1", "&Paste", "Ctrl+V"},
                           {"Indent1", "&Indent", "Ctrl+Shift+I"},
                           {"Unindent1", "Unin&dent", "Ctrl+Shift+U"},
                           {"N4", "-", ""},
                           {"SelectAll1", "Select &All", ""},
                           {"GoToLine1", "&Go to Line...", "Ctrl+G"},
                           {"SetFont1", "Set &Font", ""},
                           {"Options1", "&Syntax Colors", ""},
                           {"Options2", "&Options", ""}});
    QMenu* colors = form->Menu->findChild<QMenu*>("Options1");
    ASSERT_NE(colors, nullptr);
    check(colors, {{"Assembly1", "Assembly", ""}, {"RPL1", "RPL", ""}, {"Strings1", "Strings", ""}});
    check(form->Menu->findChild<QMenu*>("Assembly1"),
          {{"Comments1", "Comments", ""}, {"Tokens1", "Key", ""}, {"Text1", "Text", ""}});
    check(form->Menu->findChild<QMenu*>("RPL1"),
          {{"Coments1", "Coments", ""}, {"Entries1", "Key", ""}, {"Tokens2", "Text", ""}});
    check(top[2]->menu(), {{"Find1", "&Find...", "Ctrl+F"},
                           {"Replace1", "Replace...", "Ctrl+R"},
                           {"SearchAgain1", "&Search Again", "F3"}});
    check(top[3]->menu(), {{"Fold1", "&Fold", "Ctrl+Shift+["},
                           {"Unfold1", "&Unfold", "Ctrl+Shift+]"},
                           {"FoldAllDefinitions1", "Fold &All Definitions", ""},
                           {"UnfoldAll1", "U&nfold All", ""},
                           {"N6", "-", ""},
                           {"LineNumbers1", "&Line Numbers", ""}});
    check(top[4]->menu(), {{"CheckStructure1", "Check &Structure", "F7"},
                           {"Definitions1", "&Definitions...", "Ctrl+Shift+O"},
                           {"GoToDefinition1", "&Go to Definition", "F12"},
                           {"N5", "-", ""},
                           {"Build1", "&Build", "F9"},
                           {"StopBuild1", "Sto&p Build", "Shift+F9"},
                           {"NextError1", "&Next Error", "F8"},
                           {"PreviousError1", "Pre&vious Error", "Shift+F8"},
                           {"BuildSettings1", "Build Se&ttings...", ""},
                           {"BuildOutput1", "Build &Output", ""}});
    check(top[5]->menu(), {{"AboutOrbelin1", "&About Orbelin", ""}});
}

TEST_F(MainWindowTest, EditCommandsHandOverToTheEditor) {
    WriteKeywordFiles();
    Start();
    // A run of typing is one step; the line break is another.
    Type("ab");
    form->Editor->ExecuteCommand(ecLineBreak);
    Type("c");
    Trigger("Undo1");
    Trigger("Undo1");
    EXPECT_EQ(Core().SaveToBytes(), "ab\r\n");
    Trigger("Redo1");
    Trigger("Redo1");
    EXPECT_EQ(Core().SaveToBytes(), "ab\r\nc\r\n");
    Core().LoadFromBytes("abc");

    // Without a selection, Cut and Copy change neither text nor clipboard.
    Core().Clipboard().SetText("keep");
    Trigger("Cut1");
    Trigger("Copy1");
    EXPECT_EQ(Core().LineText(1), "abc");
    EXPECT_EQ(Core().Clipboard().Text(), "keep");

    Trigger("SelectAll1");
    EXPECT_EQ(Core().SelText(), "abc");
    Trigger("Copy1");
    EXPECT_EQ(Core().Clipboard().Text(), "abc");
    Trigger("Cut1");
    EXPECT_EQ(Core().LineText(1), "");
    Trigger("Paste1");
    Trigger("Paste1");
    EXPECT_EQ(Core().LineText(1), "abcabc");
}

// A key that is both a menu shortcut and an editor binding acts once.
TEST_F(MainWindowTest, CtrlZUndoesOneStep) {
    WriteKeywordFiles();
    Start();
    form->show();
    QApplication::setActiveWindow(form.get());
    form->Editor->setFocus();
    Type("a");
    form->Editor->ExecuteCommand(ecLeft);  // ends the run of typing
    form->Editor->ExecuteCommand(ecRight);
    Type("b");
    QTest::keyClick(form->Editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Core().LineText(1), "a");
}

TEST_F(MainWindowTest, DocumentCommandsThroughTheMenu) {
    WriteKeywordFiles();
    Start();
    form->show();

    // A failed Open reaches the error box and changes nothing.
    dialogs.openNames = {File("missing.s")};
    Trigger("Open1");
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot open file " + File("missing.s").Display() + "."});
    EXPECT_EQ(form->windowTitle(), "Orbelin");

    Trigger("Close1");
    EXPECT_EQ(form->windowTitle(), "Noname");

    Type(":: DUP ;");
    dialogs.saveNames = {File("prog.s")};
    Trigger("SaveAS1");
    EXPECT_EQ(Slurp(File("prog.s")), ":: DUP ;\r\n");
    EXPECT_EQ(form->windowTitle(), dir.filePath("prog.s"));

    // Exit with changes: Cancel keeps the window, as does Yes with a failing
    // save; No closes it.
    Type("X");
    dialogs.answers = {TAnswer::Cancel};
    Trigger("Exit1");
    EXPECT_TRUE(form->isVisible());

    QFile::remove(dir.filePath("prog.s"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("prog.s")));  // a folder now stands in its place
    // Yes to saving, and Yes to replacing what another program put there.
    dialogs.answers = {TAnswer::Yes, TAnswer::Yes};
    Trigger("Exit1");
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(dialogs.errors.size(), 2u);
    EXPECT_EQ(dialogs.errors[1], "Cannot create file " + File("prog.s").Display() + ": Is a directory.");

    dialogs.answers = {TAnswer::No};
    Trigger("Exit1");
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(MainWindowTest, SetAttributesColoursEachTagsAttribute) {
    WriteKeywordFiles();
    Start();
    const struct {
        const char* item;
        int attribute;
    } items[] = {
        {"Comments1", tkAsmComment}, {"Tokens1", tkAsmKey},  {"Text1", tkAsmTxt},       {"Coments1", tkRplComment},
        {"Entries1", tkRplKey},      {"Tokens2", tkRplTxt},  {"Strings1", tkStringTxt},
    };
    TktRPLsyn& syn = form->rplsyn;
    for (const auto& item : items) {
        SCOPED_TRACE(item.item);
        std::vector<std::pair<TColor, TFontStyles>> before;
        for (int i = 0; i < syn.AttributeCount(); ++i)
            before.emplace_back(syn.AttributeAt(i)->Foreground(), syn.AttributeAt(i)->Style());
        const TFontSpec choice{"Arial", 20, fsItalic | fsUnderline, 0x00102030u};
        dialogs.fonts = {choice};
        const QFont editorFont = form->Editor->Font();
        Trigger(item.item);
        for (int i = 0; i < syn.AttributeCount(); ++i) {
            EXPECT_EQ(syn.AttributeAt(i)->Background(), clWindow);
            if (i == item.attribute) {
                EXPECT_EQ(syn.AttributeAt(i)->Foreground(), choice.Color);
                EXPECT_EQ(syn.AttributeAt(i)->Style(), choice.Style);
            } else {
                EXPECT_EQ(syn.AttributeAt(i)->Foreground(), before[i].first) << i;
                EXPECT_EQ(syn.AttributeAt(i)->Style(), before[i].second) << i;
            }
        }
        EXPECT_EQ(form->Editor->Font(), editorFont);
    }
}

TEST_F(MainWindowTest, FontDialogStartsFromItsLastConfirmedChoice) {
    WriteKeywordFiles();
    Start();
    TktRPLsyn& syn = form->rplsyn;
    int repaints = 0;
    syn.AddHost([&](TmwCustomHighLighter&) { ++repaints; });

    // First use, confirmed unchanged: assembler comments take the dialog's own
    // colour, not their blue.
    dialogs.fonts = {TFontSpec{}};
    Trigger("Comments1");
    EXPECT_EQ(syn.AsmComment().Foreground(), clWindowText);
    EXPECT_EQ(syn.AsmComment().Style(), 0);

    // A cancelled dialog changes nothing, not even where the next one starts.
    dialogs.fonts = {std::nullopt};
    Trigger("Tokens1");
    EXPECT_EQ(syn.AsmKey().Foreground(), clGreen);

    const TFontSpec redBold{"MS Sans Serif", 8, fsBold, clRed};
    dialogs.fonts = {redBold};
    Trigger("Entries1");
    // The same colour and style again: no change, no repaint.
    const int repaintsBefore = repaints;
    dialogs.fonts = {redBold};
    Trigger("Entries1");
    EXPECT_EQ(repaints, repaintsBefore);

    // Set Font starts red and bold; the proportional face is not taken.
    dialogs.fonts = {redBold};
    Trigger("SetFont1");
    ASSERT_EQ(dialogs.fontStarts.size(), 5u);
    EXPECT_EQ(dialogs.fontStarts[0], TFontSpec{});
    EXPECT_EQ(dialogs.fontStarts[1], TFontSpec{});
    EXPECT_EQ(dialogs.fontStarts[2], TFontSpec{});
    EXPECT_EQ(dialogs.fontStarts[4], redBold);
    EXPECT_TRUE(IsFixedPitch(form->Editor->Font()));
    EXPECT_EQ(form->Editor->Font().pointSize(), 8);
    EXPECT_TRUE(form->Editor->Font().bold());
    EXPECT_EQ(form->Editor->FontColor(), clRed);
    // Attributes are not touched by Set Font.
    EXPECT_EQ(syn.RplKey().Foreground(), clRed);
    EXPECT_EQ(syn.AsmKey().Foreground(), clGreen);
}

TEST_F(MainWindowTest, OptionsDialogShowsTheEditorsValues) {
    WriteKeywordFiles();
    Start();
    form->show();
    QString undo, tab;
    OnNextModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog, form->frm_options);
        undo = form->frm_options->MaskEdit1->text();
        tab = form->frm_options->MaskEdit2->text();
        form->frm_options->MaskEdit1->setText("3");
        form->frm_options->BitBtn1->click();
    });
    Trigger("Options2");
    EXPECT_EQ(undo, "10");
    EXPECT_EQ(tab, "8");
    EXPECT_EQ(Core().MaxUndo(), 3);
}

TEST_F(MainWindowTest, AboutBoxIsTheSameEachTime) {
    WriteKeywordFiles();
    Start();
    form->show();
    QStringList shown;
    for (int i = 0; i < 2; ++i) {
        OnNextModal([&](QDialog* dialog) {
            EXPECT_EQ(dialog, form->AboutBox);
            shown << form->AboutBox->Version->text() + "|" + form->AboutBox->Memo1->toPlainText();
            form->AboutBox->OKButton->click();
        });
        Trigger("AboutOrbelin1");
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_TRUE(shown[0].startsWith("Version: 1.0|"));
}

// The menu shortcuts use keys the editor's binding table leaves free, and the
// editor's own bindings stay: Ctrl+N is still Insert Line, and each key
// reaches the menu item.
TEST_F(MainWindowTest, MenuShortcutsUseKeysTheEditorLeavesFree) {
    WriteKeywordFiles();
    Start();
    const TKeystrokes table = DefaultKeystrokes();
    for (const char* item : {"Open1", "Save1", "SaveAS1", "Print1", "Exit1", "GoToLine1", "Build1", "StopBuild1",
                             "NextError1", "PreviousError1"}) {
        SCOPED_TRACE(item);
        const QKeyCombination key = form->MenuItem(item)->shortcut()[0];
        EXPECT_EQ(FindKeystroke(table, key.key(), key.keyboardModifiers()), ecNone);
    }
    EXPECT_EQ(FindKeystroke(table, Qt::Key_N, Qt::ControlModifier), ecInsertLine);
    EXPECT_TRUE(form->MenuItem("Close1")->shortcut().isEmpty());

    form->show();
    form->Editor->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Type("AB");
    dialogs.saveNames = {File("k.s")};
    QTest::keyClick(form->Editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Slurp(File("k.s")), "AB\r\n");
    QTest::keyClick(form->Editor, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Core().LineCount(), 2) << "Ctrl+N inserts a line";
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// Edit > Go to Line: the caret goes to the start of the line and into view; a
// text that is no line of the text is reported and asked again.
TEST_F(MainWindowTest, GoToLineMovesTheCaretToTheStartOfTheLine) {
    WriteKeywordFiles();
    Start();
    form->show();
    std::string text;
    for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(Put(File("long.s"), text));
    form->StartWith(File("long.s"));
    Core().MoveCaret({4, 2}, false);

    dialogs.lineTexts = {"0", "201", "150"};
    Trigger("GoToLine1");
    EXPECT_EQ(Core().CaretXY(), (TPoint{1, 150}));
    // With the lines before it: a third of the view above it.
    EXPECT_EQ(150 - Core().TopLine(), Core().LinesInWindow() / 3);
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>(2, "Enter a line number from 1 to 200.")));

    dialogs.lineTexts = {std::nullopt};
    Trigger("GoToLine1");
    EXPECT_EQ(Core().CaretXY(), (TPoint{1, 150}));
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// Go to Line with every definition folded: a target already on screen moves
// nothing and opens no fold; a hidden one opens only the folds around it.
TEST_F(MainWindowTest, GoToLineOpensOnlyTheFoldsThatHideItsTarget) {
    WriteKeywordFiles();
    Start();
    form->show();
    std::string text;
    for (int d = 0; d < 40; ++d) {
        text += "NULLNAME W" + std::to_string(d) + "\r\n::\r\n";
        for (int i = 0; i < 8; ++i) text += "  DUP\r\n";
        text += ";\r\n";
    }
    ASSERT_TRUE(Put(dir.filePath("lib.s"), text));
    form->StartWith(dir.filePath("lib.s"));
    Trigger("FoldAllDefinitions1");
    const std::vector<TFold> folded = Core().Folds().Folds();
    ASSERT_EQ(folded.size(), 40u);
    const int rows = Core().LinesInWindow();
    ASSERT_GE(rows, 12);
    // Definition 3's "::" (line 35): the eleventh row, on screen.
    dialogs.lineTexts = {"35"};
    Trigger("GoToLine1");
    EXPECT_EQ(Core().CaretXY(), (TPoint{1, 35}));
    EXPECT_EQ(Core().TopLine(), 1);
    EXPECT_EQ(Core().Folds().Folds(), folded);
    // Line 40, inside definition 3's folded block: that fold opens alone.
    dialogs.lineTexts = {"40"};
    Trigger("GoToLine1");
    EXPECT_EQ(Core().CaretXY(), (TPoint{1, 40}));
    std::vector<TFold> expected = folded;
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(Core().Folds().Folds(), expected);
    EXPECT_GE(Core().VisibleLineOf(40), Core().VisibleLineOf(Core().TopLine()));
    EXPECT_LT(Core().VisibleLineOf(40), Core().VisibleLineOf(Core().TopLine()) + rows);
}

// The status bar: the caret's line and column, "Modified" while there are
// unsaved changes, insert or overwrite, and the line ends Save writes; the
// caption keeps its own rules.
TEST_F(MainWindowTest, TheStatusBarSaysWhereTheCaretIsAndWhatTheDocumentIs) {
    WriteKeywordFiles();
    Start();
    const auto field = [&](const char* name) {
        auto* label = form->findChild<QLabel*>(name);
        return label != nullptr ? label->text().toStdString() : std::string("(none)");
    };
    ASSERT_TRUE(Put(dir.filePath("a.s"), "one\r\ntwo\r\n"));
    form->StartWith(dir.filePath("a.s"));
    EXPECT_EQ(field("CaretPosition"), "Line 1, Col 1");
    EXPECT_EQ(field("ModifiedState"), "");
    EXPECT_EQ(field("InsertState"), "Insert");
    EXPECT_EQ(field("LineEnds"), "CR LF");
    const QString caption = form->windowTitle();
    Core().SetCaretXY({3, 2});
    Type("x");
    EXPECT_EQ(field("CaretPosition"), "Line 2, Col 4");
    EXPECT_EQ(field("ModifiedState"), "Modified");
    form->Editor->ExecuteCommand(ecToggleMode);
    EXPECT_EQ(field("InsertState"), "Overwrite");
    Trigger("Save1");
    EXPECT_EQ(field("ModifiedState"), "");
    EXPECT_EQ(form->windowTitle(), caption);
    form->Editor->ExecuteCommand(ecToggleMode);
}

// View > Line Numbers: off at first; on, the gutter shows the numbers before
// the bookmarks and the fold column; the choice is kept between runs.
TEST_F(MainWindowTest, LineNumbersShowInTheGutterAndAreKeptBetweenRuns) {
    WriteKeywordFiles();
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QAction* item = form->MenuItem("LineNumbers1");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isCheckable());
    if (item->isChecked()) Trigger("LineNumbers1");  // left so by an earlier run
    EXPECT_FALSE(form->Editor->ShowLineNumbers());
    EXPECT_EQ(form->Editor->GutterWidth(), TmwEditView::kGutterWidth);
    Trigger("LineNumbers1");
    EXPECT_TRUE(form->Editor->ShowLineNumbers());
    EXPECT_GE(form->Editor->LineNumbersWidth(), 4 * form->Editor->CharWidth());
    EXPECT_EQ(form->Editor->GutterWidth(), form->Editor->LineNumbersWidth() + TmwEditView::kGutterWidth);
    // A thousand lines: wider numbers, a wider gutter.
    const int narrow = form->Editor->LineNumbersWidth();
    std::string text;
    for (int i = 0; i < 12000; ++i) text += "x\r\n";
    Core().LoadFromBytes(text);
    EXPECT_GT(form->Editor->LineNumbersWidth(), narrow);
    Core().LoadFromBytes("");
    EXPECT_TRUE(form->close());
    form.reset();

    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->MenuItem("LineNumbers1")->isChecked());
    EXPECT_TRUE(form->Editor->ShowLineNumbers());
    Trigger("LineNumbers1");
    EXPECT_FALSE(form->Editor->ShowLineNumbers());
    EXPECT_TRUE(form->close());
    form.reset();

    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_FALSE(form->MenuItem("LineNumbers1")->isChecked());
    EXPECT_FALSE(form->Editor->ShowLineNumbers());
}

// Edit > Indent and Unindent run the editor's block commands.
TEST_F(MainWindowTest, IndentAndUnindentFromTheEditMenu) {
    WriteKeywordFiles();
    Start();
    Core().LoadFromBytes("a\r\nb\r\n");
    Core().SetBlockBegin({1, 1});
    Core().SetBlockEnd({2, 2});
    Trigger("Indent1");
    EXPECT_EQ(Core().SaveToBytes(), "  a\r\n  b\r\n");
    Trigger("Unindent1");
    EXPECT_EQ(Core().SaveToBytes(), "a\r\nb\r\n");
}

// File > Recent Files lists what was opened and saved, newest first; an entry
// asks about unsaved changes and opens; a missing one gives the Open error and
// stays in the list.
TEST_F(MainWindowTest, RecentFilesReopenFiles) {
    WriteKeywordFiles();
    Start();
    form->show();
    ASSERT_TRUE(Put(File("a.s"), "DUP\r\n"));
    dialogs.openNames = {File("a.s")};
    Trigger("Open1");
    dialogs.saveNames = {File("b.s")};
    Trigger("SaveAS1");
    form->FillRecentFiles();
    const QList<QAction*> items = form->RecentFiles1->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "&1 " + dir.filePath("b.s"));
    EXPECT_EQ(items[1]->text(), "&2 " + dir.filePath("a.s"));

    Type("X");
    dialogs.answers = {TAnswer::Cancel};
    items[1]->trigger();
    EXPECT_EQ(form->windowTitle(), dir.filePath("b.s"));
    dialogs.answers = {TAnswer::No};
    items[1]->trigger();
    EXPECT_EQ(form->windowTitle(), dir.filePath("a.s"));
    EXPECT_EQ(Core().SaveToBytes(), "DUP\r\n");

    QFile::remove(dir.filePath("b.s"));
    form->FillRecentFiles();
    form->RecentFiles1->actions()[1]->trigger();  // b.s, now second
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot open file " + File("b.s").Display() + "."});
    EXPECT_EQ(form->windowTitle(), dir.filePath("a.s"));
    const auto files = TRecentFiles(form->SettingsFolder()).Files();
    ASSERT_GE(files.size(), 2u);
    EXPECT_EQ(files[1], File("b.s"));
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// Another program holding the settings lock: the window shows and the file
// named on the command line opens without waiting for it (nothing needs
// writing yet, or it waits for later); closing waits for it once in all and
// says once that the settings could not be written.
TEST_F(MainWindowTest, AHeldSettingsLockCostsOneWaitAtCloseAndNoneAtStart) {
    WriteKeywordFiles();
    const std::filesystem::path settings = DefaultSettingsFolder();
    std::filesystem::remove(settings / "HKEY_CURRENT_USER.reg");
    std::filesystem::create_directories(settings);
    const std::filesystem::path lockPath = settings / "HKEY_CURRENT_USER.reg.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();  // another program
    if (holder == 0) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(Put(File("cmd.s"), "DUP\r\n"));

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Start();
    form->show();
    form->StartWith(File("cmd.s"));
    const auto shown = Clock::now();
    EXPECT_LT(shown - start, TSettingsFile::kDefaultLockWait / 2);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(form->windowTitle(), dir.filePath("cmd.s"));
    form->FillRecentFiles();
    EXPECT_EQ(form->RecentFiles1->actions()[0]->text(), "&1 " + dir.filePath("cmd.s"));

    form->close();
    const auto closed = Clock::now();
    EXPECT_GE(closed - shown, TSettingsFile::kDefaultLockWait);
    EXPECT_LT(closed - shown, TSettingsFile::kDefaultLockWait * 3 / 2);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_NE(dialogs.errors[0].find("another program keeps it locked"), std::string::npos) << dialogs.errors[0];

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    form.reset();
}

// A settings folder that cannot exist (XDG_CONFIG_HOME names a file): start-up
// reads nothing and says nothing; the close that cannot write says so once,
// with the file and the reason.
TEST_F(MainWindowTest, ASettingsFolderThatCannotExistIsReportedOnceAtClose) {
    WriteKeywordFiles();
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(Put(File("not-a-folder"), "x"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("not-a-folder")));
    Start();
    qputenv("XDG_CONFIG_HOME", saved);
    form->show();
    EXPECT_TRUE(dialogs.errors.empty());
    ASSERT_TRUE(Put(File("a.s"), "DUP\r\n"));
    dialogs.openNames = {File("a.s")};
    Trigger("Open1");
    EXPECT_TRUE(dialogs.errors.empty());
    form->close();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    const std::string file = (dir.filePath("not-a-folder") + "/orbelin/HKEY_CURRENT_USER.reg").toStdString();
    EXPECT_NE(dialogs.errors[0].find(file), std::string::npos) << dialogs.errors[0];
    EXPECT_NE(dialogs.errors[0].find("Not a directory"), std::string::npos) << dialogs.errors[0];
    form.reset();
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

// A file dropped from a file manager opens as Open would, once the drop is over.
TEST_F(MainWindowTest, DroppedFileOpens) {
    WriteKeywordFiles();
    Start();
    form->show();
    ASSERT_TRUE(Put(File("d.s"), "SWAP\r\n"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.filePath("d.s"))});
    const QPoint at = form->Editor->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->windowTitle(), dir.filePath("d.s"));
    EXPECT_EQ(Core().SaveToBytes(), "SWAP\r\n");

    // A name that is not UTF-8 comes percent-encoded, byte for byte.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/caf\xE9.s";
    {
        std::ofstream(odd.toStdString(), std::ios::binary) << "DROP\r\n";
    }
    QMimeData oddData;
    oddData.setUrls({QUrl::fromEncoded("file://" + odd.toPercentEncoding("/"))});
    QDragEnterEvent oddEnter(at, Qt::CopyAction, &oddData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &oddEnter);
    QDropEvent oddDrop(at, Qt::CopyAction, &oddData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &oddDrop);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->windowTitle(), dir.path() + "/caf\\xE9.s");
    EXPECT_EQ(Core().SaveToBytes(), "DROP\r\n");
    std::filesystem::remove(odd.toStdString());  // a name the toolkit cannot remove

    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent textEnter(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    textEnter.ignore();
    QApplication::sendEvent(form.get(), &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
}

// Where no keyword file is in the current folder, the data folders have them.
TEST_F(MainWindowTest, KeywordFilesFromTheDataFolder) {
    QTemporaryDir data;
    ASSERT_TRUE(QDir().mkpath(data.filePath("orbelin")));
    ASSERT_TRUE(Put(TFileName(data.filePath("orbelin/rplkeys.tok").toStdString()), "DUP\r\n"));
    ASSERT_TRUE(Put(TFileName(data.filePath("orbelin/asmkeys.tok").toStdString()), "GOSUB\r\n"));
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    Start();
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(form->rplsyn.IsRplKeyword("DUP"));
    EXPECT_TRUE(form->rplsyn.IsAsmKeyword("GOSUB"));
    form->FormActivate();
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(form->liste->count(), 1);
}

// Tools > Definitions: typing filters the list; Enter puts the caret on the
// chosen name with its line at the top; Escape leaves everything as it was.
TEST_F(MainWindowTest, DefinitionsListFiltersAndJumps) {
    WriteKeywordFiles();
    Start();
    form->show();
    std::string text = "NULLNAME MIMENU ( -> {} )\r\n";
    for (int n = 2; n <= 100; ++n) text += n == 30 ? "xNAME DoIt ( ob -> ob' )\r\n" : ":: ;\r\n";
    Core().LoadFromBytes(text);

    OnNextModal([&](QDialog* dialog) {
        auto* list = dynamic_cast<TDefinitionsDialog*>(dialog);
        ASSERT_NE(list, nullptr);
        QAbstractItemModel* rows = list->List()->model();
        ASSERT_EQ(rows->rowCount(), 2);
        EXPECT_EQ(rows->index(0, 2).data().toString(), "( -> {} )");
        QTest::keyClicks(list->Filter(), "dO");
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(rows->index(0, 0).data().toString(), "DoIt");
        EXPECT_EQ(rows->index(0, 1).data().toString(), "30");
        QTest::keyClick(list->Filter(), Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
    });
    Trigger("Definitions1");
    EXPECT_EQ(Core().CaretXY(), (TPoint{7, 30}));
    EXPECT_EQ(30 - Core().TopLine(), Core().LinesInWindow() / 3);

    OnNextModal([&](QDialog* dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    });
    Trigger("Definitions1");
    EXPECT_EQ(Core().CaretXY(), (TPoint{7, 30}));

    // Down in the filter box moves in the list; a double click chooses.
    OnNextModal([&](QDialog* dialog) {
        auto* list = dynamic_cast<TDefinitionsDialog*>(dialog);
        ASSERT_NE(list, nullptr);
        QTest::keyClick(list->Filter(), Qt::Key_Down);
        QModelIndex item = list->List()->currentIndex();
        ASSERT_TRUE(item.isValid());
        EXPECT_EQ(item.siblingAtColumn(0).data().toString(), "DoIt");
        QTest::keyClick(list->Filter(), Qt::Key_Up);
        item = list->List()->currentIndex();
        const QPoint at = list->List()->visualRect(item).center();
        // A real double click: press, release, then the double click itself.
        QTest::mouseClick(list->List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->List()->viewport(), Qt::LeftButton, {}, at);
        EXPECT_FALSE(list->isVisible());
    });
    Trigger("Definitions1");
    EXPECT_EQ(Core().CaretXY(), (TPoint{10, 1}));
    EXPECT_EQ(Core().TopLine(), 1);
    EXPECT_TRUE(dialogs.messages.empty());
}

// F7 and F12 reach their commands from the editor; the messages go to the
// program's message boxes.
TEST_F(MainWindowTest, StructureKeysWorkInTheEditor) {
    WriteKeywordFiles();
    Start();
    form->show();
    QApplication::setActiveWindow(form.get());
    form->Editor->setFocus();
    Core().LoadFromBytes("::\r\n  DUP\r\n");
    QTest::keyClick(form->Editor, Qt::Key_F7);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Line 1: '::' is never closed."});
    EXPECT_EQ(Core().SelText(), "::");
    Core().SetCaretXY({4, 2});
    QTest::keyClick(form->Editor, Qt::Key_F12);
    EXPECT_EQ(dialogs.messages.back(), "No definition of 'DUP' in this document.");
}

// View: the fold keys are free in the editor's table and reach their
// commands from the editor; Fold All Definitions leaves the outline.
TEST_F(MainWindowTest, ViewMenuFoldsFromTheKeysAndTheMenu) {
    WriteKeywordFiles();
    Start();
    const TKeystrokes table = DefaultKeystrokes();
    for (const char* item : {"Fold1", "Unfold1"}) {
        for (const QKeySequence& shortcut : form->MenuItem(item)->shortcuts()) {
            SCOPED_TRACE(shortcut.toString().toStdString());
            const QKeyCombination key = shortcut[0];
            EXPECT_EQ(FindKeystroke(table, key.key(), key.keyboardModifiers()), ecNone);
        }
    }
    form->show();
    QApplication::setActiveWindow(form.get());
    form->Editor->setFocus();
    Core().LoadFromBytes("::\r\n  { A\r\n    B\r\n  }\r\n;\r\nNULLNAME X\r\n::\r\n  C\r\n;\r\n");
    Core().SetCaretXY({1, 3});
    QTest::keyClick(form->Editor, Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Core().Folds().Folds(), (std::vector<TFold>{{2, 4}}));
    EXPECT_EQ(Core().CaretY(), 2);
    QTest::keyClick(form->Editor, Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Core().Folds().Empty());
    Trigger("FoldAllDefinitions1");
    EXPECT_EQ(Core().Folds().Folds(), (std::vector<TFold>{{1, 5}, {7, 9}}));
    std::vector<int> rows;
    for (int row = 0; form->Editor->LineOnRow(row) > 0; ++row) rows.push_back(form->Editor->LineOnRow(row));
    EXPECT_EQ(rows, (std::vector<int>{1, 5, 6, 7, 9}));
    Trigger("UnfoldAll1");
    EXPECT_TRUE(Core().Folds().Empty());
}

}  // namespace
}  // namespace orbelin
