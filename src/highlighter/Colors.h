#pragma once
// Colours are 32-bit values: 0x00BBGGRR for a fixed colour, or 0x80000000 plus
// an index for a colour of the desktop's palette. The values survive storing and
// restoring unchanged, so they stay integers until something paints them.

#include <cstdint>

namespace orbelin {

using TColor = std::uint32_t;

constexpr TColor kSystemColorFlag = 0x80000000u;

// System colours (index after the flag) that this program uses.
constexpr TColor clScrollBar = 0x80000000u;
constexpr TColor clBackground = 0x80000001u;
constexpr TColor clActiveCaption = 0x80000002u;
constexpr TColor clInactiveCaption = 0x80000003u;
constexpr TColor clMenu = 0x80000004u;
constexpr TColor clWindow = 0x80000005u;
constexpr TColor clWindowFrame = 0x80000006u;
constexpr TColor clMenuText = 0x80000007u;
constexpr TColor clWindowText = 0x80000008u;
constexpr TColor clCaptionText = 0x80000009u;
constexpr TColor clActiveBorder = 0x8000000Au;
constexpr TColor clInactiveBorder = 0x8000000Bu;
constexpr TColor clAppWorkSpace = 0x8000000Cu;
constexpr TColor clHighlight = 0x8000000Du;
constexpr TColor clHighlightText = 0x8000000Eu;
constexpr TColor clBtnFace = 0x8000000Fu;
constexpr TColor clBtnShadow = 0x80000010u;
constexpr TColor clGrayText = 0x80000011u;
constexpr TColor clBtnText = 0x80000012u;
constexpr TColor clInactiveCaptionText = 0x80000013u;
constexpr TColor clBtnHighlight = 0x80000014u;
constexpr TColor clInfoText = 0x80000017u;
constexpr TColor clInfoBk = 0x80000018u;

// Fixed colours.
constexpr TColor clBlack = 0x00000000u;
constexpr TColor clMaroon = 0x00000080u;
constexpr TColor clGreen = 0x00008000u;
constexpr TColor clOlive = 0x00008080u;
constexpr TColor clNavy = 0x00800000u;
constexpr TColor clPurple = 0x00800080u;
constexpr TColor clTeal = 0x00808000u;
constexpr TColor clGray = 0x00808080u;
constexpr TColor clSilver = 0x00C0C0C0u;
constexpr TColor clRed = 0x000000FFu;
constexpr TColor clLime = 0x0000FF00u;
constexpr TColor clYellow = 0x0000FFFFu;
constexpr TColor clBlue = 0x00FF0000u;
constexpr TColor clFuchsia = 0x00FF00FFu;
constexpr TColor clAqua = 0x00FFFF00u;
constexpr TColor clWhite = 0x00FFFFFFu;

constexpr bool IsSystemColor(TColor c) { return (c & kSystemColorFlag) != 0; }

}  // namespace orbelin
