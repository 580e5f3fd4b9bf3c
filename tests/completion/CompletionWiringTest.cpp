// The completion list in the real main window: Ctrl+E, the menu while it is
// open, and loading the entries on the window's first activation.
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "CompletionTestSupport.h"
#include "app/TAboutBox.h"
#include "app/TForm1.h"
#include "editview/TmwEditView.h"
#include "highlighter/HighlighterErrors.h"

namespace orbelin {
namespace {

// Returns true only when the file opens and every byte is written; the tests use it to write
// rplkeys.tok into the temporary folder, which is the current folder while a test runs.
bool Put(const QString& name, const std::string& bytes) {
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// Counts the activations the window itself receives.
class TActivationCounter : public QObject {
public:
    int count = 0;
    // Returning false lets the activation still reach the window, so counting does not change what
    // the window does on activation.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate) ++count;
        return false;
    }
};

// The program as it starts, in a folder of its own.
class CompletionWiringTest : public ::testing::Test {
protected:
    // Switching into the temporary folder makes the bare name rplkeys.tok resolve there; the
    // recording dialogs are installed before any window exists, so every error box of a test is
    // caught in dialogs.errors.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        App()->SetDialogs(&dialogs);
    }
    void TearDown() override {
        // The window goes first, while the dialogs and the temporary folder are still in place;
        // the rest undoes SetUp in reverse.
        form.reset();
        App()->SetDialogs(nullptr);
        QDir::setCurrent(savedDir_);
    }
    void Start() {
        // The window is made here rather than in SetUp so a test can write or leave out
        // rplkeys.tok first; the filter is installed at once, so activations.count sees every
        // activation.
        form = std::make_unique<TForm1>(dialogs);
        form->installEventFilter(&activations);
    }
    void ShowAndActivate() {
        form->show();
        // Activating the window is what loads the entries from rplkeys.tok, as
        // EntriesLoadOnTheFirstActivationOnly checks.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    TmwCustomEdit& Core() { return form->EditorCore(); }
    TktTextCompletion& List() { return *form->liste; }
    // Whether the key opens the list (closed again at once with Escape).
    bool KeyOpensList(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        bool opened = false;
        QTimer probe;
        probe.setSingleShot(true);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            opened = List().Waiting();
            if (opened) QTest::keyClick(&List(), Qt::Key_Escape);
        });
        // The zero timer can fire only inside an event loop run during the key click, which is
        // what an opened list does while it waits; if the key does not open it, keyClick returns
        // first and opened stays false.
        probe.start(0);
        QTest::keyClick(form->Editor, key, modifiers);
        return opened;
    }

    QTemporaryDir dir;
    TRecordingDialogs dialogs;
    TActivationCounter activations;
    std::unique_ptr<TForm1> form;

private:
    QString savedDir_;
};

TEST_F(CompletionWiringTest, ListIsSetUpOverTheEditor) {
    Start();
    EXPECT_EQ(form->liste->parentWidget(), form.get());
    EXPECT_EQ(List().Editor(), form->Editor);
    EXPECT_EQ(List().VisibleLines(), 6);
    EXPECT_EQ(List().ItemHeight(), 13);
    EXPECT_TRUE(List().IntegralHeight());
    EXPECT_EQ(List().width(), 121);
    EXPECT_EQ(List().font(), form->font());
    // The list starts hidden and is shown only by Ctrl+E.
    EXPECT_FALSE(List().isVisibleTo(form.get()));
}

TEST_F(CompletionWiringTest, OnlyCtrlEOpensTheList) {
    // Written before Start, because the entries are read when the window is first activated.
    ASSERT_TRUE(Put(dir.filePath("rplkeys.tok"), "DUP\r\nDROP\r\n"));
    Start();
    ShowAndActivate();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } cases[] = {
        {Qt::Key_E, Qt::ControlModifier, true},
        {Qt::Key_E, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_E, Qt::ShiftModifier | Qt::ControlModifier, false},
        {Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, false},  // AltGr on some systems
        {Qt::Key_E, Qt::GroupSwitchModifier, false},                // AltGr here
        {Qt::Key_E, Qt::ControlModifier | Qt::GroupSwitchModifier, false},
        {Qt::Key_E, Qt::ControlModifier | Qt::MetaModifier, false},
        {Qt::Key_E, Qt::NoModifier, false},
        {Qt::Key_D, Qt::ControlModifier, false},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty document, since keys that do not open the list may type
        // into it instead.
        Core().Clear();
        EXPECT_EQ(KeyOpensList(c.key, c.modifiers), c.opens) << c.key << " " << c.modifiers.toInt();
        // The probe's Escape has closed any list that opened, so none may still be visible before
        // the next case.
        EXPECT_FALSE(List().isVisible());
    }
}

TEST_F(CompletionWiringTest, CtrlEInAnEmptyDocumentAndChoosing) {
    ASSERT_TRUE(Put(dir.filePath("rplkeys.tok"), "SWAP\nDUP\nDROP\n"));
    Start();
    ShowAndActivate();
    WhileOpen(
        List(), [&] { QTest::keyClick(form->Editor, Qt::Key_E, Qt::ControlModifier); },
        [&] {
            EXPECT_EQ(List().ItemIndex(), 0);
            EXPECT_EQ(QApplication::focusWidget(), &List());
            TypeKeys(&List(), "s");
            QTest::keyClick(&List(), Qt::Key_Return);
        });
    EXPECT_EQ(Core().LineText(1), "SWAP");
    EXPECT_TRUE(Core().Modified());
    EXPECT_EQ(QApplication::focusWidget(), form->Editor);
}

TEST_F(CompletionWiringTest, MenuShortcutsAndASecondCtrlEWhileOpen) {
    ASSERT_TRUE(Put(dir.filePath("rplkeys.tok"), "DUP\nDROP\n"));
    Start();
    ShowAndActivate();
    for (char c : std::string("ab")) form->Editor->ExecuteCommand(ecChar, c);
    Core().SelectAll();
    QClipboard* clipboard = QGuiApplication::clipboard();
    QString copied;
    std::string pasted, undone;
    bool stayedOpen = false;
    int innerShown = 0;
    WhileOpen(
        List(), [&] { QTest::keyClick(form->Editor, Qt::Key_E, Qt::ControlModifier); },
        [&] {
            // The Edit menu's shortcuts act on the editor while the list has the focus.
            QTest::keyClick(&List(), Qt::Key_C, Qt::ControlModifier);
            copied = clipboard->text();
            // A clipboard text other than "ab" tells the paste apart from the copy; the undo after
            // it must bring "ab" back.
            clipboard->setText("XY");
            QTest::keyClick(&List(), Qt::Key_V, Qt::ControlModifier);
            pasted = Core().LineText(1);
            QTest::keyClick(&List(), Qt::Key_Z, Qt::ControlModifier);
            undone = Core().LineText(1);
            stayedOpen = List().isVisible() && QApplication::focusWidget() == &List();
            // Into the editor and Ctrl+E there: the list moves and waits again.
            QTest::keyClick(&List(), Qt::Key_Tab);
            form->Editor->ExecuteCommand(ecEditorBottom);
            form->Editor->ExecuteCommand(ecLineBreak);
            WhileOpen(
                List(), [&] { QTest::keyClick(form->Editor, Qt::Key_E, Qt::ControlModifier); },
                [&] {
                    ++innerShown;
                    EXPECT_EQ(List().ItemIndex(), 0);
                    QTest::keyClick(&List(), Qt::Key_Return);
                });
        });
    EXPECT_EQ(copied, "ab");
    EXPECT_EQ(pasted, "XY");
    EXPECT_EQ(undone, "ab");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(innerShown, 1);
    EXPECT_EQ(Core().LineText(2), "DROP");
    EXPECT_FALSE(List().Waiting());
    EXPECT_FALSE(List().isVisible());
}

TEST_F(CompletionWiringTest, EntriesLoadOnTheFirstActivationOnly) {
    // Line breaks of every kind, a blank line and a duplicate; no break at the end.
    ASSERT_TRUE(Put(dir.filePath("rplkeys.tok"), "SWAP\r\nDUP\n\nDROP\rDUP"));
    Start();
    EXPECT_TRUE(List().Items().empty());
    ShowAndActivate();
    // From "SWAP\r\nDUP\n\nDROP\rDUP": each of CRLF, LF and CR ends a line, the blank line and the
    // second DUP are kept, and the five entries come out sorted.
    const std::vector<std::string> loaded{"", "DROP", "DUP", "DUP", "SWAP"};
    EXPECT_EQ(List().Items(), loaded);
    EXPECT_EQ(activations.count, 1);

    // A changed file before the later activations: if the list held CHANGED afterwards, it would
    // have been loaded again.
    ASSERT_TRUE(Put(dir.filePath("rplkeys.tok"), "CHANGED\n"));
    // A modal dialog of the program, opened and closed.
    QTimer::singleShot(0, [&] {
        // This runs inside the About box's own modal loop, started by the trigger below, and
        // closes it.
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_EQ(about, form->AboutBox);
        about->accept();
    });
    form->MenuItem("AboutOrbelin1")->trigger();
    // Another window, and back.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    // At least 2, since returning from the dialog and from the other window may each activate the
    // window.
    EXPECT_GE(activations.count, 2);  // the window did come back to the front
    EXPECT_EQ(List().Items(), loaded);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CompletionWiringTest, MissingKeywordFile) {
    Start();
    ShowAndActivate();
    // No rplkeys.tok was written, so the first activation reports the missing file.
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot open file rplkeys.tok."});
    EXPECT_TRUE(List().Items().empty());

    // Ctrl+E still shows the (empty) list; choosing from it is the index error.
    dialogs.errors.clear();
    Core().LoadFromBytes("  DU");
    Core().SetCaretXY(TPoint{5, 1});
    WhileOpen(
        List(), [&] { QTest::keyClick(form->Editor, Qt::Key_E, Qt::ControlModifier); },
        [&] {
            EXPECT_EQ(List().count(), 0);
            QTest::keyClick(&List(), Qt::Key_Return);
        });
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"List index out of bounds (-1)"});
    // After the failed choice, the two letters before the caret are selected.
    EXPECT_EQ(Core().SelText(), "DU");

    // A failed load keeps what the list had.
    ASSERT_TRUE(Put(dir.filePath("rplkeys.tok"), "DUP\n"));
    // Called directly, FormActivate loads the file again even after the first activation, and an
    // exception from it reaches the test instead of an error box.
    form->FormActivate();
    ASSERT_EQ(List().Items(), std::vector<std::string>{"DUP"});
    QFile::remove(dir.filePath("rplkeys.tok"));
    EXPECT_THROW(form->FormActivate(), EFOpenError);
    EXPECT_EQ(List().Items(), std::vector<std::string>{"DUP"});
}

}  // namespace
}  // namespace orbelin
