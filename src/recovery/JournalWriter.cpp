#include "recovery/JournalWriter.h"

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
    std::lock_guard lock(fileMutex_);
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
        FlushUpTo(cut);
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
    std::lock_guard fileLock(fileMutex_);
    if (fd_ >= 0) ::unlink(file_.c_str());
    CloseFile();
    std::lock_guard lock(dataMutex_);
    header_ = header;
    pending_.clear();
    snapshot_.reset();
    cut_ = 0;
    sizeHint_ = header.Base.Size;
    journalBytes_ = 0;
    broken_ = false;
}

void TJournalWriter::Remove() {
    unsent_.clear();
    std::lock_guard fileLock(fileMutex_);
    if (fd_ >= 0) ::unlink(file_.c_str());
    CloseFile();
    std::lock_guard lock(dataMutex_);
    pending_.clear();
    snapshot_.reset();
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
    fd_ = fd;
    file_ = journal;
    fileBytes_ = validBytes;
    std::lock_guard lock(dataMutex_);
    header_ = header;
    pending_.clear();
    snapshot_.reset();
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

void TJournalWriter::Snapshot(std::string text) {
    unsent_.clear();
    std::lock_guard lock(dataMutex_);
    sizeHint_ = text.size();
    snapshot_ = std::move(text);
    pending_.clear();  // the snapshot holds them
    cut_ = 0;
}

bool TJournalWriter::NeedsCompaction() const {
    std::lock_guard lock(dataMutex_);
    if (snapshot_) return false;
    return broken_ || journalBytes_ + pending_.size() + unsent_.size() > 4 * sizeHint_ + (1u << 20);
}

bool TJournalWriter::HasPending() const {
    std::lock_guard lock(dataMutex_);
    return snapshot_.has_value() || !pending_.empty() || !unsent_.empty();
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

bool TJournalWriter::Fail(const std::string& what, int error) {
    TErrorHandler handler;
    {
        std::lock_guard lock(dataMutex_);
        handler = onError_;
    }
    if (handler) handler(what + ": " + std::strerror(error));
    return false;
}

bool TJournalWriter::Flush() {
    {
        std::lock_guard lock(dataMutex_);
        HandOver();
    }
    return FlushUpTo(std::string::npos);
}

bool TJournalWriter::FlushUpTo(std::size_t limit) {
    std::lock_guard fileLock(fileMutex_);
    std::string edits;
    std::optional<std::string> snapshot;
    TJournalHeader header;
    {
        std::lock_guard lock(dataMutex_);
        limit = std::min(limit, pending_.size());
        if (!snapshot_ && limit == 0) return true;
        if (limit == pending_.size()) {
            edits.swap(pending_);
        } else {
            edits = pending_.substr(0, limit);
            pending_.erase(0, limit);
        }
        cut_ = cut_ > limit ? cut_ - limit : 0;
        snapshot.swap(snapshot_);
        header = header_;
    }
    SealRecords(edits);
    // What could not be written goes back in front of what came meanwhile.
    auto keep = [&] {
        std::lock_guard lock(dataMutex_);
        if (!snapshot_) snapshot_ = std::move(snapshot);
        cut_ += edits.size();
        edits.append(pending_);
        pending_.swap(edits);
    };
    std::uint64_t written = 0;

    if (snapshot || fd_ < 0) {
        // A new file: the first flush of this base, or the whole text anew.
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (ec) {
            keep();
            return Fail(folder_.string(), ec.value());
        }
        ::chmod(folder_.c_str(), 0700);
        const std::filesystem::path target =
            fd_ >= 0 ? file_
                     : folder_ / (std::to_string(::getpid()) + "-" + std::to_string(NowNs()) + ".journal");
        const std::filesystem::path fresh = fd_ >= 0 ? std::filesystem::path(target.string() + ".new") : target;
        if (fresh != target) ::unlink(fresh.c_str());
        const int fd = CreateLocked(fresh);
        if (fd < 0) {
            const int error = errno;
            keep();
            return Fail(folder_.string(), error);
        }
        std::string content = EncodeHeader(header);
        if (snapshot) AppendSnapshotRecord(content, *snapshot);
        content.append(edits);
        if (!WriteAll(fd, content) || ::fsync(fd) != 0 ||
            (fresh != target && ::rename(fresh.c_str(), target.c_str()) != 0)) {
            const int error = errno;
            ::close(fd);
            ::unlink(fresh.c_str());
            keep();
            return Fail(folder_.string(), error);
        }
        SyncFolder(folder_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
        file_ = target;
        fileBytes_ = content.size();
        written = content.size();
    } else {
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
            return Fail(folder_.string(), error);
        }
        fileBytes_ += edits.size();
        written = edits.size();
    }
    std::lock_guard lock(dataMutex_);
    // The written buffer's room goes back for the next hand-over, unless a
    // large paste made it large.
    if (pending_.empty() && pending_.capacity() < edits.capacity() && edits.capacity() <= kKeptRoom) {
        edits.clear();
        pending_.swap(edits);
    }
    if (snapshot) broken_ = false;
    bytesWritten_ += written;
    lastFlushBytes_ = written;
    journalBytes_ = fileBytes_;
    return true;
}

}  // namespace orbelin
