#pragma once
// The editor options dialog: the number of undo levels and the tab width of the
// main window's editor. Modal, created once and shown again for every use; each
// showing starts from the editor's present values, and only OK applies them.

#include <string>

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace orbelin {

class TmwCustomEdit;

// A four-digit field as its text reads back: empty positions before the first
// digit are dropped and every later one reads as a blank ("_1_2" gives "1 2").
std::string MaskedFieldText(const std::string& displayText);

// The trimmed text as a decimal integer; throws EConvertError
// "'%s' is not a valid integer value" (with the trimmed text) otherwise.
int StrToInt(const std::string& text);

class Tfrm_options : public QDialog {
public:
    explicit Tfrm_options(TmwCustomEdit& editor, QWidget* parent = nullptr);

    // Fills the fields from the editor and puts the focus in the Undo Levels
    // field with its text selected; runs each time the dialog is shown.
    void FormActivate();
    // Applies the undo levels, then the tab width. A field that does not convert
    // throws; what was applied before it stays applied.
    void BitBtn1Click();

    QLineEdit* MaskEdit1;  // undo levels
    QLineEdit* MaskEdit2;  // tab width
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    TmwCustomEdit& editor_;
};

}  // namespace orbelin
