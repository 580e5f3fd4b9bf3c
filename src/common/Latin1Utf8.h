#pragma once
// The document's 8-bit text is Latin-1; where it goes out as UTF-8 (message
// boxes, settings files, the clipboard for other programs), each byte from
// 0x80 on becomes two.

#include <string_view>

namespace orbelin {

// Appends latin1 as UTF-8 to out (a std::string or a QByteArray).
template <class TBytes>
void AppendLatin1AsUtf8(TBytes& out, std::string_view latin1) {
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

}  // namespace orbelin
