#pragma once
// The font dialog: face, size, bold, italic, underline, strike-out and colour,
// with a sample. Qt's own font dialog offers no colour, hence this one.

#include <QDialog>

#include "app/TFontSpec.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace orbelin {

class TFontChooser : public QDialog {
public:
    explicit TFontChooser(QWidget* parent = nullptr);

    void SetFontSpec(const TFontSpec& spec);
    TFontSpec FontSpec() const;

    // Runs the dialog modally, starting from start; nothing when cancelled.
    static std::optional<TFontSpec> Choose(QWidget* parent, const TFontSpec& start);

private:
    void SelectColor(TColor color);
    void ColorActivated(int index);
    void UpdateSample();

    QComboBox* face_;
    QSpinBox* size_;
    QCheckBox* bold_;
    QCheckBox* italic_;
    QCheckBox* underline_;
    QCheckBox* strikeOut_;
    QComboBox* color_;
    QLabel* sample_;
    int customIndex_ = -1;  // the "Custom..." entry
    int lastColorIndex_ = 0;
};

}  // namespace orbelin
