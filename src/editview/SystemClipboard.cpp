#include "editview/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include <memory>

#include "common/Latin1Utf8.h"

namespace orbelin {

namespace {

// The editor's own text on the clipboard: the 8-bit bytes as they are, turned
// into the form a reader asks for only when it asks, so that copying a large
// text costs no conversion (a UTF-16 copy twice its size) and pasting it back
// into the editor none either.
class TLatin1Text final : public QMimeData {
public:
    explicit TLatin1Text(std::string&& bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}
    // Shared, so that a paste reading them while events come in keeps them
    // even when another program takes the clipboard meanwhile.
    std::shared_ptr<const std::string> Bytes() const { return bytes_; }

    QStringList formats() const override { return {PlainText(), Utf8Text()}; }
    bool hasFormat(const QString& mimeType) const override {
        return mimeType == PlainText() || mimeType == Utf8Text();
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (!hasFormat(mimeType)) return {};
        const std::string& bytes = *bytes_;
        if (type.id() == QMetaType::QString)
            return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
        // Bytes go out as UTF-8, the desktop's text encoding.
        QByteArray utf8;
        utf8.reserve(static_cast<qsizetype>(bytes.size()));
        AppendLatin1AsUtf8(utf8, bytes);
        return utf8;
    }

private:
    static QString PlainText() { return QStringLiteral("text/plain"); }
    static QString Utf8Text() { return QStringLiteral("text/plain;charset=utf-8"); }
    std::shared_ptr<const std::string> bytes_;
};

}  // namespace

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
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The editor's own copy comes back as it went.
    if (const auto* own = dynamic_cast<const TLatin1Text*>(data)) return *own->Bytes();
    return ToLatin1(QGuiApplication::clipboard()->text());
}

std::string TSystemClipboard::Text(TWork& work) const {
    const auto* own = dynamic_cast<const TLatin1Text*>(QGuiApplication::clipboard()->mimeData());
    if (!own) return Text();
    // A piece at a time, telling work between them.
    const std::shared_ptr<const std::string> bytes = own->Bytes();
    constexpr std::size_t kPiece = 16u << 20;
    std::string text(bytes->size(), '\0');
    for (std::size_t at = 0; at < bytes->size(); at += kPiece) {
        work.Step(at, bytes->size());
        bytes->copy(text.data() + at, kPiece, at);
    }
    return text;
}

void TSystemClipboard::SetText(std::string_view text) {
    QGuiApplication::clipboard()->setMimeData(new TLatin1Text(std::string(text)));
}

void TSystemClipboard::TakeText(std::string&& text) {
    QGuiApplication::clipboard()->setMimeData(new TLatin1Text(std::move(text)));
}

}  // namespace orbelin
