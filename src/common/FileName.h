#pragma once
// TFileName: the name of a file as the system has it, its bytes. Not every
// name is UTF-8 (a file made on an old 8-bit system: "caf\xE9.s"), and any
// byte but NUL may be in one: blanks, quotes, "$(...)", newlines. A name is
// made once where it comes in (the command line, a dialog, a drop, Recent
// Files, the build's output) and handed unchanged to every system call;
// only what is shown to people (Display) is text.
//
// Qt-free; the Qt side of names is app/FileNames.h.

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace orbelin {

namespace file_name_detail {

// The length of the valid UTF-8 sequence at text[at], or 0 (overlong forms,
// encoded surrogates, values past U+10FFFF and cut sequences are not valid).
inline std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) return 1;
    std::size_t length;
    char32_t least;
    char32_t code;
    if ((first & 0xE0) == 0xC0) {
        length = 2, least = 0x80, code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, least = 0x800, code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, code = first & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace file_name_detail

class TFileName {
public:
    TFileName() = default;
    explicit TFileName(std::string bytes) : bytes_(std::move(bytes)) {}
    explicit TFileName(const char* bytes) : bytes_(bytes) {}
    // A path's bytes (on this system a path is its bytes).
    explicit TFileName(const std::filesystem::path& path) : bytes_(path.native()) {}

    // What every system call is given.
    const std::string& Bytes() const { return bytes_; }
    const char* CStr() const { return bytes_.c_str(); }
    std::filesystem::path Path() const { return std::filesystem::path(bytes_); }
    bool Empty() const { return bytes_.empty(); }

    // Made absolute against the current folder; "." and ".." spelled out go,
    // links are left for the system to follow. Unchanged when the current
    // folder is gone.
    TFileName Absolute() const {
        if (bytes_.empty()) return {};
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(Path(), ec);
        if (ec) return *this;
        return TFileName(absolute.lexically_normal());
    }
    // The folder part ("/a/b" of "/a/b/c.s"), and the name within it ("c.s").
    TFileName Folder() const { return TFileName(Path().parent_path()); }
    TFileName Leaf() const { return TFileName(Path().filename()); }

    // Whether every byte is part of valid UTF-8: only such names survive the
    // trip through a toolkit that keeps names as Unicode text.
    bool IsUtf8() const {
        for (std::size_t at = 0; at < bytes_.size();) {
            const std::size_t length = file_name_detail::Utf8SequenceAt(bytes_, at);
            if (length == 0) return false;
            at += length;
        }
        return true;
    }

    // The name as people read it, as UTF-8: valid UTF-8 as it is, every other
    // byte as "\xE9".
    std::string Display() const {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string shown;
        shown.reserve(bytes_.size());
        for (std::size_t at = 0; at < bytes_.size();) {
            const std::size_t length = file_name_detail::Utf8SequenceAt(bytes_, at);
            if (length != 0) {
                shown.append(bytes_, at, length);
                at += length;
                continue;
            }
            const auto b = static_cast<unsigned char>(bytes_[at++]);
            shown += "\\x";
            shown += kHex[b >> 4];
            shown += kHex[b & 0xF];
        }
        return shown;
    }

    friend bool operator==(const TFileName&, const TFileName&) = default;
    friend std::ostream& operator<<(std::ostream& out, const TFileName& name) { return out << name.Display(); }

private:
    std::string bytes_;
};

}  // namespace orbelin
