#pragma once
// The title bar of every dialog of the program: its caption and a close button
// (which cancels), never minimise or maximise. Without CustomizeWindowHint the
// toolkit asks the window manager for every button, and minimising a dialog
// that blocks the main window hides the main window with it.

#include <QWidget>

namespace orbelin {

inline constexpr Qt::WindowFlags kDialogWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// For dialogs made by the toolkit's own classes (message boxes, progress boxes),
// which choose their flags in their constructors; a fixed size stays fixed.
inline void UseDialogWindowFlags(QWidget& dialog) {
    dialog.setWindowFlags(kDialogWindowFlags | (dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint));
}

}  // namespace orbelin
