/*
 * Converts a TFontSpec to and from a QFont, passing the colour separately because a QFont holds
 * none.
 */
#include "app/TFontSpec.h"

namespace orbelin {

QFont ToQFont(const TFontSpec& spec) {
    QFont font(QString::fromStdString(spec.Name));
    // A size of zero or less becomes 1 point.
    font.setPointSize(spec.Size > 0 ? spec.Size : 1);
    font.setBold((spec.Style & fsBold) != 0);
    font.setItalic((spec.Style & fsItalic) != 0);
    font.setUnderline((spec.Style & fsUnderline) != 0);
    font.setStrikeOut((spec.Style & fsStrikeOut) != 0);
    return font;
}

TFontSpec FromQFont(const QFont& font, TColor color) {
    TFontSpec spec;
    spec.Name = font.family().toStdString();
    // pointSize is -1 for a font sized in pixels, and such a font gets 8 points.
    spec.Size = font.pointSize() > 0 ? font.pointSize() : 8;
    spec.Style = static_cast<TFontStyles>((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                                          (font.underline() ? fsUnderline : 0) |
                                          (font.strikeOut() ? fsStrikeOut : 0));
    spec.Color = color;
    return spec;
}

}  // namespace orbelin
