#include "common/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

namespace orbelin {

namespace fs = std::filesystem;
using TStage = EFileWriteFailure::TStage;

EFileWriteFailure::EFileWriteFailure(TStage stage, int error, const fs::path& file)
    : std::runtime_error(file.string() + ": " + std::strerror(error)), stage_(stage), error_(error) {}

std::string EFileWriteFailure::Reason() const { return std::strerror(error_); }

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

// The whole file from offset 0, or errno.
int ReadAll(int fd, std::string& out) {
    out.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, off_t(out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        out.append(buffer, std::size_t(n));
    }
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

fs::path TempNameBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long long mix =
        (static_cast<unsigned long long>(::getpid()) << 32) ^ static_cast<unsigned long long>(tick) ^
        (static_cast<unsigned long long>(counter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    unsigned long long m = mix;
    for (int i = 0; i < 8; ++i, m /= 36) suffix += kDigits[m % 36];
    return target.parent_path() / ("." + target.filename().string() + "." + suffix);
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

// Writes into the file itself, with the old bytes kept to put back.
void WriteInPlace(const fs::path& target, const struct stat& old, std::string_view bytes) {
    TFd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.Open()) Fail(TStage::Start, errno, target);
    std::string oldBytes;
    if (int err = ReadAll(fd.Get(), oldBytes)) Fail(TStage::Start, err, target);

    // A copy on disk as well where one can be made, for a crash in the middle.
    fs::path backup = target;
    backup += "~save";
    {
        TFd copy(::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!copy.Open()) {
            backup.clear();
        } else if (WriteAll(copy.Get(), oldBytes, 0) != 0 || Sync(copy.Get()) != 0 || copy.Close() != 0 ||
                   SyncFolder(target.parent_path()) != 0) {
            ::unlink(backup.c_str());
            backup.clear();
        }
    }

    // Room for the new bytes is claimed before any old byte changes, so that a
    // full disk usually stops the save with the file untouched.
    if (bytes.size() > oldBytes.size() &&
        ::fallocate(fd.Get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 && errno != EOPNOTSUPP &&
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
    if (int err = WriteAll(fd.Get(), bytes, 0)) restoreAndFail(err);
    if (::ftruncate(fd.Get(), off_t(bytes.size())) != 0) restoreAndFail(errno);
    if (int err = Sync(fd.Get())) restoreAndFail(err);
    std::string check;
    if (int err = ReadAll(fd.Get(), check)) restoreAndFail(err);
    if (check != bytes) restoreAndFail(EIO);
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

// Anything that is not a plain file (a device, a pipe): written as it is.
void WriteStraight(const fs::path& target, std::string_view bytes) {
    TFd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.Open()) Fail(TStage::Start, errno, target);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(TStage::Write, n < 0 ? errno : EIO, target);
        done += std::size_t(n);
    }
    if (int err = fd.Close()) Fail(TStage::Write, err, target);
}

}  // namespace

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

void WriteFileSafely(const fs::path& path, std::string_view bytes, const TFileWriteOptions& options) {
    const fs::path target = ResolveLinks(path);
    struct stat old {};
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) Fail(TStage::Start, errno, target);
    if (exists && S_ISDIR(old.st_mode)) Fail(TStage::Start, EISDIR, target);
    // A file its owner made read-only is not replaced behind their back, even
    // where the folder would allow it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(TStage::Start, errno, target);
    if (exists && !S_ISREG(old.st_mode)) return WriteStraight(target, bytes);
    // Another name for the same file would keep the old text after a rename.
    if (exists && old.st_nlink > 1) return WriteInPlace(target, old, bytes);

    TTempFile temp;
    CreateBeside(target, exists ? 0600 : options.newFileMode, temp);
    if (!temp.fd.Open()) {
        // A writable file in a folder where nothing can be created.
        if (exists) return WriteInPlace(target, old, bytes);
        Fail(TStage::Start, temp.error, target);
    }
    auto discard = [&] { ::unlink(temp.path.c_str()); };
    auto discardAndFail = [&](int err) {
        discard();
        Fail(TStage::Write, err, target);
    };

    if (int err = WriteAll(temp.fd.Get(), bytes, 0)) discardAndFail(err);
    if (exists) {
        // Attributes after the bytes: writing would clear setuid, setgid and
        // file capabilities again.
        TFd oldFd(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!oldFd.Open() || !CopyIdentity(oldFd.Get(), old, temp.fd.Get())) {
            discard();
            return WriteInPlace(target, old, bytes);
        }
    }
    if (int err = Sync(temp.fd.Get())) discardAndFail(err);
    if (int err = temp.fd.Close()) discardAndFail(err);

    if (options.beforeRename) options.beforeRename();

    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        int err = errno;
        discard();
        if (exists && RenameImpossible(err)) return WriteInPlace(target, old, bytes);
        Fail(TStage::Write, err, target);
    }
    // The new text has the name now; a failure here only means that a crash
    // could still bring back the old one. It is reported all the same.
    if (int err = SyncFolder(target.parent_path())) Fail(TStage::Write, err, target);
}

}  // namespace orbelin
