#pragma once
// Reading a whole file that the user named (a document, a keyword file) so that
// no name can hang the program or exhaust its memory:
//
// - Only regular files are read. A folder, device, FIFO or socket is refused
//   after a stat, before it is opened; the file is then opened without blocking
//   (a FIFO that appears in its place meanwhile cannot stop open()) and checked
//   again on the open descriptor. So /dev/zero, a FIFO without a writer or a
//   terminal are refused at once.
// - Reading stops at the first NUL byte (the text ends there), so a huge sparse
//   file whose first hole comes early is read only up to it.
// - A file whose text cannot fit in the memory available is refused before any
//   of it is read, with the sizes in the reason; should memory still run out,
//   the reason says so too. No std::bad_alloc leaves this function.
// - A long read reports its progress and can be cancelled.
//
// Header-only POSIX, no Qt, for every layer.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace orbelin {

// Bytes this process can still allocate, as far as the system tells: the
// smallest of the memory the kernel calls available, the room left under the
// address-space and data limits (ulimit -v, -d) and under the control group's
// limit. The largest value when nothing limits it.
inline std::uint64_t AvailableMemory() {
    constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t available = kUnlimited;
    auto limitTo = [&](std::uint64_t value) { available = std::min(available, value); };
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));

    {
        std::ifstream meminfo("/proc/meminfo");
        std::string key;
        std::uint64_t kib = 0;
        std::string unit;
        while (meminfo >> key >> kib) {
            std::getline(meminfo, unit);
            if (key == "MemAvailable:") {
                limitTo(kib * 1024);
                break;
            }
        }
    }
    std::uint64_t virtualPages = 0, residentPages = 0, sharedPages = 0, textPages = 0, libPages = 0, dataPages = 0;
    {
        std::ifstream statm("/proc/self/statm");
        statm >> virtualPages >> residentPages >> sharedPages >> textPages >> libPages >> dataPages;
    }
    auto roomUnder = [&](int resource, std::uint64_t used) {
        struct rlimit limit;
        if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
        const std::uint64_t cap = static_cast<std::uint64_t>(limit.rlim_cur);
        limitTo(cap > used ? cap - used : 0);
    };
    roomUnder(RLIMIT_AS, virtualPages * page);
    roomUnder(RLIMIT_DATA, dataPages * page);
    {
        std::ifstream maxFile("/sys/fs/cgroup/memory.max");
        std::ifstream currentFile("/sys/fs/cgroup/memory.current");
        std::string max;
        std::uint64_t current = 0;
        if (maxFile >> max && max != "max" && currentFile >> current) {
            const std::uint64_t cap = std::strtoull(max.c_str(), nullptr, 10);
            limitTo(cap > current ? cap - current : 0);
        }
    }
    return available;
}

struct TRegularFileRead {
    enum class TStatus {
        Read,       // `bytes` holds the text (up to the first NUL)
        Missing,    // no file of that name
        Failed,     // `reason` says why, in words for the user
        Cancelled,  // the progress callback said stop
    };
    TStatus status = TStatus::Read;
    std::string bytes;
    bool cutAtNul = false;  // a NUL ended the text before the end of the file
    std::string reason;
};

struct TRegularFileReadOptions {
    // Called after each piece with the bytes read so far and the file's size,
    // for files of at least progressFrom bytes; returning false cancels.
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
    std::uint64_t progressFrom = 32u << 20;
    // How many bytes of memory a byte of text needs once it is in use (the text
    // itself and what its reader builds from it).
    unsigned memoryPerByte = 2;
    // Overrides AvailableMemory(), for tests.
    std::uint64_t availableMemory = 0;
};

namespace regular_file_detail {

inline std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "It is a folder, not a regular file";
    if (S_ISFIFO(mode)) return "It is a pipe (FIFO), not a regular file";
    if (S_ISSOCK(mode)) return "It is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a regular file";
    return "It is not a regular file";
}

inline std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

inline TRegularFileRead Failure(std::string reason) {
    TRegularFileRead result;
    result.status = TRegularFileRead::TStatus::Failed;
    result.reason = std::move(reason);
    return result;
}

inline std::string Capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

}  // namespace regular_file_detail

namespace regular_file_detail {

// Opens path by the rules above. On success status is Read and fd is open (the
// caller closes it); otherwise fd is -1 and the result says why.
struct TOpened {
    TRegularFileRead result;
    int fd = -1;
    struct stat st {};
};

inline TOpened Open(const std::string& path) {
    using TStatus = TRegularFileRead::TStatus;
    TOpened opened;
    if (path.empty() || path.find('\0') != std::string::npos) {
        opened.result.status = TStatus::Missing;
        return opened;
    }
    if (::stat(path.c_str(), &opened.st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            opened.result.status = TStatus::Missing;
            return opened;
        }
        opened.result = Failure(Capitalised(std::strerror(errno)));
        return opened;
    }
    if (!S_ISREG(opened.st.st_mode)) {
        opened.result = Failure(KindOf(opened.st.st_mode));
        return opened;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        opened.result = Failure(Capitalised(std::strerror(errno)));
        return opened;
    }
    if (::fstat(fd, &opened.st) != 0) {
        opened.result = Failure(Capitalised(std::strerror(errno)));
        ::close(fd);
        return opened;
    }
    if (!S_ISREG(opened.st.st_mode)) {
        opened.result = Failure(KindOf(opened.st.st_mode));
        ::close(fd);
        return opened;
    }
    opened.fd = fd;
    return opened;
}

struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
};

// Reads fd from where it stands in pieces of pieceSize bytes and hands each to
// block(text, atNul), up to the first NUL (which ends the text: atNul is true for
// that last piece, and cutAtNul is set). block returns false to stop; the result
// is then Cancelled.
template <typename TBlock>
TRegularFileRead ReadPieces(int fd, char* piece, std::size_t pieceSize, TBlock&& block) {
    TRegularFileRead result;
    for (;;) {
        const ssize_t n = ::read(fd, piece, pieceSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure(Capitalised(std::strerror(errno)));
        }
        if (n == 0) break;
        const char* nul = static_cast<const char*>(std::memchr(piece, '\0', static_cast<std::size_t>(n)));
        const std::size_t take = nul ? static_cast<std::size_t>(nul - piece) : static_cast<std::size_t>(n);
        if (!block(std::string_view(piece, take), nul != nullptr)) {
            result.status = TRegularFileRead::TStatus::Cancelled;
            return result;
        }
        if (nul) {
            result.cutAtNul = true;
            break;
        }
    }
    return result;
}

}  // namespace regular_file_detail

inline TRegularFileRead ReadRegularFile(const std::string& path, const TRegularFileReadOptions& options = {}) {
    using namespace regular_file_detail;
    TOpened opened = Open(path);
    if (opened.fd < 0) return std::move(opened.result);
    const int fd = opened.fd;
    TCloser closer{fd};

    const std::uint64_t size = static_cast<std::uint64_t>(opened.st.st_size);
    // A hole reads as NUL bytes, so the text ends at the first hole at the latest.
    std::uint64_t textAtMost = size;
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    if (hole >= 0) textAtMost = std::min<std::uint64_t>(textAtMost, static_cast<std::uint64_t>(hole));
    if (::lseek(fd, 0, SEEK_SET) != 0) return Failure(Capitalised(std::strerror(errno)));

    const std::uint64_t memory = options.availableMemory ? options.availableMemory : AvailableMemory();
    const std::uint64_t perByte = std::max(1u, options.memoryPerByte);
    if (textAtMost > memory / perByte)
        return Failure("It is too large (" + Megabytes(textAtMost) + ") for the memory available (" +
                       Megabytes(memory) + ")");

    std::string bytes;
    std::string failure;
    bool cancelled = false;
    TRegularFileRead result;
    try {
        bytes.reserve(static_cast<std::size_t>(textAtMost));
        constexpr std::size_t kPiece = 1u << 20;
        std::unique_ptr<char[]> piece(new char[kPiece]);
        const bool reporting = options.progress && size >= options.progressFrom;
        result = ReadPieces(fd, piece.get(), kPiece, [&](std::string_view block, bool atNul) {
            // A file that grows while it is read must not outgrow the memory either.
            if (bytes.size() + block.size() > memory / perByte) {
                failure = "It is too large for the memory available (" + Megabytes(memory) + ")";
                return false;
            }
            bytes.append(block);
            if (reporting && !atNul && !options.progress(bytes.size(), size)) {
                cancelled = true;
                return false;
            }
            return true;
        });
    } catch (const std::bad_alloc&) {
        return Failure("There is not enough memory to read it (" + Megabytes(size) + ")");
    }
    if (!failure.empty()) return Failure(std::move(failure));
    if (result.status == TRegularFileRead::TStatus::Read) result.bytes = std::move(bytes);
    return result;
}

// A file read block by block, by the same rules as ReadRegularFile but without
// ever holding more than one block: for tools that pass text through, whatever
// its size (no memory check is needed then). The file is opened (and refused)
// at construction, so that the caller can tell before it starts; Read then
// calls block(text, atNul) with each piece of the text in order, up to the first
// NUL; block returns false to stop (Cancelled). `bytes` stays empty.
class TRegularFileBlocks {
public:
    explicit TRegularFileBlocks(const std::string& path) {
        regular_file_detail::TOpened opened = regular_file_detail::Open(path);
        opened_ = std::move(opened.result);
        fd_ = opened.fd;
    }
    TRegularFileBlocks(const TRegularFileBlocks&) = delete;
    TRegularFileBlocks& operator=(const TRegularFileBlocks&) = delete;
    ~TRegularFileBlocks() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Read when the file is open, else why not.
    const TRegularFileRead& Opened() const { return opened_; }

    template <typename TBlock>
    TRegularFileRead Read(TBlock&& block, std::size_t blockSize = 64u << 10) {
        if (fd_ < 0) return opened_;
        std::unique_ptr<char[]> piece(new char[blockSize]);
        return regular_file_detail::ReadPieces(fd_, piece.get(), blockSize, std::forward<TBlock>(block));
    }

private:
    TRegularFileRead opened_;
    int fd_ = -1;
};

}  // namespace orbelin
