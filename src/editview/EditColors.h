#pragma once
// Turns the 32-bit colour values that attributes and settings carry into the
// colours Qt paints with. A fixed colour is 0x00BBGGRR. A system colour
// (0x80000000 plus an index) is looked up in one table: on screen it follows
// the desktop palette, so the editor looks right under light and dark themes
// alike; on paper, which is white whatever the theme, it takes the colour it
// has on a light desktop (a dark theme's white window text would vanish).

#include <QColor>
#include <QPalette>

#include "highlighter/Colors.h"

namespace orbelin {

QColor ToQColor(TColor color, const QPalette& palette);
QColor ToPaperColor(TColor color);

}  // namespace orbelin
