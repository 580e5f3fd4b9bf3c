#pragma once
// The program's icon, drawn rather than loaded so that the executable needs no
// files beside it: a calculator with a two-line display.

#include <QIcon>

namespace orbelin {

QIcon ProgramIcon();

}  // namespace orbelin
