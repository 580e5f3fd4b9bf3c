#pragma once
// TfrmSearchDlg: the modal Find / Replace dialog that FindReplace opens.
//
// The component (Finder) creates a fresh dialog for every Find or Replace,
// prepares it (see TSearchForm) and shows it; the dialog is destroyed when it
// has closed. Every change the user makes to the options, direction, scope or
// origin goes into Finder at once, so it stays also after Cancel. OK searches
// (or replaces) once and Replace All replaces every occurrence; both refuse a
// blank find text and keep the dialog open when the search fails, so that the
// user can change the settings and try again. However the dialog closes, its
// three history boxes store their lists, in their order.

#include <QDialog>
#include <functional>
#include <memory>

#include "search/TSearchForm.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace orbelin {

class TMRUComboBox;
class TRadioGroup;

class TfrmSearchDlg : public QDialog, public TSearchForm {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 351;
    static constexpr int kClientHeight = 287;

    // For SetFormFactory of the component.
    static std::unique_ptr<TSearchForm> Create();

    explicit TfrmSearchDlg(QWidget* parent = nullptr);
    ~TfrmSearchDlg() override;

    TmwFindReplaceDialog* Finder = nullptr;

    // Controls, as the dialog's design names them.
    QFrame* Bevel1 = nullptr;
    QTabWidget* Pager = nullptr;
    QWidget* tabFind = nullptr;
    QLabel* Label1 = nullptr;
    TMRUComboBox* cboFind_Find = nullptr;
    QWidget* tabReplace = nullptr;
    QLabel* lblFind = nullptr;
    QLabel* lblReplace = nullptr;
    TMRUComboBox* cboRepl_Find = nullptr;
    TMRUComboBox* cboRepl_Repl = nullptr;
    QGroupBox* gboOptions = nullptr;
    QCheckBox* chCaseSensitive = nullptr;
    QCheckBox* chWholeWords = nullptr;
    TRadioGroup* gboDirection = nullptr;
    TRadioGroup* gboScope = nullptr;
    TRadioGroup* gboOrigin = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnReplaceAll = nullptr;
    QPushButton* btnCancel = nullptr;

    // How ShowModal shows the dialog; exec() unless set. Tests drive the
    // widgets from here and close the dialog through them.
    std::function<void(TfrmSearchDlg&)> RunModal;

    // ---- TSearchForm ----------------------------------------------------------
    void SetFinder(TmwFindReplaceDialog* finder) override;
    void ShowMode(TMode mode) override;
    std::vector<THistoryBox*> HistoryBoxes() override;
    void SetFindText(const std::string& text) override;
    void SetChoices(const TSearchChoices& choices) override;
    TSearchChoices Choices() const override;
    void ShowModal() override;

    // ---- Handlers -------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormClose();
    void AnyOptionCheckBoxClick();
    void AnyGroupBoxItemClick();
    void AnyButtonClick(QPushButton* button);
    bool SearchTextBlank();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void CreateControls();
    void Guarded(const std::function<void()>& handler);
    TMode Mode() const;
};

}  // namespace orbelin
