#pragma once
// TForm1 (Form1): the main window. It owns the editor, the highlighter and the
// document, builds the menu bar, and turns every menu command into a call on
// them. The about box and the options dialog are created with it, hidden, and
// reused for every showing.
//
// Construction follows a fixed order that the rest of the program relies on:
// the window's own settings, then the components in their order with their
// settings (the highlighter's last setting loads the keyword files), then the
// links between them (the editor takes the highlighter; liste and FindReplace
// are tied to the editor), then FormStorage1 takes over the window's show,
// close and destroy events, then FormCreate, then the about box and the
// options dialog. FormStorage1 comes after the highlighter because it sets the
// token colours through it; it reads nothing until the window is first shown.
//
// The settings folder is decided once, before any component: FindReplace's
// history boxes and FormStorage1 keep their values in the same store.
//
// Every menu command runs inside Guarded(): an error it does not handle goes to
// the application's error box and the program goes on. Messages and dialogs go
// through the TDialogs given to the constructor, so tests script the answers.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

#include "app/TFontSpec.h"
#include "common/FileName.h"
#include "highlighter/TktRPLsyn.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;

namespace orbelin {

class TAboutBox;
class TBuildCommands;
class TDelimiterMarks;
class TFoldCommands;
class TStructureCommands;
class TDialogs;
class TDocument;
class TDocumentJournal;
class TFormStorage;
class TFormWindowAdapter;
class TPrintCommands;
class TRecentFiles;
class TRegistryStore;
class TWorkProgressBox;
class TktTextCompletion;
class TmwCustomEdit;
class TmwEditView;
class TmwFindReplaceDialog;
class Tfrm_options;

class TForm1 : public QMainWindow {
public:
    static constexpr int kLeft = 110, kTop = 113, kWidth = 655, kHeight = 445;
    static constexpr const char* kDefaultFilter = TktRPLsyn::kDefaultFilter;
    static constexpr const char* kAsmFile = "asmkeys.tok";
    static constexpr const char* kRplFile = "rplkeys.tok";

    explicit TForm1(TDialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- Components, in the order they are created ----------------------------
    TmwEditView* Editor = nullptr;
    // The keyword completion list: Ctrl+E in the editor shows it at the caret.
    TktTextCompletion* liste = nullptr;
    QMenuBar* Menu = nullptr;
    TktRPLsyn rplsyn;
    // The font dialog's own font: where every use of the dialog starts; each
    // confirmed use replaces it. Kept for the run, never stored.
    TFontSpec SetFont;
    // Find, Replace and Search Again, with the search dialog.
    std::unique_ptr<TmwFindReplaceDialog> FindReplace;
    // The window's placement and the token colours, kept between runs.
    std::unique_ptr<TFormStorage> FormStorage1;

    TAboutBox* AboutBox = nullptr;
    Tfrm_options* frm_options = nullptr;

    TDialogs& Dialogs() { return dialogs_; }
    // Where FindReplace and FormStorage1 keep their settings.
    const std::filesystem::path& SettingsFolder() const { return settingsFolder_; }
    TDocument& Document() { return *document_; }
    // The printer and copies of Page Setup, and the Print command.
    TPrintCommands& PrintDialog1() { return *printDialog1_; }
    TmwCustomEdit& EditorCore();

    // ---- Window events --------------------------------------------------------
    void FormCreate();
    void FormActivate();
    void FormCloseQuery(bool& CanClose);
    void FormClose();
    // Every key in the editor before the editor handles it; key 0 takes it away.
    void EditorKeyDown(int& key, Qt::KeyboardModifiers shift);
    void rplsynToken(TmwCustomHighLighter& sender, TtkTokenKind tokenKind, const std::string& tokenText,
                     int lineNo);

    // ---- Document -------------------------------------------------------------
    bool AskToSave();
    void UpdateCaption();

    // ---- Menu commands --------------------------------------------------------
    void Close1Click();  // New
    void Open1Click();
    void Save1Click();
    void SaveAS1Click();
    void PageSetup1Click();
    void Print1Click();
    void Exit1Click();
    // File > Recover Unsaved Work...: the unsaved work of programs that ended
    // without saving it.
    void RecoverUnsavedWork1Click();
    // At start-up, after the command line's file: unsaved work left by earlier
    // runs is offered once, and what the user set aside long ago goes.
    void OfferRecoveryAtStart();
    void Undo1Click();
    void Redo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void SelectAll1Click();
    // "Set &Font" and the "&Syntax Colors" items; told apart by the sender's Tag.
    void SetAttributes(QObject* sender);
    void Options2Click();
    void Find1Click();
    void Replace1Click();
    void SearchAgain1Click();
    // Tools: the program's structure (structure/StructureCommands.h).
    void CheckStructure1Click();
    void Definitions1Click();
    void GoToDefinition1Click();
    // Edit > Indent and Unindent: the editor's block commands.
    void Indent1Click();
    void Unindent1Click();
    // View > Line Numbers: shown in the gutter or not, kept between runs.
    void LineNumbers1Click();
    // View: folding blocks of the text (folding/FoldCommands.h).
    void Fold1Click();
    void Unfold1Click();
    void FoldAllDefinitions1Click();
    void UnfoldAll1Click();
    // Tools: building from the editor (app/TBuildCommands.h).
    void Build1Click();
    void StopBuild1Click();
    void NextError1Click();
    void PreviousError1Click();
    void BuildSettings1Click();
    void BuildOutput1Click();
    TBuildCommands& BuildCommands() { return *build_; }
    void AboutOrbelin1Click();

    // ---- Desktop habits: the command line's file, recent files, go to line, drops
    // The file named on the command line (TDocument::StartWith).
    void StartWith(const TFileName& fileName);
    void GoToLine1Click();
    // A file of File > Recent Files, or dropped on the window: as Open.
    void OpenFile(const TFileName& fileName);
    QMenu* RecentFiles1 = nullptr;
    // Fills RecentFiles1 from the settings store (read afresh each time).
    void FillRecentFiles();

    // The menu item of that object name (Close1, SaveAS1, Comments1, ...).
    QAction* MenuItem(const char* name) const;

    // ---- Status bar: where the caret is and the state of the document -------
    // Its fields, left to right (object names): CaretPosition ("Line 12,
    // Col 5", the caret's character column), ModifiedState ("Modified" while
    // the document has unsaved changes, else empty), InsertState ("Insert" or
    // "Overwrite") and LineEnds (the form Save writes the line ends in:
    // "CR LF"). The caption is not the status bar's business.
    static std::string CaretPositionText(int line, int column);
    static constexpr const char* kModifiedText = "Modified";
    static constexpr const char* kInsertText = "Insert";
    static constexpr const char* kOverwriteText = "Overwrite";
    static constexpr const char* kLineEndsText = "CR LF";
    void UpdateStatusBar();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void setVisible(bool visible) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void CreateMenu();
    QMenu* AddMenu(QMenuBar* bar, const char* name, const char* caption);
    QMenu* AddSubmenu(QMenu* menu, const char* name, const char* caption);
    QAction* AddItem(QMenu* menu, const char* name, const char* caption, void (TForm1::*handler)(),
                     const char* shortcut = nullptr);
    QAction* AddTagItem(QMenu* menu, const char* name, const char* caption, int tag);
    void AddSeparator(QMenu* menu, const char* name);
    void SetupHighlighter();
    void AddRecentFilesMenu(QMenu* File1);
    void CreateToolsMenu();
    void CreateViewMenu();
    void SetupStructure();
    void SetupBuild();
    void CreateStatusBar();
    // View > Line Numbers in the settings store: read as the window first
    // shows, written as it closes (only by a run that read it).
    void RestoreView();
    void SaveView();

    TDialogs& dialogs_;
    const std::filesystem::path settingsFolder_;
    // Where the keyword files are looked for after the current folder.
    const std::vector<std::filesystem::path> keywordFolders_;
    std::unique_ptr<TDocumentJournal> journal_;
    std::unique_ptr<TWorkProgressBox> workProgress_;
    std::unique_ptr<TDocument> document_;
    std::unique_ptr<TPrintCommands> printDialog1_;
    // The settings store of this run, and what FormStorage1 sees of the window.
    std::unique_ptr<TRegistryStore> settings_;
    std::unique_ptr<TFormWindowAdapter> storedWindow_;
    std::unique_ptr<TRecentFiles> recentFiles_;
    bool activated_ = false;
    // The Tools commands, and the delimiter marks around the editor's caret.
    std::unique_ptr<TStructureCommands> structure_;
    std::unique_ptr<TDelimiterMarks> delimiterMarks_;
    // The View commands and the fold column's signs.
    std::unique_ptr<TFoldCommands> folding_;
    // Build, its output panel and the error marks (over the delimiter marks).
    std::unique_ptr<TBuildCommands> build_;
    // The status bar's fields (owned by the window) and the editor's change
    // handler that keeps them up to date.
    QLabel* caretPosition_ = nullptr;
    QLabel* modifiedState_ = nullptr;
    QLabel* insertState_ = nullptr;
    QLabel* lineEnds_ = nullptr;
    std::uint64_t statusHandler_ = 0;
    bool viewRestored_ = false;
};

}  // namespace orbelin
