// Whole uses of the search dialog, driven through its widgets: what reaches
// the editor, what the user is told, whether the dialog stays open, and what
// the history lists hold afterwards. With the registry store the three boxes
// share one list and each writes its own over it at closing, in the order
// find box, replace page's find box, replacement box: the replacement box
// decides how the stored list starts.

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "FileSizeLimit.h"
#include "SearchDialogFixture.h"

namespace orbelin {
namespace {

using test::Strings;

class SearchDialogFlowTest : public test::SearchDialogFixture {
protected:
    std::string Selected() const { return editor.SelText(); }
    std::string Document() const { return editor.SaveToBytes(); }
};

TEST_F(SearchDialogFlowTest, EnterSearchesAtOnceForAPrefilledText) {
    editor.LoadFromBytes("say hello\nhello world\n");
    Select({1, 2}, {6, 2});
    stored.Write({"old1", "old2"});
    Open(moFind, [&](TfrmSearchDlg& d) {
        ASSERT_EQ(d.focusWidget(), d.btnOK);
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    });
    EXPECT_FALSE(stillOpen);
    // Entire Scope, forward: the first occurrence in the document.
    EXPECT_EQ(editor.BlockBegin(), (TPoint{5, 1}));
    EXPECT_EQ(editor.BlockEnd(), (TPoint{10, 1}));
    EXPECT_EQ(finder.Origin, orFromCursor);
    EXPECT_TRUE(messages.messages.empty());
    // Each box put its text on top of the list as stored at that moment; the
    // empty replacement box changed nothing.
    EXPECT_EQ(stored.Values(), (Strings{"hello", "old1", "old2"}));

    // The next dialog shows the changed origin, and no find text without a selection.
    Select({1, 1}, {1, 1});
    Open(moFind, [&](TfrmSearchDlg& d) {
        EXPECT_EQ(d.gboOrigin->ItemIndex(), orFromCursor);
        EXPECT_EQ(d.cboFind_Find->Text(), "");
        EXPECT_EQ(d.focusWidget(), d.cboFind_Find);
        d.btnCancel->click();
    });
}

// Two searches in a row on a fresh settings folder: the store holds both,
// newest first, once each, and another search (or Cancel) adds nothing twice.
TEST_F(SearchDialogFlowTest, TwoSearchesAreBothKeptNewestFirstOnceEach) {
    editor.LoadFromBytes("nothing to find here\n");
    for (const char* text : {"alphaA", "betaB"}) {
        Open(moFind, [&](TfrmSearchDlg& d) {
            EXPECT_EQ(d.focusWidget(), d.cboFind_Find);
            d.cboFind_Find->lineEdit()->selectAll();
            QTest::keyClicks(d.cboFind_Find->lineEdit(), text);
            QTest::keyClick(d.cboFind_Find->lineEdit(), Qt::Key_Return);
        });
        EXPECT_FALSE(stillOpen);
    }
    EXPECT_EQ(stored.Values(), (Strings{"betaB", "alphaA"}));
    Open(moFind, [&](TfrmSearchDlg& d) {
        EXPECT_EQ(Shown(d.cboFind_Find), (Strings{"betaB", "alphaA"}));
        d.btnCancel->click();
    });
    EXPECT_EQ(stored.Values(), (Strings{"betaB", "alphaA"}));
}

TEST_F(SearchDialogFlowTest, ABlankFindTextIsRefusedAndTheDialogStaysOpen) {
    editor.LoadFromBytes("a b\n");
    Open(moFind, [&](TfrmSearchDlg& d) {
        Type(d.cboFind_Find, "   ");
        d.btnOK->click();
        EXPECT_EQ(messages.messages, Strings{"The search string can not be blank"});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(finder.SearchText, "");
        EXPECT_EQ(d.cboFind_Find->Text(), "   ");
        d.btnCancel->click();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(stored.Values(), Strings{"   "});

    // Blanks around other characters are searched with them.
    messages.messages.clear();
    finder.Options = {};
    Open(moFind, [&](TfrmSearchDlg& d) {
        Type(d.cboFind_Find, " b");
        d.btnOK->click();
    });
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(Selected(), " b");
    EXPECT_EQ(finder.SearchText, " b");
}

TEST_F(SearchDialogFlowTest, ChoicesReachTheComponentAtOnceAndStayAfterCancel) {
    editor.LoadFromBytes("text\n");
    stored.Write({"a", "b"});
    Open(moFind, [&](TfrmSearchDlg& d) {
        d.gboDirection->Item(drBackword)->click();
        EXPECT_EQ(finder.Direction, drBackword);
        d.chWholeWords->click();
        EXPECT_EQ(finder.Options, TOptions{opCaseSensitive});
        d.gboOrigin->Item(orFromCursor)->click();
        EXPECT_EQ(finder.Origin, orFromCursor);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &esc);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(finder.Direction, drBackword);
    EXPECT_EQ(finder.Options, TOptions{opCaseSensitive});
    EXPECT_EQ(finder.Origin, orFromCursor);
    EXPECT_EQ(stored.Values(), (Strings{"a", "b"}));

    // The next dialog opens with them; the close box closes it like Cancel.
    Open(moFind, [&](TfrmSearchDlg& d) {
        EXPECT_EQ(d.gboDirection->ItemIndex(), drBackword);
        EXPECT_TRUE(d.chCaseSensitive->isChecked());
        EXPECT_FALSE(d.chWholeWords->isChecked());
        Type(d.cboFind_Find, "typed");
        d.close();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(stored.Values(), (Strings{"typed", "a", "b"}));
    EXPECT_EQ(finder.SearchText, "");
}

TEST_F(SearchDialogFlowTest, SelectedTextWithNothingSelectedKeepsTheDialogOpen) {
    editor.LoadFromBytes("x y x\n");
    Open(moReplace, [&](TfrmSearchDlg& d) {
        EXPECT_EQ(d.focusWidget(), d.cboRepl_Find);
        Type(d.cboRepl_Find, "x");
        Type(d.cboRepl_Repl, "z");
        d.gboScope->Item(scSelectedText)->click();
        d.btnOK->click();
        EXPECT_EQ(recorder.errors, Strings{"There is no selected text"});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(finder.SearchText, "x");
        EXPECT_EQ(finder.Scope, scSelectedText);

        // The user changes the scope and tries again.
        d.gboScope->Item(scGlobal)->click();
        d.btnOK->click();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(Document(), "z y x\r\n");
    EXPECT_EQ(recorder.errors.size(), 1u);
    // In replace mode the replacement is the newest stored entry, the text
    // searched for the next.
    EXPECT_EQ(stored.Values(), (Strings{"z", "x"}));
}

TEST_F(SearchDialogFlowTest, ReplaceAllWithAnEmptyReplacementDeletesEveryOccurrence) {
    editor.LoadFromBytes("foo a foo\nfoo_x foo bar\nb foo\n");
    stored.Write({"s0", "s1", "s2"});
    Open(moReplace, [&](TfrmSearchDlg& d) {
        EXPECT_TRUE(d.btnReplaceAll->isVisible());
        Type(d.cboRepl_Find, "foo");
        Type(d.cboRepl_Repl, "");
        d.btnReplaceAll->click();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(Document(), " a \r\nfoo_x  bar\r\nb \r\n");  // Whole Words leaves "foo_x"
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(finder.ReplaceText, "");
    // The replace page's find box put "foo" on top; the empty replacement
    // box changed nothing.
    EXPECT_EQ(stored.Values(), (Strings{"foo", "s0", "s1", "s2"}));

    Open(moReplace, [&](TfrmSearchDlg& d) {
        Type(d.cboRepl_Find, "missing");
        d.btnReplaceAll->click();
    });
    EXPECT_EQ(messages.messages, Strings{"'missing' is not found"});
    EXPECT_FALSE(stillOpen);
}

TEST_F(SearchDialogFlowTest, WithAnIniFileEachBoxKeepsItsOwnList) {
    finder.SaveTo = slIniFile;
    finder.IniFile = "search.ini";
    editor.LoadFromBytes("one two\n");
    Open(moReplace, [&](TfrmSearchDlg& d) {
        Type(d.cboRepl_Find, "one");
        Type(d.cboRepl_Repl, "1");
        QTest::keyClick(d.cboRepl_Repl->lineEdit(), Qt::Key_Return);  // the default button
    });
    EXPECT_EQ(Document(), "1 two\r\n");
    Open(moFind, [&](TfrmSearchDlg& d) {
        EXPECT_EQ(Shown(d.cboFind_Find), Strings{});
        EXPECT_EQ(Shown(d.cboRepl_Find), Strings{"one"});
        EXPECT_EQ(Shown(d.cboRepl_Repl), Strings{"1"});
        d.btnCancel->click();
    });
    EXPECT_EQ(stored.Values(), Strings{});
    const std::string ini = test::ReadBytes(folder.Path() / "search.ini");
    EXPECT_NE(ini.find("[REPLACE_FIND]\nMRU_0=one\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[REPLACE_REPLACE]\nMRU_0=1\n"), std::string::npos) << ini;
}

TEST_F(SearchDialogFlowTest, AListThatCannotBeStoredIsReportedAndTheDialogStillCloses) {
    stored.Write({"a"});
    {
        TFileSizeLimit full(0);  // every write fails
        Open(moFind, [&](TfrmSearchDlg& d) {
            Type(d.cboFind_Find, "x");
            d.btnCancel->click();
        });
    }
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(recorder.errors, Strings{"Failed to set data for 'MRU_0'. Cannot write the settings file '" +
                                       stored.File().string() + "': File too large"});
    EXPECT_EQ(stored.Values(), Strings{"a"});
}

}  // namespace
}  // namespace orbelin
