/*
 * Checks the font dialog through its public calls and named child widgets: a spec set with
 * SetFontSpec comes back unchanged from FontSpec, ticked styles and a chosen colour reach the
 * spec, and the static Choose gives nothing on reject and the start spec on accept.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>

#include "app/TFontChooser.h"

namespace orbelin {
namespace {

// The dialog hands back exactly what it was given, whatever the desktop has
// installed and whether or not the colour is one of its named ones.
TEST(TFontChooser, GivesBackWhatItStartedWith) {
    // The default spec, a face no desktop has, all four style flags at once, and a colour value
    // that is none of the named ones.
    const TFontSpec specs[] = {
        TFontSpec{},
        {"Courier New", 14, 0, clBlack},
        {"MS Sans Serif", 12, fsItalic, clRed},
        {"No Such Face At All", 9, fsBold | fsItalic | fsUnderline | fsStrikeOut, clWindowText},
        {"Courier New", 10, fsUnderline, 0x00123456u},
    };
    TFontChooser dialog;
    for (const TFontSpec& spec : specs) {
        dialog.SetFontSpec(spec);
        EXPECT_EQ(dialog.FontSpec(), spec) << spec.Name;
    }
}

TEST(TFontChooser, OffersEveryStyleAndAColour) {
    TFontChooser dialog;
    dialog.SetFontSpec(TFontSpec{});
    dialog.findChild<QCheckBox*>("Bold")->setChecked(true);
    dialog.findChild<QCheckBox*>("StrikeOut")->setChecked(true);
    auto* color = dialog.findChild<QComboBox*>("Color");
    const int red = color->findText("Red");
    ASSERT_GE(red, 0);
    color->setCurrentIndex(red);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the test sends it itself.
    emit color->activated(red);
    const TFontSpec spec = dialog.FontSpec();
    EXPECT_EQ(spec.Style, fsBold | fsStrikeOut);
    EXPECT_EQ(spec.Color, clRed);
    // Face and size stay those of the default spec, since only style and colour were touched.
    EXPECT_EQ(spec.Name, "MS Sans Serif");
    EXPECT_EQ(spec.Size, 8);
}

TEST(TFontChooser, CancelGivesNothing) {
    // Runs once Choose's modal dialog starts its event loop, so the reject reaches that dialog and
    // Choose returns.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    EXPECT_FALSE(TFontChooser::Choose(nullptr, TFontSpec{}).has_value());

    const TFontSpec start{"Courier New", 11, fsBold, clNavy};
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->accept();
    });
    EXPECT_EQ(TFontChooser::Choose(nullptr, start), start);
}

}  // namespace
}  // namespace orbelin
