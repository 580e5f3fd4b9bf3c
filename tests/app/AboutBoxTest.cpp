#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/ProgramIcon.h"
#include "app/TAboutBox.h"

namespace orbelin {
namespace {

TEST(TAboutBox, ShowsTheIconAndAReadOnlyCredit) {
    QApplication::setWindowIcon(ProgramIcon());
    TAboutBox box;
    EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
    EXPECT_TRUE(box.OKButton->isDefault());

    // The credit text can be selected and copied, not changed.
    EXPECT_TRUE(box.Memo1->isReadOnly());
    EXPECT_TRUE(box.Memo1->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(box.Memo1->toPlainText().isEmpty());

    // Shown twice, the same content; OK closes it.
    const QString credits = box.Memo1->toPlainText();
    for (int i = 0; i < 2; ++i) {
        box.show();
        EXPECT_EQ(box.Memo1->toPlainText(), credits);
        box.OKButton->click();
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), QDialog::Accepted);
    }
}

}  // namespace
}  // namespace orbelin
