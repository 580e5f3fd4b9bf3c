#include "common/FileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "common/RegularFile.h"

namespace orbelin {

namespace fs = std::filesystem;
using TStage = EFileWriteFailure::TStage;

EFileWriteFailure::EFileWriteFailure(TStage stage, int error, const fs::path& file)
    : std::runtime_error(file.string() + ": " + std::strerror(error)), stage_(stage), error_(error) {}

EFileWriteFailure::EFileWriteFailure(TStage stage, int error, const fs::path& file, std::string reason)
    : std::runtime_error(file.string() + ": " + reason), stage_(stage), error_(error), reason_(std::move(reason)) {}

std::string EFileWriteFailure::Reason() const { return reason_.empty() ? std::strerror(error_) : reason_; }

EFileChangedMeanwhile::EFileChangedMeanwhile(const fs::path& file, fs::path kept)
    : std::runtime_error(file.string() + " was changed by another program during the save; the new text is in " +
                         kept.string()),
      kept_(std::move(kept)) {}

namespace {

[[noreturn]] void Fail(TStage stage, int error, const fs::path& file) { throw EFileWriteFailure(stage, error, file); }

// Closes the descriptor unless Close() did, and reports what close said.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int Get() const { return fd_; }
    bool Open() const { return fd_ >= 0; }
    // 0, or the errno of a failed close (a late write error on some file systems).
    int Close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// 0 or errno. Every byte goes out: short writes continue, EINTR repeats.
int WriteAll(int fd, std::string_view bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // no progress and no reason: never loop for ever
        done += std::size_t(n);
    }
    return 0;
}

// Up to size bytes from offset, fewer only at the end of the file; 0 or errno.
int ReadAt(int fd, char* out, std::size_t size, off_t offset, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, offset + off_t(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    return 0;
}

// Blocks of this size go to the disk at a time: large enough that the system
// calls cost nothing, small enough to stay in the cache and to keep the
// progress moving.
constexpr std::size_t kBlock = 4u << 20;

// What one save carries through its steps: the block buffers it reuses and its
// progress, which counts the bytes moved against the total of the current way
// of writing (a fall-back to writing in place starts a new count).
class TWriteRun {
public:
    explicit TWriteRun(const TFileWriteOptions& options) : progress_(options.progress) {}
    char* Block() { return Buffer(block_); }
    char* ReadBlock() { return Buffer(readBlock_); }
    // false when the progress cancels at once (only where it may).
    bool Begin(std::uint64_t total, bool mayCancel) {
        done_ = 0;
        total_ = total;
        mayCancel_ = mayCancel;
        return Report();
    }
    // false once the progress has cancelled (only where it may).
    bool Moved(std::uint64_t bytes) {
        done_ += bytes;
        return Report();
    }

private:
    static char* Buffer(std::unique_ptr<char[]>& buffer) {
        if (!buffer) buffer.reset(new char[kBlock]);
        return buffer.get();
    }
    bool Report() {
        if (!progress_) return true;
        return progress_(std::min(done_, total_), total_, mayCancel_) || !mayCancel_;
    }

    const std::function<bool(std::uint64_t, std::uint64_t, bool)>& progress_;
    std::unique_ptr<char[]> block_;
    std::unique_ptr<char[]> readBlock_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    bool mayCancel_ = false;
};

// The whole file from offset 0, or errno.
int ReadAll(int fd, std::string& out, TWriteRun& run) {
    out.clear();
    char* block = run.ReadBlock();
    for (;;) {
        std::size_t got = 0;
        if (int err = ReadAt(fd, block, kBlock, off_t(out.size()), got)) return err;
        if (got == 0) return 0;
        out.append(block, got);
        run.Moved(got);
    }
}

// Every byte of text in blocks, each reported; 0 or errno.
int WriteReported(int fd, std::string_view text, TWriteRun& run) {
    for (std::size_t at = 0; at < text.size(); at += kBlock) {
        const std::string_view piece = text.substr(at, kBlock);
        if (int err = WriteAll(fd, piece, off_t(at))) return err;
        run.Moved(piece.size());
    }
    return 0;
}

// Every byte of the source from offset 0; 0 or errno. cancelled is set, and
// writing stops, when the progress says so.
int WriteSource(int fd, TByteSource& bytes, TWriteRun& run, bool& cancelled) {
    bytes.Rewind();
    std::uint64_t offset = 0;
    for (std::string_view piece = bytes.Next(run.Block(), kBlock); !piece.empty();
         piece = bytes.Next(run.Block(), kBlock)) {
        if (int err = WriteAll(fd, piece, off_t(offset))) return err;
        offset += piece.size();
        if (!run.Moved(piece.size())) {
            cancelled = true;
            return 0;
        }
    }
    // A source that gives other than it promised must not pass as written.
    return offset == bytes.Size() ? 0 : EIO;
}

// Whether the file holds exactly the source's bytes and nothing after them;
// 0 or errno.
int SameAsSource(int fd, TByteSource& bytes, TWriteRun& run, bool& same) {
    bytes.Rewind();
    same = false;
    std::uint64_t offset = 0;
    for (std::string_view piece = bytes.Next(run.Block(), kBlock); !piece.empty();
         piece = bytes.Next(run.Block(), kBlock)) {
        std::size_t got = 0;
        if (int err = ReadAt(fd, run.ReadBlock(), piece.size(), off_t(offset), got)) return err;
        if (got != piece.size() || std::memcmp(run.ReadBlock(), piece.data(), got) != 0) return 0;
        offset += got;
        run.Moved(got);
    }
    char after = 0;
    std::size_t got = 0;
    if (int err = ReadAt(fd, &after, 1, off_t(offset), got)) return err;
    same = got == 0;
    return 0;
}

// fsync, where "this kind of file cannot be synced" is no failure.
int Sync(int fd) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL ? 0 : errno;
    }
    return 0;
}

// Makes a rename or a new name in the folder survive a crash.
int SyncFolder(const fs::path& folder) {
    TFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Open()) return errno;
    int err = Sync(fd.Get());
    int closed = fd.Close();
    return err ? err : closed;
}

// The longest name a folder's entries may have.
std::size_t NameMax(const fs::path& folder) {
    const long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? std::size_t(max) : 255;
}

// The first bytes of a name, at most `room` of them, never ending inside a
// UTF-8 sequence (so that what is kept still reads as it did).
std::string CutName(const std::string& name, std::size_t room) {
    if (name.size() <= room) return name;
    std::size_t n = room;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

// Temporary files beside a target are named ".<stem>.<pid>-<8 letters or
// digits>": the stem is the target's name, cut so that the whole fits the
// folder's limit whatever the process number (room for ten digits); the
// number tells which process made it, so that one left by a killed save can
// be told from one another process is writing now.
constexpr std::size_t kPidRoom = 10;
constexpr std::size_t kRandomLength = 8;

std::string TempStem(const fs::path& target) {
    const std::size_t max = NameMax(target.parent_path());
    const std::size_t fixed = 1 + 1 + kPidRoom + 1 + kRandomLength;
    return CutName(target.filename().string(), max > fixed ? max - fixed : 1);
}

fs::path TempNameBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long long mix =
        (static_cast<unsigned long long>(::getpid()) << 32) ^ static_cast<unsigned long long>(tick) ^
        (static_cast<unsigned long long>(counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    unsigned long long m = mix;
    for (std::size_t i = 0; i < kRandomLength; ++i, m /= 36) suffix += kDigits[m % 36];
    return target.parent_path() /
           ("." + TempStem(target) + "." + std::to_string(::getpid()) + "-" + suffix);
}

// The process number in a name of our temporaries' pattern for this stem.
std::optional<pid_t> TempMaker(const std::string& name, const std::string& stem) {
    const std::string head = "." + stem + ".";
    if (name.size() <= head.size() + 1 + kRandomLength || name.compare(0, head.size(), head) != 0) return {};
    const std::string tail = name.substr(head.size());
    const std::size_t dash = tail.size() - kRandomLength - 1;
    if (tail[dash] != '-' || dash == 0 || dash > kPidRoom) return {};
    long long pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (tail[i] < '0' || tail[i] > '9') return {};
        pid = pid * 10 + (tail[i] - '0');
    }
    for (std::size_t i = dash + 1; i < tail.size(); ++i) {
        const char c = tail[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
    }
    if (pid <= 0 || pid > 0x7fffffff) return {};
    return pid_t(pid);
}

// When the process `pid` started, in seconds since the epoch; nothing when
// there is no such process or the system does not tell.
std::optional<double> ProcessStart(pid_t pid) {
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(statFile, line)) return {};
    // The command name in parentheses may hold blanks; the fields follow its end.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int n = 3; fields >> field; ++n) {
        if (n == 22) {
            startTicks = std::strtoull(field.c_str(), nullptr, 10);
            break;
        }
    }
    std::ifstream statAll("/proc/stat");
    std::string key;
    unsigned long long bootTime = 0;
    while (statAll >> key) {
        if (key == "btime") {
            statAll >> bootTime;
            break;
        }
        std::getline(statAll, line);
    }
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (bootTime == 0 || ticks <= 0) return {};
    return double(bootTime) + double(startTicks) / double(ticks);
}

// Whether the process that made a temporary is gone: no process has its number,
// or the one that has it started after the file was last written (the number
// was used again).
bool MakerIsGone(pid_t pid, const struct stat& st) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    const std::optional<double> start = ProcessStart(pid);
    // Clocks of this kind differ by a second or so: only a clear lead counts.
    return start && double(st.st_mtim.tv_sec) + 2 < *start;
}

// Removes the temporaries that earlier, interrupted saves of the target left
// beside it: only plain files of our pattern whose maker is gone.
void RemoveStaleTemporaries(const fs::path& target) {
    const fs::path folder = target.parent_path();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const std::string stem = TempStem(target);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::optional<pid_t> maker = TempMaker(name, stem);
        if (!maker) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (MakerIsGone(*maker, st)) stale.push_back(name);
    }
    for (const std::string& name : stale) ::unlinkat(::dirfd(dir), name.c_str(), 0);
    ::closedir(dir);
}

// "<name>~save" where it fits the folder's limit; otherwise the name cut short,
// made unique again by a digest of the whole name.
fs::path BackupNameFor(const fs::path& target) {
    const std::string name = target.filename().string();
    const std::string suffix = "~save";
    const std::size_t max = NameMax(target.parent_path());
    if (name.size() + suffix.size() <= max) return target.parent_path() / (name + suffix);
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char digest[20];
    std::snprintf(digest, sizeof digest, "-%016llx", static_cast<unsigned long long>(hash));
    const std::size_t fixed = std::strlen(digest) + suffix.size();
    return target.parent_path() / (CutName(name, max > fixed ? max - fixed : 1) + digest + suffix);
}

// Whether the process may make files of `size` bytes (the file-size limit).
bool SizeAllowed(std::uint64_t size) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    return size <= std::uint64_t(limit.rlim_cur);
}

// A new, empty file beside the target, or an error.
struct TTempFile {
    fs::path path;
    TFd fd;
    int error = 0;
};

void CreateBeside(const fs::path& target, mode_t mode, TTempFile& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp.path = TempNameBeside(target);
        int fd = ::open(temp.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp.fd.Reset(fd);
            return;
        }
        if (errno != EEXIST) break;
    }
    temp.error = errno;
    temp.path.clear();
}

std::vector<std::string> XattrNames(const char* buffer, ssize_t size) {
    std::vector<std::string> names;
    for (ssize_t at = 0; at < size;) {
        std::string name(buffer + at);
        at += ssize_t(name.size()) + 1;
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

// The names of the file's extended attributes; nothing where the file system
// has none. errno on failure.
int ListXattrs(int fd, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? 0 : errno;
        std::vector<char> buffer(std::size_t(size) + 1);
        ssize_t got = ::flistxattr(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
        if (got < 0) return errno;
        names = XattrNames(buffer.data(), got);
        return 0;
    }
}

int ReadXattr(int fd, const std::string& name, std::vector<char>& value) {
    for (;;) {
        ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return errno;
        value.resize(std::size_t(size));
        ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return errno;
        value.resize(std::size_t(got));
        return 0;
    }
}

// Gives `to` exactly the extended attributes of `from` (ACLs are among them).
// 0 or errno: the caller then cannot make the new file the same as the old.
int CopyXattrs(int from, int to) {
    std::vector<std::string> wanted, present;
    if (int err = ListXattrs(from, wanted)) return err;
    if (int err = ListXattrs(to, present)) return err;
    for (const auto& name : present) {
        bool keep = false;
        for (const auto& w : wanted) keep = keep || w == name;
        if (!keep && ::fremovexattr(to, name.c_str()) != 0) return errno;
    }
    std::vector<char> value;
    for (const auto& name : wanted) {
        if (int err = ReadXattr(from, name, value)) return err;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
    }
    return 0;
}

// Makes the new file carry the old one's owner, group, attributes and mode.
// false when any of them cannot be reproduced.
bool CopyIdentity(int oldFd, const struct stat& old, int newFd) {
    struct stat now {};
    if (::fstat(newFd, &now) != 0) return false;
    // Owner first: a change of owner clears setuid and setgid, and the
    // attributes that depend on the owner (file capabilities).
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(newFd, old.st_uid, old.st_gid) != 0)
        return false;
    if (CopyXattrs(oldFd, newFd) != 0) return false;
    if (::fchmod(newFd, old.st_mode & 07777) != 0) return false;
    // The kernel may quietly drop a bit (setgid for a group the writer is not
    // in): only a file that really matches will do.
    if (::fstat(newFd, &now) != 0) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Errors where renaming over the target is impossible but writing into it is not.
bool RenameImpossible(int err) { return err == EBUSY || err == EXDEV || err == EPERM || err == EACCES; }

[[noreturn]] void FailNotRegular(mode_t mode, const fs::path& file) {
    throw EFileWriteFailure(TStage::Start, EINVAL, file, regular_file_detail::KindOf(mode));
}

// Gives the file `from` the name `to` unless something already has it; 0 or
// errno (EEXIST when something has).
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without it: a second name, then the first one goes.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// A copy of the old bytes on disk beside the target, under BackupNameFor's
// name: written whole under a temporary name first and then given that name,
// never over a copy that is there already (one an interrupted save left: it
// may be the only whole copy of the file, and it is the user's to take back).
// Empty when none can be made.
fs::path KeepBackup(const fs::path& target, std::string_view oldBytes, TWriteRun& run) {
    const fs::path backup = BackupNameFor(target);
    struct stat there {};
    if (::lstat(backup.c_str(), &there) == 0) return {};
    TTempFile temp;
    CreateBeside(target, 0600, temp);
    if (!temp.fd.Open()) return {};
    if (WriteReported(temp.fd.Get(), oldBytes, run) != 0 || Sync(temp.fd.Get()) != 0 || temp.fd.Close() != 0 ||
        RenameNoReplace(temp.path, backup) != 0) {
        ::unlink(temp.path.c_str());
        return {};
    }
    if (SyncFolder(target.parent_path()) != 0) {
        ::unlink(backup.c_str());
        return {};
    }
    return backup;
}

// Whether the file at target is still the one `old` describes (or, where
// there was none, that there still is none).
bool Unchanged(const fs::path& target, bool existed, const struct stat& old) {
    struct stat now {};
    if (::stat(target.c_str(), &now) != 0) return !existed && errno == ENOENT;
    return existed && now.st_dev == old.st_dev && now.st_ino == old.st_ino && now.st_size == old.st_size &&
           now.st_mtim.tv_sec == old.st_mtim.tv_sec && now.st_mtim.tv_nsec == old.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == old.st_ctim.tv_sec && now.st_ctim.tv_nsec == old.st_ctim.tv_nsec;
}

// "<name>.orbelin-<local time>" beside the target, a number added where that
// is taken.
fs::path ChangedMeanwhileName(const fs::path& target, int attempt) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string suffix = std::string(".orbelin-") + stamp;
    if (attempt > 0) suffix += "-" + std::to_string(attempt + 1);
    const std::size_t max = NameMax(target.parent_path());
    const std::string name = target.filename().string();
    return target.parent_path() / (CutName(name, max > suffix.size() ? max - suffix.size() : 1) + suffix);
}

// Gives the finished temporary a name of its own beside the target and
// throws EFileChangedMeanwhile naming it.
[[noreturn]] void KeepBeside(const fs::path& temp, const fs::path& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path kept = ChangedMeanwhileName(target, attempt);
        const int err = RenameNoReplace(temp, kept);
        if (err == EEXIST) continue;
        if (err != 0) {
            ::unlink(temp.c_str());
            Fail(TStage::Write, err, kept);
        }
        SyncFolder(target.parent_path());
        throw EFileChangedMeanwhile(target, kept);
    }
    ::unlink(temp.c_str());
    Fail(TStage::Write, EEXIST, target);
}

// Writes into the file itself, with the old bytes kept to put back. Once it
// has begun it goes to its end: its progress cannot cancel.
void WriteInPlace(const fs::path& target, const struct stat& old, TByteSource& bytes, TWriteRun& run,
                  const TFileWriteOptions& options) {
    TFd fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Open()) Fail(TStage::Start, errno, target);
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0) Fail(TStage::Start, errno, target);
    if (!S_ISREG(opened.st_mode)) FailNotRegular(opened.st_mode, target);
    const std::uint64_t size = bytes.Size();
    // The old bytes read and copied, the new ones written and read back.
    run.Begin(2 * std::uint64_t(opened.st_size) + 2 * size, false);
    std::string oldBytes;
    if (int err = ReadAll(fd.Get(), oldBytes, run)) Fail(TStage::Start, err, target);
    // Under a file-size limit a write past it fails part-way, and so would
    // putting the old bytes back: such a save is refused before anything changes.
    if (!SizeAllowed(std::max<std::uint64_t>(size, oldBytes.size()))) Fail(TStage::Write, EFBIG, target);

    // A copy on disk as well where one can be made, for a crash in the middle.
    const fs::path backup = KeepBackup(target, oldBytes, run);

    // The last look before the first old byte changes: a file another
    // program changed meanwhile keeps its text, and the new one goes beside.
    if (options.keepChangesMeanwhile && !Unchanged(target, true, old)) {
        if (!backup.empty()) ::unlink(backup.c_str());
        TTempFile temp;
        CreateBeside(target, 0600, temp);
        if (!temp.fd.Open()) Fail(TStage::Start, temp.error, target);
        bool cancelled = false;
        int err = WriteSource(temp.fd.Get(), bytes, run, cancelled);
        if (!err) err = Sync(temp.fd.Get());
        if (!err) err = temp.fd.Close();
        if (err) {
            ::unlink(temp.path.c_str());
            Fail(TStage::Write, err, target);
        }
        KeepBeside(temp.path, target);
    }

    // Room for the new bytes is claimed before any old byte changes, so that a
    // full disk usually stops the save with the file untouched.
    if (size > oldBytes.size() &&
        ::fallocate(fd.Get(), FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        int err = errno;
        if (!backup.empty()) ::unlink(backup.c_str());
        Fail(TStage::Write, err, target);
    }

    auto restoreAndFail = [&](int err) {
        bool restored = WriteAll(fd.Get(), oldBytes, 0) == 0 && ::ftruncate(fd.Get(), off_t(oldBytes.size())) == 0 &&
                        Sync(fd.Get()) == 0;
        // Without a sure restore the copy beside is the user's last one: keep it.
        if (restored && !backup.empty()) ::unlink(backup.c_str());
        Fail(TStage::Write, err, target);
    };
    bool cancelled = false;  // never: this run may not cancel
    if (int err = WriteSource(fd.Get(), bytes, run, cancelled)) restoreAndFail(err);
    if (::ftruncate(fd.Get(), off_t(size)) != 0) restoreAndFail(errno);
    if (int err = Sync(fd.Get())) restoreAndFail(err);
    bool same = false;
    if (int err = SameAsSource(fd.Get(), bytes, run, same)) restoreAndFail(err);
    if (!same) restoreAndFail(EIO);
    // Writing clears setuid and setgid for anyone but root; put them back.
    struct stat now {};
    if (::fstat(fd.Get(), &now) != 0) restoreAndFail(errno);
    if ((now.st_mode & 07777) != (old.st_mode & 07777) && ::fchmod(fd.Get(), old.st_mode & 07777) != 0)
        restoreAndFail(errno);
    if (int err = fd.Close()) Fail(TStage::Write, err, target);
    if (!backup.empty()) {
        ::unlink(backup.c_str());
        SyncFolder(target.parent_path());  // the copy's name going away needs no promise
    }
}

// Gives a file made in place of one that went away the mode, and where the
// writer may, the owner and group it had.
void Recreate(int fd, const TFileIdentity& identity) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return;
    if (now.st_uid != identity.owner || now.st_gid != identity.group) {
        if (::fchown(fd, identity.owner, now.st_gid) != 0) { /* another user's file: ours now */ }
        if (::fchown(fd, uid_t(-1), identity.group) != 0) { /* a group the writer is not in */ }
    }
    // After the owner: a change of owner clears setuid and setgid.
    if (::fchmod(fd, identity.mode & 07777) != 0) { /* the file stays private (0600) */ }
}

}  // namespace

fs::path InterruptedSaveCopy(const fs::path& path) {
    const fs::path copy = BackupNameFor(ResolveLinks(path));
    struct stat st {};
    if (::lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return copy;
}

fs::path ResolveLinks(const fs::path& path) {
    std::error_code ec;
    fs::path result = fs::absolute(path, ec);
    if (ec) result = path;
    // A loop of links would never end; the kernel gives up after 40 as well.
    for (int depth = 0; depth < 40; ++depth) {
        if (!fs::is_symlink(result, ec)) break;
        fs::path next = fs::read_symlink(result, ec);
        if (ec) break;
        result = next.is_absolute() ? next : result.parent_path() / next;
    }
    // Not normalised: ".." after a folder that is itself a link is the
    // kernel's to resolve, not a matter of spelling.
    return result;
}

bool WriteFileSafely(const fs::path& path, std::string_view bytes, const TFileWriteOptions& options) {
    TStringSource source(bytes);
    return WriteFileSafely(path, source, options);
}

bool WriteFileSafely(const fs::path& path, TByteSource& bytes, const TFileWriteOptions& options) {
    TWriteRun run(options);
    const fs::path target = ResolveLinks(path);
    struct stat old {};
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) Fail(TStage::Start, errno, target);
    if (exists && S_ISDIR(old.st_mode)) Fail(TStage::Start, EISDIR, target);
    // A file its owner made read-only is not replaced behind their back, even
    // where the folder would allow it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(TStage::Start, errno, target);
    // A pipe, device or socket is not a document: writing to one could block
    // for ever or go nowhere. Reading refuses them alike.
    if (exists && !S_ISREG(old.st_mode)) FailNotRegular(old.st_mode, target);
    RemoveStaleTemporaries(target);
    auto writeInPlace = [&] {
        WriteInPlace(target, old, bytes, run, options);
        return true;
    };
    // Another name for the same file would keep the old text after a rename.
    if (exists && old.st_nlink > 1) return writeInPlace();

    TTempFile temp;
    CreateBeside(target, exists || options.recreate ? 0600 : options.newFileMode, temp);
    if (!temp.fd.Open()) {
        // A writable file in a folder where nothing can be created.
        if (exists) return writeInPlace();
        Fail(TStage::Start, temp.error, target);
    }
    auto discard = [&] { ::unlink(temp.path.c_str()); };
    auto discardAndFail = [&](int err) {
        discard();
        Fail(TStage::Write, err, target);
    };

    // Until the rename the old file is untouched: a Cancel only discards the new one.
    bool cancelled = !run.Begin(bytes.Size(), true);
    if (!cancelled)
        if (int err = WriteSource(temp.fd.Get(), bytes, run, cancelled)) discardAndFail(err);
    if (cancelled) {
        discard();
        return false;
    }
    if (exists) {
        // Attributes after the bytes: writing would clear setuid, setgid and
        // file capabilities again.
        TFd oldFd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
        if (!oldFd.Open() || !CopyIdentity(oldFd.Get(), old, temp.fd.Get())) {
            discard();
            return writeInPlace();
        }
    } else if (options.recreate) {
        Recreate(temp.fd.Get(), *options.recreate);
    }
    if (int err = Sync(temp.fd.Get())) discardAndFail(err);
    if (int err = temp.fd.Close()) discardAndFail(err);
    // A Cancel pressed while the new file was synced still counts.
    if (!run.Moved(0)) {
        discard();
        return false;
    }

    if (options.beforeRename) options.beforeRename();

    // The last look before the new file takes the old one's place.
    if (options.keepChangesMeanwhile && !Unchanged(target, exists, old)) KeepBeside(temp.path, target);

    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        int err = errno;
        discard();
        if (exists && RenameImpossible(err)) return writeInPlace();
        Fail(TStage::Write, err, target);
    }
    // The new text has the name now; a failure here only means that a crash
    // could still bring back the old one. It is reported all the same.
    if (int err = SyncFolder(target.parent_path())) Fail(TStage::Write, err, target);
    return true;
}

}  // namespace orbelin
