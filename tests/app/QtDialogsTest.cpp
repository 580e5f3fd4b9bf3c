#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "TestFiles.h"
#include "app/FileNames.h"
#include "app/TQtDialogs.h"

namespace orbelin {
namespace {

// Runs step on the next modal widget as soon as it is open; the steps chain.
void WhenModal(std::function<void(QWidget*)> step) {
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            WhenModal(step);  // not open yet
            return;
        }
        step(modal);
    });
}

QAbstractButton* Button(QMessageBox* box, QMessageBox::StandardButton which) { return box->button(which); }

TEST(TQtDialogs, MessageBoxesHaveTheirCaptionsAndIcons) {
    TQtDialogs dialogs;
    struct {
        QString title, text;
        QMessageBox::Icon icon;
    } seen[3];
    int n = 0;
    auto record = [&](QAbstractButton* (*press)(QMessageBox*)) {
        WhenModal([&, press](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            seen[n++] = {box->windowTitle(), box->text(), box->icon()};
            press(box)->click();
        });
    };
    record([](QMessageBox* b) { return Button(b, QMessageBox::Ok); });
    dialogs.ShowMessage("File asmkeys.tok not Found!");
    record([](QMessageBox* b) { return Button(b, QMessageBox::Ok); });
    dialogs.ShowError("Cannot open file x.");
    record([](QMessageBox* b) { return Button(b, QMessageBox::No); });
    EXPECT_EQ(dialogs.AskYesNoCancel("Save Modified File?", "File Not Saved Yet"), TAnswer::No);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(seen[0].title, "Orbelin");
    EXPECT_EQ(seen[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen[1].title, "Orbelin");
    EXPECT_EQ(seen[1].text, "Cannot open file x.");
    EXPECT_EQ(seen[1].icon, QMessageBox::Critical);
    EXPECT_EQ(seen[2].title, "File Not Saved Yet");
    EXPECT_EQ(seen[2].text, "Save Modified File?");
    EXPECT_EQ(seen[2].icon, QMessageBox::NoIcon);
}

// A short message must not make a box too narrow for its caption, which the
// window manager would then cut: every box is at least as wide as its caption
// in a bold title font plus four title-bar cells (icon and three buttons).
TEST(TQtDialogs, MessageBoxesAreWideEnoughForTheirCaptions) {
    TQtDialogs dialogs;
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const struct {
        const char* kind;
        std::function<void()> show;
        QString caption;
    } boxes[] = {
        {"message", [&] { dialogs.ShowMessage("x"); }, "Orbelin"},
        {"error", [&] { dialogs.ShowError("x"); }, "Orbelin"},
        {"question", [&] { dialogs.AskYesNoCancel("x", "A caption well beyond the width of three buttons"); },
         "A caption well beyond the width of three buttons"},
    };
    for (const auto& b : boxes) {
        int width = 0;
        int cell = 0;
        WhenModal([&](QWidget* w) {
            width = w->width();
            cell = std::max(w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w), metrics.height());
            w->close();
        });
        b.show();
        EXPECT_GE(width, metrics.horizontalAdvance(b.caption) + 4 * cell) << b.kind;
    }
}

// Page Setup chooses the printer and the copies only: the program prints
// every page, so none of the dialog's page choices can be used.
TEST(TQtDialogs, PageSetupOffersNoPageChoices) {
    TQtDialogs dialogs;
    QPrinter printer(QPrinter::HighResolution);
    std::vector<std::string> enabled;
    int found = 0;
    WhenModal([&](QWidget* w) {
        ASSERT_NE(qobject_cast<QPrintDialog*>(w), nullptr);
        for (const char* name : {"printRange", "from", "to", "pagesRadioButton", "pagesLineEdit", "printCurrentPage",
                                 "printSelection", "pageSetCombo"}) {
            auto* choice = w->findChild<QWidget*>(name);
            if (choice == nullptr) continue;
            ++found;
            choice->setEnabled(true);  // as the dialog may do when the printer changes
            if (choice->isEnabled()) enabled.push_back(name);
        }
        if (auto* group = w->findChild<QWidget*>("gbPrintRange")) {
            group->setEnabled(true);
            if (group->isEnabled()) enabled.push_back("gbPrintRange");
        }
        static_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(dialogs.PrintSetup(printer));
    EXPECT_GT(found, 0) << "Qt's print dialog has none of the page choices it used to have";
    EXPECT_EQ(enabled, std::vector<std::string>{});
}

TEST(TQtDialogs, ClosingTheQuestionWithoutAButtonIsCancel) {
    TQtDialogs dialogs;
    WhenModal([](QWidget* w) { w->close(); });
    EXPECT_EQ(dialogs.AskYesNoCancel("Save Modified File?", "File Not Saved Yet"), TAnswer::Cancel);
}

// A progress box has a Cancel that stops the task; a task that cannot stop
// half-way gets a box without one, which even closing it cannot cancel.
TEST(TQtDialogs, AProgressBoxOffersCancelOnlyWhereTheTaskCanStop) {
    TQtDialogs dialogs;
    for (const bool cancellable : {true, false}) {
        SCOPED_TRACE(cancellable);
        const std::unique_ptr<TProgress> progress = dialogs.ShowProgress("Working", cancellable);
        EXPECT_TRUE(progress->Step(1, 10));
        QProgressDialog* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w)) box = p;
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        int cancelButtons = 0;
        for (QPushButton* b : box->findChildren<QPushButton*>()) cancelButtons += b->isVisible() ? 1 : 0;
        EXPECT_EQ(cancelButtons, cancellable ? 1 : 0);
        box->close();  // the title bar's close button
        EXPECT_EQ(progress->Step(2, 10), !cancellable);
    }
}

// Keys typed as a box appears, sent where the keyboard goes.
void TypeInto(QWidget* box, const std::vector<Qt::Key>& keys) {
    for (Qt::Key key : keys) {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box;
        QTest::keyClick(target, key);
    }
}

// A question's Enter says what its default says; one that comes unasked
// takes no typed key (space, Enter, its buttons' letters): no button has the
// focus or is the default; Escape answers No.
TEST(TQtDialogs, AnUnaskedQuestionTakesNoKeysTypedBeforeItShowed) {
    TQtDialogs dialogs;
    const struct {
        TDefaultButton defaultButton;
        TArrival arrival;
        bool enterAnswers;
        bool answer;
    } cases[] = {
        {TDefaultButton::Yes, TArrival::Asked, true, true},
        {TDefaultButton::No, TArrival::Asked, true, false},
        {TDefaultButton::No, TArrival::Unasked, false, false},
        {TDefaultButton::Yes, TArrival::Unasked, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.defaultButton) * 2 + static_cast<int>(c.arrival));
        bool stillOpen = false, focusedButton = true, anyDefault = true;
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            focusedButton = qobject_cast<QAbstractButton*>(QApplication::focusWidget()) != nullptr;
            anyDefault = false;
            for (QPushButton* b : box->findChildren<QPushButton*>()) anyDefault = anyDefault || b->isDefault();
            if (c.enterAnswers) {
                TypeInto(box, {Qt::Key_Return});
                return;
            }
            TypeInto(box, {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Y, Qt::Key_N});
            QApplication::processEvents();
            stillOpen = box->isVisible();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_EQ(dialogs.AskFile("a.s was changed by another program. Reload it?", c.defaultButton, c.arrival),
                  c.answer);
        if (!c.enterAnswers) {
            EXPECT_TRUE(stillOpen);
            EXPECT_FALSE(focusedButton);
            EXPECT_FALSE(anyDefault);
        }
    }
}

// An unasked notice stays up through typed keys; Escape closes it.
TEST(TQtDialogs, AnUnaskedNoticeTakesNoKeysTypedBeforeItShowed) {
    TQtDialogs dialogs;
    bool stillOpen = false;
    WhenModal([&](QWidget* box) {
        TypeInto(box, {Qt::Key_Space, Qt::Key_Return, Qt::Key_O});
        QApplication::processEvents();
        stillOpen = box->isVisible();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    dialogs.ShowNotice("a.s was deleted or moved by another program. Save writes it again.");
    EXPECT_TRUE(stillOpen);
}

// A progress box comes unasked: a space or an Enter typed as it appears does
// not press its Cancel; Escape does. Stopped, the same box says so in its
// place and size, with its Cancel no longer to be pressed.
TEST(TQtDialogs, AProgressBoxTakesNoTypedKeysAndStopsInPlace) {
    TQtDialogs dialogs;
    const std::unique_ptr<TProgress> progress = dialogs.ShowProgress("Replacing...", true);
    EXPECT_TRUE(progress->Step(1, 10));
    QProgressDialog* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) box = p;
    ASSERT_NE(box, nullptr);
    box->activateWindow();
    QApplication::processEvents();
    TypeInto(box, {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_C});
    EXPECT_TRUE(progress->Step(2, 10));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(progress->Step(3, 10));
    const QRect before = box->geometry();
    progress->Stopping("Stopping...");
    progress->Step(2, 10);
    EXPECT_EQ(box->labelText(), "Stopping...");
    EXPECT_EQ(box->geometry(), before);
    auto* cancel = box->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isEnabled());
}

// Save As asks before it replaces a file; answering No keeps the dialog open.
TEST(TQtDialogs, SaveDialogAsksBeforeReplacingAFile) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("old.s");
    ASSERT_TRUE(Put(FileNameFromQt(existing), "keep me\r\n"));
    const QString savedCurrent = QDir::currentPath();
    TQtDialogs dialogs;
    bool asked = false;
    bool stillOpen = false;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Save File As");
        dialog->selectFile(existing);
        WhenModal([&, dialog](QWidget* question) {
            auto* box = qobject_cast<QMessageBox*>(question);
            asked = box != nullptr;
            if (box != nullptr) Button(box, QMessageBox::No)->click();
            QTimer::singleShot(0, [&, dialog] {
                stillOpen = dialog->isVisible();
                dialog->reject();
            });
        });
        static_cast<QDialog*>(dialog)->accept();
    });
    const auto chosen = dialogs.SaveFileName("Save File As", {}, true);
    QDir::setCurrent(savedCurrent);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(Slurp(FileNameFromQt(existing)), "keep me\r\n");
}

// The open dialog takes a name of a file that does not exist (the read then
// fails), and it starts with the current file name.
TEST(TQtDialogs, OpenDialogStartsAtTheCurrentFileAndTakesAnyName) {
    QTemporaryDir dir;
    const QString current = dir.filePath("a.s");
    ASSERT_TRUE(Put(FileNameFromQt(current), ""));
    const QString savedCurrent = QDir::currentPath();
    TQtDialogs dialogs;
    QString startFolder;
    QStringList startSelection;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        startFolder = dialog->directory().absolutePath();
        startSelection = dialog->selectedFiles();
        dialog->selectFile(dir.filePath("typed-new.s"));
        static_cast<QDialog*>(dialog)->accept();
    });
    const auto chosen = dialogs.OpenFileName("Open File", FileNameFromQt(current));
    const QString afterwards = QDir::currentPath();
    QDir::setCurrent(savedCurrent);
    EXPECT_EQ(startFolder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(startSelection, QStringList{current});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, FileNameFromQt(dir.filePath("typed-new.s")));
    // The folder of the chosen file becomes the process's current one.
    EXPECT_EQ(afterwards, QDir(dir.path()).absolutePath());
}

// The Go to Line dialog: its caption, the field focused; a text it does not
// take is reported and the dialog stays for another try; Cancel gives nothing.
TEST(TQtDialogs, GoToLineDialogAsksAgainUntilItGetsALine) {
    TQtDialogs dialogs;
    QString caption, message;
    bool fieldFocused = false, stillOpen = false;
    WhenModal([&](QWidget* w) {
        caption = w->windowTitle();
        auto* field = w->findChild<QLineEdit*>("LineNumber");
        ASSERT_NE(field, nullptr);
        fieldFocused = QApplication::focusWidget() == field || w->focusWidget() == field;
        field->setText("9");
        WhenModal([&, w, field](QWidget* box) {
            message = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            QTimer::singleShot(0, [&, w, field] {
                stillOpen = w->isVisible();
                field->setText(" 3");
                QMetaObject::invokeMethod(w->findChild<QDialogButtonBox*>(), "accepted");
            });
        });
        QMetaObject::invokeMethod(w->findChild<QDialogButtonBox*>(), "accepted");
    });
    EXPECT_EQ(dialogs.AskLineNumber(5), 3);
    EXPECT_EQ(caption, "Go to Line");
    EXPECT_TRUE(fieldFocused);
    EXPECT_EQ(message, "Enter a line number from 1 to 5.");
    EXPECT_TRUE(stillOpen);

    WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(dialogs.AskLineNumber(5), std::nullopt);
}

}  // namespace
}  // namespace orbelin
