#pragma once
// A tiny file system of its own for one test: a tmpfs of a few kilobytes (or a
// few inodes) mounted on a fresh folder, so that a disk really runs full. Only
// root may mount; elsewhere Usable() is false and Why() says why, for
// GTEST_SKIP. Header-only, Qt-free.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace orbelin::testing {

class TSmallTmpfs {
public:
    // options as for mount -o, e.g. "size=64k" or "size=64k,nr_inodes=4";
    // flags as for mount(2), e.g. MS_RDONLY for a place nobody may write in.
    explicit TSmallTmpfs(const std::string& options = "size=64k", unsigned long flags = 0) {
        if (::geteuid() != 0) {
            why_ = "mounting a small tmpfs needs root";
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "orbelin-tmpfs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            why_ = std::string("no mount point: ") + std::strerror(errno);
            return;
        }
        path_ = pattern;
        if (::mount("tmpfs", path_.c_str(), "tmpfs", flags, (options + ",mode=0755").c_str()) != 0) {
            why_ = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
            ::rmdir(path_.c_str());
            return;
        }
        mounted_ = true;
    }
    ~TSmallTmpfs() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    TSmallTmpfs(const TSmallTmpfs&) = delete;
    TSmallTmpfs& operator=(const TSmallTmpfs&) = delete;

    bool Usable() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::filesystem::path& Path() const { return path_; }

    // Fills the disk with a file "filler" and then gives `free` bytes back
    // (rounded down to whole pages by the file system), so that exactly that
    // much room is left.
    bool FillLeaving(std::size_t free) {
        const auto filler = path_ / "filler";
        int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        char block[4096];
        std::memset(block, 'f', sizeof block);
        off_t size = 0;
        for (;;) {
            ssize_t n = ::write(fd, block, sizeof block);
            if (n <= 0) break;
            size += n;
        }
        const bool ok = errno == ENOSPC && ::ftruncate(fd, size > off_t(free) ? size - off_t(free) : 0) == 0;
        ::close(fd);
        return ok;
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace orbelin::testing
