/*
 * Converts the form storage's values to and from text. Colours and integers are signed decimals,
 * styles are bracketed lists of style names, and window positions are four comma-separated
 * numbers. Value names get a per-screen-size suffix. Reading tolerates bad text: colours and
 * positions fall back to 0, unknown style pieces are ignored, and IntegerFromText gives nothing.
 */
#include "settings/FormStorageValues.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "common/AsciiCase.h"

namespace orbelin {

namespace {

struct TStyleName {
    TFontStyle style;
    const char* name;
};
// The order here is the order in which StyleToText writes the names.
constexpr TStyleName kStyleNames[] = {
    {fsBold, "fsBold"}, {fsItalic, "fsItalic"}, {fsUnderline, "fsUnderline"}, {fsStrikeOut, "fsStrikeOut"}};

// Sizes must match first; then each byte is compared after AsciiLower.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// Runs of separators are skipped, so no piece is empty: '[fsBold, fsItalic]' split at ' ,[]' gives
// 'fsBold' and 'fsItalic'.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = text.find_first_not_of(separators, pos);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        pieces.push_back(text.substr(start, end - start));
        pos = end;
    }
    return pieces;
}

}  // namespace

std::string ColorToText(TColor color) { return std::to_string(static_cast<std::int32_t>(color)); }

TColor ColorFromText(std::string_view text) {
    return static_cast<TColor>(static_cast<std::int32_t>(IntegerFromText(text).value_or(0)));
}

// No styles gives '[]'; bold with underline gives '[fsBold,fsUnderline]'.
std::string StyleToText(TFontStyles style) {
    std::string text = "[";
    for (const auto& s : kStyleNames) {
        if (!(style & s.style)) continue;
        if (text.size() > 1) text += ',';
        text += s.name;
    }
    return text + ']';
}

// Only full names match, so 'FSBOLD' counts but 'Bold' does not; a name given twice just sets its
// bit twice.
TFontStyles StyleFromText(std::string_view text) {
    TFontStyles style = 0;
    for (std::string_view piece : Split(text, " ,[]"))
        for (const auto& s : kStyleNames)
            if (EqualIgnoringCase(piece, s.name)) style |= s.style;
    return style;
}

std::optional<int> IntegerFromText(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    // from_chars takes no leading '+', so one is dropped. '+-5' keeps its '+' and fails, and so
    // does a lone '+'.
    if (text.starts_with('+') && text.size() > 1 && text[1] != '-') text.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text ('12a') or a number outside int ('99999999999') gives nothing, as does text
    // that was all blanks.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string ScreenSizeSuffix(int width, int height) {
    return '(' + std::to_string(width) + 'x' + std::to_string(height) + ')';
}

std::string PositionsToText(const std::array<int, 4>& v) {
    return std::to_string(v[0]) + ',' + std::to_string(v[1]) + ',' + std::to_string(v[2]) + ',' +
           std::to_string(v[3]);
}

std::array<int, 4> PositionsFromText(std::string_view text) {
    std::array<int, 4> values{};
    auto pieces = Split(text, " ,");
    // '10, 20' gives {10, 20, 0, 0}; pieces past the fourth are ignored.
    for (std::size_t i = 0; i < values.size() && i < pieces.size(); ++i)
        values[i] = IntegerFromText(pieces[i]).value_or(0);
    return values;
}

TWindowShowState ShowStateFromCode(int showCmd) {
    switch (showCmd) {
        case 2: case 6: case 7: return TWindowShowState::Minimized;
        case 3: return TWindowShowState::Maximized;
        default: return TWindowShowState::Normal;
    }
}

}  // namespace orbelin
