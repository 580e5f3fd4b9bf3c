#pragma once
// The recovery journal of the main window's document: hears every edit of the
// editor, has the journal written and synced within a second of it (on the
// writer's own thread, so typing never waits for the disk), compacts it to a
// snapshot when it outgrows the document, and says once per document when
// journals cannot be written (naming the folder and the reason), after which
// editing goes on as before. The journal logic itself is TJournalWriter; this
// is its timer and its messages.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <QObject>
#include <QTimer>

#include "common/FileName.h"
#include "recovery/FileIdentity.h"
#include "recovery/JournalWriter.h"
#include "recovery/RecoveryFolder.h"

namespace orbelin {

class TDialogs;
class TEditorBytes;
class TmwCustomEdit;
struct TTextEdit;

class TDocumentJournal : public QObject {
public:
    // "Unsaved changes cannot be kept for recovery in <folder>: <reason>."
    static std::string CannotWriteText(const std::string& folder, const std::string& reason);

    TDocumentJournal(TmwCustomEdit& editor, TDialogs& dialogs, std::filesystem::path folder);
    // The journal stays behind unlocked (as after a crash) unless Remove ran.
    ~TDocumentJournal() override;

    // A new base: the text now in the editor is that of fileName (empty for an
    // untitled document) as base identifies it, with digest of its text. The
    // previous journal is removed.
    void Start(const TFileName& fileName, const TFileStamp& base, std::uint64_t digest);
    // The next flush holds the whole text (the base is gone or changed, or
    // the text did not come from edits of the base).
    void Snapshot();
    // An edit of at least this many bytes that is also more than a quarter
    // of the document is kept by a snapshot instead of as an edit.
    static constexpr std::uint64_t kLargeEdit = 1u << 20;
    // Writes and syncs now, on this thread.
    void FlushNow();
    void Remove();

    TRecoveryFolder& Folder() { return folder_; }
    TJournalWriter& Writer() { return *writer_; }
    // The longest an edit waits in memory before its flush begins.
    int FlushDelayMs = 500;
    // How long one slice of a large snapshot may take before the window's
    // events come in between (at least one piece is written each time).
    std::chrono::milliseconds SliceTime{20};
    bool WritingSnapshot() const { return slices_ != nullptr; }

private:
    void Edited(const TTextEdit& edit);
    bool IsLarge(const TTextEdit& edit) const;
    // A snapshot was asked for, or the journal outgrew the text.
    bool SnapshotDue() const;
    // The whole text goes into a new journal, from the editor's lines on this
    // thread: a slice of time at a time between events (BeginSlices, Slice),
    // or all at once (WriteSnapshotNow, which also finishes one under way).
    void BeginSlices();
    void Slice();
    // Writes slices for at most budget; true when the snapshot is done (or failed).
    bool WriteSlices(std::chrono::steady_clock::duration budget);
    void EndSlices();
    void AbandonSlices();
    void WriteSnapshotNow();
    void Tick();
    // The flush timer, started by the first edit after a flush. Whether it
    // runs is kept here: asking the timer costs more than the edit itself.
    void Arm();
    void Disarm();
    void CannotWrite(const std::string& reason);

    TmwCustomEdit& editor_;
    TDialogs& dialogs_;
    TRecoveryFolder folder_;
    std::unique_ptr<TJournalWriter> writer_;
    std::uint64_t editHandler_ = 0;
    QTimer timer_;
    bool armed_ = false;
    bool snapshotWanted_ = false;
    // A snapshot being written in slices: the text's bytes and a buffer.
    static constexpr std::size_t kSliceBytes = 1u << 20;

    static constexpr int kMaxRestarts = 3;
    // How often a snapshot looks again whether long work in the editor is done.
    static constexpr int kWhileEditingMs = 100;
    std::unique_ptr<TEditorBytes> slices_;
    std::string sliceBuffer_;
    QTimer sliceTimer_;
    int restarts_ = 0;
    TFileName fileName_;
    bool reported_ = false;
};

}  // namespace orbelin
