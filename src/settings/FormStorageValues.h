#pragma once
// The text forms of the values the form storage keeps. Everything is stored as
// text: numbers as signed decimals, colours as the signed decimal of their
// 32-bit value ("-2147483643" for the system window colour), font styles as
// "[fsBold,fsItalic]".
//
// Reading is forgiving, because people edit these by hand: a colour is trimmed
// and read as a decimal integer, and anything else is black (0); a style is
// split at blanks, commas and brackets and every piece naming a style, in any
// letter case, counts, while other pieces are ignored.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "highlighter/Colors.h"
#include "highlighter/HighLighter.h"
#include "settings/StoredWindow.h"

namespace orbelin {

std::string ColorToText(TColor color);
TColor ColorFromText(std::string_view text);

std::string StyleToText(TFontStyles style);
TFontStyles StyleFromText(std::string_view text);

// A 32-bit signed decimal, blanks (and other control characters) around it
// allowed; nothing for any other text.
std::optional<int> IntegerFromText(std::string_view text);

// "(1024x768)": appended to the position value names, so that each screen size
// keeps its own window positions.
std::string ScreenSizeSuffix(int width, int height);

// "%d,%d,%d,%d"; reading splits at blanks and commas, and a missing or
// unreadable part is 0.
std::string PositionsToText(const std::array<int, 4>& values);
std::array<int, 4> PositionsFromText(std::string_view text);

// 1, 5, 9 normal; 2, 6, 7 minimised; 3 maximised; anything else normal.
TWindowShowState ShowStateFromCode(int showCmd);

}  // namespace orbelin
