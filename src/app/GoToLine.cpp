/*
 * Reads the Go to Line dialog's text as a line number within the document, and words the message
 * shown for anything it rejects.
 */
#include "app/GoToLine.h"

namespace orbelin {

std::optional<int> TGoToLine::Parse(const std::string& text, int lineCount) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(' ');
    long long value = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after every digit, so no run of digits can overflow: with lineCount 50, "12"
        // passes and "123" fails at its third digit.
        if (value > lineCount) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return static_cast<int>(value);
}

std::string TGoToLine::RangeMessage(int lineCount) {
    return "Enter a line number from 1 to " + std::to_string(lineCount) + ".";
}

}  // namespace orbelin
