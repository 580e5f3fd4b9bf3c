#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>

#include "common/FileWrite.h"
#include "common/RegularFile.h"
#include "settings/SettingsErrors.h"

namespace orbelin {

namespace {

// The default wait (TSettingsFile::kDefaultLockWait) is long enough for any
// honest writer (milliseconds of work, a second or two for a file of many
// megabytes), short enough that a hung copy of the program does not freeze this
// one for long. After it ran out, writes within the next kBatchWindow do not
// wait again.
constexpr auto kLockPoll = std::chrono::milliseconds(5);
constexpr auto kBatchWindow = std::chrono::seconds(30);

std::string ErrnoText(int err) { return std::strerror(err); }

std::filesystem::path Sibling(const std::filesystem::path& path, const std::string& suffix) {
    std::filesystem::path p = path;
    p += suffix;
    return p;
}

// When a wait for each lock file last ran out in this process. The lock is
// the process's, not one object's: every store of the program that writes the
// same file (the window's settings, the search histories, the recent files)
// shares one wait per batch.
std::optional<std::chrono::steady_clock::time_point>& LockRefusedAt(const std::filesystem::path& lockPath) {
    static std::map<std::filesystem::path, std::optional<std::chrono::steady_clock::time_point>> refused;
    return refused[lockPath];
}

void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename has happened; only its durability is at stake
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

TSettingsFile::TSettingsFile(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<std::string> TSettingsFile::Read() const {
    // The rules of documents: only a regular file, opened without blocking,
    // never more than memory allows. A FIFO or /dev/zero in the file's place
    // is reported, not waited on or read for ever.
    TRegularFileReadOptions options;
    // The text, its parsed keys and the text written back from them.
    options.memoryPerByte = 4;
    options.stopAtNul = false;
    TRegularFileRead read = ReadRegularFile(path_.string(), options);
    switch (read.status) {
        case TRegularFileRead::TStatus::Read: return std::move(read.bytes);
        case TRegularFileRead::TStatus::Missing: return std::nullopt;
        case TRegularFileRead::TStatus::Failed:
        case TRegularFileRead::TStatus::Cancelled: break;
    }
    throw ESettingsFileUnreadable(path_, read.reason);
}

std::optional<TSettingsFile::TStamp> TSettingsFile::Stamp() const {
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) return std::nullopt;
    TStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedSec = st.st_mtim.tv_sec;
    stamp.modifiedNsec = st.st_mtim.tv_nsec;
    stamp.changedSec = st.st_ctim.tv_sec;
    stamp.changedNsec = st.st_ctim.tv_nsec;
    return stamp;
}

TSettingsFile::TLock::TLock(const TSettingsFile& file) {
    const auto lockPath = Sibling(file.path_, ".lock");
    std::error_code ec;
    std::filesystem::create_directories(file.path_.parent_path(), ec);
    if (ec) throw ESettingsWriteError(file.path_, ec.message());
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw ESettingsWriteError(file.path_, ErrnoText(errno));
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point>& refusedAt = LockRefusedAt(lockPath);
    const bool waitedInThisBatch = refusedAt && start - *refusedAt < kBatchWindow;
    const auto deadline = start + (waitedInThisBatch ? std::chrono::milliseconds(0) : file.lockWait_);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd_);
            // A try without waiting (at start-up) leaves the one wait for later.
            if (err == EWOULDBLOCK && !waitedInThisBatch && file.lockWait_.count() > 0)
                refusedAt = std::chrono::steady_clock::now();
            throw ESettingsWriteError(file.path_, err == EWOULDBLOCK
                                                      ? "another program keeps it locked (" + lockPath.string() + ")"
                                                      : ErrnoText(err));
        }
        std::this_thread::sleep_for(kLockPoll);
    }
    refusedAt.reset();
}

TSettingsFile::TLock::~TLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

void TSettingsFile::Replace(const std::string& bytes) {
    // A file kept elsewhere and linked here (a dotfiles folder) stays where it
    // is: the new text replaces the link's target, and the link stays.
    TFileWriteOptions options;
    options.newFileMode = 0600;
    options.beforeRename = beforeRename_;
    try {
        WriteFileSafely(path_, bytes, options);
    } catch (const EFileWriteFailure& e) {
        throw ESettingsWriteError(path_, e.Reason());
    }
}

std::filesystem::path TSettingsFile::KeepAside() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::filesystem::path target = Sibling(path_, std::string(".damaged-") + stamp);
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec); ++n)
        target = Sibling(path_, std::string(".damaged-") + stamp + "-" + std::to_string(n));
    if (::rename(path_.c_str(), target.c_str()) != 0) throw ESettingsWriteError(path_, ErrnoText(errno));
    SyncFolder(path_.parent_path());
    return target;
}

}  // namespace orbelin
