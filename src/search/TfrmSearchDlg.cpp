/*
 * Builds the Find and Replace dialog's widgets in code, labels them and passes the user's choices
 * on to the component held in Finder. The component prepares the dialog through the TSearchForm
 * methods (SetFinder, ShowMode, SetFindText, SetChoices) and then calls ShowModal. SetFinder
 * should come first: while Finder is null the handlers return at once and the history boxes get a
 * default-constructed guard. Every widget handler runs inside Guarded with the component's guard.
 * OK and Replace All first copy the current widget state into Finder and then call its FindNext,
 * ReplaceNext or ReplaceAll. Every close goes through done, which saves the three history lists.
 */
#include "search/TfrmSearchDlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/Blanks.h"

#include "common/MessageSink.h"
#include "search/TMRUComboBox.h"
#include "search/TRadioGroup.h"
#include "search/TmwFindReplaceDialog.h"

namespace orbelin {

namespace {

// Stored on each button as the dynamic property "Tag" and read back in AnyButtonClick, so one
// handler serves all three buttons.
enum TButtonTag { kTagOK = 0, kTagReplaceAll = 1, kTagCancel = 2 };

QPushButton* NewButton(QWidget* parent, const char* name, int tag) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("Tag", tag);
    return button;
}

// Each box gets its own section name, so the Find page, the Replace page's find box and its
// replace box keep separate lists.
TMRUComboBox* NewHistoryBox(QWidget* parent, const char* name, const char* section) {
    auto* box = new TMRUComboBox(parent);
    box->setObjectName(name);
    box->SetIniSection(section);
    return box;
}

}  // namespace

std::unique_ptr<TSearchForm> TfrmSearchDlg::Create() { return std::make_unique<TfrmSearchDlg>(); }

// The flags give a fixed-size dialog with only a title bar, system menu and close button, kept
// above other windows.
TfrmSearchDlg::TfrmSearchDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("frmSearchDlg");
    setModal(true);
    setFont(QFont("MS Sans Serif", 8));
    // CreateControls must run before FormCreate, because FormCreate sets texts and tab order on
    // the widgets it creates.
    CreateControls();
    FormCreate();
}

TfrmSearchDlg::~TfrmSearchDlg() = default;

void TfrmSearchDlg::CreateControls() {
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::Panel);
    Bevel1->setFrameShadow(QFrame::Sunken);

    Pager = new QTabWidget(this);
    Pager->setObjectName("Pager");

    tabFind = new QWidget;
    tabFind->setObjectName("tabFind");
    Label1 = new QLabel(tabFind);
    Label1->setObjectName("Label1");
    cboFind_Find = NewHistoryBox(tabFind, "cboFind_Find", "FIND_FIND");
    // The buddy lets a mnemonic in the label's text move focus to the history box.
    Label1->setBuddy(cboFind_Find);
    auto* findGrid = new QGridLayout(tabFind);
    findGrid->addWidget(Label1, 0, 0);
    findGrid->addWidget(cboFind_Find, 0, 1);
    findGrid->setColumnStretch(1, 1);
    findGrid->setRowStretch(1, 1);

    tabReplace = new QWidget;
    tabReplace->setObjectName("tabReplace");
    lblFind = new QLabel(tabReplace);
    lblFind->setObjectName("lblFind");
    lblReplace = new QLabel(tabReplace);
    lblReplace->setObjectName("lblReplace");
    cboRepl_Find = NewHistoryBox(tabReplace, "cboRepl_Find", "REPLACE_FIND");
    cboRepl_Repl = NewHistoryBox(tabReplace, "cboRepl_Repl", "REPLACE_REPLACE");
    lblFind->setBuddy(cboRepl_Find);
    lblReplace->setBuddy(cboRepl_Repl);
    auto* replaceGrid = new QGridLayout(tabReplace);
    replaceGrid->addWidget(lblFind, 0, 0);
    replaceGrid->addWidget(cboRepl_Find, 0, 1);
    replaceGrid->addWidget(lblReplace, 1, 0);
    replaceGrid->addWidget(cboRepl_Repl, 1, 1);
    replaceGrid->setColumnStretch(1, 1);

    Pager->addTab(tabFind, QString());
    Pager->addTab(tabReplace, QString());
    // All three boxes get the same minimum width, so the two pages line up when ShowMode swaps
    // them.
    for (TMRUComboBox* box : {cboFind_Find, cboRepl_Find, cboRepl_Repl}) box->setMinimumWidth(249);

    gboOptions = new QGroupBox(this);
    gboOptions->setObjectName("gboOptions");
    chCaseSensitive = new QCheckBox(gboOptions);
    chCaseSensitive->setObjectName("chCaseSensitive");
    chWholeWords = new QCheckBox(gboOptions);
    chWholeWords->setObjectName("chWholeWords");
    auto* optionsColumn = new QVBoxLayout(gboOptions);
    optionsColumn->addWidget(chCaseSensitive);
    optionsColumn->addWidget(chWholeWords);

    gboDirection = new TRadioGroup(QString(), this);
    gboDirection->setObjectName("gboDirection");
    gboScope = new TRadioGroup(QString(), this);
    gboScope->setObjectName("gboScope");
    gboOrigin = new TRadioGroup(QString(), this);
    gboOrigin->setObjectName("gboOrigin");

    btnOK = NewButton(this, "btnOK", kTagOK);
    btnOK->setDefault(true);
    btnReplaceAll = NewButton(this, "btnReplaceAll", kTagReplaceAll);
    btnCancel = NewButton(this, "btnCancel", kTagCancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Pager, 0, 0, 1, 2);
    grid->addWidget(gboOptions, 1, 0);
    grid->addWidget(gboDirection, 1, 1);
    grid->addWidget(gboScope, 2, 0);
    grid->addWidget(gboOrigin, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnReplaceAll);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // The dialog keeps the size its controls need: it cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // The bevel is sized to the whole client area in resizeEvent; lowering it keeps it behind
    // every other control.
    Bevel1->lower();

    // Only user clicks emit clicked; the setChecked calls in SetChoices do not, so preparing the
    // dialog does not write back into Finder.
    connect(chCaseSensitive, &QCheckBox::clicked, this, [this] { Guarded([this] { AnyOptionCheckBoxClick(); }); });
    connect(chWholeWords, &QCheckBox::clicked, this, [this] { Guarded([this] { AnyOptionCheckBoxClick(); }); });
    for (TRadioGroup* group : {gboDirection, gboScope, gboOrigin})
        group->OnClick = [this] { Guarded([this] { AnyGroupBoxItemClick(); }); };
    for (QPushButton* button : {btnOK, btnReplaceAll, btnCancel})
        connect(button, &QPushButton::clicked, this, [this, button] { Guarded([this, button] { AnyButtonClick(button); }); });
}

void TfrmSearchDlg::FormCreate() {
    // ShowMode later replaces this title with "Find" or "Replace".
    setWindowTitle(" Find and Replace");
    Pager->setTabText(Pager->indexOf(tabFind), "Find");
    Pager->setTabText(Pager->indexOf(tabReplace), "Replace");
    Label1->setText("Find:");
    lblFind->setText("Find:");
    lblReplace->setText("Replace:");
    gboOptions->setTitle(" Options ");
    chCaseSensitive->setText("Case Sensitive");
    chWholeWords->setText("Whole Words");
    gboDirection->setTitle(" Direction ");
    gboDirection->SetItems({"Forword", "Backword"});
    gboScope->setTitle(" Scope ");
    gboScope->SetItems({"Global", "Selected Text"});
    gboOrigin->setTitle(" Origin ");
    gboOrigin->SetItems({"From Cursor", "Entire Scope"});
    btnOK->setText("&OK");
    btnReplaceAll->setText("Replace &All");
    btnCancel->setText("&Cancel");

    // The buttons come first, so that a prefilled find text is searched for
    // with Enter; the page with the text boxes comes last.
    std::vector<QWidget*> order = {btnOK, btnReplaceAll, btnCancel, chCaseSensitive, chWholeWords};
    // The radio items are added group by group (Direction, Scope, Origin), and each group's items
    // in their item order.
    for (TRadioGroup* group : {gboDirection, gboScope, gboOrigin})
        for (int i = 0; i < group->ItemCount(); ++i) order.push_back(group->Item(i));
    order.insert(order.end(), {Pager, cboFind_Find, cboRepl_Find, cboRepl_Repl});
    // Each widget is chained to the one before it, so N widgets take N-1 setTabOrder calls.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void TfrmSearchDlg::Guarded(const std::function<void()>& handler) {
    // Without a Finder, the handler still runs, but under a default-constructed TGuard.
    RunGuarded(Finder != nullptr ? Finder->Guard() : TGuard(), handler);
}

// Before SetFinder, the dialog behaves as the Find dialog.
TMode TfrmSearchDlg::Mode() const { return Finder != nullptr ? Finder->Mode : moFind; }

// ---- Preparation by the component ----------------------------------------------

void TfrmSearchDlg::SetFinder(TmwFindReplaceDialog* finder) {
    Finder = finder;
    const TGuard guard = finder != nullptr ? finder->Guard() : TGuard();
    // The guard is handed to each history box here, so SetFinder must come before any history is
    // loaded or saved.
    for (TMRUComboBox* box : {cboFind_Find, cboRepl_Find, cboRepl_Repl}) box->SetGuard(guard);
}

void TfrmSearchDlg::ShowMode(TMode mode) {
    const bool replace = mode == moReplace;
    // Only the page for the mode is shown, and Replace All is only visible in Replace mode.
    Pager->setTabVisible(Pager->indexOf(tabFind), !replace);
    Pager->setTabVisible(Pager->indexOf(tabReplace), replace);
    btnReplaceAll->setVisible(replace);
    setWindowTitle(replace ? "Replace" : "Find");
    Pager->setCurrentWidget(replace ? tabReplace : tabFind);
}

std::vector<THistoryBox*> TfrmSearchDlg::HistoryBoxes() { return {cboFind_Find, cboRepl_Find, cboRepl_Repl}; }

void TfrmSearchDlg::SetFindText(const std::string& text) {
    cboFind_Find->SetText(text);
    // Both find boxes get the text, so it shows on whichever page ShowMode displays.
    cboRepl_Find->SetText(text);
}

void TfrmSearchDlg::SetChoices(const TSearchChoices& choices) {
    // The group's item order must match the order of each enum's values, since the value is used
    // directly as the item index.
    gboScope->SetItemIndex(choices.Scope);
    gboDirection->SetItemIndex(choices.Direction);
    gboOrigin->SetItemIndex(choices.Origin);
    chCaseSensitive->setChecked(choices.Options.Contains(opCaseSensitive));
    chWholeWords->setChecked(choices.Options.Contains(opWholeWords));
}

TSearchChoices TfrmSearchDlg::Choices() const {
    TSearchChoices choices;
    choices.Scope = static_cast<TScope>(gboScope->ItemIndex());
    choices.Direction = static_cast<TDirection>(gboDirection->ItemIndex());
    choices.Origin = static_cast<TOrigin>(gboOrigin->ItemIndex());
    if (chCaseSensitive->isChecked()) choices.Options.Include(opCaseSensitive);
    if (chWholeWords->isChecked()) choices.Options.Include(opWholeWords);
    return choices;
}

void TfrmSearchDlg::ShowModal() {
    // Tests set RunModal to drive the widgets in place of the event loop that exec() runs.
    if (RunModal) {
        RunModal(*this);
    } else {
        exec();
    }
}

// ---- Handlers ---------------------------------------------------------------------

void TfrmSearchDlg::FormShow() {
    if (Mode() == moFind) {
        if (cboFind_Find->Text().empty()) {
            cboFind_Find->setFocus();
        } else {
            btnOK->setFocus();
        }
    } else {
        if (cboRepl_Find->Text().empty()) {
            cboRepl_Find->setFocus();
        } else {
            cboRepl_Repl->setFocus();
        }
    }
}

// Rebuilds the whole option set from both boxes, so an option whose box is unchecked is dropped
// from Finder's Options.
void TfrmSearchDlg::AnyOptionCheckBoxClick() {
    if (Finder == nullptr) return;
    TOptions options;
    if (chCaseSensitive->isChecked()) options.Include(opCaseSensitive);
    if (chWholeWords->isChecked()) options.Include(opWholeWords);
    Finder->Options = options;
}

void TfrmSearchDlg::AnyGroupBoxItemClick() {
    if (Finder == nullptr) return;
    // A group with nothing chosen leaves its setting alone.
    if (gboScope->ItemIndex() >= 0) Finder->Scope = static_cast<TScope>(gboScope->ItemIndex());
    if (gboDirection->ItemIndex() >= 0) Finder->Direction = static_cast<TDirection>(gboDirection->ItemIndex());
    if (gboOrigin->ItemIndex() >= 0) Finder->Origin = static_cast<TOrigin>(gboOrigin->ItemIndex());
}

bool TfrmSearchDlg::SearchTextBlank() {
    // The Find page's box is checked in Find mode, the Replace page's find box otherwise; the
    // result depends only on IsBlank.
    const TMRUComboBox* box = Mode() == moFind ? cboFind_Find : cboRepl_Find;
    if (!IsBlank(box->Text())) return false;
    // Returning true makes the caller return before any search, so the dialog stays open.
    if (Finder != nullptr) Finder->Messages().ShowMessage("The search string can not be blank");
    return true;
}

void TfrmSearchDlg::AnyButtonClick(QPushButton* button) {
    if (Finder == nullptr) return;
    // Both sync calls come first, so the search uses the widgets' current state even when it was
    // set through SetChoices and never clicked.
    AnyOptionCheckBoxClick();
    AnyGroupBoxItemClick();
    // A tag outside the three known values falls through the switch and does nothing after the
    // sync.
    switch (button->property("Tag").toInt()) {
        case kTagOK:
            if (SearchTextBlank()) return;
            if (Mode() == moFind) {
                Finder->SetFindText(cboFind_Find->Text());
                Finder->FindNext();
            } else {
                Finder->SetFindText(cboRepl_Find->Text());
                Finder->ReplaceText = cboRepl_Repl->Text();
                Finder->ReplaceNext();
            }
            accept();
            break;
        case kTagReplaceAll:
            if (SearchTextBlank()) return;
            // Replace All always reads the Replace page's boxes, since its button is only visible
            // in Replace mode.
            Finder->SetFindText(cboRepl_Find->Text());
            Finder->ReplaceText = cboRepl_Repl->Text();
            Finder->ReplaceAll();
            accept();
            break;
        case kTagCancel:
            reject();
            break;
    }
}

void TfrmSearchDlg::FormClose() {
    // The lists are saved in the order find box, replace page's find box, replace box.
    for (TMRUComboBox* box : {cboFind_Find, cboRepl_Find, cboRepl_Repl}) box->SaveHistory();
}

void TfrmSearchDlg::done(int result) {
    // A list that cannot be stored is reported, but must not keep the user
    // from closing the dialog.
    struct TCloseAnyway {
        TfrmSearchDlg* dialog;
        int result;
        ~TCloseAnyway() { dialog->QDialog::done(result); }
    } closeAnyway{this, result};
    Guarded([this] { FormClose(); });
}

// ---- Events -----------------------------------------------------------------------

void TfrmSearchDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when the window is
    // restored, so FormShow sets focus only when the application shows the dialog.
    if (!e->spontaneous()) Guarded([this] { FormShow(); });
}

void TfrmSearchDlg::keyPressEvent(QKeyEvent* e) {
    // Esc is the Cancel button, with everything its click does.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // click() emits clicked, so Esc goes through AnyButtonClick, which also syncs the settings
        // into Finder before reject.
        btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmSearchDlg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The bevel is resized with the dialog so that it always covers the full client area.
    Bevel1->setGeometry(rect());
}

}  // namespace orbelin
