#include "app/TDocumentJournal.h"

#include <unistd.h>

#include <chrono>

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
    sliceTimer_.setSingleShot(true);
    connect(&sliceTimer_, &QTimer::timeout, this, [this] { Slice(); });
    writer_->SetOnError([this](const std::string& reason) {
        // From the writer's thread: the message waits for the event loop.
        QMetaObject::invokeMethod(this, [this, reason] { CannotWrite(reason); }, Qt::QueuedConnection);
    });
    editHandler_ = editor_.AddEditHandler([this](const TTextEdit& edit) { Edited(edit); });
}

TDocumentJournal::~TDocumentJournal() {
    editor_.RemoveEditHandler(editHandler_);
    AbandonSlices();
    writer_.reset();  // its thread ends before this object does
}

void TDocumentJournal::Start(const TFileName& fileName, const TFileStamp& base, std::uint64_t digest) {
    Disarm();
    AbandonSlices();
    snapshotWanted_ = false;
    restarts_ = 0;
    if (fileName != fileName_ || fileName.Empty()) reported_ = false;
    fileName_ = fileName;
    TJournalHeader header;
    header.FileName = fileName.Bytes();
    header.ProcessId = ::getpid();
    header.CreatedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    header.Base = base;
    header.BaseDigest = digest;
    writer_->Start(header);
}

void TDocumentJournal::Snapshot() {
    // Written after the flush delay, from the text as it is then: the edits
    // until then are in it.
    snapshotWanted_ = true;
    Arm();
}

bool TDocumentJournal::SnapshotDue() const { return snapshotWanted_ || writer_->NeedsCompaction(); }

void TDocumentJournal::BeginSlices() {
    snapshotWanted_ = false;
    slices_ = std::make_unique<TEditorBytes>(editor_);
    sliceBuffer_.resize(kSliceBytes);
    if (!writer_->BeginSnapshot(slices_->Size())) {  // reported; asked for again
        EndSlices();
        return;
    }
    slices_->Rewind();
    sliceTimer_.start(0);
}

bool TDocumentJournal::WriteSlices(std::chrono::steady_clock::duration budget) {
    const auto start = std::chrono::steady_clock::now();
    do {
        const std::string_view piece = slices_->Next(sliceBuffer_.data(), sliceBuffer_.size());
        if (piece.empty()) {
            const bool ok = writer_->EndSnapshot();
            EndSlices();
            if (ok) restarts_ = 0;
            return true;
        }
        if (!writer_->WriteSnapshot(piece)) {
            EndSlices();
            return true;
        }
    } while (std::chrono::steady_clock::now() - start < budget);
    return false;
}

void TDocumentJournal::Slice() {
    if (!slices_) return;
    if (editor_.Editing()) {  // see Tick
        sliceTimer_.start(kWhileEditingMs);
        return;
    }
    if (WriteSlices(SliceTime))
        writer_->FlushSoon();  // syncs it and puts it in place, with what follows it
    else
        sliceTimer_.start(0);
}

void TDocumentJournal::EndSlices() {
    sliceTimer_.stop();
    slices_.reset();
    std::string().swap(sliceBuffer_);
}

void TDocumentJournal::AbandonSlices() {
    if (!slices_) return;
    writer_->AbandonSnapshot();
    EndSlices();
}

void TDocumentJournal::WriteSnapshotNow() {
    if (!slices_) {
        if (!SnapshotDue()) return;
        BeginSlices();
    }
    if (slices_) WriteSlices(std::chrono::steady_clock::duration::max());
}

void TDocumentJournal::FlushNow() {
    Disarm();
    WriteSnapshotNow();
    writer_->Flush();
}

void TDocumentJournal::Remove() {
    Disarm();
    AbandonSlices();
    snapshotWanted_ = false;
    restarts_ = 0;
    writer_->Remove();
}

bool TDocumentJournal::IsLarge(const TTextEdit& edit) const {
    return edit.Size >= kLargeEdit && edit.Size > editor_.TextSize() / 4;
}

void TDocumentJournal::Edited(const TTextEdit& edit) {
    if (!armed_) Arm();
    if (slices_) {
        // The text being written changed: it is written again once the
        // edits pause, or at once after a few such starts.
        AbandonSlices();
        ++restarts_;
        snapshotWanted_ = true;
    }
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
    // Long work in the editor lets events through with its edits half done:
    // they are written (or the snapshot taken) once it is over, so that a
    // crash brings back whole commands.
    if (editor_.Editing()) {
        armed_ = true;
        timer_.start(kWhileEditingMs);
        return;
    }
    if (slices_) return;  // the last slice flushes
    if (SnapshotDue()) {
        // A large text is written a slice at a time between events, so that
        // the window keeps answering; when edits keep starting it again, it
        // is written in one go.
        if (restarts_ >= kMaxRestarts) {
            WriteSnapshotNow();
            restarts_ = 0;
        } else {
            BeginSlices();
            if (slices_) return;
        }
    }
    writer_->FlushSoon();
}

void TDocumentJournal::CannotWrite(const std::string& reason) {
    if (reported_) return;
    reported_ = true;
    // The reason already names the folder the writer tried.
    const std::string folder = folder_.Path().string();
    std::string why = reason;
    if (why.rfind(folder + ": ", 0) == 0) why.erase(0, folder.size() + 2);
    // It comes while the user types: no typed key may close it unread.
    dialogs_.ShowNotice(CannotWriteText(folder, why));
}

}  // namespace orbelin
