#pragma once
// One settings file that several running copies of the program share.
//
// Readers never lock: the file is only ever replaced whole by a rename, so a
// reader sees either the old text or the new one. A writer takes the lock (an
// flock on "<name>.lock" beside the file, released by the kernel even when the
// process dies), re-reads the file, changes only what it means to change and
// replaces the file through WriteFileSafely: the new text goes to a new file in
// the same folder, is synced to disk, and is renamed over the old name; then the
// folder is synced so the rename itself survives a crash. A process killed at
// any moment leaves the old file or the new one, never a mixture.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orbelin {

class TSettingsFile {
public:
    explicit TSettingsFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }

    // The file's bytes, or nothing when it does not exist (nor its folder).
    // Throws ESettingsFileUnreadable for any other failure.
    std::optional<std::string> Read() const;

    // What identifies the file's present content without reading it: a writer
    // replaces the file (a new inode) and an editor writing in place changes its
    // times. Nothing when there is no file or it cannot be looked at.
    struct TStamp {
        unsigned long long device = 0, inode = 0;
        long long size = 0, modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
        bool operator==(const TStamp&) const = default;
    };
    std::optional<TStamp> Stamp() const;

    // How long a writer waits for another one to let go of the lock. After a
    // wait that ran out, writes of this process to the same file in the next
    // moments (the rest of one command's batch of writes, through any object)
    // do not wait again: each tries once and fails at once, so a program that
    // keeps the lock costs the user one wait, not one per value or per store.
    // A wait of 0 tries once and leaves that one wait for a later write.
    static constexpr std::chrono::milliseconds kDefaultLockWait{5000};
    void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
    std::chrono::milliseconds LockWait() const { return lockWait_; }

    // Holds the writers' lock while it lives. Creates the folder if needed.
    // Waits a bounded time for another writer (see SetLockWait); throws
    // ESettingsWriteError naming the file and the reason.
    class TLock {
    public:
        explicit TLock(const TSettingsFile& file);
        ~TLock();
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;

    private:
        int fd_ = -1;
    };

    // Replaces the file whole; the caller holds a TLock. The file keeps its
    // owner, group, mode and extended attributes; a new one is readable by its
    // owner only. A symbolic link stays a link: its target is replaced. Throws
    // ESettingsWriteError with the system's reason and leaves the old file as
    // it was.
    void Replace(const std::string& bytes);

    // Renames the file to "<name>.damaged-<UTC time>" and returns the new path;
    // the caller holds a TLock. Throws ESettingsWriteError.
    std::filesystem::path KeepAside();

    // For tests of interrupted writes: runs after the new text is safely in the
    // temporary file and before it takes the file's name.
    void SetBeforeRenameHook(std::function<void()> hook) { beforeRename_ = std::move(hook); }

private:
    std::filesystem::path path_;
    std::function<void()> beforeRename_;
    std::chrono::milliseconds lockWait_ = kDefaultLockWait;
};

}  // namespace orbelin
