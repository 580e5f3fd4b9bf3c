#pragma once
// Turns the 32-bit colour values that attributes and settings carry into the
// colours Qt paints with. A fixed colour is 0x00BBGGRR; a system colour
// (0x80000000 plus an index) follows the desktop palette, so the editor looks
// right under light and dark themes alike. Printing and other painters use the
// same mapping so that the page matches the screen.

#include <QColor>
#include <QPalette>

#include "highlighter/Colors.h"

namespace orbelin {

QColor ToQColor(TColor color, const QPalette& palette);

}  // namespace orbelin
