#include "app/TDocument.h"

#include <filesystem>
#include <utility>


#include "app/DocumentFile.h"
#include "app/FileNames.h"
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
    loadedAs_.reset();
    setCaption_(kNewCaption);
}

std::string TDocument::NulWarning(const QString& fileName) {
    return "File " + DisplayFileNameUtf8(fileName) +
           " contains a NUL byte; the text after it was not loaded.";
}

std::string TDocument::ReadingText(const QString& fileName) {
    return "Reading " + DisplayFileNameUtf8(fileName) + "...";
}

std::string TDocument::UnrepresentableText(const QString& fileName) {
    return "The file dialog cannot show the real name of this file, which is not UTF-8 (" +
           DisplayFileNameUtf8(fileName) +
           "); open it from the command line, from Recent Files or by dropping it on the window";
}

void TDocument::CheckDialogName(const QString& fileName) {
    std::error_code ec;
    if (MayBeMisrepresented(fileName) && !std::filesystem::exists(FileNameBytes(fileName), ec))
        throw EUnrepresentableName(UnrepresentableText(fileName));
}

void TDocument::Open() {
    if (!AskToSave()) return;
    const auto chosen = dialogs_.OpenFileName(kOpenTitle, fileName_);
    if (!chosen) return;
    CheckDialogName(*chosen);
    Load(*chosen);
}

void TDocument::OpenFile(const QString& fileName) {
    if (!AskToSave()) return;
    Load(fileName);
}

void TDocument::StartWith(const QString& fileName) {
    const QString absolute = AbsoluteFileName(fileName);
    std::error_code ec;
    if (std::filesystem::exists(FileNameBytes(absolute), ec)) {
        Load(absolute);
        return;
    }
    editor_.Clear();
    fileName_ = absolute;
    loadedAs_.reset();
    editor_.SetModified(false);
    UpdateCaption();
}

QString TDocument::AbsoluteFileName(const QString& fileName) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(FileNameBytes(fileName), ec);
    if (ec) return fileName;
    // Only "." and ".." spelled out go; links are left for the system to follow.
    return FileNameFromBytes(absolute.lexically_normal().string());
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
    loadedAs_ = FileIdentity(fileName);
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
    // A file another program deleted or moved meanwhile comes back as it was.
    WriteDocumentFile(fileName_, editor_.SaveToBytes(), loadedAs_);
    loadedAs_ = FileIdentity(fileName_);
    editor_.SetModified(false);
    FileUsed();
    return true;
}

bool TDocument::SaveAs() {
    const auto chosen = dialogs_.SaveFileName(kSaveTitle, saveDialogFileName_, true);
    if (!chosen) return false;
    CheckDialogName(*chosen);
    saveDialogFileName_ = *chosen;
    WriteTo(*chosen);
    fileName_ = *chosen;
    loadedAs_ = FileIdentity(fileName_);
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

void TDocument::UpdateCaption() { setCaption_(DisplayFileName(fileName_)); }

void TDocument::FileUsed() {
    if (onFileUsed_) onFileUsed_(AbsoluteFileName(fileName_));
}

void TDocument::WriteTo(const QString& fileName) { WriteDocumentFile(fileName, editor_.SaveToBytes()); }

}  // namespace orbelin
