// Every dialog of the program asks the window manager for a title and a close
// button only: minimising a dialog that blocks the main window would hide the
// main window with it, and maximising a small dialog helps nobody.
// And the definitions list: a labelled filter, columns as wide as their names.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include "app/TAboutBox.h"
#include "app/TDefinitionsDialog.h"
#include "app/TFontChooser.h"
#include "app/TQtDialogs.h"
#include "app/Tfrm_options.h"
#include "editor/TmwCustomEdit.h"
#include "search/TfrmSearchDlg.h"

namespace orbelin {
namespace {

// The flags of the next modal widget to open, which is then closed.
void RecordNextModal(Qt::WindowFlags& flags) {
    QTimer::singleShot(0, [&flags] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            RecordNextModal(flags);
            return;
        }
        flags = modal->windowFlags();
        modal->close();
    });
}

TEST(DialogWindows, EveryDialogHasACloseButtonAndNoMinimiseOrMaximise) {
    TmwCustomEdit editor;
    TQtDialogs dialogs;
    const struct {
        const char* dialog;
        std::function<Qt::WindowFlags()> flags;
    } cases[] = {
        {"Editor Options", [&] { return Tfrm_options(editor).windowFlags(); }},
        {"About", [] { return TAboutBox().windowFlags(); }},
        {"Definitions", [] { return TDefinitionsDialog({}).windowFlags(); }},
        {"Find and Replace", [] { return TfrmSearchDlg().windowFlags(); }},
        {"Font", [] { return TFontChooser().windowFlags(); }},
        {"Go to Line",
         [&] {
             Qt::WindowFlags flags;
             RecordNextModal(flags);
             dialogs.AskLineNumber(10);
             return flags;
         }},
        {"message",
         [&] {
             Qt::WindowFlags flags;
             RecordNextModal(flags);
             dialogs.ShowMessage("Hello.");
             return flags;
         }},
        {"error",
         [&] {
             Qt::WindowFlags flags;
             RecordNextModal(flags);
             dialogs.ShowError("Broken.");
             return flags;
         }},
        {"question",
         [&] {
             Qt::WindowFlags flags;
             RecordNextModal(flags);
             dialogs.AskYesNoCancel("Save?", "Caption");
             return flags;
         }},
        {"progress",
         [&] {
             const std::unique_ptr<TProgress> progress = dialogs.ShowProgress("Working");
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (w->inherits("QProgressDialog")) return w->windowFlags();
             return Qt::WindowFlags();
         }},
    };
    for (const auto& c : cases) {
        const Qt::WindowFlags flags = c.flags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog) << c.dialog;
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << c.dialog;
        EXPECT_TRUE(flags & Qt::WindowTitleHint) << c.dialog;
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << c.dialog;
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << c.dialog;
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << c.dialog;
    }
}

TEST(DefinitionsDialog, FilterHasALabelAndColumnsFitTheLongestName) {
    std::vector<TDefinition> definitions;
    for (int i = 1; i <= 1500; ++i) definitions.push_back({"NAME" + std::to_string(i), i, 10, ""});
    const std::string longName = "A_RATHER_LONG_NAME_FOR_A_SECONDARY_THAT_DOES_MANY_THINGS";
    definitions.push_back({longName, 123456, 10, "( ob -> ob' )"});
    TDefinitionsDialog dialog(definitions);
    dialog.show();

    const auto* label = dialog.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "&Filter:");
    EXPECT_EQ(label->buddy(), dialog.Filter());

    QTreeView* list = dialog.List();
    const QFontMetrics metrics(list->font());
    EXPECT_GT(list->columnWidth(0), metrics.horizontalAdvance(QString::fromStdString(longName)));
    EXPECT_GT(list->columnWidth(1), metrics.horizontalAdvance("123456"));

    // Filtering to short names narrows the column again.
    dialog.Filter()->setText("NAME12");
    EXPECT_LT(list->columnWidth(0), metrics.horizontalAdvance(QString::fromStdString(longName)));
    EXPECT_GT(list->columnWidth(0), metrics.horizontalAdvance("NAME1234"));
}

// A long list (a large library's 360,000 definitions) is a view over the
// rows, not an item per row: the dialog opens with every row and filters to
// the matching ones, in document order; Enter chooses the selected one.
TEST(DefinitionsDialog, ALongListFiltersItsRows) {
    std::vector<TDefinition> definitions;
    for (int i = 0; i < 360000; ++i) definitions.push_back({"WORD" + std::to_string(i), i + 1, 10, ""});
    TDefinitionsDialog dialog(definitions);
    QAbstractItemModel* rows = dialog.List()->model();
    EXPECT_EQ(rows, &dialog.Rows()) << "the list shows the filter model";
    EXPECT_EQ(rows->rowCount(), 360000);
    EXPECT_EQ(dialog.List()->currentIndex().row(), 0);
    dialog.Filter()->setText("word35999");
    ASSERT_EQ(rows->rowCount(), 11);  // WORD35999 and WORD359990 .. WORD359999
    EXPECT_EQ(rows->index(0, 0).data().toString(), "WORD35999");
    EXPECT_EQ(rows->index(0, 1).data().toString(), "36000");
    EXPECT_EQ(rows->index(10, 0).data().toString(), "WORD359999");
    dialog.Filter()->setText("word359998");
    ASSERT_EQ(rows->rowCount(), 1);
    emit dialog.Filter()->returnPressed();
    ASSERT_TRUE(dialog.Chosen().has_value());
    EXPECT_EQ(dialog.Chosen()->Line, 359999);
}

}  // namespace
}  // namespace orbelin
