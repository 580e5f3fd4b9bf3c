#pragma once
// The editor paints on a grid of equal character cells, so it only ever takes
// a fixed-pitch face. A proportional choice keeps the editor's own face
// ("Courier New") and takes only the size and style of the choice; a
// fixed-pitch choice is taken as it is.
//
// On Linux "Courier New" is normally resolved by fontconfig to Liberation Mono
// (fonts-liberation), which has the same metrics. When the name resolves to
// nothing fixed-pitch, the desktop's fixed-width font stands in for it.

#include <QFont>

namespace orbelin {

// True when every printable ASCII character has the same advance: the widest
// character is as wide as the average one.
bool IsFixedPitch(const QFont& font);

// "Courier New", 10 point, no style.
QFont DefaultEditorFont();

// The font the editor really uses when `chosen` is given to it.
QFont EditorFontFor(const QFont& chosen);

}  // namespace orbelin
