#include "editview/EditColors.h"

#include <iterator>

namespace orbelin {

namespace {

struct TSystemColor {
    QPalette::ColorGroup group;  // the palette entry that plays the same part on
    QPalette::ColorRole role;    // a Qt desktop as the named colour does
    QRgb paper;                  // the named colour on a light desktop
};

// Indexed by the system colour index.
constexpr TSystemColor kSystemColors[] = {
    {QPalette::Active, QPalette::Button, 0xFFC8C8C8},            // clScrollBar
    {QPalette::Active, QPalette::Dark, 0xFF000000},              // clBackground (desktop)
    {QPalette::Active, QPalette::Highlight, 0xFF99B4D1},         // clActiveCaption
    {QPalette::Inactive, QPalette::Mid, 0xFFBFCDDB},             // clInactiveCaption
    {QPalette::Active, QPalette::Window, 0xFFF0F0F0},            // clMenu
    {QPalette::Active, QPalette::Base, 0xFFFFFFFF},              // clWindow
    {QPalette::Active, QPalette::Shadow, 0xFF646464},            // clWindowFrame
    {QPalette::Active, QPalette::WindowText, 0xFF000000},        // clMenuText
    {QPalette::Active, QPalette::Text, 0xFF000000},              // clWindowText
    {QPalette::Active, QPalette::HighlightedText, 0xFF000000},   // clCaptionText
    {QPalette::Active, QPalette::Window, 0xFFB4B4B4},            // clActiveBorder
    {QPalette::Inactive, QPalette::Window, 0xFFF4F7FC},          // clInactiveBorder
    {QPalette::Active, QPalette::Mid, 0xFFABABAB},               // clAppWorkSpace
    {QPalette::Active, QPalette::Highlight, 0xFF3399FF},         // clHighlight
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFFFF},   // clHighlightText
    {QPalette::Active, QPalette::Button, 0xFFF0F0F0},            // clBtnFace
    {QPalette::Active, QPalette::Dark, 0xFFA0A0A0},              // clBtnShadow
    {QPalette::Disabled, QPalette::Text, 0xFF6D6D6D},            // clGrayText
    {QPalette::Active, QPalette::ButtonText, 0xFF000000},        // clBtnText
    {QPalette::Disabled, QPalette::WindowText, 0xFF434E54},      // clInactiveCaptionText
    {QPalette::Active, QPalette::Light, 0xFFFFFFFF},             // clBtnHighlight
    {QPalette::Active, QPalette::Shadow, 0xFF696969},            // cl3DDkShadow
    {QPalette::Active, QPalette::Midlight, 0xFFE3E3E3},          // cl3DLight
    {QPalette::Active, QPalette::ToolTipText, 0xFF000000},       // clInfoText
    {QPalette::Active, QPalette::ToolTipBase, 0xFFFFFFE1},       // clInfoBk
};

// An index beyond the table shows as window text.
constexpr TSystemColor kUnknownSystemColor = kSystemColors[clWindowText & ~kSystemColorFlag];

const TSystemColor& SystemColor(TColor color) {
    const TColor index = color & ~kSystemColorFlag;
    return index < std::size(kSystemColors) ? kSystemColors[index] : kUnknownSystemColor;
}

QColor FixedColor(TColor color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

}  // namespace

QColor ToQColor(TColor color, const QPalette& palette) {
    if (!IsSystemColor(color)) return FixedColor(color);
    const TSystemColor& c = SystemColor(color);
    return palette.color(c.group, c.role);
}

QColor ToPaperColor(TColor color) {
    if (!IsSystemColor(color)) return FixedColor(color);
    return QColor::fromRgb(SystemColor(color).paper);
}

}  // namespace orbelin
