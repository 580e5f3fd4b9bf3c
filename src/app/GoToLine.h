#pragma once
// Edit > Go to Line...: what its dialog takes. The dialog itself is TDialogs'
// AskLineNumber; this is the part tests check without it. Qt-free.

#include <optional>
#include <string>

namespace orbelin {

struct TGoToLine {
    static constexpr const char* kCaption = "Go to Line";
    static constexpr const char* kLabel = "&Line number:";

    // The line number the text names, from 1 to lineCount; blanks around it do
    // not matter. Nothing for anything else (no digits, a sign, other
    // characters, out of range).
    static std::optional<int> Parse(const std::string& text, int lineCount);

    // What the dialog says about a text Parse does not take.
    static std::string RangeMessage(int lineCount);
};

}  // namespace orbelin
