#include "app/TDocumentJournal.h"

#include <unistd.h>

#include <chrono>

#include <QFile>

#include "app/TDialogs.h"
#include "editor/EditorBytes.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {

std::string TDocumentJournal::CannotWriteText(const std::string& folder, const std::string& reason) {
    return "Unsaved changes cannot be kept for recovery in " + folder + ": " + reason + ".";
}

TDocumentJournal::TDocumentJournal(TmwCustomEdit& editor, TDialogs& dialogs, std::filesystem::path folder)
    : editor_(editor),
      dialogs_(dialogs),
      folder_(folder),
      writer_(std::make_unique<TJournalWriter>(std::move(folder))) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    writer_->SetOnError([this](const std::string& reason) {
        // From the writer's thread: the message waits for the event loop.
        QMetaObject::invokeMethod(this, [this, reason] { CannotWrite(reason); }, Qt::QueuedConnection);
    });
    editHandler_ = editor_.AddEditHandler([this](const TTextEdit& edit) { Edited(edit); });
}

TDocumentJournal::~TDocumentJournal() {
    editor_.RemoveEditHandler(editHandler_);
    writer_.reset();  // its thread ends before this object does
}

void TDocumentJournal::Start(const QString& fileName, const TFileStamp& base, std::uint64_t digest) {
    Disarm();
    snapshotWanted_ = false;
    if (fileName != fileName_ || fileName.isEmpty()) reported_ = false;
    fileName_ = fileName;
    TJournalHeader header;
    header.FileName = QFile::encodeName(fileName).toStdString();
    header.ProcessId = ::getpid();
    header.CreatedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    header.Base = base;
    header.BaseDigest = digest;
    writer_->Start(header);
}

void TDocumentJournal::Snapshot() {
    // Written at the flush, from the text as it is then: the edits until
    // then are in it.
    snapshotWanted_ = true;
    Arm();
}

void TDocumentJournal::WriteSnapshotIfDue() {
    if (!snapshotWanted_ && !writer_->NeedsCompaction()) return;
    snapshotWanted_ = false;
    TEditorBytes text(editor_);
    writer_->Snapshot(text);  // a failure is reported, and asks again next time
}

void TDocumentJournal::FlushNow() {
    Disarm();
    WriteSnapshotIfDue();
    writer_->Flush();
}

void TDocumentJournal::Remove() {
    Disarm();
    snapshotWanted_ = false;
    writer_->Remove();
}

bool TDocumentJournal::IsLarge(const TTextEdit& edit) const {
    return edit.Size >= kLargeEdit && edit.Size > editor_.TextSize() / 4;
}

void TDocumentJournal::Edited(const TTextEdit& edit) {
    if (!armed_) Arm();
    // The coming snapshot holds this edit too.
    if (snapshotWanted_) return;
    // A text that is a large part of the document (a big paste, the Undo of
    // deleting most of it) is not copied into the journal's memory: the next
    // flush writes the whole text from the editor instead.
    if (IsLarge(edit)) {
        snapshotWanted_ = true;
        return;
    }
    if (edit.InEditor)
        writer_->Edit(edit.From, edit.To, editor_.InsertedText(edit));
    else
        writer_->Edit(edit.From, edit.To, edit.Text);
}

void TDocumentJournal::Arm() {
    if (armed_) return;
    armed_ = true;
    timer_.start(FlushDelayMs);
}

void TDocumentJournal::Disarm() {
    armed_ = false;
    timer_.stop();
}

void TDocumentJournal::Tick() {
    armed_ = false;
    WriteSnapshotIfDue();
    writer_->FlushSoon();
}

void TDocumentJournal::CannotWrite(const std::string& reason) {
    if (reported_) return;
    reported_ = true;
    // The reason already names the folder the writer tried.
    const std::string folder = folder_.Path().string();
    std::string why = reason;
    if (why.rfind(folder + ": ", 0) == 0) why.erase(0, folder.size() + 2);
    dialogs_.ShowMessage(CannotWriteText(folder, why));
}

}  // namespace orbelin
