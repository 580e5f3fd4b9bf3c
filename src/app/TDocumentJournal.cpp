#include "app/TDocumentJournal.h"

#include <unistd.h>

#include <chrono>

#include <QFile>

#include "app/TDialogs.h"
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
    writer_->Snapshot(editor_.SaveToBytes());
    Arm();
}

void TDocumentJournal::FlushNow() {
    Disarm();
    if (writer_->NeedsCompaction()) writer_->Snapshot(editor_.SaveToBytes());
    writer_->Flush();
}

void TDocumentJournal::Remove() {
    Disarm();
    writer_->Remove();
}

void TDocumentJournal::Edited(const TTextEdit& edit) {
    writer_->Edit(edit.From, edit.To, edit.Text);
    if (!armed_) Arm();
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
    if (writer_->NeedsCompaction()) writer_->Snapshot(editor_.SaveToBytes());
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
