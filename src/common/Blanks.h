#pragma once
// Blanks and trimming. Two kinds of blank, deliberately different:
//   IsSpaceOrTab      ' ' and tab: indentation in the editor, padding in the
//                     settings files;
//   IsBlankOrControl  every byte up to ' ' (blanks, tabs, control codes): what
//                     a search text or a print macro name ignores.

#include <string_view>

namespace orbelin {

constexpr bool IsSpace(char c) { return c == ' '; }
constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// True when text holds nothing but blanks and control codes (or nothing).
constexpr bool IsBlank(std::string_view text) {
    for (char c : text)
        if (!IsBlankOrControl(c)) return false;
    return true;
}

// text without the trailing characters for which isBlank holds.
constexpr std::string_view TrimEnd(std::string_view text, bool (*isBlank)(char)) {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// text without the leading and trailing characters for which isBlank holds.
constexpr std::string_view Trim(std::string_view text, bool (*isBlank)(char)) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return TrimEnd(text, isBlank);
}

}  // namespace orbelin
