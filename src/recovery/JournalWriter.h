#pragma once
// TJournalWriter: keeps one document's unsaved edits in a journal file, so that
// a crash, a kill or a power cut loses at most the edits of the last moments.
//
// The document tells it each edit (Edit, memory only: nothing that typing
// does waits for the disk) and, now and then, asks for a flush: the edits so
// far are appended to the journal and synced (fsync) on the writer's own
// thread (FlushSoon), or on the caller's (Flush). A snapshot (Snapshot)
// rewrites the journal as the whole text, so that the journal stays in
// proportion to the document and recovery needs no base that may be gone: the
// text is written at once, piece by piece, beside the journal, and the next
// flush syncs it and puts it in the journal's place. Start begins a journal for a new base (after a load or a save: the old
// journal is removed); Remove removes it (the user discarded the changes, or
// the program ends normally).
//
// The journal file is created in the folder at the first flush that has
// something to write, under a name of its own, and is locked (flock) by this
// writer for as long as it lives: a journal whose lock is free belongs to a
// program that ended without cleaning up. A compaction writes the new journal
// beside the old one, locks it, syncs it and renames it over the old one.
//
// A flush that fails (the folder cannot be created or written, the disk is
// full) cuts the journal back to what was written whole, keeps the edits for
// the next try and tells the error handler the system's reason; the handler
// runs on the flushing thread, after the writer has let go of its locks (it
// never calls out while holding one), so a handler may call the writer again.
// The folder is only written when it is a real folder of this user's own (see
// SecureRecoveryFolder); otherwise the handler is told why and nothing in it
// changes.
//
// Every call comes from the document's thread; an edit costs that thread an
// append to memory and nothing else (the checksums are made when the edits
// are written). Edit, FlushSoon, HasPending, NeedsCompaction, WriteSnapshot,
// EndSnapshot, AbandonSnapshot, BytesWritten and LastFlushBytes take only the
// short lock of the pending edits and never wait for the disk. Start, Adopt,
// Remove, BeginSnapshot (and so Snapshot), Flush, File and the destructor take
// fileMutex_ as well: they wait while a flush on the worker writes and syncs
// (fsync), which on a slow or failing disk may take long. POSIX, no Qt.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "common/ByteSource.h"
#include "editor/Point.h"
#include "recovery/JournalFormat.h"

namespace orbelin {

class TJournalWriter {
public:
    using TErrorHandler = std::function<void(const std::string& reason)>;

    // withWorker: flushes asked for with FlushSoon run on a thread of the
    // writer's own; without it FlushSoon flushes at once.
    explicit TJournalWriter(std::filesystem::path folder, bool withWorker = true);
    // Stops the worker and closes the journal, unlocking it: a journal left
    // behind this way is an orphan for the next start to offer.
    ~TJournalWriter();
    TJournalWriter(const TJournalWriter&) = delete;
    TJournalWriter& operator=(const TJournalWriter&) = delete;

    void SetOnError(TErrorHandler handler);

    // A new base: the journal of the old one is removed.
    void Start(const TJournalHeader& header);
    // Takes over an orphaned journal whose text the document now holds: it is
    // locked, cut back to its first validBytes bytes (its valid prefix) and
    // written on from there; its header says this process and header's base.
    // False (nothing changed) when it cannot be taken; Start was called first.
    bool Adopt(const std::filesystem::path& journal, std::uint64_t validBytes, const TJournalHeader& header,
               std::uint64_t documentBytes);
    void Edit(TPoint from, TPoint to, std::string_view text);
    // text: the whole document as the editor saves it, read once, piece by
    // piece (a document of any size is never copied whole), on this thread
    // and without waiting for the disk. The edits told so far are dropped
    // (the text holds them); the next flush syncs the new journal, puts it in
    // the old one's place and appends the edits told after this. False, with
    // the error handler told why, when it cannot be written: NeedsCompaction
    // then stays true, and the old journal is left as it was.
    bool Snapshot(TByteSource& text);
    // The same in parts, for a caller that writes a large text between other
    // work: BeginSnapshot with the text's size, WriteSnapshot with its pieces
    // in order, EndSnapshot; AbandonSnapshot (or any other call that starts
    // anew) removes what was written. A failure ends it as above.
    bool BeginSnapshot(std::uint64_t size);
    bool WriteSnapshot(std::string_view piece);
    bool EndSnapshot();
    void AbandonSnapshot();
    bool WritingSnapshot() const { return writing_.has_value(); }
    // Whether the journal has grown past a few times the document, or needs
    // rewriting whole after a failed write; the document then hands Snapshot
    // its text.
    bool NeedsCompaction() const;

    // Writes and syncs what is pending; true when nothing failed.
    bool Flush();
    // Has the edits told so far written on the worker; edits told meanwhile
    // wait for the next flush, so the journal always ends between two of the
    // caller's operations, never inside one (a Replace All half written).
    void FlushSoon();
    // Removes the journal and whatever is pending.
    void Remove();

    bool HasPending() const;
    // The journal file; empty until the first flush wrote one.
    std::filesystem::path File() const;
    const std::filesystem::path& Folder() const { return folder_; }
    // Bytes written by every flush so far, and by the last one.
    std::uint64_t BytesWritten() const;
    std::uint64_t LastFlushBytes() const;

private:
    void Run();
    // The failure's reason, empty when all went well; the caller reports it
    // with no lock held.
    std::string FlushUpTo(std::size_t limit);
    std::string BeginSnapshotLocked(std::uint64_t size);
    // Creates the folder and checks it is this user's own (the reason when not).
    std::string MakeFolder() const;
    void CloseFile();
    // Opens a new, locked file beside the journal; -1 with errno on failure.
    int CreateLocked(const std::filesystem::path& path);
    // A new journal's name in the folder.
    std::filesystem::path NewJournalName() const;
    // Tells the handler (no lock may be held); false.
    bool Fail(const std::string& reason);

    const std::filesystem::path folder_;

    // The file: only the flushing thread (fileMutex_) touches these.
    mutable std::mutex fileMutex_;
    int fd_ = -1;
    std::filesystem::path file_;
    std::uint64_t fileBytes_ = 0;  // written whole

    // Edits told since the last hand-over to the flush; the document's
    // thread alone touches them, without a lock.
    std::string unsent_;
    // Hands unsent_ over to pending_ (dataMutex_ held).
    void HandOver();

    // What waits to be written (dataMutex_).
    mutable std::mutex dataMutex_;
    TJournalHeader header_;
    std::string pending_;  // edit records
    // A snapshot written beside the journal (or as its first file), not yet
    // synced: the next flush syncs it and renames it to Target, before pending_.
    struct TPrepared {
        int Fd = -1;
        std::filesystem::path Fresh;
        std::filesystem::path Target;
        std::uint64_t Bytes = 0;
    };
    std::optional<TPrepared> prepared_;
    // A snapshot being written (the document's thread alone).
    struct TWriting {
        TPrepared File;
        std::uint64_t Expected = 0;
        std::uint64_t Text = 0;
        std::uint32_t Crc = 0;
    };
    std::optional<TWriting> writing_;
    // Drops the snapshot being written; the reason, for Fail.
    std::string FailSnapshot(int error);
    std::string FailSnapshot(std::string reason);
    void RemoveStaleSnapshots() const;
    // Closes and removes a snapshot that will not be used (both locks held).
    void DropPrepared();
    std::uint64_t sizeHint_ = 0;           // the document's size at the last base or snapshot
    std::uint64_t journalBytes_ = 0;       // on disk, as far as the document side knows
    std::uint64_t bytesWritten_ = 0;
    std::uint64_t lastFlushBytes_ = 0;
    bool broken_ = false;  // a torn tail could not be cut off
    TErrorHandler onError_;

    std::thread worker_;
    std::condition_variable wake_;
    bool flushWanted_ = false;
    std::size_t cut_ = 0;  // bytes of pending_ that FlushSoon asked for
    bool stop_ = false;
};

}  // namespace orbelin
