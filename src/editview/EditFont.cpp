#include "editview/EditFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

namespace orbelin {

namespace {

constexpr const char* kEditorFace = "Courier New";

// The editor's own face at the given size and style: "Courier New" when the
// system resolves it to something fixed-pitch, the desktop's fixed font if not.
QFont OwnFace(const QFont& sizeAndStyle) {
    QFont font(kEditorFace);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!IsFixedPitch(font)) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setFixedPitch(true);
    }
    if (sizeAndStyle.pointSizeF() > 0)
        font.setPointSizeF(sizeAndStyle.pointSizeF());
    else if (sizeAndStyle.pixelSize() > 0)
        font.setPixelSize(sizeAndStyle.pixelSize());
    font.setBold(sizeAndStyle.bold());
    font.setItalic(sizeAndStyle.italic());
    font.setUnderline(sizeAndStyle.underline());
    font.setStrikeOut(sizeAndStyle.strikeOut());
    return font;
}

}  // namespace

bool IsFixedPitch(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal first = metrics.horizontalAdvance(QChar(' '));
    if (first <= 0) return false;
    for (char16_t c = 33; c < 127; ++c) {
        if (qAbs(metrics.horizontalAdvance(QChar(c)) - first) > 0.01) return false;
    }
    return true;
}

QFont DefaultEditorFont() {
    QFont size;
    size.setPointSize(10);
    return OwnFace(size);
}

QFont EditorFontFor(const QFont& chosen) {
    if (IsFixedPitch(chosen)) return chosen;
    return OwnFace(chosen);
}

}  // namespace orbelin
