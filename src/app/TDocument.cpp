#include "app/TDocument.h"

#include <utility>

#include <QFileInfo>

#include "app/DocumentFile.h"
#include "app/TDialogs.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {

TDocument::TDocument(TmwCustomEdit& editor, TDialogs& dialogs, TCaptionSetter setCaption)
    : editor_(editor), dialogs_(dialogs), setCaption_(std::move(setCaption)) {}

void TDocument::FormCreate() { fileName_.clear(); }

bool TDocument::AskToSave() {
    if (!editor_.Modified()) return true;
    switch (dialogs_.AskYesNoCancel(kAskText, kAskCaption)) {
        case TAnswer::Yes:
            // Going on after a save that did not happen would throw away the very
            // text the user just asked to keep.
            return Save();
        case TAnswer::No:
            return true;
        case TAnswer::Cancel:
            break;
    }
    return false;
}

void TDocument::New() {
    if (!AskToSave()) return;
    editor_.Clear();
    fileName_.clear();
    setCaption_(kNewCaption);
}

std::string TDocument::NulWarning(const QString& fileName) {
    return "File " + fileName.toStdString() +
           " contains a NUL byte; the text after it was not loaded.";
}

std::string TDocument::ReadingText(const QString& fileName) { return "Reading " + fileName.toStdString() + "..."; }

void TDocument::Open() {
    if (!AskToSave()) return;
    const auto chosen = dialogs_.OpenFileName(kOpenTitle, fileName_);
    if (!chosen) return;
    Load(*chosen);
}

void TDocument::OpenFile(const QString& fileName) {
    if (!AskToSave()) return;
    Load(fileName);
}

void TDocument::StartWith(const QString& fileName) {
    const QFileInfo file(fileName);
    if (file.exists()) {
        Load(file.absoluteFilePath());
        return;
    }
    editor_.Clear();
    fileName_ = file.absoluteFilePath();
    editor_.SetModified(false);
    UpdateCaption();
}

void TDocument::Load(const QString& fileName) {
    // Read first and take the name only when that worked, so that a later Save
    // can never write the old text over the file that failed to open.
    std::unique_ptr<TProgress> progress;
    auto step = [&](std::uint64_t done, std::uint64_t total) {
        if (!progress) progress = dialogs_.ShowProgress(ReadingText(fileName));
        return !progress || progress->Step(done, total);
    };
    std::optional<TDocumentText> text = ReadDocumentFile(fileName, step, ProgressFrom);
    progress.reset();
    if (!text) return;  // cancelled: nothing has changed
    const bool cutAtNul = text->cutAtNul;
    editor_.LoadFromOwnedBytes(std::move(text->bytes));
    fileName_ = fileName;
    editor_.SetModified(false);
    UpdateCaption();
    FileUsed();
    if (cutAtNul) {
        // The text on screen is not the file any more; keep it marked so that
        // nothing replaces the file without a question.
        editor_.SetModified(true);
        dialogs_.ShowMessage(NulWarning(fileName_));
    }
}

bool TDocument::Save() {
    if (fileName_.isEmpty()) return SaveAs();
    WriteTo(fileName_);
    editor_.SetModified(false);
    FileUsed();
    return true;
}

bool TDocument::SaveAs() {
    const auto chosen = dialogs_.SaveFileName(kSaveTitle, saveDialogFileName_, true);
    if (!chosen) return false;
    saveDialogFileName_ = *chosen;
    WriteTo(*chosen);
    fileName_ = *chosen;
    editor_.SetModified(false);
    UpdateCaption();
    FileUsed();
    return true;
}

bool TDocument::CloseQuery() {
    bool canClose = true;
    if (editor_.Modified()) canClose = AskToSave();
    return canClose;
}

void TDocument::UpdateCaption() { setCaption_(fileName_); }

void TDocument::FileUsed() {
    if (onFileUsed_) onFileUsed_(QFileInfo(fileName_).absoluteFilePath());
}

void TDocument::WriteTo(const QString& fileName) { WriteDocumentFile(fileName, editor_.SaveToBytes()); }

}  // namespace orbelin
