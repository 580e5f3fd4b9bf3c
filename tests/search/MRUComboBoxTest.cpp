// The history combo box on screen: leaving it stores its text on top,
// opening its list reloads the stored list and keeps what was typed, and
// failures reach the error box through its guard.

#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "SearchUiTestSupport.h"
#include "search/TMRUComboBox.h"

namespace orbelin {
namespace {

using Strings = std::vector<std::string>;

class MRUComboBoxTest : public ::testing::Test {
protected:
    MRUComboBoxTest() {
        box.History().SettingsFolder = folder.Path();
        box.History().Key = test::kDataKey;
        box.SetGuard(recorder.Guard());
    }

    Strings Shown() const {
        Strings items;
        for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
        return items;
    }
    void Type(const char* text) {
        box.lineEdit()->clear();
        QTest::keyClicks(box.lineEdit(), text);
    }
    void Leave(Qt::FocusReason reason = Qt::TabFocusReason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(&box, &out);
    }

    test::TTempFolder folder;
    test::TStoredList stored{folder.Path()};
    test::TErrorRecorder recorder;
    TMRUComboBox box;
};

TEST_F(MRUComboBoxTest, LeavingTheBoxPutsItsTextOnTopAndStoresTheList) {
    box.History().SetIniSection("ignored by the registry");
    Type("abc");
    Leave();
    Type("ABC");
    Leave(Qt::MouseFocusReason);
    EXPECT_EQ(Shown(), (Strings{"ABC", "abc"}));
    Type("abc");
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);  // Enter neither adds nor swaps the text
    EXPECT_EQ(box.Text(), "abc");
    EXPECT_EQ(Shown(), (Strings{"ABC", "abc"}));
    Leave(Qt::BacktabFocusReason);
    EXPECT_EQ(Shown(), (Strings{"abc", "ABC"}));
    EXPECT_EQ(box.Text(), "abc");
    EXPECT_EQ(stored.Values(), (Strings{"abc", "ABC"}));

    // Another window or the box's own list taking the focus is no leaving.
    Type("other");
    Leave(Qt::ActiveWindowFocusReason);
    Leave(Qt::PopupFocusReason);
    EXPECT_EQ(stored.Values(), (Strings{"abc", "ABC"}));

    Type("");
    Leave();
    EXPECT_EQ(stored.Values(), (Strings{"abc", "ABC"}));
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(MRUComboBoxTest, OpeningTheListReloadsItAndKeepsTheTypedText) {
    stored.Write({"x", "y"});
    int dropDowns = 0;
    box.OnDropDown = [&] { ++dropDowns; };
    Type("typed");
    box.showPopup();
    EXPECT_EQ(dropDowns, 1);
    EXPECT_EQ(Shown(), (Strings{"x", "y"}));
    EXPECT_EQ(box.Text(), "typed");
    box.hidePopup();

    stored.Write({"z"});
    box.showPopup();
    EXPECT_EQ(Shown(), (Strings{"z", "y"}));
    EXPECT_EQ(box.Text(), "typed");
    box.hidePopup();
}

// In a window, with the focus really moving: the list popup taking the focus
// when it opens (the first time it takes it twice) is no leaving; the next
// control taking it is.
TEST_F(MRUComboBoxTest, OpeningTheListInAWindowSavesNothingUntilTheFocusMovesOn) {
    stored.Write({"x"});
    QWidget window;
    auto* inWindow = new TMRUComboBox(&window);
    inWindow->History().SettingsFolder = folder.Path();
    inWindow->History().Key = test::kDataKey;
    inWindow->SetGuard(recorder.Guard());
    auto* next = new QLineEdit(&window);
    next->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    inWindow->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(inWindow->lineEdit(), "fff");

    for (int opening = 1; opening <= 2; ++opening) {
        inWindow->showPopup();
        QCoreApplication::processEvents();
        EXPECT_EQ(stored.Values(), Strings{"x"}) << "opening " << opening;
        EXPECT_EQ(inWindow->itemText(0).toStdString(), "x") << "opening " << opening;
        EXPECT_EQ(inWindow->Text(), "fff");
        inWindow->hidePopup();
        QCoreApplication::processEvents();
        EXPECT_EQ(stored.Values(), Strings{"x"}) << "opening " << opening;
    }

    next->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(stored.Values(), (Strings{"fff", "x"}));
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(MRUComboBoxTest, StoreFailuresGoThroughTheGuardAndTheBoxKeepsItsEntries) {
    stored.Write({"a"});
    stored.WriteInteger("MRU_1", 1);
    Type("typed");
    box.showPopup();
    box.hidePopup();
    EXPECT_EQ(recorder.errors, Strings{"Invalid data type for 'MRU_1'"});
    EXPECT_EQ(Shown(), Strings{"a"});
    EXPECT_EQ(box.Text(), "typed");

    int exits = 0;
    box.OnExit = [&] { ++exits; };
    {
        TFileSizeLimit full(0);  // no write succeeds
        Leave();
    }
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(recorder.errors.back(), "Failed to set data for 'MRU_0'. Cannot write the settings file '" +
                                          stored.File().string() + "': File too large");
    EXPECT_EQ(Shown(), (Strings{"typed", "a"}));
}

}  // namespace
}  // namespace orbelin
