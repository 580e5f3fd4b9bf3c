#pragma once
// What the form storage needs of the window whose placement it keeps. The main
// window implements it; tests use a plain object.
//
// The codes are our own equivalents of the window system's, under the same
// names and values, so that a stored "ShowCmd" of 3 means maximised everywhere.

namespace orbelin {

// A window's corner in screen pixels (the editor's TPoint is a text position).
struct TWindowPoint {
    int x = 0, y = 0;
    bool operator==(const TWindowPoint&) const = default;
};

struct TRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TRect&) const = default;
};

// "ShowCmd" values written: 1 normal, 2 minimised, 3 maximised.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

// "Flags": the window returns to the maximised state when it is restored from
// being minimised.
constexpr int kPlacementRestoreToMaximized = 2;

struct TWindowPlacement {
    int flags = 0;
    int showCmd = kShowNormal;
    TWindowPoint minPosition;  // where the minimised window sits
    TWindowPoint maxPosition;  // where the maximised window sits
    TRect normalPosition;  // the restored window in screen pixels; right = left + width
    bool operator==(const TWindowPlacement&) const = default;
};

enum class TWindowShowState { Normal, Minimized, Maximized };

struct TScreenMetrics {
    int width = 0, height = 0;  // pixels
    int pixelsPerInch = 96;
};

class TStoredWindow {
public:
    virtual ~TStoredWindow() = default;

    // The window as it is; showCmd is kShowMinimized whenever the application
    // is minimised.
    virtual TWindowPlacement Placement() const = 0;
    // Takes flags, positions and the normal rectangle; the show state stays.
    virtual void SetPlacement(const TWindowPlacement& placement) = 0;
    // Minimized: the main window is shown normal and the application is then
    // minimised.
    virtual void SetShowState(TWindowShowState state) = 0;
    virtual bool CanResize() const = 0;
    virtual TScreenMetrics Screen() const = 0;
};

}  // namespace orbelin
