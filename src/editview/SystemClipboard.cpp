#include "editview/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orbelin {

std::string ToLatin1(const QString& text) {
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    // By code point, so that a character outside the basic plane is one "?", too.
    for (char32_t c : text.toUcs4()) bytes.push_back(c < 256 ? char(c) : '?');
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
