#pragma once
// The about box: the program's icon, name, version and a credit text that can be
// selected and copied but not edited. Modal, created once and shown again for
// every use; nothing in it depends on the document.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orbelin {

class TAboutBox : public QDialog {
public:
    static constexpr const char* kVersion = "Version: 1.0";
    static const char* const kCredits;

    explicit TAboutBox(QWidget* parent = nullptr);

    // Takes the application's icon for the picture.
    void FormCreate();

    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QPlainTextEdit* Memo1;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace orbelin
