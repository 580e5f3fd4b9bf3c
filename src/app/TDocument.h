#pragma once
// The document of the main window: the text in its editor, the name of the file
// it belongs to, and the File commands New, Open, Save, Save As and the close
// query. It knows nothing of widgets; the window hands it the editor core, the
// dialogs and a way to set its caption.
//
// The current file name is what the open dialog offers as its starting name; the
// save dialog keeps a name of its own (the one last confirmed in it), which only
// Save As reads. File errors are exceptions for the application's error box; a
// command that fails leaves text, modified flag, file name and caption as they
// were, except that a failed save inside AskToSave stops the pending command.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <QString>

#include "common/FileName.h"
#include "common/FileWrite.h"
#include "recovery/FileIdentity.h"

class QFileSystemWatcher;
class QTimer;

namespace orbelin {

class TDialogs;
class TDocumentJournal;
class TmwCustomEdit;
struct TJournalInfo;

class TDocument {
public:
    using TCaptionSetter = std::function<void(const QString&)>;
    // Told the full path of every file opened or saved (the recent files).
    using TFileUsed = std::function<void(const TFileName&)>;

    static constexpr const char* kAskText = "Save Modified File?";
    static constexpr const char* kAskCaption = "File Not Saved Yet";
    static constexpr const char* kOpenTitle = "Open File";
    static constexpr const char* kSaveTitle = "Save File As";
    static constexpr const char* kNewCaption = "Noname";

    TDocument(TmwCustomEdit& editor, TDialogs& dialogs, TCaptionSetter setCaption);
    ~TDocument();

    // The window has been created: no file name yet.
    void FormCreate();

    // Asks about unsaved changes. True when the pending command may go on: the
    // text was not modified, the user answered No, or answered Yes and the text
    // really was saved. Cancel, or a Save As dialog cancelled after Yes, is false;
    // a failed save throws, which stops the pending command as well.
    bool AskToSave();

    void New();
    void Open();
    // Open with a name chosen elsewhere (a recent file, a dropped file): the
    // unsaved-changes question first, then as Open after its dialog.
    void OpenFile(const TFileName& fileName);
    // The file named on the command line, taken from the current folder when
    // relative. A name of no file starts an empty, unmodified document that
    // carries the name (Save creates the file).
    void StartWith(const TFileName& fileName);
    // Both return whether the text was written.
    bool Save();
    bool SaveAs();
    // Whether the window may close.
    bool CloseQuery();

    // The caption is the current file name, exactly as the dialog gave it.
    void UpdateCaption();

    // ---- Unsaved edits kept for recovery; the file changed by others ---------
    //
    // With a journal, every text the document starts from (a load, a save,
    // New) begins a new journal, and a file about to be opened is first looked
    // up among the journals: an orphaned one (its program ended without
    // cleaning up) is offered for recovery, one that a running program holds
    // is reported before the file opens a second time. The file's identity is
    // remembered at each load and save and checked (CheckDisk) when the window
    // is activated, when the file-system watcher says so, and before each
    // save; each outside change is asked about once.
    void SetJournal(TDocumentJournal* journal);
    // Compares the file on disk with the one loaded or saved last.
    void CheckDisk();
    // File > Recover Unsaved Work...: the orphaned journals to choose from;
    // the chosen one opens as a modified document (after the unsaved-changes
    // question). At start-up (atStartUp) nothing shows when there are none.
    void OfferRecovery(bool atStartUp);
    // The program ends normally: the journal goes.
    void Closed();

    static std::string RecoverText(const TFileName& fileName, const std::string& when, bool changedSince);
    static std::string DamagedText(const TFileName& fileName);
    static std::string CannotApplyText(const TFileName& fileName, const std::string& when, const std::string& keptIn);
    static std::string OtherWindowText(const TFileName& fileName, std::int64_t processId);
    static std::string ChangedText(const TFileName& fileName);
    static std::string ChangedModifiedText(const TFileName& fileName);
    static std::string SaveChangedText(const TFileName& fileName);
    static std::string DeletedText(const TFileName& fileName);
    static constexpr const char* kNothingToRecover = "There is no unsaved work to recover.";
    static constexpr const char* kRecoverTitle = "Recover Unsaved Work";
    static constexpr const char* kUntitled = "Untitled";

    void SetOnFileUsed(TFileUsed onFileUsed) { onFileUsed_ = std::move(onFileUsed); }

    const TFileName& FileName() const { return fileName_; }
    const TFileName& SaveDialogFileName() const { return saveDialogFileName_; }

    // Shown after opening a file that held a NUL byte.
    static std::string NulWarning(const TFileName& fileName);
    // Shown in the progress box while a long file is read.
    static std::string ReadingText(const TFileName& fileName);
    // Shown in the progress box while a long save writes the file.
    static std::string SavingText(const TFileName& fileName);
    // The error for a name the file dialog gave that stands for no file:
    // the dialog cannot show names that are not UTF-8.
    static std::string UnrepresentableText(const TFileName& fileName);
    class EUnrepresentableName : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Files of at least this size are read with a progress box, whose Cancel
    // leaves the document as it was.
    std::uint64_t ProgressFrom = 32u << 20;
    // A save shows its progress box once it has taken a second, or from the
    // start for a text of at least this size. Its Cancel, offered while the
    // old file is still whole (the new one written beside it), leaves the
    // file as it was and the document modified; a file written in place
    // (hard links and the like) cannot stop half-way and shows no Cancel.
    std::uint64_t SaveProgressFrom = 256u << 20;

private:
    // Reads the file into the editor and takes its name (Open's steps after
    // the dialog), after the questions about its journals.
    void Load(const TFileName& fileName);
    // Only the reading; keepCaretLine keeps the caret's line (a reload).
    void ReadFile(const TFileName& fileName, bool keepCaretLine);
    // Writes the text; the file as written becomes the base (identity and
    // digest), which the caller hands the journal once the name is settled.
    // recreate: what the file was, for a file deleted meanwhile. False when
    // the user cancelled the save (nothing changed).
    bool WriteTo(const TFileName& fileName, const std::optional<TFileIdentity>& recreate = std::nullopt);
    void FileUsed();
    // Throws EUnrepresentableName for a dialog's name that may stand for a
    // file the dialog could not show and that names no file.
    static void CheckDialogName(const TFileName& fileName);

    enum class TJournalStep { GoOn, Recovered, Stop };
    TJournalStep AskAboutJournals(const TFileName& fileName);
    // Recovers the journal (asking first when ask is set); GoOn when the user
    // declined or it could not be recovered (it is then set aside).
    TJournalStep Recover(const TJournalInfo& journal, const TFileName& fileName, bool ask);
    // A new base for the journal: the text now in the editor is the file's.
    void StartJournal(std::uint64_t digest);
    // Whether the file's text on disk is still that of the base (a touched
    // file, a copy put back).
    bool SameTextOnDisk(const TFileStamp& now) const;
    // Before a save onto fileName: false when the user keeps the outside change.
    bool MaySaveOnto(const TFileName& fileName);
    void Watch();

    TDocumentJournal* journal_ = nullptr;
    TFileStamp identity_;             // the file at the last load or save
    std::uint64_t digest_ = 0;           // of its text then
    std::optional<TFileStamp> askedAbout_;  // the outside change asked about last
    bool checking_ = false;
    // Looks at the file again once long work in the editor is done (see CheckDisk).
    std::unique_ptr<QTimer> recheck_;
    static constexpr int kRecheckWhileEditingMs = 100;
    std::unique_ptr<QFileSystemWatcher> watcher_;

    TmwCustomEdit& editor_;
    TDialogs& dialogs_;
    TCaptionSetter setCaption_;
    TFileUsed onFileUsed_;
    TFileName fileName_;
    TFileName saveDialogFileName_;
    // The file's mode and owner when it was last read or written: given back
    // to it should another program delete it before the next save.
    std::optional<TFileIdentity> loadedAs_;
};

}  // namespace orbelin
