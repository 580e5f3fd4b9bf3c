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
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <QString>

#include "common/FileWrite.h"

namespace orbelin {

class TDialogs;
class TmwCustomEdit;

class TDocument {
public:
    using TCaptionSetter = std::function<void(const QString&)>;
    // Told the full path of every file opened or saved (the recent files).
    using TFileUsed = std::function<void(const QString&)>;

    static constexpr const char* kAskText = "Save Modified File?";
    static constexpr const char* kAskCaption = "File Not Saved Yet";
    static constexpr const char* kOpenTitle = "Open File";
    static constexpr const char* kSaveTitle = "Save File As";
    static constexpr const char* kNewCaption = "Noname";

    TDocument(TmwCustomEdit& editor, TDialogs& dialogs, TCaptionSetter setCaption);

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
    void OpenFile(const QString& fileName);
    // The file named on the command line, taken from the current folder when
    // relative. A name of no file starts an empty, unmodified document that
    // carries the name (Save creates the file).
    void StartWith(const QString& fileName);
    // Both return whether the text was written.
    bool Save();
    bool SaveAs();
    // Whether the window may close.
    bool CloseQuery();

    // The caption is the current file name, exactly as the dialog gave it.
    void UpdateCaption();

    void SetOnFileUsed(TFileUsed onFileUsed) { onFileUsed_ = std::move(onFileUsed); }

    const QString& FileName() const { return fileName_; }
    const QString& SaveDialogFileName() const { return saveDialogFileName_; }

    // Shown after opening a file that held a NUL byte.
    static std::string NulWarning(const QString& fileName);
    // Shown in the progress box while a long file is read.
    static std::string ReadingText(const QString& fileName);
    // The error for a name the file dialog gave that stands for no file:
    // the dialog cannot show names that are not UTF-8.
    static std::string UnrepresentableText(const QString& fileName);
    class EUnrepresentableName : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // The name made absolute against the current folder, its bytes kept.
    static QString AbsoluteFileName(const QString& fileName);

    // Files of at least this size are read with a progress box, whose Cancel
    // leaves the document as it was.
    std::uint64_t ProgressFrom = 32u << 20;

private:
    // Reads the file into the editor and takes its name (Open's steps after
    // the dialog).
    void Load(const QString& fileName);
    void WriteTo(const QString& fileName);
    void FileUsed();
    // Throws EUnrepresentableName for a dialog's name that may stand for a
    // file the dialog could not show and that names no file.
    static void CheckDialogName(const QString& fileName);

    TmwCustomEdit& editor_;
    TDialogs& dialogs_;
    TCaptionSetter setCaption_;
    TFileUsed onFileUsed_;
    QString fileName_;
    QString saveDialogFileName_;
    // The file's mode and owner when it was last read or written: given back
    // to it should another program delete it before the next save.
    std::optional<TFileIdentity> loadedAs_;
};

}  // namespace orbelin
