#pragma once
// A font as the font dialog hands it over: face, size, styles and colour. The
// colour is one of our 32-bit colour values, so a system colour such as
// clWindowText stays a system colour until something paints with it.

#include <string>

#include <QFont>

#include "highlighter/Colors.h"
#include "highlighter/HighLighter.h"

namespace orbelin {

struct TFontSpec {
    std::string Name = "MS Sans Serif";
    int Size = 8;  // points
    TFontStyles Style = 0;
    TColor Color = clWindowText;

    bool operator==(const TFontSpec&) const = default;
};

// Face, size and styles; the colour is not part of a QFont.
QFont ToQFont(const TFontSpec& spec);
TFontSpec FromQFont(const QFont& font, TColor color);

}  // namespace orbelin
