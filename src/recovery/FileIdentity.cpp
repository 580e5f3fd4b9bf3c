#include "recovery/FileIdentity.h"

#include <sys/stat.h>

#include <algorithm>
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
    identity.ChangedNs =
        static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_ctim.tv_nsec);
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

// Eight bytes a step with one multiply: a 50 MB file costs a few
// milliseconds. Not a cryptographic digest: it only has to notice changes.
TContentDigest::TContentDigest(std::uint64_t size) : h_(0x243F6A8885A308D3ull ^ (size * kMul)) {}

void TContentDigest::Add(std::string_view piece) {
    // An empty piece may have no data at all (a null pointer), which memcpy
    // must never be handed.
    if (piece.empty()) return;
    if (carried_ > 0) {
        const std::size_t n = std::min(piece.size(), 8 - carried_);
        std::memcpy(carry_ + carried_, piece.data(), n);
        carried_ += n;
        piece.remove_prefix(n);
        if (carried_ < 8) return;
        std::uint64_t word;
        std::memcpy(&word, carry_, 8);
        h_ = Mix(h_, word);
        carried_ = 0;
    }
    std::size_t i = 0;
    for (; i + 8 <= piece.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, piece.data() + i, 8);
        h_ = Mix(h_, word);
    }
    carried_ = piece.size() - i;
    if (carried_ > 0) std::memcpy(carry_, piece.data() + i, carried_);
}

std::uint64_t TContentDigest::Value() const {
    std::uint64_t tail = 0;
    std::memcpy(&tail, carry_, carried_);
    const std::uint64_t h = Mix(h_, tail ^ (static_cast<std::uint64_t>(carried_) << 56));
    return Mix(h, h >> 29);
}

std::uint64_t ContentDigest(std::string_view text) {
    TContentDigest digest(text.size());
    digest.Add(text);
    return digest.Value();
}

}  // namespace orbelin
