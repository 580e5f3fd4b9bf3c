#include "app/TForm1.h"

#include <ctime>
#include <exception>
#include <functional>

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "app/MainFormStorage.h"
#include "app/TAboutBox.h"
#include "app/TApplication.h"
#include "app/TBuildCommands.h"
#include "app/TDefinitionsDialog.h"
#include "app/TDialogs.h"
#include "app/TDocument.h"
#include "app/TDocumentJournal.h"
#include "app/TFormWindowAdapter.h"
#include "app/TPrintCommands.h"
#include "app/FileNames.h"
#include "app/TRecentFiles.h"
#include "app/WorkProgressBox.h"
#include "app/Tfrm_options.h"
#include "common/JumpPlacement.h"
#include "completion/TktTextCompletion.h"
#include "editview/TmwEditView.h"
#include "folding/FoldCommands.h"
#include "highlighter/KeywordFileSearch.h"
#include "recovery/RecoveryFolder.h"
#include "search/FindReplaceEditorLink.h"
#include "search/TfrmSearchDlg.h"
#include "search/TmwFindReplaceDialog.h"
#include "settings/Registry.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsFolder.h"
#include "structure/DelimiterMarks.h"
#include "structure/StructureCommands.h"

namespace orbelin {

namespace {

// Which attribute each Tag of the "&Syntax Colors" items colours; Tag 7 ("Set
// &Font") is the editor's font.
constexpr int kAttributeOfTag[] = {
    tkAsmComment,  // 0 Assembly > Comments
    tkAsmKey,      // 1 Assembly > Key
    tkAsmTxt,      // 2 Assembly > Text
    tkRplComment,  // 3 RPL > Coments
    tkRplKey,      // 4 RPL > Key
    tkRplTxt,      // 5 RPL > Text
    tkStringTxt,   // 6 Strings
};
constexpr int kEditorFontTag = 7;

// Where View > Line Numbers is kept.
const std::string& ViewKey() {
    static const std::string key = SettingsDataKey() + "\\View";
    return key;
}
constexpr const char* kLineNumbersValue = "LineNumbers";

}  // namespace

TForm1::TForm1(TDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      settingsFolder_(DefaultSettingsFolder()),
      keywordFolders_(KeywordSearchFolders()) {
    // The window itself. Its font is set before any child exists, so only the
    // children that do not choose their own (the completion list) inherit it.
    setObjectName("Form1");
    setWindowTitle(TApplication::Title);
    setFont(QFont("MS Sans Serif", 8));
    move(kLeft, kTop);
    resize(kWidth, kHeight);

    // Editor.
    Editor = new TmwEditView(this);
    Editor->setObjectName("Editor");
    setCentralWidget(Editor);
    Editor->SetFont(QFont("Courier New", 10), clWindowText);
    TmwCustomEdit& core = Editor->Editor();
    core.SetMaxUndo(10);
    core.SetTabWidth(8);
    core.SetReadOnly(false);
    core.SetInsertMode(true);
    Editor->SetWantTabs(true);
    Editor->SetDragDropEditing(true);
    Editor->SetShowScrollHint(true);
    Editor->SetOnKeyDown([this](int& key, Qt::KeyboardModifiers shift) { EditorKeyDown(key, shift); });

    // liste: hidden over the editor until Ctrl+E; its rows use the window's font.
    liste = new TktTextCompletion(this);
    liste->setObjectName("liste");
    liste->SetVisibleLines(6);
    liste->SetItemHeight(13);
    liste->SetIntegralHeight(true);
    liste->setGeometry(496, 272, 121, 95);

    // Menu.
    CreateMenu();

    // rplsyn.
    SetupHighlighter();

    // FindReplace; Scope, Direction, Mode, SaveTo and RootKey keep the class
    // defaults. Its dialog's history boxes share one list under Key.
    FindReplace = std::make_unique<TmwFindReplaceDialog>(dialogs_, settingsFolder_);
    FindReplace->Options = {opCaseSensitive, opWholeWords};
    FindReplace->Origin = orEntireScope;
    FindReplace->Key = SettingsDataKey();
    FindReplace->SetFormFactory(&TfrmSearchDlg::Create);
    FindReplace->SetGuard(Guarded);

    // Links between the components.
    Editor->SetHighLighter(&rplsyn);
    TieEditor(*FindReplace, *Editor);
    liste->SetEditor(Editor);
    liste->SetGuard(Guarded);

    document_ = std::make_unique<TDocument>(core, dialogs_, [this](const QString& caption) {
        setWindowTitle(caption);
    });
    journal_ = std::make_unique<TDocumentJournal>(core, dialogs_, DefaultRecoveryFolder());
    // Long edits (Replace All, Undo of many edits, indenting every line of a
    // large file) show their progress after a second and can be stopped.
    workProgress_ = std::make_unique<TWorkProgressBox>(dialogs_);
    core.SetWorkProgress(workProgress_.get());
    document_->SetJournal(journal_.get());
    printDialog1_ = std::make_unique<TPrintCommands>(core, dialogs_);
    // The window's settings, the recent files and the output panel share one
    // store, so that closing writes them together.
    settings_ = std::make_unique<TRegistryStore>(settingsFolder_);
    recentFiles_ = std::make_unique<TRecentFiles>(*settings_);
    document_->SetOnFileUsed([this](const TFileName& fileName) {
        // The file was opened or saved all the same: a failed write of the
        // list is reported and stops nothing.
        Guarded([&] { recentFiles_->Add(fileName); });
    });
    setAcceptDrops(true);
    SetupStructure();
    // FormStorage1 takes over the window's show, close and destroy events
    // (setVisible, closeEvent, the destructor).
    storedWindow_ = std::make_unique<TFormWindowAdapter>(*this);
    SetupBuild();
    CreateStatusBar();
    FormStorage1 = CreateFormStorage1(*settings_, *storedWindow_, rplsyn);
    FormCreate();

    AboutBox = new TAboutBox(this);
    frm_options = new Tfrm_options(core, this);
}

TForm1::~TForm1() {
    EditorCore().RemoveChangeHandler(statusHandler_);
    EditorCore().SetWorkProgress(nullptr);
    // A normal end: the unsaved edits were saved or given up by now.
    document_->Closed();
    document_->SetJournal(nullptr);
    // A window that goes without a close query still keeps its settings. No
    // error may leave a destructor: it goes to the error box here.
    Guarded([this] {
        TRegistryStore::TBatch batch(*settings_);
        FormStorage1->FormDestroy();
        batch.Commit();
    });
    // It keeps the window adapter and the store, which go before it otherwise.
    FormStorage1.reset();
    // The view asks the marks for every paint; they go before the view does.
    Editor->SetMarkProvider(nullptr);
    Editor->SetFoldProvider(nullptr);
}

TmwCustomEdit& TForm1::EditorCore() { return Editor->Editor(); }

void TForm1::SetupHighlighter() {
    rplsyn.SetMessageSink(&dialogs_);
    rplsyn.SetDefaultFilter(kDefaultFilter);
    rplsyn.SetOnToken([this](TmwCustomHighLighter& sender, TtkTokenKind kind, const std::string& text, int line) {
        rplsynToken(sender, kind, text, line);
    });
    const struct {
        TmwHighLightAttributes& attribute;
        TColor foreground;
        TFontStyles style;
    } attributes[] = {
        {rplsyn.AsmKey(), clGreen, fsBold},
        {rplsyn.AsmTxt(), clGreen, 0},
        {rplsyn.AsmComment(), clBlue, 0},
        {rplsyn.RplKey(), clWindowText, fsBold},
        {rplsyn.RplTxt(), clWindowText, 0},
        {rplsyn.RplComment(), clBlue, 0},
        {rplsyn.Space(), clWindowText, 0},
        {rplsyn.StringTxt(), clMaroon, 0},
    };
    for (const auto& a : attributes) {
        a.attribute.SetBackground(clWindow);
        a.attribute.SetForeground(a.foreground);
        a.attribute.SetStyle(a.style);
    }
    rplsyn.SetBaseRange(rsRPL);
    // A keyword file that exists but cannot be read must not keep the program
    // from starting: report it and go on without that language's keywords.
    const struct {
        void (TktRPLsyn::*load)(const std::string&);
        const char* file;
    } keywordFiles[] = {
        {&TktRPLsyn::SetAsmFile, kAsmFile},
        {&TktRPLsyn::SetRplFile, kRplFile},
    };
    for (const auto& keywords : keywordFiles) {
        try {
            (rplsyn.*keywords.load)(FindKeywordFile(keywords.file, keywordFolders_));
        } catch (...) {
            dialogs_.ShowError(ErrorText(std::current_exception()));
        }
    }
}

// ---- Menu ---------------------------------------------------------------------

QMenu* TForm1::AddMenu(QMenuBar* bar, const char* name, const char* caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QMenu* TForm1::AddSubmenu(QMenu* parent, const char* name, const char* caption) {
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction* TForm1::AddItem(QMenu* menu, const char* name, const char* caption, void (TForm1::*handler)(),
                         const char* shortcut) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setProperty("Tag", 0);
    if (shortcut != nullptr) item->setShortcut(QKeySequence(shortcut));
    connect(item, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    return item;
}

QAction* TForm1::AddTagItem(QMenu* menu, const char* name, const char* caption, int tag) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setProperty("Tag", tag);
    connect(item, &QAction::triggered, this, [this, item] { Guarded([this, item] { SetAttributes(item); }); });
    return item;
}

void TForm1::AddSeparator(QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(name); }

void TForm1::CreateMenu() {
    Menu = new QMenuBar(this);
    Menu->setObjectName("Menu");
    setMenuBar(Menu);

    QMenu* File1 = AddMenu(Menu, "File1", "&File");
    // Ctrl+N stays the editor's Insert Line.
    AddItem(File1, "Close1", "&New", &TForm1::Close1Click);
    AddItem(File1, "Open1", "&Open", &TForm1::Open1Click, "Ctrl+O");
    AddItem(File1, "Save1", "&Save", &TForm1::Save1Click, "Ctrl+S");
    AddItem(File1, "SaveAS1", "Save &As", &TForm1::SaveAS1Click, "Ctrl+Shift+S");
    AddRecentFilesMenu(File1);
    AddItem(File1, "RecoverUnsavedWork1", "Recover &Unsaved Work...", &TForm1::RecoverUnsavedWork1Click);
    AddSeparator(File1, "N1");
    AddItem(File1, "PageSetup1", "Page Se&tup...", &TForm1::PageSetup1Click);
    AddItem(File1, "Print1", "&Print", &TForm1::Print1Click, "Ctrl+P");
    AddSeparator(File1, "N2");
    AddItem(File1, "Exit1", "E&xit", &TForm1::Exit1Click, "Ctrl+Q");

    QMenu* Edit1 = AddMenu(Menu, "Edit1", "&Edit");
    AddItem(Edit1, "Undo1", "&Undo", &TForm1::Undo1Click, "Ctrl+Z");
    AddItem(Edit1, "Redo1", "&Redo", &TForm1::Redo1Click, "Ctrl+Shift+Z");
    AddSeparator(Edit1, "N3");
    AddItem(Edit1, "Cut1", "Cu&t", &TForm1::Cut1Click, "Ctrl+X");
    AddItem(Edit1, "Copy1", "&Copy", &TForm1::Copy1Click, "Ctrl+C");
    AddItem(Edit1, "Paste1", "&Paste", &TForm1::Paste1Click, "Ctrl+V");
    AddItem(Edit1, "Indent1", "&Indent", &TForm1::Indent1Click, "Ctrl+Shift+I");
    AddItem(Edit1, "Unindent1", "Unin&dent", &TForm1::Unindent1Click, "Ctrl+Shift+U");
    AddSeparator(Edit1, "N4");
    AddItem(Edit1, "SelectAll1", "Select &All", &TForm1::SelectAll1Click);
    AddItem(Edit1, "GoToLine1", "&Go to Line...", &TForm1::GoToLine1Click, "Ctrl+G");
    AddTagItem(Edit1, "SetFont1", "Set &Font", kEditorFontTag);
    QMenu* Options1 = AddSubmenu(Edit1, "Options1", "&Syntax Colors");
    QMenu* Assembly1 = AddSubmenu(Options1, "Assembly1", "Assembly");
    AddTagItem(Assembly1, "Comments1", "Comments", 0);
    AddTagItem(Assembly1, "Tokens1", "Key", 1);
    AddTagItem(Assembly1, "Text1", "Text", 2);
    QMenu* RPL1 = AddSubmenu(Options1, "RPL1", "RPL");
    AddTagItem(RPL1, "Coments1", "Coments", 3);
    AddTagItem(RPL1, "Entries1", "Key", 4);
    AddTagItem(RPL1, "Tokens2", "Text", 5);
    AddTagItem(Options1, "Strings1", "Strings", 6);
    AddItem(Edit1, "Options2", "&Options", &TForm1::Options2Click);

    QMenu* Seach1 = AddMenu(Menu, "Seach1", "&Search");
    AddItem(Seach1, "Find1", "&Find...", &TForm1::Find1Click, "Ctrl+F");
    AddItem(Seach1, "Replace1", "Replace...", &TForm1::Replace1Click, "Ctrl+R");
    AddItem(Seach1, "SearchAgain1", "&Search Again", &TForm1::SearchAgain1Click, "F3");
    CreateViewMenu();

    CreateToolsMenu();

    QMenu* About1 = AddMenu(Menu, "About1", "&Help");
    AddItem(About1, "AboutOrbelin1", "&About Orbelin", &TForm1::AboutOrbelin1Click);
}

QAction* TForm1::MenuItem(const char* name) const { return Menu->findChild<QAction*>(name); }

// ---- Window events ------------------------------------------------------------

void TForm1::FormCreate() { document_->FormCreate(); }

void TForm1::FormActivate() {
    // A missing file leaves the list as it was (empty at start-up).
    liste->LoadFromFile(FindKeywordFile(kRplFile, keywordFolders_));
}

bool TForm1::event(QEvent* e) {
    // Only the first activation counts: returning from the program's own modal
    // dialogs or from another program is no new activation.
    if (e->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        Guarded([this] { FormActivate(); });
    }
    // Every activation: has another program changed the file meanwhile? Asked
    // once the activation is over, not inside it.
    if (e->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, [this] { Guarded([this] { document_->CheckDisk(); }); });
    return QMainWindow::event(e);
}

void TForm1::FormCloseQuery(bool& CanClose) {
    CanClose = true;
    CanClose = document_->CloseQuery();
    if (CanClose) CanClose = build_->CloseQuery();
}

void TForm1::FormClose() {}

void TForm1::closeEvent(QCloseEvent* e) {
    // A save that fails inside the question keeps the window open, as does a
    // refusal; only an allowed close goes on.
    bool canClose = false;
    Guarded([&] {
        bool allowed = false;
        FormCloseQuery(allowed);
        canClose = allowed;
    });
    if (!canClose) {
        e->ignore();
        return;
    }
    // Everything the window keeps goes to the settings file in one write: each
    // write of a file costs the disk a flush, and a busy disk makes each one
    // slow. A failed write is reported, once for all the settings written here
    // (the same file and reason would follow each other); the window still
    // closes.
    Guarded([this] {
        TRegistryStore::TBatch batch(*settings_);
        std::exception_ptr failure;
        const auto attempt = [&failure](const std::function<void()>& write) {
            try {
                write();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        };
        attempt([this] { FormStorage1->FormCloseQuery(true); });
        attempt([this] { recentFiles_->Flush(); });
        attempt([this] { build_->SavePanel(); });
        attempt([this] { SaveView(); });
        attempt([&batch] { batch.Commit(); });
        if (failure) std::rethrow_exception(failure);
    });
    Guarded([this] { FormClose(); });
    e->accept();
}

void TForm1::setVisible(bool visible) {
    // The stored settings are read before the window first appears, so that it
    // appears where and as the user left it. A failed read is reported and the
    // window shows with what was read so far.
    if (visible && !isVisible()) {
        bool read = false;
        Guarded([&] {
            FormStorage1->FormShow();
            read = true;
        });
        // A failed read leaves the panel as defined, and nothing is written that run.
        if (read) Guarded([this] { build_->RestorePanel(); });
        if (read) Guarded([this] { RestoreView(); });
    }
    QMainWindow::setVisible(visible);
    if (visible) storedWindow_->FinishShow();
}

void TForm1::EditorKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // Exactly Ctrl: Shift+Ctrl+E, Ctrl+Alt+E and AltGr+E are other keys.
    constexpr Qt::KeyboardModifiers kShiftState =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::GroupSwitchModifier;
    if ((shift & kShiftState) == Qt::ControlModifier && key == Qt::Key_E) liste->ShowAtCaret();
}

void TForm1::rplsynToken(TmwCustomHighLighter&, TtkTokenKind, const std::string&, int) {}

// ---- Document -----------------------------------------------------------------

bool TForm1::AskToSave() { return document_->AskToSave(); }
void TForm1::UpdateCaption() { document_->UpdateCaption(); }

void TForm1::Close1Click() { document_->New(); }
void TForm1::Open1Click() { document_->Open(); }
void TForm1::Save1Click() { document_->Save(); }
void TForm1::SaveAS1Click() { document_->SaveAs(); }
void TForm1::Exit1Click() { close(); }
void TForm1::RecoverUnsavedWork1Click() { document_->OfferRecovery(false); }

void TForm1::OfferRecoveryAtStart() {
    TRecoveryFolder(DefaultRecoveryFolder()).RemoveOldSetAside(std::time(nullptr));
    document_->OfferRecovery(true);
}

void TForm1::PageSetup1Click() { printDialog1_->PageSetup1Click(); }

void TForm1::Print1Click() {
    TPrintEnvironment environment;
    environment.EditorFont = Editor->Font();
    environment.FontColor = Editor->FontColor();
    printDialog1_->Print1Click(document_->FileName(), environment);
}

// ---- Edit ---------------------------------------------------------------------

void TForm1::Undo1Click() { Editor->ExecuteCommand(ecUndo); }
void TForm1::Redo1Click() { Editor->ExecuteCommand(ecRedo); }
void TForm1::Cut1Click() { Editor->ExecuteCommand(ecCut); }
void TForm1::Copy1Click() { Editor->ExecuteCommand(ecCopy); }
void TForm1::Paste1Click() { Editor->ExecuteCommand(ecPaste); }
void TForm1::SelectAll1Click() { Editor->ExecuteCommand(ecSelectAll); }
void TForm1::Indent1Click() { Editor->ExecuteCommand(ecBlockIndent); }
void TForm1::Unindent1Click() { Editor->ExecuteCommand(ecBlockUnindent); }

void TForm1::SetAttributes(QObject* sender) {
    const auto chosen = dialogs_.ChooseFont(SetFont);
    if (!chosen) return;
    SetFont = *chosen;
    const int tag = sender != nullptr ? sender->property("Tag").toInt() : -1;
    if (tag >= 0 && tag < static_cast<int>(std::size(kAttributeOfTag))) {
        // Only colour and style: the face and size belong to the editor's font.
        TmwHighLightAttributes* attribute = rplsyn.AttributeAt(kAttributeOfTag[tag]);
        attribute->SetForeground(SetFont.Color);
        attribute->SetStyle(SetFont.Style);
    } else if (tag == kEditorFontTag) {
        Editor->SetFont(ToQFont(SetFont), SetFont.Color);
    }
}

void TForm1::Options2Click() { frm_options->exec(); }

// ---- Search ---------------------------------------------------------------------

void TForm1::Find1Click() { FindReplace->ShowDialog(moFind); }
void TForm1::Replace1Click() { FindReplace->ShowDialog(moReplace); }
void TForm1::SearchAgain1Click() { FindReplace->FindNext(); }

// ---- Tools ----------------------------------------------------------------------

void TForm1::CreateToolsMenu() {
    QMenu* Tools1 = AddMenu(Menu, "Tools1", "&Tools");
    AddItem(Tools1, "CheckStructure1", "Check &Structure", &TForm1::CheckStructure1Click, "F7");
    AddItem(Tools1, "Definitions1", "&Definitions...", &TForm1::Definitions1Click, "Ctrl+Shift+O");
    AddItem(Tools1, "GoToDefinition1", "&Go to Definition", &TForm1::GoToDefinition1Click, "F12");
    AddSeparator(Tools1, "N5");
    AddItem(Tools1, "Build1", "&Build", &TForm1::Build1Click, "F9");
    AddItem(Tools1, "StopBuild1", "Sto&p Build", &TForm1::StopBuild1Click, "Shift+F9");
    AddItem(Tools1, "NextError1", "&Next Error", &TForm1::NextError1Click, "F8");
    AddItem(Tools1, "PreviousError1", "Pre&vious Error", &TForm1::PreviousError1Click, "Shift+F8");
    AddItem(Tools1, "BuildSettings1", "Build Se&ttings...", &TForm1::BuildSettings1Click);
    AddItem(Tools1, "BuildOutput1", "Build &Output", &TForm1::BuildOutput1Click);
}

void TForm1::SetupStructure() {
    structure_ = std::make_unique<TStructureCommands>(Editor->Editor(), dialogs_);
    delimiterMarks_ = std::make_unique<TDelimiterMarks>(Editor->Editor());
    Editor->SetMarkProvider(delimiterMarks_.get());
    folding_ = std::make_unique<TFoldCommands>(Editor->Editor());
    Editor->SetFoldProvider(folding_.get());
}

// ---- View -----------------------------------------------------------------------

void TForm1::CreateViewMenu() {
    QMenu* View1 = AddMenu(Menu, "View1", "&View");
    // One sequence each: the keys Ctrl+Shift+[ reach it as Ctrl+Shift+{ and,
    // on the layout's first level, as Ctrl+Shift+[; a second sequence that
    // also matched ("Ctrl+{") would make the key ambiguous, and Qt then runs
    // neither.
    AddItem(View1, "Fold1", "&Fold", &TForm1::Fold1Click, "Ctrl+Shift+[");
    AddItem(View1, "Unfold1", "&Unfold", &TForm1::Unfold1Click, "Ctrl+Shift+]");
    AddItem(View1, "FoldAllDefinitions1", "Fold &All Definitions", &TForm1::FoldAllDefinitions1Click);
    AddItem(View1, "UnfoldAll1", "U&nfold All", &TForm1::UnfoldAll1Click);
    AddSeparator(View1, "N6");
    AddItem(View1, "LineNumbers1", "&Line Numbers", &TForm1::LineNumbers1Click)->setCheckable(true);
}

void TForm1::LineNumbers1Click() { Editor->SetShowLineNumbers(MenuItem("LineNumbers1")->isChecked()); }

void TForm1::RestoreView() {
    viewRestored_ = true;
    TRegistry reg(*settings_);
    if (!reg.OpenKey(ViewKey(), false)) return;
    const bool shown = reg.ReadString(kLineNumbersValue) == "1";
    MenuItem("LineNumbers1")->setChecked(shown);
    Editor->SetShowLineNumbers(shown);
}

void TForm1::SaveView() {
    // As the window's placement: only a run that read the value writes it.
    if (!viewRestored_) return;
    TRegistry reg(*settings_);
    if (!reg.OpenKey(ViewKey(), true)) return;
    reg.WriteStrings({{kLineNumbersValue, Editor->ShowLineNumbers() ? "1" : "0"}});
}

// ---- Status bar -------------------------------------------------------------------

std::string TForm1::CaretPositionText(int line, int column) {
    return "Line " + std::to_string(line) + ", Col " + std::to_string(column);
}

void TForm1::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(true);
    const struct {
        QLabel*& label;
        const char* name;
        int stretch;
    } fields[] = {
        {caretPosition_, "CaretPosition", 1},
        {modifiedState_, "ModifiedState", 0},
        {insertState_, "InsertState", 0},
        {lineEnds_, "LineEnds", 0},
    };
    for (const auto& f : fields) {
        f.label = new QLabel(bar);
        f.label->setObjectName(f.name);
        bar->addPermanentWidget(f.label, f.stretch);
    }
    // Wide enough for its longer text, so that the fields do not move.
    modifiedState_->setMinimumWidth(modifiedState_->fontMetrics().horizontalAdvance(kModifiedText) + 8);
    insertState_->setMinimumWidth(insertState_->fontMetrics().horizontalAdvance(kOverwriteText) + 8);
    lineEnds_->setText(kLineEndsText);
    constexpr unsigned kShown = TEditorChange::chCaret | TEditorChange::chModified | TEditorChange::chMode;
    statusHandler_ = EditorCore().AddChangeHandler([this](const TEditorChange& change) {
        if (change.What & kShown) UpdateStatusBar();
    });
    UpdateStatusBar();
}

void TForm1::UpdateStatusBar() {
    const TmwCustomEdit& core = EditorCore();
    caretPosition_->setText(QString::fromStdString(CaretPositionText(core.CaretY(), core.CaretX())));
    modifiedState_->setText(core.Modified() ? kModifiedText : "");
    insertState_->setText(core.InsertMode() ? kInsertText : kOverwriteText);
}

void TForm1::Fold1Click() { folding_->Fold(); }
void TForm1::Unfold1Click() { folding_->Unfold(); }
void TForm1::FoldAllDefinitions1Click() { folding_->FoldAllDefinitions(); }
void TForm1::UnfoldAll1Click() { folding_->UnfoldAll(); }

void TForm1::SetupBuild() {
    build_ = std::make_unique<TBuildCommands>(*this, *Editor, *document_, dialogs_, *settings_, delimiterMarks_.get());
    build_->SetOutputAction(MenuItem("BuildOutput1"));
}

void TForm1::Build1Click() { build_->Build(); }
void TForm1::StopBuild1Click() { build_->StopBuild(); }
void TForm1::NextError1Click() { build_->NextError(); }
void TForm1::PreviousError1Click() { build_->PreviousError(); }
void TForm1::BuildSettings1Click() { build_->BuildSettings(); }
void TForm1::BuildOutput1Click() { build_->ToggleOutput(); }

void TForm1::CheckStructure1Click() { structure_->CheckStructure(); }

void TForm1::Definitions1Click() {
    TDefinitionsDialog dialog(structure_->Definitions(), this);
    if (dialog.exec() == QDialog::Accepted && dialog.Chosen()) structure_->ShowDefinition(*dialog.Chosen());
}

void TForm1::GoToDefinition1Click() { structure_->GoToDefinition(); }

// ---- Help -----------------------------------------------------------------------

void TForm1::AboutOrbelin1Click() { AboutBox->exec(); }

// ---- Desktop habits ---------------------------------------------------------------

void TForm1::StartWith(const TFileName& fileName) { document_->StartWith(fileName); }

void TForm1::GoToLine1Click() {
    TmwCustomEdit& core = EditorCore();
    const auto line = dialogs_.AskLineNumber(core.LineCount());
    if (!line) return;
    TmwCustomEdit::TEditGroup group(core);
    core.MoveCaret({1, *line}, false);
    ShowJumpTarget(core);
}

void TForm1::OpenFile(const TFileName& fileName) { document_->OpenFile(fileName); }

void TForm1::AddRecentFilesMenu(QMenu* File1) {
    RecentFiles1 = AddSubmenu(File1, "RecentFiles1", "&Recent Files");
    connect(RecentFiles1, &QMenu::aboutToShow, this, [this] { Guarded([this] { FillRecentFiles(); }); });
}

void TForm1::FillRecentFiles() {
    RecentFiles1->clear();
    const std::vector<TFileName> files = recentFiles_->Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TFileName fileName = files[i];
        QString caption = DisplayFileName(fileName);
        caption.replace('&', "&&");
        QAction* item = RecentFiles1->addAction(QString("&%1 %2").arg(i + 1).arg(caption));
        item->setObjectName(QString("RecentFile%1").arg(i));
        connect(item, &QAction::triggered, this, [this, fileName] { Guarded([&] { OpenFile(fileName); }); });
    }
    if (files.empty()) RecentFiles1->addAction("(none)")->setEnabled(false);
}

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) e->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    e->acceptProposedAction();
    // The question about unsaved changes must not block the file manager's
    // drag: it comes once the drop is over.
    // The path's bytes as the URL carries them (percent-encoded), not decoded
    // as UTF-8, which would lose those of a name that is not.
    const TFileName fileName(
        QByteArray::fromPercentEncoding(urls.first().path(QUrl::FullyEncoded).toLatin1()).toStdString());
    QTimer::singleShot(0, this, [this, fileName] { Guarded([&] { OpenFile(fileName); }); });
}

}  // namespace orbelin
