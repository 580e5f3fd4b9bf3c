/*
 * Carries a Qt window's placement to and from TWindowPlacement records. Placement reads the window
 * state and its normal rectangle. SetPlacement writes a rectangle back after growing it to a
 * usable size and pulling it onto a screen. A minimized show state asked for before the window is
 * visible waits in minimizeAfterShow_ until FinishShow. restoreToMaximized_, set by the last
 * SetPlacement, decides whether minimizing keeps the maximized flag.
 */
#include "app/TFormWindowAdapter.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace orbelin {

namespace {

constexpr Qt::WindowStates kMaximizedStates = Qt::WindowMaximized | Qt::WindowFullScreen;
// The state bits that SetShowState and SetPlacement clear or restore; other state bits pass
// through untouched.
constexpr Qt::WindowStates kShowStates = Qt::WindowMinimized | kMaximizedStates;

// How much of a window must lie on a screen for the user to reach it.
constexpr int kReachable = 32;

// TRect holds edges, so the size is their difference: {10, 20, 110, 70} becomes QRect(10, 20, 100,
// 50).
QRect ToQRect(const TRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

TFormWindowAdapter::TFormWindowAdapter(QWidget& window) : window_(window) {}

TWindowPlacement TFormWindowAdapter::Placement() const {
    const Qt::WindowStates state = window_.windowState();
    TWindowPlacement p;
    const bool minimized = state & Qt::WindowMinimized;
    const bool maximized = state & kMaximizedStates;
    // The flag is set only when the window is minimized on top of maximized, so it reopens
    // maximized.
    p.flags = minimized && maximized ? kPlacementRestoreToMaximized : 0;
    p.showCmd = minimized ? kShowMinimized : maximized ? kShowMaximized : kShowNormal;
    // Minimized and maximized positions are not tracked; -1 marks them as unset.
    p.minPosition = {-1, -1};
    p.maxPosition = {-1, -1};
    QRect r = window_.normalGeometry();
    // When normalGeometry gives no valid rectangle, the current geometry is used instead.
    if (!r.isValid()) r = window_.geometry();
    p.normalPosition = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return p;
}

void TFormWindowAdapter::SetPlacement(const TWindowPlacement& placement) {
    restoreToMaximized_ = placement.flags & kPlacementRestoreToMaximized;
    QRect r = ToQRect(placement.normalPosition);
    // A hand-edited rectangle may have no height; the window keeps a usable size.
    r.setSize(r.size().expandedTo(window_.minimumSize().expandedTo(window_.minimumSizeHint())).expandedTo({1, 1}));
    r = KeptOnScreen(r);
    if (window_.windowState() & kShowStates) {
        // The state decides where the window is now; the rectangle is where it
        // returns to.
        const Qt::WindowStates state = window_.windowState();
        // Dropping the state first lets setGeometry set the normal rectangle; the saved state then
        // goes back on.
        window_.setWindowState(state & ~kShowStates);
        window_.setGeometry(r);
        window_.setWindowState(state);
    } else {
        window_.setGeometry(r);
    }
}

void TFormWindowAdapter::SetShowState(TWindowShowState state) {
    const Qt::WindowStates current = window_.windowState();
    minimizeAfterShow_ = false;
    switch (state) {
        case TWindowShowState::Normal:
            window_.setWindowState(current & ~kShowStates);
            break;
        case TWindowShowState::Maximized:
            window_.setWindowState((current & ~kShowStates) | Qt::WindowMaximized);
            break;
        case TWindowShowState::Minimized:
            // The window first returns to normal. A hidden window cannot be minimized yet, so
            // FinishShow does it after showing.
            window_.setWindowState(current & ~kShowStates);
            if (window_.isVisible()) {
                FinishShowMinimized();
            } else {
                minimizeAfterShow_ = true;
            }
            break;
    }
}

void TFormWindowAdapter::FinishShow() {
    if (!minimizeAfterShow_) return;
    minimizeAfterShow_ = false;
    FinishShowMinimized();
}

void TFormWindowAdapter::FinishShowMinimized() {
    Qt::WindowStates state = window_.windowState() | Qt::WindowMinimized;
    if (restoreToMaximized_) state |= Qt::WindowMaximized;
    window_.setWindowState(state);
}

bool TFormWindowAdapter::CanResize() const {
    // A fixed-size dialog hint, or equal minimum and maximum sizes, mean no resizing.
    if (window_.windowFlags() & Qt::MSWindowsFixedSizeDialogHint) return false;
    return window_.minimumSize() != window_.maximumSize();
}

TScreenMetrics TFormWindowAdapter::Screen() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) screen = window_.screen();
    if (screen == nullptr) return {};
    const QSize size = screen->size();
    // Logical DPI is rounded to the nearest whole number. Without any screen, the metrics are
    // zero-initialised.
    return {size.width(), size.height(), static_cast<int>(std::lround(screen->logicalDotsPerInch()))};
}

QRect TFormWindowAdapter::KeptOnScreen(QRect rect) const {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = rect.intersected(screen->availableGeometry());
        // A rectangle smaller than kReachable only needs to overlap by its own size: a 20x20
        // window needs a 20x20 overlap.
        if (shared.width() >= std::min(kReachable, rect.width()) && shared.height() >= std::min(kReachable, rect.height()))
            return rect;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) return rect;
    const QRect area = primary->availableGeometry();
    rect.setSize(rect.size().boundedTo(area.size()));
    // Clamped into the primary screen's work area: with an area 1920 wide at x 0 and a rect 800
    // wide at x 3000, left becomes 1120.
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.left() + area.width() - rect.width()));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.top() + area.height() - rect.height()));
    return rect;
}

}  // namespace orbelin
