#pragma once
// File names are the file system's bytes, and not every name is UTF-8 (a file
// made on an old 8-bit system: "caf\xE9.s"). In a QString a name carries all
// of its bytes: valid UTF-8 as its characters, any other byte b as the lone
// surrogate U+DC00 + b, which no valid UTF-8 decodes to. So a name from the
// command line, Recent Files or a drop opens and saves the very file it names.
// Captions and messages show such bytes as "\xE9".
//
// Header-only, on QString alone, for every part that names files.

#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

namespace orbelin {

namespace file_names_detail {

// The length of the valid UTF-8 sequence at text[at], or 0.
inline std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) {
        code = first;
        return 1;
    }
    std::size_t length;
    char32_t least;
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

constexpr char16_t kEscapeBase = 0xDC00;

inline bool IsEscapedByte(char16_t unit) { return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF; }

}  // namespace file_names_detail

inline QString FileNameFromBytes(std::string_view bytes) {
    using namespace file_names_detail;
    QString name;
    name.reserve(qsizetype(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = Utf8SequenceAt(bytes, at, code);
        if (length == 0) {
            name += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(char16_t(code));
        }
        at += length;
    }
    return name;
}

inline std::string FileNameBytes(const QString& name) {
    using namespace file_names_detail;
    std::string bytes;
    bytes.reserve(std::size_t(name.size()));
    const auto put = [&](char32_t code) {
        if (code < 0x80) {
            bytes += char(code);
        } else if (code < 0x800) {
            bytes += char(0xC0 | (code >> 6));
            bytes += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += char(0xE0 | (code >> 12));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        } else {
            bytes += char(0xF0 | (code >> 18));
            bytes += char(0x80 | ((code >> 12) & 0x3F));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        }
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (IsEscapedByte(unit)) {
            bytes += char(unit - kEscapeBase);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
            put(QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            put(0xFFFD);  // half a character: no byte stands for it
        } else {
            put(unit);
        }
    }
    return bytes;
}

// The name as people read it: every byte that is not UTF-8 as "\xE9".
inline QString DisplayFileName(const QString& name) {
    using namespace file_names_detail;
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        if (IsEscapedByte(c.unicode())) {
            shown += "\\x" + QString::number(unsigned(c.unicode() - kEscapeBase), 16).toUpper();
        } else {
            shown += c;
        }
    }
    return shown;
}

inline std::string DisplayFileNameUtf8(const QString& name) { return DisplayFileName(name).toStdString(); }

// Whether a name from the toolkit's file dialog may stand for a file the
// dialog cannot represent: the dialog shows a byte that is not UTF-8 as
// U+FFFD and hands back that character, which names another file.
inline bool MayBeMisrepresented(const QString& name) { return name.contains(QChar(0xFFFD)); }

}  // namespace orbelin
