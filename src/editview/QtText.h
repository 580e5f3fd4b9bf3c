#pragma once
// Text that is not document text (messages, file names, the locale's date) on
// its way into Qt: UTF-8 where it is valid UTF-8, Latin-1 otherwise. Document
// text itself is always Latin-1 (see the view's conversions).

#include <string_view>

#include <QString>
#include <QUtf8StringView>

namespace orbelin {

inline QString Utf8OrLatin1(std::string_view text) {
    const auto size = static_cast<qsizetype>(text.size());
    if (QUtf8StringView(text.data(), size).isValidUtf8()) return QString::fromUtf8(text.data(), size);
    return QString::fromLatin1(text.data(), size);
}

}  // namespace orbelin
