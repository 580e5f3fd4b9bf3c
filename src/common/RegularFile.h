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
// - A tool that passes text through reads it block by block instead
//   (TRegularFileBlocks), by the same rules, in memory that does not grow with
//   the file.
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
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/HugePages.h"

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
    // Whether the text ends at the first NUL byte (a document's does); false
    // reads every byte of the file.
    bool stopAtNul = true;
    // Overrides AvailableMemory(), for tests.
    std::uint64_t availableMemory = 0;
    // Room reserved after the text, in 1/n of its size (0: none), for a reader
    // that will let the text grow at its end where it stands (an editor typing
    // at the end of a long last line). Pages never written cost no memory.
    unsigned spareFraction = 0;
    // Told each piece of the text as it is read, while it is fresh in the
    // cache (a digest taken on the way costs no second pass over the text),
    // with the most the text can hold (its size unless a NUL or a hole cuts
    // it, or the file grows meanwhile).
    std::function<void(std::string_view piece, std::uint64_t textAtMost)> eachPiece;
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

}  // namespace regular_file_detail

// A file read block by block, by the same rules as ReadRegularFile but without
// ever holding more than one block: for tools that pass text through, whatever
// its size (no memory check is needed then). The file is opened (or refused)
// at construction, so that the caller can tell before it starts.
class TRegularFileBlocks {
public:
    // stopAtNul false reads every byte of the file (the text does not end at a NUL).
    explicit TRegularFileBlocks(const std::string& path, std::size_t blockSize = 64u << 10, bool stopAtNul = true)
        : stopAtNul_(stopAtNul) {
        regular_file_detail::TOpened opened = regular_file_detail::Open(path);
        result_ = std::move(opened.result);
        fd_ = opened.fd;
        if (fd_ >= 0) {
            piece_.reset(new char[blockSize]);
            pieceSize_ = blockSize;
            size_ = static_cast<std::uint64_t>(opened.st.st_size);
            // A hole reads as NUL bytes, so the text ends at the first hole at the latest.
            textAtMost_ = size_;
            const off_t hole = stopAtNul_ ? ::lseek(fd_, 0, SEEK_HOLE) : -1;
            if (hole >= 0) textAtMost_ = std::min<std::uint64_t>(textAtMost_, static_cast<std::uint64_t>(hole));
            if (::lseek(fd_, 0, SEEK_SET) != 0) {
                result_ = regular_file_detail::Failure(regular_file_detail::Capitalised(std::strerror(errno)));
                Close();
            }
        }
    }
    TRegularFileBlocks(const TRegularFileBlocks&) = delete;
    TRegularFileBlocks& operator=(const TRegularFileBlocks&) = delete;
    ~TRegularFileBlocks() { Close(); }

    // Read while all is well; after the end, Read with cutAtNul when a NUL ended
    // the text; else why the file could not be opened or read (`bytes` stays
    // empty).
    const TRegularFileRead& Result() const { return result_; }

    // The file's size, and the most its text can hold (up to its first hole).
    std::uint64_t Size() const { return size_; }
    std::uint64_t TextAtMost() const { return textAtMost_; }

    // The next piece of the text, valid until the next call; empty at its end
    // (its first NUL) and when reading failed (see Result).
    std::string_view Next() {
        while (fd_ >= 0) {
            const ssize_t n = ::read(fd_, piece_.get(), pieceSize_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result_ = regular_file_detail::Failure(regular_file_detail::Capitalised(std::strerror(errno)));
                break;
            }
            if (n == 0) break;
            const char* nul =
                stopAtNul_ ? static_cast<const char*>(std::memchr(piece_.get(), '\0', static_cast<std::size_t>(n)))
                           : nullptr;
            if (nul == piece_.get()) {
                result_.cutAtNul = true;
                break;
            }
            if (nul) {
                result_.cutAtNul = true;
                Close();
                return {piece_.get(), static_cast<std::size_t>(nul - piece_.get())};
            }
            return {piece_.get(), static_cast<std::size_t>(n)};
        }
        Close();
        return {};
    }

private:
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool stopAtNul_ = true;
    TRegularFileRead result_;
    int fd_ = -1;
    std::unique_ptr<char[]> piece_;
    std::size_t pieceSize_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t textAtMost_ = 0;
};

inline TRegularFileRead ReadRegularFile(const std::string& path, const TRegularFileReadOptions& options = {}) {
    using namespace regular_file_detail;
    constexpr std::size_t kPiece = 1u << 20;
    std::optional<TRegularFileBlocks> file;
    try {
        file.emplace(path, kPiece, options.stopAtNul);
    } catch (const std::bad_alloc&) {
        return Failure("There is not enough memory to read it");
    }
    if (file->Result().status != TRegularFileRead::TStatus::Read) return file->Result();

    const std::uint64_t size = file->Size();
    const std::uint64_t textAtMost = file->TextAtMost();
    const std::uint64_t memory = options.availableMemory ? options.availableMemory : AvailableMemory();
    const std::uint64_t perByte = std::max(1u, options.memoryPerByte);
    if (textAtMost > memory / perByte)
        return Failure("It is too large (" + Megabytes(textAtMost) + ") for the memory available (" +
                       Megabytes(memory) + ")");

    TRegularFileRead result;
    try {
        const std::uint64_t spare =
            options.spareFraction ? std::max<std::uint64_t>(4096, textAtMost / options.spareFraction) : 0;
        result.bytes.reserve(static_cast<std::size_t>(textAtMost + spare));
        // The room after the text stays in small pages: only what is written is used.
        AdviseHugePages(result.bytes.data(), static_cast<std::size_t>(textAtMost));
        const bool reporting = options.progress && size >= options.progressFrom;
        for (std::string_view piece = file->Next(); !piece.empty(); piece = file->Next()) {
            // A file that grows while it is read must not outgrow the memory either.
            if (result.bytes.size() + piece.size() > memory / perByte)
                return Failure("It is too large for the memory available (" + Megabytes(memory) + ")");
            result.bytes.append(piece);
            if (options.eachPiece) options.eachPiece(piece, textAtMost);
            if (file->Result().cutAtNul) break;
            if (reporting && !options.progress(result.bytes.size(), size)) {
                TRegularFileRead cancelled;
                cancelled.status = TRegularFileRead::TStatus::Cancelled;
                return cancelled;
            }
        }
    } catch (const std::bad_alloc&) {
        return Failure("There is not enough memory to read it (" + Megabytes(size) + ")");
    }
    if (file->Result().status != TRegularFileRead::TStatus::Read) return file->Result();
    result.cutAtNul = file->Result().cutAtNul;
    return result;
}

}  // namespace orbelin
