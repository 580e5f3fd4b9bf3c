#pragma once
// The bytes of an editor's text as its file holds them, every line followed by
// CR LF, handed out piece by piece (TByteSource): a save writes a document of
// any size from its lines, block by block, without building it as one string.
// The text must not change while the bytes are read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/ByteSource.h"

namespace orbelin {

class TmwCustomEdit;

class TEditorBytes : public TByteSource {
public:
    explicit TEditorBytes(const TmwCustomEdit& editor);
    std::uint64_t Size() const override { return size_; }
    void Rewind() override;
    // Fills buffer with as many lines as fit; a line longer than the buffer
    // goes in several pieces.
    std::string_view Next(char* buffer, std::size_t room) override;

private:
    const TmwCustomEdit& editor_;
    std::uint64_t size_ = 0;
    int line_ = 1;        // the next line to hand out
    std::size_t at_ = 0;  // how much of it (its line break included) is out
};

}  // namespace orbelin
