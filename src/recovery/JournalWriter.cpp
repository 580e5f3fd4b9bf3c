#include "recovery/JournalWriter.h"

#include "recovery/RecoveryFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>

namespace orbelin {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The most room a written buffer keeps for the next edits.
constexpr std::size_t kKeptRoom = 1u << 20;
// A snapshot is read from the document and written in blocks of this size.
constexpr std::size_t kSnapshotBlock = 4u << 20;
// A record's length is four bytes.
constexpr std::uint64_t kMaxRecordPayload = 0xFFFFFFFFu;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TJournalWriter::TJournalWriter(std::filesystem::path folder, bool withWorker) : folder_(std::move(folder)) {
    if (withWorker) worker_ = std::thread([this] { Run(); });
}

TJournalWriter::~TJournalWriter() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(dataMutex_);
            stop_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
    AbandonSnapshot();
    std::lock_guard lock(fileMutex_);
    {
        std::lock_guard dataLock(dataMutex_);
        DropPrepared();
    }
    CloseFile();
}

void TJournalWriter::SetOnError(TErrorHandler handler) {
    std::lock_guard lock(dataMutex_);
    onError_ = std::move(handler);
}

void TJournalWriter::Run() {
    for (;;) {
        std::size_t cut = 0;
        {
            std::unique_lock lock(dataMutex_);
            wake_.wait(lock, [this] { return flushWanted_ || stop_; });
            if (stop_) return;
            flushWanted_ = false;
            cut = cut_;
        }
        if (const std::string failure = FlushUpTo(cut); !failure.empty()) Fail(failure);
    }
}

void TJournalWriter::CloseFile() {
    if (fd_ >= 0) ::close(fd_);  // also lets go of the lock
    fd_ = -1;
    file_.clear();
    fileBytes_ = 0;
}

void TJournalWriter::Start(const TJournalHeader& header) {
    unsent_.clear();
    AbandonSnapshot();
    std::lock_guard fileLock(fileMutex_);
    if (fd_ >= 0) ::unlink(file_.c_str());
    CloseFile();
    std::lock_guard lock(dataMutex_);
    header_ = header;
    pending_.clear();
    DropPrepared();
    cut_ = 0;
    sizeHint_ = header.Base.Size;
    journalBytes_ = 0;
    broken_ = false;
}

void TJournalWriter::Remove() {
    unsent_.clear();
    AbandonSnapshot();
    std::lock_guard fileLock(fileMutex_);
    if (fd_ >= 0) ::unlink(file_.c_str());
    CloseFile();
    std::lock_guard lock(dataMutex_);
    pending_.clear();
    DropPrepared();
    cut_ = 0;
    journalBytes_ = 0;
}

bool TJournalWriter::Adopt(const std::filesystem::path& journal, std::uint64_t validBytes,
                           const TJournalHeader& header, std::uint64_t documentBytes) {
    std::lock_guard fileLock(fileMutex_);
    const int fd = ::open(journal.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const std::string head = EncodeHeader(header);
    char old[5 + 4];
    // The new header must fill the old one's place exactly: the same file
    // name, and so the same length.
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::pread(fd, old, sizeof old, 0) == static_cast<ssize_t>(sizeof old) &&
              std::string_view(old, sizeof old) == std::string_view(head).substr(0, sizeof old) &&
              head.size() <= validBytes && ::ftruncate(fd, static_cast<off_t>(validBytes)) == 0 &&
              ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) && ::fsync(fd) == 0 &&
              ::lseek(fd, 0, SEEK_END) == static_cast<off_t>(validBytes);
    if (!ok) {
        ::close(fd);
        return false;
    }
    if (fd_ >= 0) ::unlink(file_.c_str());
    CloseFile();
    unsent_.clear();
    AbandonSnapshot();
    fd_ = fd;
    file_ = journal;
    fileBytes_ = validBytes;
    std::lock_guard lock(dataMutex_);
    header_ = header;
    pending_.clear();
    DropPrepared();
    cut_ = 0;
    sizeHint_ = documentBytes;
    journalBytes_ = validBytes;
    broken_ = false;
    return true;
}

void TJournalWriter::Edit(TPoint from, TPoint to, std::string_view text) {
    AppendUnsealedEditRecord(unsent_, from, to, text);
}

void TJournalWriter::HandOver() {
    // Swapped when nothing waits (the usual case): unsent_ then takes over
    // the room of the edits last written (see FlushUpTo), so a hand-over
    // neither copies nor allocates, and typing does not grow a buffer afresh.
    if (pending_.empty())
        pending_.swap(unsent_);
    else
        pending_.append(unsent_);
    unsent_.clear();
}

void TJournalWriter::DropPrepared() {
    if (!prepared_) return;
    ::close(prepared_->Fd);
    ::unlink(prepared_->Fresh.c_str());
    prepared_.reset();
}

bool TJournalWriter::Snapshot(TByteSource& text) {
    if (!BeginSnapshot(text.Size())) return false;
    std::string buffer(std::min<std::uint64_t>(kSnapshotBlock, std::max<std::uint64_t>(text.Size(), 1)), '\0');
    text.Rewind();
    for (std::string_view piece; !(piece = text.Next(buffer.data(), buffer.size())).empty();)
        if (!WriteSnapshot(piece)) return false;
    return EndSnapshot();
}

std::string TJournalWriter::FailSnapshot(int error) {
    return FailSnapshot(std::string(std::strerror(error)));
}

std::string TJournalWriter::FailSnapshot(std::string reason) {
    if (writing_) {
        ::close(writing_->File.Fd);
        ::unlink(writing_->File.Fresh.c_str());
        writing_.reset();
    }
    {
        std::lock_guard lock(dataMutex_);
        broken_ = true;
    }
    return reason;
}

void TJournalWriter::RemoveStaleSnapshots() const {
    // Snapshots that a writer which ended during one left behind: a live
    // writer holds the lock of its own.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path file = it->path();
        const std::string name = file.filename().string();
        if (name.size() < 12 || name.compare(name.size() - 12, 12, ".journal.new") != 0) continue;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(file.c_str());
        ::close(fd);
    }
}

bool TJournalWriter::BeginSnapshot(std::uint64_t size) {
    // Reported once the locks are let go: the handler is the caller's code.
    if (const std::string failure = BeginSnapshotLocked(size); !failure.empty()) return Fail(failure);
    return true;
}

std::string TJournalWriter::BeginSnapshotLocked(std::uint64_t size) {
    unsent_.clear();
    AbandonSnapshot();
    std::lock_guard fileLock(fileMutex_);
    TJournalHeader header;
    {
        std::lock_guard lock(dataMutex_);
        DropPrepared();  // an older snapshot not yet flushed: this one holds it
        pending_.clear();  // the text holds them
        cut_ = 0;
        sizeHint_ = size;
        header = header_;
    }
    // A snapshot that cannot be written leaves the journal as it was, and the
    // document is asked for its text again at the next flush.
    if (size > kMaxRecordPayload) return FailSnapshot(EFBIG);
    if (std::string failure = MakeFolder(); !failure.empty()) return FailSnapshot(std::move(failure));
    RemoveStaleSnapshots();
    TWriting writing;
    writing.File.Target = fd_ >= 0 ? file_ : NewJournalName();
    // Written under a name no reader takes for a journal, until it is whole
    // and synced.
    writing.File.Fresh = writing.File.Target.string() + ".new";
    ::unlink(writing.File.Fresh.c_str());
    writing.File.Fd = CreateLocked(writing.File.Fresh);
    if (writing.File.Fd < 0) return FailSnapshot(errno);
    writing.Expected = size;
    writing_ = std::move(writing);

    // The header and the record's head; then the text, then the checksum.
    std::string head = EncodeHeader(header);
    const std::size_t recordStart = head.size();
    head.push_back(static_cast<char>(TJournalRecord::TKind::Snapshot));
    for (std::size_t i = 0; i < 4; ++i) head.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    writing_->Crc = Crc32(std::string_view(head).substr(recordStart));
    if (!WriteAll(writing_->File.Fd, head)) return FailSnapshot(errno);
    writing_->File.Bytes = head.size();
    return {};
}

bool TJournalWriter::WriteSnapshot(std::string_view piece) {
    if (!writing_) return false;
    // A source that gives more than it said would make a record that reads
    // as damaged: refused here instead.
    if (piece.size() > writing_->Expected - writing_->Text) return Fail(FailSnapshot(EIO));
    writing_->Crc = Crc32(piece, writing_->Crc);
    if (!WriteAll(writing_->File.Fd, piece)) return Fail(FailSnapshot(errno));
    writing_->Text += piece.size();
    return true;
}

bool TJournalWriter::EndSnapshot() {
    if (!writing_) return false;
    if (writing_->Text != writing_->Expected) return Fail(FailSnapshot(EIO));
    char tail[4];
    for (std::size_t i = 0; i < 4; ++i) tail[i] = static_cast<char>((writing_->Crc >> (8 * i)) & 0xFF);
    if (!WriteAll(writing_->File.Fd, std::string_view(tail, 4))) return Fail(FailSnapshot(errno));
    TPrepared prepared = writing_->File;
    prepared.Bytes += writing_->Text + 4;
    writing_.reset();
    std::lock_guard lock(dataMutex_);
    prepared_ = std::move(prepared);
    broken_ = false;
    return true;
}

void TJournalWriter::AbandonSnapshot() {
    if (!writing_) return;
    ::close(writing_->File.Fd);
    ::unlink(writing_->File.Fresh.c_str());
    writing_.reset();
}

bool TJournalWriter::NeedsCompaction() const {
    std::lock_guard lock(dataMutex_);
    if (prepared_) return false;
    return broken_ || journalBytes_ + pending_.size() + unsent_.size() > 4 * sizeHint_ + (1u << 20);
}

bool TJournalWriter::HasPending() const {
    std::lock_guard lock(dataMutex_);
    return prepared_.has_value() || !pending_.empty() || !unsent_.empty();
}

std::filesystem::path TJournalWriter::File() const {
    std::lock_guard lock(fileMutex_);
    return file_;
}

std::uint64_t TJournalWriter::BytesWritten() const {
    std::lock_guard lock(dataMutex_);
    return bytesWritten_;
}

std::uint64_t TJournalWriter::LastFlushBytes() const {
    std::lock_guard lock(dataMutex_);
    return lastFlushBytes_;
}

void TJournalWriter::FlushSoon() {
    if (!worker_.joinable()) {
        Flush();
        return;
    }
    {
        std::lock_guard lock(dataMutex_);
        HandOver();
        flushWanted_ = true;
        cut_ = pending_.size();
    }
    wake_.notify_one();
}

std::filesystem::path TJournalWriter::NewJournalName() const {
    return folder_ / (std::to_string(::getpid()) + "-" + std::to_string(NowNs()) + ".journal");
}

int TJournalWriter::CreateLocked(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

bool TJournalWriter::Fail(const std::string& reason) {
    TErrorHandler handler;
    {
        std::lock_guard lock(dataMutex_);
        handler = onError_;
    }
    if (handler) handler(folder_.string() + ": " + reason);
    return false;
}

std::string TJournalWriter::MakeFolder() const {
    // The folder is made private, but only once it is known to be a folder of
    // this user's own: a link (say, to a folder everyone may write in) is
    // neither followed nor changed.
    return SecureRecoveryFolder(folder_);
}

bool TJournalWriter::Flush() {
    {
        std::lock_guard lock(dataMutex_);
        HandOver();
    }
    // Reported once the locks are let go: the handler is the caller's code.
    if (const std::string failure = FlushUpTo(std::string::npos); !failure.empty()) return Fail(failure);
    return true;
}

std::string TJournalWriter::FlushUpTo(std::size_t limit) {
    std::lock_guard fileLock(fileMutex_);
    std::string edits;
    std::optional<TPrepared> prepared;
    TJournalHeader header;
    {
        std::lock_guard lock(dataMutex_);
        limit = std::min(limit, pending_.size());
        if (!prepared_ && limit == 0) return {};
        if (limit == pending_.size()) {
            edits.swap(pending_);
        } else {
            edits = pending_.substr(0, limit);
            pending_.erase(0, limit);
        }
        cut_ = cut_ > limit ? cut_ - limit : 0;
        prepared.swap(prepared_);
        header = header_;
    }
    SealRecords(edits);
    // What could not be written goes back in front of what came meanwhile.
    auto keep = [&] {
        std::lock_guard lock(dataMutex_);
        cut_ += edits.size();
        edits.append(pending_);
        pending_.swap(edits);
    };
    std::uint64_t written = 0;

    if (prepared) {
        // The whole text, written by Snapshot: synced, then in the journal's place.
        if (::fsync(prepared->Fd) != 0 ||
            (prepared->Fresh != prepared->Target && ::rename(prepared->Fresh.c_str(), prepared->Target.c_str()) != 0)) {
            const int error = errno;
            ::close(prepared->Fd);
            ::unlink(prepared->Fresh.c_str());
            // The edits after it mean nothing without it: the document is
            // asked for its whole text again (NeedsCompaction).
            std::lock_guard lock(dataMutex_);
            broken_ = true;
            pending_.clear();
            cut_ = 0;
            return std::strerror(error);
        }
        SyncFolder(folder_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = prepared->Fd;
        file_ = prepared->Target;
        fileBytes_ = prepared->Bytes;
        written = prepared->Bytes;
    } else if (fd_ < 0) {
        // The first flush of this base: a new file.
        if (std::string failure = MakeFolder(); !failure.empty()) {
            keep();
            return failure;
        }
        const std::filesystem::path target = NewJournalName();
        const int fd = CreateLocked(target);
        if (fd < 0) {
            const int error = errno;
            keep();
            return std::strerror(error);
        }
        std::string content = EncodeHeader(header);
        content.append(edits);
        if (!WriteAll(fd, content) || ::fsync(fd) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(target.c_str());
            keep();
            return std::strerror(error);
        }
        SyncFolder(folder_);
        fd_ = fd;
        file_ = target;
        fileBytes_ = content.size();
        written = content.size();
        edits.clear();
    }
    if (!edits.empty()) {
        if (!WriteAll(fd_, edits) || ::fsync(fd_) != 0) {
            const int error = errno;
            // A torn record would hide every record after it: cut it off.
            if (::ftruncate(fd_, static_cast<off_t>(fileBytes_)) == 0 && ::lseek(fd_, 0, SEEK_END) >= 0) {
                keep();
            } else {
                // The journal cannot be trusted past its tear: the document
                // is asked for the whole text (NeedsCompaction).
                std::lock_guard lock(dataMutex_);
                broken_ = true;
            }
            std::lock_guard lock(dataMutex_);
            bytesWritten_ += written;
            journalBytes_ = fileBytes_;
            return std::strerror(error);
        }
        fileBytes_ += edits.size();
        written += edits.size();
    }
    std::lock_guard lock(dataMutex_);
    // The written buffer's room goes back for the next hand-over, unless a
    // large paste made it large.
    if (pending_.empty() && pending_.capacity() < edits.capacity() && edits.capacity() <= kKeptRoom) {
        edits.clear();
        pending_.swap(edits);
    }
    if (prepared) broken_ = false;
    bytesWritten_ += written;
    lastFlushBytes_ = written;
    journalBytes_ = fileBytes_;
    return {};
}

}  // namespace orbelin
