#include "recovery/FileIdentity.h"

#include <sys/stat.h>

#include <cstring>

namespace orbelin {

TFileStamp StatIdentity(const std::filesystem::path& path) {
    TFileStamp identity;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return identity;
    identity.Exists = true;
    identity.Device = static_cast<std::uint64_t>(st.st_dev);
    identity.Inode = static_cast<std::uint64_t>(st.st_ino);
    identity.Size = static_cast<std::uint64_t>(st.st_size);
    identity.ModifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return identity;
}

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

inline std::uint64_t Mix(std::uint64_t h, std::uint64_t word) {
    h ^= word;
    h *= kMul;
    h ^= h >> 32;
    return h;
}

}  // namespace

std::uint64_t ContentDigest(std::string_view text) {
    // Eight bytes a step with one multiply: a 50 MB file costs a few
    // milliseconds. Not a cryptographic digest: it only has to notice changes.
    std::uint64_t h = 0x243F6A8885A308D3ull ^ (text.size() * kMul);
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        h = Mix(h, word);
    }
    std::uint64_t tail = 0;
    if (text.size() > i) std::memcpy(&tail, text.data() + i, text.size() - i);
    h = Mix(h, tail ^ (static_cast<std::uint64_t>(text.size() - i) << 56));
    return Mix(h, h >> 29);
}

}  // namespace orbelin
