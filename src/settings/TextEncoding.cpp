/*
 * Converts between the program's one-byte Latin-1 text and the UTF-8 of settings files, decoding
 * with DecodeUtf8 and treating any byte that does not decode as a Latin-1 character of its own.
 */
#include "settings/TextEncoding.h"

#include <cstdint>

#include "common/CaseFold.h"
#include "common/Latin1Utf8.h"
#include "common/Utf8.h"

namespace orbelin {

namespace {

std::uint32_t FoldCodePoint(std::uint32_t cp) { return cp <= 0xFF ? FoldCase(static_cast<unsigned char>(cp)) : cp; }

}  // namespace

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    AppendLatin1AsUtf8(out, latin1);
    return out;
}

std::string Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::uint32_t cp;
        if (!DecodeUtf8(utf8, pos, cp)) {
            out += utf8[pos++];  // not UTF-8 after all: keep the byte
        } else {
            // A code point above 0xFF, such as U+20AC, has no Latin-1 byte and becomes '?'.
            out += cp <= 0xFF ? static_cast<char>(cp) : '?';
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    std::uint32_t cp;
    while (pos < bytes.size())
        if (!DecodeUtf8(bytes, pos, cp)) return false;
    return true;
}

std::string FileTextToUtf8(std::string_view bytes) {
    // A leading byte-order mark is dropped before the validity test, so it never ends up in the
    // text.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return IsValidUtf8(bytes) ? std::string(bytes) : Latin1ToUtf8(bytes);
}

std::string FoldCaseUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::uint32_t cp;
        // An undecodable byte is taken as the Latin-1 character of that value, then folded and
        // written back as UTF-8.
        if (!DecodeUtf8(utf8, pos, cp)) cp = static_cast<unsigned char>(utf8[pos++]);
        AppendUtf8(out, FoldCodePoint(cp));
    }
    return out;
}

}  // namespace orbelin
