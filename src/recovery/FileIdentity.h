#pragma once
// Which version of a file a document was loaded from or saved as: the stat
// identity (device, inode, size, modification and change times to the
// nanosecond; the change time is the inode's, which no program can set back as
// `touch -r` sets back the modification time) that
// tells cheaply whether another program has changed or replaced the file, and
// a digest of the text that tells whether a file is still the same text when
// its identity alone cannot (a copy restored elsewhere, a touched file).
// POSIX, no Qt.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/ByteSource.h"

namespace orbelin {

struct TFileStamp {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;  // nanoseconds since the epoch
    std::int64_t ChangedNs = 0;   // the inode's change time (ctime), likewise

    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The identity of the file a path names now (links followed); Exists is false
// when there is none or it cannot be reached.
TFileStamp StatIdentity(const std::filesystem::path& path);

// A 64-bit digest of text; equal texts give equal digests, and a changed text
// almost never keeps its digest. Fast enough for every load and save.
std::uint64_t ContentDigest(std::string_view text);

// The same digest taken piece by piece, for a text that is never in one piece
// (a document written line by line): the whole size is known at the start.
class TContentDigest {
public:
    explicit TContentDigest(std::uint64_t size);
    void Add(std::string_view piece);
    // Once all size bytes have been added.
    std::uint64_t Value() const;

private:
    std::uint64_t h_;
    char carry_[8] = {};  // the start of a word split between two pieces
    std::size_t carried_ = 0;
};

// Hands on the bytes of another source and takes their digest on the way, so
// that writing a text and digesting it is one pass over it. Reading it again
// from the start begins the digest anew.
class TDigestingSource : public TByteSource {
public:
    explicit TDigestingSource(TByteSource& source) : source_(source), digest_(source.Size()) {}
    std::uint64_t Size() const override { return source_.Size(); }
    void Rewind() override {
        source_.Rewind();
        digest_ = TContentDigest(source_.Size());
    }
    std::string_view Next(char* buffer, std::size_t room) override {
        const std::string_view piece = source_.Next(buffer, room);
        digest_.Add(piece);
        return piece;
    }
    // The digest of the bytes handed on since the start.
    std::uint64_t Digest() const { return digest_.Value(); }

private:
    TByteSource& source_;
    TContentDigest digest_;
};

}  // namespace orbelin
