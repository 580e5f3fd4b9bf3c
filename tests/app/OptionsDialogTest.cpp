/*
 * Tests the helpers that read the editor options dialog's masked fields and the dialog itself, run
 * against a real editor. MaskedFieldText turns a mask's display, with '_' for each empty position,
 * into plain text. StrToInt turns that text into a number or throws EConvertError. The fixture
 * builds the dialog over its own editor and sends the application's error boxes to a scripted
 * recorder for each test. Each dialog test then shows the dialog, fills the two fields, presses OK
 * or Cancel, and checks the editor and the recorded errors.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ScriptedDialogs.h"
#include "app/TApplication.h"
#include "app/Tfrm_options.h"
#include "editor/TmwCustomEdit.h"
#include "highlighter/HighlighterErrors.h"

namespace orbelin {
namespace {

// Leading '_' are dropped, inner and trailing ones become spaces, and an all-empty mask gives "".
// So "_1_2" reads as "1 2" and "10__" as "10  ".
TEST(OptionsConversion, MaskedFieldsReadBackAsTheUserSeesThem) {
    const struct {
        const char* display;
        const char* text;
    } cases[] = {
        {"10__", "10  "}, {"____", ""}, {"__12", "12"}, {"_1_2", "1 2"}, {"1_2_", "1 2 "}, {"9999", "9999"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskedFieldText(c.display), c.text) << c.display;
}

TEST(OptionsConversion, StrToIntTakesTrimmedDecimalsOnly) {
    EXPECT_EQ(StrToInt("10"), 10);
    EXPECT_EQ(StrToInt("  7 "), 7);
    EXPECT_EQ(StrToInt("0"), 0);
    EXPECT_EQ(StrToInt("-3"), -3);
    // The message quotes the trimmed text: "   " reports '' and "1 2 " reports '1 2'. An inner
    // space is rejected, and so is an eleven-digit value beyond int.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"", "'' is not a valid integer value"},
        {"   ", "'' is not a valid integer value"},
        {"1 2 ", "'1 2' is not a valid integer value"},
        {"x", "'x' is not a valid integer value"},
        {"99999999999", "'99999999999' is not a valid integer value"},
    };
    for (const auto& c : bad) {
        try {
            StrToInt(c.text);
            // This is reached only when StrToInt returns instead of throwing.
            ADD_FAILURE() << "no error for '" << c.text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

class OptionsDialogTest : public ::testing::Test {
protected:
    // The dialog is constructed from editor, so editor must stay declared before dialog. Error
    // boxes go to errors until the destructor sets them back to none.
    OptionsDialogTest() : dialog(editor) {
        app()->SetDialogs(&errors);
    }
    ~OptionsDialogTest() override { app()->SetDialogs(nullptr); }
    static TApplication* app() { return dynamic_cast<TApplication*>(QCoreApplication::instance()); }

    // Shows the dialog as the menu command does (without its modal loop),
    // types into the fields and presses a button.
    void Run(const QString& undo, const QString& tab, QPushButton* button) {
        dialog.show();
        dialog.MaskEdit1->setText(undo);
        dialog.MaskEdit2->setText(tab);
        button->click();
    }

    TmwCustomEdit editor;
    TScriptedDialogs errors;
    Tfrm_options dialog;
};

// Each show reloads both fields from the editor, whose defaults are 10 and 8. The "55" typed
// before hiding is dropped, and the tab width of 4 set while the dialog was hidden appears.
TEST_F(OptionsDialogTest, ShowsTheEditorsValuesEachTime) {
    dialog.show();
    EXPECT_EQ(dialog.MaskEdit1->text(), "10");
    EXPECT_EQ(dialog.MaskEdit2->text(), "8");
    EXPECT_EQ(dialog.windowTitle(), "Editor Options");
    dialog.MaskEdit1->setText("55");
    dialog.hide();
    editor.SetTabWidth(4);
    dialog.show();
    EXPECT_EQ(dialog.MaskEdit1->text(), "10");
    EXPECT_EQ(dialog.MaskEdit2->text(), "4");
}

// The dialog opens ready for typing: the focus is in Undo Levels and what is
// typed replaces the value shown, each time it is opened.
TEST_F(OptionsDialogTest, TypingAtOnceReplacesTheUndoLevels) {
    // The loop opens the dialog twice, so the focus and the select-all must hold on every opening,
    // not only the first.
    for (const char* typed : {"3", "42"}) {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, dialog.MaskEdit1) << (focused ? focused->objectName().toStdString() : "no focus");
        QTest::keyClicks(focused, typed);
        QTest::keyClick(focused, Qt::Key_Return);  // OK is the default button
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(editor.MaxUndo(), std::stoi(typed));
    }
    // Only Undo Levels was typed, so the tab width keeps its default.
    EXPECT_EQ(editor.TabWidth(), 8);
    EXPECT_TRUE(errors.errors.empty());
}

// The 20 typed is stored as 16, and reopening shows 16. The limit comes from the editor, not from
// the dialog.
TEST_F(OptionsDialogTest, OkAppliesBothAndTheEditorClampsTheTabWidth) {
    Run("3", "20", dialog.BitBtn1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(editor.MaxUndo(), 3);
    EXPECT_EQ(editor.TabWidth(), 16);
    dialog.show();
    EXPECT_EQ(dialog.MaskEdit2->text(), "16");
    EXPECT_TRUE(errors.errors.empty());
}

// BitBtn2 is Cancel. Both values keep their defaults even though valid numbers were typed.
TEST_F(OptionsDialogTest, CancelAppliesNothing) {
    Run("3", "2", dialog.BitBtn2);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(editor.MaxUndo(), 10);
    EXPECT_EQ(editor.TabWidth(), 8);
}

// A field that does not convert: the error box, the dialog closes, and what
// was applied before the failing field stays applied.
TEST_F(OptionsDialogTest, ConversionErrorsCloseTheDialogAndKeepWhatWasApplied) {
    // The empty undo field fails first, so nothing is applied. The box text adds a final period to
    // StrToInt's message.
    Run("", "4", dialog.BitBtn1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(errors.errors, std::vector<std::string>{"'' is not a valid integer value."});
    EXPECT_EQ(editor.MaxUndo(), 10);
    EXPECT_EQ(editor.TabWidth(), 8);

    // Undo is applied before the tab field fails, so MaxUndo becomes 5 while the tab width stays
    // 8, and a second error is recorded.
    Run("5", "", dialog.BitBtn1);
    EXPECT_EQ(editor.MaxUndo(), 5);
    EXPECT_EQ(editor.TabWidth(), 8);
    EXPECT_EQ(errors.errors.size(), 2u);
}

TEST_F(OptionsDialogTest, AnEmptyPositionBetweenDigitsIsAnError) {
    // The cursor at position 2 leaves position 1 empty after "1". MaskedFieldText reads "1_2_" as
    // "1 2 ", which StrToInt rejects as '1 2'.
    dialog.show();
    dialog.MaskEdit1->setText("1");
    dialog.MaskEdit1->setCursorPosition(2);
    dialog.MaskEdit1->insert("2");  // typed at the third position: "1_2_"
    ASSERT_EQ(dialog.MaskEdit1->displayText(), "1_2_");
    dialog.BitBtn1->click();
    EXPECT_EQ(errors.errors, std::vector<std::string>{"'1 2' is not a valid integer value."});
    EXPECT_EQ(editor.MaxUndo(), 10);
}

}  // namespace
}  // namespace orbelin
