#pragma once
// Bytes handed over piece by piece, so that a large text can go to a file
// without first being joined into one string: the writer asks for the next
// piece with a buffer it reuses, and the source either fills that buffer (the
// lines of an editor, each with its line break) or shows a piece of memory it
// already holds (a string). A source can be read again from its start, for a
// writer that checks what it wrote.
//
// Header-only, no Qt, for every layer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbelin {

class TByteSource {
public:
    virtual ~TByteSource() = default;
    // How many bytes the source holds in all.
    virtual std::uint64_t Size() const = 0;
    // Starts again at the first byte.
    virtual void Rewind() = 0;
    // The next bytes, at most room of them; empty after the last. Either a
    // view of buffer, which the source may fill (room bytes), or of memory of
    // its own; valid until the next call.
    virtual std::string_view Next(char* buffer, std::size_t room) = 0;
};

// The bytes of one string (not copied: it must outlive the source).
class TStringSource : public TByteSource {
public:
    explicit TStringSource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Rewind() override { at_ = 0; }
    std::string_view Next(char*, std::size_t room) override {
        const std::string_view piece = bytes_.substr(at_, std::min(room, bytes_.size() - at_));
        at_ += piece.size();
        return piece;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace orbelin
