#include "editview/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orbelin {

std::string ToLatin1(const QString& text) {
    // By code point, so that a character outside the basic plane (a pair of
    // surrogates) is one "?", too; read where the text stands, so that a
    // large text costs no second copy of itself on the way.
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const auto size = static_cast<std::size_t>(text.size());
    std::string bytes(size, '\0');
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) ++i;
        bytes[n++] = c < 256 ? static_cast<char>(c) : '?';
    }
    bytes.resize(n);
    return bytes;
}

bool TSystemClipboard::HasText() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

std::string TSystemClipboard::Text() const {
    return ToLatin1(QGuiApplication::clipboard()->text());
}

void TSystemClipboard::SetText(std::string_view text) {
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

}  // namespace orbelin
