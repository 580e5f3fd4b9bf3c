// The completion list with the real editor view, in a window of its own.
#include <QInputMethodEvent>
#include <QTest>

#include "CompletionTestSupport.h"
#include "editview/TmwEditView.h"

namespace orbelin {
namespace {

class CompletionListTest : public ::testing::Test {
protected:
    void SetUp() override {
        App()->SetDialogs(&dialogs);
        window.resize(640, 400);
        editor = new TmwEditView(&window);
        editor->setGeometry(0, 0, 640, 400);
        editor->SetFont(QFont("Courier New", 10));
        list = new TktTextCompletion(&window);
        list->SetItemHeight(13);
        list->setGeometry(496, 272, 121, 95);
        list->SetEditor(editor);
        list->SetGuard(Guarded);  // as the program does: errors go to the error box
        list->SetItems({"DUPDUP", "DROP", "DUP"});
        window.show();
    }
    void TearDown() override { App()->SetDialogs(nullptr); }

    TmwCustomEdit& Core() { return editor->Editor(); }
    void SetLine(const std::string& text, int caretColumn) {
        Core().LoadFromBytes(text);
        Core().SetCaretXY(TPoint{caretColumn, 1});
    }
    std::string Selected() const {
        const int i = list->ItemIndex();
        return i < 0 ? "<none>" : list->Items()[static_cast<std::size_t>(i)];
    }

    TRecordingDialogs dialogs;
    QWidget window;
    TmwEditView* editor = nullptr;
    TktTextCompletion* list = nullptr;
};

TEST_F(CompletionListTest, EntriesSortIgnoringCaseAndKeepDuplicates) {
    list->SetItems({"swap", "DUP", "drop", "Dup", "", "DROP", "\xC9T", "\xE9t", "zz"});
    EXPECT_EQ(list->Items(), (std::vector<std::string>{"", "drop", "DROP", "DUP", "Dup", "swap", "zz", "\xC9T", "\xE9t"}));
    EXPECT_EQ(list->count(), 9);
    EXPECT_EQ(list->item(7)->text(), QString::fromUtf8("\xC3\x89T"));
    EXPECT_EQ(list->ItemIndex(), -1);

    list->AddItem("Drop");
    list->AddItem("a");
    EXPECT_EQ(list->Items(), (std::vector<std::string>{"", "a", "drop", "DROP", "Drop", "DUP", "Dup", "swap", "zz", "\xC9T", "\xE9t"}));
    EXPECT_EQ(list->item(4)->text(), "Drop");
}

TEST_F(CompletionListTest, SettingsAsTheHostGivesThem) {
    TktTextCompletion fresh(&window);
    EXPECT_EQ(fresh.VisibleLines(), 6);
    EXPECT_TRUE(fresh.IntegralHeight());
    EXPECT_FALSE(fresh.isVisibleTo(&window));
    EXPECT_EQ(fresh.Editor(), nullptr);

    for (auto [given, stored] : {std::pair{0, 1}, {1, 1}, {2, 2}, {255, 255}}) {
        fresh.SetVisibleLines(static_cast<std::uint8_t>(given));
        EXPECT_EQ(fresh.VisibleLines(), stored) << given;
    }

    // Without an editor there is nothing to wait for.
    fresh.ShowAtCaret();
    EXPECT_FALSE(fresh.isVisibleTo(&window));
    EXPECT_FALSE(fresh.Waiting());

    fresh.SetEditor(editor);
    fresh.SetEditor(nullptr);
    EXPECT_EQ(fresh.Editor(), editor);
}

TEST_F(CompletionListTest, ClosingCharacters) {
    const std::string closing = "().:<=>[]";
    for (int c = 0; c < 256; ++c) {
        const bool expected = c <= 32 || closing.find(char(c)) != std::string::npos;
        EXPECT_EQ(TktTextCompletion::IsClosingCharacter(static_cast<unsigned char>(c)), expected) << c;
    }
}

TEST_F(CompletionListTest, WordBeforeTheCaret) {
    const struct {
        std::string line;
        int caret;
        std::string word;
    } cases[] = {
        {"  DU", 5, "DU"},
        {":: #1A\xAB" "2", 9, "#1A\xAB" "2"},  // "#", "«" and digits belong to a word
        {"::", 3, ""},                       // ":" ends one
        {"x(DUP", 6, "DUP"},
        {"A.B>C", 5, ""},
        {"A.B>C", 6, "C"},
        {"DUPDUP", 4, "DUP"},                // only what stands before the caret
        {"DUP", 1, ""},
        {"a b", 3, ""},                      // right after a blank
        {"\tDUP", 5, "DUP"},
        {"ab", 3, "ab"},
        {"ab", 4, ""},                       // beyond the end of the line
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        SetLine(c.line, c.caret);
        EXPECT_EQ(list->GetCurrentWord(), c.word) << c.line << " @" << c.caret;
    }
    TktTextCompletion unlinked(&window);
    EXPECT_EQ(unlinked.GetCurrentWord(), "");
}

// Keys typed into the open list, then the line, the caret and the state after.
TEST_F(CompletionListTest, TypingAndChoosing) {
    const struct {
        const char* what;
        std::string line;
        int caret;
        QString typed;  // "\r" is Enter, "\x1b" Escape, "\b" Backspace
        std::string afterFirstKey;
        std::string result;
        int caretAfter;
    } cases[] = {
        // The search starts at the second entry and looks at the first last.
        {"D then R", "", 1, "DR\r", "DUP", "DROP", 5},
        {"D", "", 1, "D\r", "DUP", "DUP", 4},
        {"lower case d", "", 1, "d\r", "DUP", "DUP", 4},
        {"DUPD", "", 1, "DUPD\r", "DUP", "DUPDUP", 7},
        // The first entry is selected on opening, whatever word stands there.
        {"Enter at once", "  DU", 5, "\r", "DROP", "  DROP", 7},
        {"completing DU", "  DU", 5, "P\r", "DUP", "  DUP", 6},
        // No entry begins with the word: the selection stays, Enter takes it.
        {"no match", "  DU", 5, "X\r", "DROP", "  DROP", 7},
        {"#, \xAB and digits", ":: #", 5, QString::fromUtf8("1\xC2\xAB" "2\r"), "DROP", ":: DROP", 8},
        {"after ::", "::", 3, "\r", "DROP", "::DROP", 7},
        {"beyond the end", "ab", 5, "\r", "DROP", "ab  DROP", 9},
        {"beyond the end, typing", "ab", 5, "D\r", "DUP", "ab  DUP", 8},
        // Characters that end a word are typed and close the list.
        {"space", "DU", 3, " ", "DROP", "DU ", 4},
        {"parenthesis", "DU", 3, "(", "DROP", "DU(", 4},
        {"colon", "x", 2, ":", "DROP", "x:", 3},
        // Control characters close it and the editor ignores them.
        {"Escape", "DU", 3, "\x1b", "DUP", "DU", 3},
        {"Backspace", "DU", 3, "\b", "DUP", "DU", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLine(c.line, c.caret);
        Core().SetModified(false);
        std::string afterFirst;
        WhileOpen(*list, [&] {
            EXPECT_TRUE(list->isVisible());
            EXPECT_EQ(Selected(), "DROP");
            for (int i = 0; i < c.typed.size(); ++i) {
                const QChar key = c.typed[i];
                if (key == '\r')
                    QTest::keyClick(list, Qt::Key_Return);
                else if (key == '\x1b')
                    QTest::keyClick(list, Qt::Key_Escape);
                else if (key == '\b')
                    QTest::keyClick(list, Qt::Key_Backspace);
                else
                    TypeKeys(list, QString(key));
                if (i == 0) afterFirst = Selected();
            }
        });
        EXPECT_EQ(afterFirst, c.afterFirstKey);
        EXPECT_EQ(Core().LineText(1), c.result);
        EXPECT_EQ(Core().CaretXY(), (TPoint{c.caretAfter, 1}));
        EXPECT_EQ(Core().Modified(), c.result != c.line);
        EXPECT_FALSE(list->isVisible());
        EXPECT_FALSE(list->Waiting());
        EXPECT_FALSE(Core().SelAvail());
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CompletionListTest, ArrowsMoveTheSelectionAndChoosingIsOneUndoStep) {
    SetLine("  DU", 5);
    WhileOpen(*list, [&] {
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(Selected(), "DUPDUP");
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(Selected(), "DUP");
        QTest::keyClick(list, Qt::Key_End);
        EXPECT_EQ(Selected(), "DUPDUP");
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_TRUE(list->isVisible());
        QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_EQ(Core().LineText(1), "  DUP");

    Core().Undo();
    EXPECT_EQ(Core().LineText(1), "  DU");
    EXPECT_EQ(Core().CaretXY(), (TPoint{5, 1}));
    Core().Redo();
    EXPECT_EQ(Core().LineText(1), "  DUP");
}

TEST_F(CompletionListTest, WithoutAWordTheEntryReplacesTheEditorsSelection) {
    SetLine("abc xyz", 1);
    Core().MoveCaret(TPoint{8, 1}, false);
    Core().MoveCaret(TPoint{5, 1}, true);  // "xyz" selected, the caret after the blank
    ASSERT_EQ(list->GetCurrentWord(), "");
    WhileOpen(*list, [&] { QTest::keyClick(list, Qt::Key_Return); });
    EXPECT_EQ(Core().LineText(1), "abc DROP");
}

TEST_F(CompletionListTest, DoubleClickChoosesTheRowUnderThePointer) {
    SetLine("x DU", 5);
    WhileOpen(*list, [&] {
        const QRect row = list->visualItemRect(list->item(2));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    });
    EXPECT_EQ(Core().LineText(1), "x DUPDUP");
    EXPECT_FALSE(list->isVisible());
}

TEST_F(CompletionListTest, ChoosingWithNothingSelectedShowsTheIndexError) {
    list->SetItems({});
    SetLine("  DU", 5);
    WhileOpen(*list, [&] {
        EXPECT_EQ(list->ItemIndex(), -1);
        QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"List index out of bounds (-1)"});
    EXPECT_EQ(Core().LineText(1), "  DU");
    EXPECT_EQ(Core().SelText(), "DU");
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(Core().Modified());

    // Directly, the error is an exception.
    list->SetItems({"DUP"});
    EXPECT_THROW(list->InsertSelected(), EListError);
}

// A character composed with a dead key arrives through the input method.
TEST_F(CompletionListTest, ComposedCharactersAreTypedToo) {
    list->SetItems({"DROP", "\xC9TAT", "\xC9T"});
    SetLine("", 1);
    WhileOpen(*list, [&] {
        QInputMethodEvent composed;
        composed.setCommitString(QString::fromUtf8("\xC3\xA9"));
        QApplication::sendEvent(list, &composed);
        QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_EQ(Core().LineText(1), "\xC9T");  // the second entry is looked at first
}

TEST_F(CompletionListTest, ReadOnlyEditorChangesNothing) {
    SetLine("  DU", 5);
    Core().SetReadOnly(true);
    WhileOpen(*list, [&] {
        TypeKeys(list, "P");
        EXPECT_EQ(Selected(), "DUP");  // the word is still DU
        QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_EQ(Core().LineText(1), "  DU");
    EXPECT_FALSE(list->isVisible());
}

TEST_F(CompletionListTest, OpensJustBelowTheCaret) {
    Core().LoadFromBytes("line one\nline two\n    DU");
    Core().SetCaretXY(TPoint{7, 3});
    list->SetVisibleLines(6);
    ASSERT_LT(editor->FontHeight(), 0);
    QRect shown;
    bool onTop = false;
    WhileOpen(*list, [&] {
        shown = list->geometry();
        QWidget* top = window.childAt(shown.center());
        onTop = top == list || list->isAncestorOf(top);
        QTest::keyClick(list, Qt::Key_Escape);
    });
    const TPoint caret = editor->CaretPixelPos();
    const QPoint at = editor->viewport()->mapTo(&window, QPoint(caret.x, caret.y));
    EXPECT_EQ(shown.topLeft(), QPoint(at.x(), at.y() - editor->FontHeight() + 1));
    EXPECT_GT(shown.top(), editor->viewport()->mapTo(&window, editor->CaretRect().topLeft()).y());
    EXPECT_EQ(shown.width(), 121);
    // Six whole rows of 13 pixels inside the frame.
    EXPECT_EQ(shown.height(), 6 * 13 + 2 * list->frameWidth());
    EXPECT_TRUE(onTop);
}

// Where the list would not be whole inside the editor's text area it opens
// above the caret's line, or moves left; elsewhere it stays just below the caret.
TEST_F(CompletionListTest, OpensWhereItIsWholeInsideTheEditor) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += std::string(120, 'x') + "\n";
    Core().LoadFromBytes(text);
    list->SetVisibleLines(6);
    const int lastVisible = Core().TopLine() + editor->viewport()->height() / editor->LineHeight() - 1;
    // A column still in view whose list would pass the right edge.
    const int nearRight = (editor->viewport()->width() - 60) / editor->CharWidth();
    const struct {
        const char* where;
        int column, line;
        bool above, movedLeft;
    } cases[] = {
        {"middle", 7, 3, false, false},
        {"last visible line", 7, lastVisible, true, false},
        {"right edge", nearRight, 3, false, true},
        {"bottom right corner", nearRight, lastVisible, true, true},
    };
    const QRect area(editor->viewport()->mapTo(&window, QPoint(0, 0)), editor->viewport()->size());
    for (const auto& c : cases) {
        Core().SetCaretXY(TPoint{c.column, c.line});
        QRect shown;
        WhileOpen(*list, [&] {
            shown = list->geometry();
            QTest::keyClick(list, Qt::Key_Escape);
        });
        const TPoint caret = editor->CaretPixelPos();
        const QPoint at = editor->viewport()->mapTo(&window, QPoint(caret.x, caret.y));
        const int below = at.y() - editor->FontHeight() + 1;
        EXPECT_TRUE(area.contains(shown)) << c.where;
        EXPECT_EQ(shown.top(), c.above ? at.y() - 1 - shown.height() : below) << c.where;
        EXPECT_EQ(shown.left(), c.movedLeft ? area.right() + 1 - shown.width() : at.x()) << c.where;
        EXPECT_EQ(shown.size(), QSize(121, 6 * 13 + 2 * list->frameWidth())) << c.where;
    }
}

// An editor too low for the list on either side of the caret: the list takes
// the roomier side, shortened to whole rows, inside the editor's text area with
// its selected first row showing.
TEST_F(CompletionListTest, InATinyEditorTheListShortensInsideIt) {
    Core().LoadFromBytes("a\nb\nc\nDU\n");
    editor->setGeometry(0, 30, 150, 60);
    const QRect area(editor->viewport()->mapTo(&window, QPoint(0, 0)), editor->viewport()->size());
    for (const int line : {1, 2, 3, 4}) {
        Core().SetCaretXY(TPoint{3, line});
        Core().EnsureCursorPosVisible();
        QRect shown;
        WhileOpen(*list, [&] {
            shown = list->geometry();
            QTest::keyClick(list, Qt::Key_Escape);
        });
        EXPECT_TRUE(area.contains(shown)) << line << ": " << shown.y() << "+" << shown.height();
        EXPECT_GE(shown.height(), 13 + 2 * list->frameWidth()) << line;
        EXPECT_LT(shown.height(), 6 * 13 + 2 * list->frameWidth()) << line;
    }
}

// Rows of 10 pixels in a frame of 2: a list of 8 rows is 82 pixels high.
TEST(CompletionPlacement, TheListShowsWholeOrWithItsSelectedRowInsideTheArea) {
    const QRect area(0, 20, 300, 100);  // rows 20 to 119
    const struct {
        const char* what;
        int caretLeft, rowTop, belowTop;
        QSize list;
        QRect expected;
    } cases[] = {
        {"below", 10, 20, 32, {50, 82}, {10, 32, 50, 82}},
        {"above", 10, 110, 122, {50, 82}, {10, 28, 50, 82}},
        {"neither, more room above", 10, 66, 78, {50, 82}, {10, 24, 50, 42}},
        {"neither, more room below", 10, 54, 66, {50, 82}, {10, 66, 50, 52}},
        {"neither, equal room: below", 10, 64, 76, {50, 82}, {10, 76, 50, 42}},
        {"too wide for the right edge", 280, 20, 32, {50, 82}, {250, 32, 50, 82}},
        {"wider than the area", 200, 20, 32, {400, 12}, {0, 32, 400, 12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TktTextCompletion::PlaceAtCaret(area, c.caretLeft, c.rowTop, c.belowTop, c.list, 10, 2), c.expected)
            << c.what;
    // An area lower than one row: the one row starts at its top, wherever the caret is.
    const QRect low(0, 20, 300, 8);
    for (const int rowTop : {20, 25})
        EXPECT_EQ(TktTextCompletion::PlaceAtCaret(low, 10, rowTop, rowTop + 12, {50, 82}, 10, 2),
                  QRect(10, 20, 50, 12))
            << rowTop;
}

// The wait runs the whole program, which may destroy the editor meanwhile:
// the list then acts as with no editor instead of reaching into it.
TEST_F(CompletionListTest, AnEditorDestroyedDuringTheWaitIsLetGo) {
    SetLine("DU", 3);
    WhileOpen(*list, [&] {
        delete editor;
        editor = nullptr;
        EXPECT_EQ(list->Editor(), nullptr);
        EXPECT_EQ(list->GetCurrentWord(), "");
        TypeKeys(list, "(");
    });
    EXPECT_FALSE(list->Waiting());
    EXPECT_FALSE(list->isVisible());
}

TEST_F(CompletionListTest, TabLeavesTheListOpenWhileTheEditorHasTheFocus) {
    SetLine("DU", 3);
    QApplication::setActiveWindow(&window);
    bool stayed = false;
    QWidget* focusAfterTab = nullptr;
    WhileOpen(*list, [&] {
        EXPECT_EQ(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Tab);
        focusAfterTab = QApplication::focusWidget();
        TypeKeys(editor, "X");
        stayed = list->isVisible() && list->Waiting();
        QTest::keyClick(list, Qt::Key_Escape);
    });
    EXPECT_EQ(focusAfterTab, editor);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Core().LineText(1), "DUX");
    EXPECT_EQ(QApplication::focusWidget(), editor);
}

TEST_F(CompletionListTest, ASecondShowingInsideTheFirstEndsWithIt) {
    SetLine("DU", 3);
    int returned = 0;
    WhileOpen(*list, [&] {
        Core().SetCaretXY(TPoint{1, 1});
        WhileOpen(*list, [&] {
            EXPECT_EQ(Selected(), "DROP");
            TypeKeys(list, "(");
        });
        ++returned;
    });
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(Core().LineText(1), "(DU");
    EXPECT_FALSE(list->Waiting());
    EXPECT_FALSE(list->isVisible());
}

TEST_F(CompletionListTest, QuittingTheApplicationEndsTheWait) {
    SetLine("DU", 3);
    bool returned = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        list->ShowAtCaret();
        returned = true;
    });
    QCoreApplication::exec();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(list->Closing());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(Core().LineText(1), "DU");
}

}  // namespace
}  // namespace orbelin
