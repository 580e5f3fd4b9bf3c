// The find/replace component opening its dialog: the checks before anything
// is shown, the preparation from the settings and the editor's selection,
// the dialog's fixed look, and letting go of a destroyed editor.

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "SearchDialogFixture.h"
#include "editview/TmwEditView.h"
#include "search/FindReplaceEditorLink.h"

namespace orbelin {
namespace {

using test::Strings;

// Adds nothing to the shared fixture; it only gives the tests below their own suite name.
class FindReplaceDialogTest : public test::SearchDialogFixture {};

// Six characters of "hello " plus 54 x's make 60 columns, so selections can end just under, at and
// over 40 characters, and column 61 is the line break.
const std::string kLine1 = "hello " + std::string(54, 'x');  // 60 characters

// The cases show a selection of up to 39 characters becoming the find text, 40 giving an empty
// find text with global scope, and 41 switching to selected-text scope searched over the entire
// scope.
TEST_F(FindReplaceDialogTest, TheSelectionDecidesTheFindTextAndTheScope) {
    struct TCase {
        const char* name;
        TPoint from, to;
        std::string findText;
        TScope scope;
        TOrigin origin;
    };
    // Columns are end-exclusive here: {1,1} to {41,1} covers columns 1 to 40, which is the
    // 40-character case. {58,1} to {3,2} yields the first line's columns 58 to 60, "xxx".
    const TCase cases[] = {
        {"nothing selected", {1, 1}, {1, 1}, "", scGlobal, orFromCursor},
        {"5 characters", {1, 1}, {6, 1}, "hello", scGlobal, orFromCursor},
        {"39 characters", {1, 1}, {40, 1}, kLine1.substr(0, 39), scGlobal, orFromCursor},
        {"40 characters", {1, 1}, {41, 1}, "", scGlobal, orFromCursor},
        {"41 characters", {1, 1}, {42, 1}, "", scSelectedText, orEntireScope},
        {"two lines: the first line's part", {58, 1}, {3, 2}, "xxx", scGlobal, orFromCursor},
        {"a line break first: nothing", {61, 1}, {3, 2}, "", scGlobal, orFromCursor},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        editor.LoadFromBytes(kLine1 + "\nsecond line\n");
        Select(c.from, c.to);
        // The finder is preset to values that the selection must override (scope, origin, the
        // left-over search text) or leave alone (backward direction).
        finder.Scope = scSelectedText;
        finder.Origin = orFromCursor;
        finder.Direction = drBackword;
        finder.SearchText = "left over";
        // Open shows the dialog for the given mode and runs the callback while it is up; each
        // callback ends it with Cancel.
        Open(moFind, [&](TfrmSearchDlg& d) {
            EXPECT_EQ(d.cboFind_Find->Text(), c.findText);
            EXPECT_EQ(d.cboRepl_Find->Text(), c.findText);
            EXPECT_EQ(d.cboRepl_Repl->Text(), "");
            EXPECT_EQ(d.gboScope->ItemIndex(), c.scope);
            EXPECT_EQ(d.gboOrigin->ItemIndex(), c.origin);
            EXPECT_EQ(d.gboDirection->ItemIndex(), drBackword);
            // These boxes are checked here but unchecked once Options is cleared in the next test,
            // so they follow the component's Options.
            EXPECT_TRUE(d.chCaseSensitive->isChecked());
            EXPECT_TRUE(d.chWholeWords->isChecked());
            d.btnCancel->click();
        });
        // The find text, scope and origin prepared from the selection stay on the component even
        // though the dialog was cancelled.
        EXPECT_EQ(finder.SearchText, c.findText);
        EXPECT_EQ(finder.Scope, c.scope);
        EXPECT_EQ(finder.Origin, c.origin);
        EXPECT_EQ(finder.Direction, drBackword);
        EXPECT_FALSE(stillOpen);
    }
    // Only the part before the first line break is kept; a CR LF pair cuts "ab\r\ncd" down to
    // "ab".
    EXPECT_EQ(TmwFindReplaceDialog::FindTextOfSelection("ab\r\ncd"), "ab");
}

// The mode picks the caption, the single visible page and whether Replace All shows. Focus depends
// on the selection: with one, Find focuses OK and Replace focuses the replace box; without one,
// the find box of that page gets focus.
TEST_F(FindReplaceDialogTest, TheModeChoosesPageButtonsCaptionAndFocus) {
    struct TCase {
        TMode mode;
        bool selection;
        const char* caption;
        const char* focus;
    };
    const TCase cases[] = {
        {moFind, false, "Find", "cboFind_Find"},
        {moFind, true, "Find", "btnOK"},
        {moReplace, false, "Replace", "cboRepl_Find"},
        {moReplace, true, "Replace", "cboRepl_Repl"},
    };
    editor.LoadFromBytes("word in a line");
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + (c.selection ? " with a selection" : ""));
        // {1,1} to {5,1} selects "word", four characters, well under the 40-character limit, so it
        // becomes the find text.
        Select({1, 1}, c.selection ? TPoint{5, 1} : TPoint{1, 1});
        finder.Options = {};
        Open(c.mode, [&](TfrmSearchDlg& d) {
            const bool replace = c.mode == moReplace;
            EXPECT_EQ(d.windowTitle().toStdString(), c.caption);
            EXPECT_EQ(d.Pager->isTabVisible(d.Pager->indexOf(d.tabFind)), !replace);
            EXPECT_EQ(d.Pager->isTabVisible(d.Pager->indexOf(d.tabReplace)), replace);
            EXPECT_EQ(d.Pager->currentWidget(), replace ? d.tabReplace : d.tabFind);
            EXPECT_EQ(d.btnReplaceAll->isVisible(), replace);
            // The dialog's centre must lie within 2 pixels, summed over both axes, of the centre
            // of the screen's available area.
            const QPoint offCentre = d.frameGeometry().center() - d.screen()->availableGeometry().center();
            EXPECT_LE(offCentre.manhattanLength(), 2);
            ASSERT_NE(d.focusWidget(), nullptr);
            EXPECT_EQ(d.focusWidget()->objectName().toStdString(), c.focus);
            EXPECT_FALSE(d.chCaseSensitive->isChecked());
            EXPECT_FALSE(d.chWholeWords->isChecked());
            d.btnCancel->click();
        });
        EXPECT_EQ(finder.Mode, c.mode);
    }
}

// Every history box loads the same stored list under the same key and settings folder, but each
// has its own section name, and the replace box starts empty despite its history.
TEST_F(FindReplaceDialogTest, TheHistoryBoxesLoadTheStoredListEachTime) {
    stored.Write({"a", "b"});
    Open(moReplace, [&](TfrmSearchDlg& d) {
        for (TMRUComboBox* box : {d.cboFind_Find, d.cboRepl_Find, d.cboRepl_Repl}) {
            EXPECT_EQ(Shown(box), (Strings{"a", "b"}));
            EXPECT_EQ(box->History().Key, test::kDataKey);
            EXPECT_EQ(box->History().SettingsFolder, folder.Path());
        }
        EXPECT_EQ(d.cboFind_Find->IniSection(), "FIND_FIND");
        EXPECT_EQ(d.cboRepl_Find->IniSection(), "REPLACE_FIND");
        EXPECT_EQ(d.cboRepl_Repl->IniSection(), "REPLACE_REPLACE");
        EXPECT_EQ(d.cboRepl_Repl->Text(), "");
        d.btnCancel->click();
    });

    // A stored value that cannot be read stops the opening: nothing is shown.
    stored.WriteInteger("MRU_1", 3);
    // An integer stored where the history expects text makes ShowDialog throw this message, and
    // opened stays at 1 from the first Open, so no second dialog was shown.
    EXPECT_EQ(test::MessageOf([&] { finder.ShowDialog(moFind); }), "Invalid data type for 'MRU_1'");
    EXPECT_EQ(opened, 1);
}

// The checks run before any form is made. An empty Key fails only for the registry store, while a
// key of blanks passes. The ini store instead needs a non-empty IniFile and no key.
TEST_F(FindReplaceDialogTest, WithoutAnEditorOrAStoreNameNothingIsShown) {
    struct TCase {
        const char* name;
        std::function<void(TmwFindReplaceDialog&)> change;
        std::string error;  // empty: the dialog opens
    };
    const TCase cases[] = {
        {"no editor", [](auto& f) { f.Editor = nullptr; }, "No mwEdit assigned to work with"},
        {"no key", [](auto& f) { f.Key = ""; }, "No registry key defined"},
        {"a key of blanks passes", [](auto& f) { f.Key = "  "; }, ""},
        {"no ini file", [](auto& f) { f.SaveTo = slIniFile; }, "No ini file defined"},
        {"an ini file of blanks passes", [](auto& f) { f.SaveTo = slIniFile, f.IniFile = " "; }, ""},
        {"the ini store needs no key", [](auto& f) { f.SaveTo = slIniFile, f.IniFile = "h.ini", f.Key = ""; }, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh component per case keeps one case's change from leaking into the next. Its
        // factory counts the forms it makes, and each form cancels itself at once.
        TmwFindReplaceDialog component(messages, folder.Path());
        component.Editor = &editor;
        component.Key = test::kDataKey;
        component.SetGuard(recorder.Guard());
        int created = 0;
        component.SetFormFactory([&] {
            ++created;
            auto dialog = std::make_unique<TfrmSearchDlg>();
            dialog->RunModal = [](TfrmSearchDlg& d) { d.btnCancel->click(); };
            return dialog;
        });
        c.change(component);
        // Mode is preset to moReplace so the case can tell whether ShowDialog(moFind) got far
        // enough to set it: it changes only when the dialog opens.
        component.Mode = moReplace;
        if (c.error.empty()) {
            component.ShowDialog(moFind);
            EXPECT_EQ(created, 1);
            EXPECT_EQ(component.Mode, moFind);
        } else {
            try {
                component.ShowDialog(moFind);
                ADD_FAILURE() << "nothing thrown";
            } catch (const ETextFinder& e) {
                EXPECT_EQ(e.what(), c.error);
            }
            EXPECT_EQ(created, 0);
            EXPECT_EQ(component.Mode, moReplace);
        }
    }
}

// The defaults a program keeps (the first Find dialog shows them; histories go
// to the registry store), and Search Again before any dialog: nothing to
// search for, nothing said.
TEST_F(FindReplaceDialogTest, ANewComponentHasTheClassDefaults) {
    TmwFindReplaceDialog component(messages, folder.Path());
    EXPECT_EQ(component.Scope, scGlobal);
    EXPECT_EQ(component.Direction, drForword);
    EXPECT_EQ(component.Origin, orFromCursor);
    EXPECT_EQ(component.Mode, moFind);
    EXPECT_EQ(component.SaveTo, slRegistry);
    EXPECT_EQ(component.RootKey, hkCurrentUser);
    component.Editor = &editor;
    // With no search text yet, Search Again returns false and posts no message.
    EXPECT_FALSE(component.FindNext());
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(FindReplaceDialogTest, ADestroyedEditorIsLetGo) {
    auto* view = new TmwEditView;
    TieEditor(finder, *view);
    EXPECT_EQ(finder.Editor, &view->Editor());
    // A removal notice for a different component is ignored, and so is an insertion notice for the
    // tied editor; only removal of the tied editor clears the link.
    finder.Notification(&editor, opRemove);  // another component
    finder.Notification(&view->Editor(), opInsert);
    EXPECT_EQ(finder.Editor, &view->Editor());
    // Deleting the view clears finder.Editor, so the next ShowDialog fails the editor check
    // instead of using a dead pointer.
    delete view;
    EXPECT_EQ(finder.Editor, nullptr);
    EXPECT_EQ(test::MessageOf([&] { finder.ShowDialog(moFind); }), "No mwEdit assigned to work with");

    // The other way round: the view outlives the component.
    TmwEditView longer;
    {
        // The component is destroyed first and the view later; the block passes as long as that
        // order causes no failure.
        TmwFindReplaceDialog shorter(messages, folder.Path());
        TieEditor(shorter, longer);
    }
}

TEST_F(FindReplaceDialogTest, TheDialogIsAFixedModalTopMostWindowWithItsControls) {
    TfrmSearchDlg d;
    EXPECT_EQ(d.windowTitle().toStdString(), " Find and Replace");
    EXPECT_TRUE(d.isModal());
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(d.layout()->sizeConstraint(), QLayout::SetFixedSize);

    struct TText {
        QWidget* widget;
        const char* text;
    };
    // Widgets of any other type yield "?", which matches none of the expected texts, so the check
    // fails instead of comparing the wrong property.
    auto textOf = [](QWidget* w) -> std::string {
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
        if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title().toStdString();
        return "?";
    };
    for (const TText& t : {TText{d.Label1, "Find:"}, TText{d.lblFind, "Find:"}, TText{d.lblReplace, "Replace:"},
                           TText{d.gboOptions, " Options "}, TText{d.chCaseSensitive, "Case Sensitive"},
                           TText{d.chWholeWords, "Whole Words"}, TText{d.gboDirection, " Direction "},
                           TText{d.gboScope, " Scope "}, TText{d.gboOrigin, " Origin "}, TText{d.btnOK, "&OK"},
                           TText{d.btnReplaceAll, "Replace &All"}, TText{d.btnCancel, "&Cancel"}})
        EXPECT_EQ(textOf(t.widget), t.text) << t.widget->objectName().toStdString();
    EXPECT_EQ(d.Pager->tabText(d.Pager->indexOf(d.tabFind)).toStdString(), "Find");
    EXPECT_EQ(d.Pager->tabText(d.Pager->indexOf(d.tabReplace)).toStdString(), "Replace");

    struct TGroup {
        TRadioGroup* group;
        Strings items;
    };
    for (const TGroup& g : {TGroup{d.gboDirection, {"Forword", "Backword"}}, TGroup{d.gboScope, {"Global", "Selected Text"}},
                            TGroup{d.gboOrigin, {"From Cursor", "Entire Scope"}}}) {
        Strings items;
        for (int i = 0; i < g.group->ItemCount(); ++i) items.push_back(g.group->Item(i)->text().toStdString());
        EXPECT_EQ(items, g.items);
        // All three groups start with no item chosen. The chosen item is set only when the
        // component prepares the dialog, as the earlier tests show.
        EXPECT_EQ(g.group->ItemIndex(), -1);  // none chosen until the component fills them
    }

    EXPECT_TRUE(d.btnOK->isDefault());
    EXPECT_FALSE(d.btnCancel->isDefault());

    // Tab order: the buttons, the options, the three groups, the pages and their boxes.
    std::vector<QWidget*> expected = {d.btnOK, d.btnReplaceAll, d.btnCancel, d.chCaseSensitive, d.chWholeWords,
                                      d.gboDirection->Item(0), d.gboDirection->Item(1), d.gboScope->Item(0),
                                      d.gboScope->Item(1), d.gboOrigin->Item(0), d.gboOrigin->Item(1), d.Pager,
                                      d.cboFind_Find, d.cboRepl_Find, d.cboRepl_Repl};
    // The walk starts at btnOK and follows the focus chain, skipping widgets not in the list. Each
    // next listed widget reached must be expected[i], so btnReplaceAll must come right after btnOK
    // among them.
    QWidget* w = d.btnOK;
    for (std::size_t i = 1; i < expected.size(); ++i) {
        w = w->nextInFocusChain();
        // The walk also stops on returning to btnOK, so a listed widget missing from the chain
        // fails the comparison instead of looping forever.
        while (w != d.btnOK && std::find(expected.begin(), expected.end(), w) == expected.end())
            w = w->nextInFocusChain();
        EXPECT_EQ(w, expected[i]) << i;
    }
}

}  // namespace
}  // namespace orbelin
