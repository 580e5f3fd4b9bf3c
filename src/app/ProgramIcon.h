#pragma once
// The program's icon, drawn rather than loaded so that the executable needs no
// files beside it: a calculator with a two-line display. The installed icons
// are this drawing too: the PNG sizes rendered at build time, and the SVG
// (data/desktop) drawn to the same 64-unit plan.

#include <QIcon>
#include <QImage>

namespace orbelin {

QIcon ProgramIcon();
// One size of it; needs no application object.
QImage ProgramIconImage(int size);

}  // namespace orbelin
