#pragma once
// Which version of a file a document was loaded from or saved as: the stat
// identity (device, inode, size, modification time to the nanosecond) that
// tells cheaply whether another program has changed or replaced the file, and
// a digest of the text that tells whether a file is still the same text when
// its identity alone cannot (a copy restored elsewhere, a touched file).
// POSIX, no Qt.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace orbelin {

struct TFileStamp {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;  // nanoseconds since the epoch

    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The identity of the file a path names now (links followed); Exists is false
// when there is none or it cannot be reached.
TFileStamp StatIdentity(const std::filesystem::path& path);

// A 64-bit digest of text; equal texts give equal digests, and a changed text
// almost never keeps its digest. Fast enough for every load and save.
std::uint64_t ContentDigest(std::string_view text);

}  // namespace orbelin
