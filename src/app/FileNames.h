#pragma once
// File names at the Qt boundary. Below it a name is a TFileName, its bytes
// (common/FileName.h); Qt keeps names as Unicode text and encodes them as
// UTF-8, so a name that is not UTF-8 cannot be handed to Qt and come back
// the same. A name crosses only where it must:
//   - shown (captions, menus, dialogs' labels): DisplayFileName, every byte
//     that is not UTF-8 as "\xE9";
//   - from a Qt dialog or widget that hands back a name as text: FileNameFromQt;
//   - to a Qt widget that must find the file itself (a file dialog's start):
//     FileNameToQt, in which a byte b that is not UTF-8 is the lone surrogate
//     U+DC00 + b (which no valid UTF-8 decodes to), so that FileNameFromQt
//     gives the same bytes back.
// Nothing else converts a name: system calls take TFileName::Bytes().

#include <string>
#include <string_view>

#include <QString>

#include "common/FileName.h"

namespace orbelin {

namespace file_names_detail {

constexpr char16_t kEscapeBase = 0xDC00;

inline bool IsEscapedByte(char16_t unit) { return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF; }

}  // namespace file_names_detail

inline QString FileNameToQt(const TFileName& name) {
    using namespace file_names_detail;
    const std::string& bytes = name.Bytes();
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = file_name_detail::Utf8SequenceAt(bytes, at);
        if (length == 0) {
            text += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        text += QString::fromUtf8(bytes.data() + at, qsizetype(length));
        at += length;
    }
    return text;
}

inline TFileName FileNameFromQt(const QString& text) {
    using namespace file_names_detail;
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    qsizetype from = 0;  // the start of the text not yet taken
    const auto takeText = [&](qsizetype to) {
        if (to > from) bytes += QStringView(text).mid(from, to - from).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsEscapedByte(text[i].unicode())) continue;
        takeText(i);
        bytes += char(text[i].unicode() - kEscapeBase);
        from = i + 1;
    }
    takeText(text.size());
    return TFileName(std::move(bytes));
}

// The name as people read it.
inline QString DisplayFileName(const TFileName& name) { return QString::fromStdString(name.Display()); }

// Whether a name from the toolkit's file dialog may stand for a file the
// dialog cannot represent: the dialog shows a byte that is not UTF-8 as
// U+FFFD and hands back that character, which names another file.
inline bool MayBeMisrepresented(const TFileName& name) {
    return name.Bytes().find("\xEF\xBF\xBD") != std::string::npos;
}

}  // namespace orbelin
