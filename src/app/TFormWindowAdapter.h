#pragma once
// What the form storage sees of a top-level Qt window: its placement in the
// codes the stored values use, and the screen it is measured against.
//
// The normal rectangle is the window's normal geometry without the window
// manager's frame (QWidget::normalGeometry, right = left + width), so a
// maximised or minimised window still reports where it returns to, and the
// same rectangle comes back after a restart whatever frame the window manager
// draws. Qt has no minimised or maximised positions: they are written as -1
// ("not set") and ignored when read. "Flags" carries one equivalent, that the
// window goes back to maximised when restored from being minimised.
//
// The window's owner calls FinishShow() right after the window has become
// visible: a stored minimised state shows the window normal first and then
// minimises it.

#include <QRect>

#include "settings/StoredWindow.h"

class QWidget;

namespace orbelin {

class TFormWindowAdapter : public TStoredWindow {
public:
    // The window must outlive the adapter.
    explicit TFormWindowAdapter(QWidget& window);

    TWindowPlacement Placement() const override;
    // A rectangle that lies on no screen (a monitor that is gone) is moved onto
    // the primary screen, as the window system would.
    void SetPlacement(const TWindowPlacement& placement) override;
    void SetShowState(TWindowShowState state) override;
    bool CanResize() const override;
    // The primary screen, in the units of the window's geometry.
    TScreenMetrics Screen() const override;

    void FinishShow();

private:
    void FinishShowMinimized();
    QRect KeptOnScreen(QRect rect) const;

    QWidget& window_;
    bool restoreToMaximized_ = false;
    bool minimizeAfterShow_ = false;
};

}  // namespace orbelin
