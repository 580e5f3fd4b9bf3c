/*
 * Converts between character columns and display columns of a document's lines, and expands tabs
 * into blanks. A line without tabs answers at once, a short line with tabs is walked byte by byte,
 * and a long line with tabs uses index_, which records each tab's offset and the display column
 * after it. IndexOf rebuilds index_ whenever it is asked about a different line; SetWidth and
 * LinesReplaced set its line to 0 so that the next query rebuilds it. TColumnWalk answers rising
 * offsets of one line by walking on from its previous answer.
 */
#include "editor/TabColumns.h"

#include <algorithm>
#include <cstring>

namespace orbelin {

namespace {

// Lines shorter than this are walked; longer ones with tabs get an index.
constexpr std::size_t kIndexFrom = 256;

}  // namespace

bool TTabColumns::SetWidth(int value) {
    value = std::clamp(value, 0, kMaxWidth);
    if (value == width_) return false;
    width_ = value;
    // The recorded columns depend on the width, so the index is dropped.
    index_.line = 0;
    return true;
}

// Any edit may change the indexed line's text or its number.
void TTabColumns::LinesReplaced(int, int, int) { index_.line = 0; }

const TTabColumns::TTabIndex& TTabColumns::IndexOf(int n) const {
    if (index_.line == n) return index_;
    const std::string_view line = lines_.Text(n - 1);
    index_.line = n;
    index_.tabs.clear();
    index_.columnAfter.clear();
    int column = 0;
    std::size_t next = 0;  // first character not yet counted
    for (std::size_t at = line.find('\t'); at != std::string_view::npos; at = line.find('\t', at + 1)) {
        // The characters since the previous tab take one column each, then the tab its span: width
        // 8, "ab\tc\t" gives columns 8 and then Advance(9, '\t') = 16.
        column = Advance(column + static_cast<int>(at - next), '\t');
        index_.tabs.push_back(static_cast<int>(at));
        index_.columnAfter.push_back(column);
        next = at + 1;
    }
    return index_;
}

int TTabColumns::CharToDisplayColumn(int n, int x) const {
    if (x <= 1 || !HasTabs(n)) return std::max(x, 1);
    const std::string_view line = lines_.Text(n - 1);
    const int before = x - 1;  // characters in front of column x
    if (line.size() < kIndexFrom) {
        // Columns past the end of the line count one each: the walk stops at the line's end and
        // the rest is added.
        const auto inLine = static_cast<std::size_t>(std::min(before, static_cast<int>(line.size())));
        TColumnWalk walk(*this, line);
        return walk.ColumnAt(static_cast<int>(inLine)) + (before - static_cast<int>(inLine)) + 1;
    }
    const TTabIndex& index = IndexOf(n);
    // k is the number of tabs in front of column x; for "ab\tc\t" and x = 5, k = 1, giving 8 + 1 +
    // 1 = 10.
    const auto k = std::lower_bound(index.tabs.begin(), index.tabs.end(), before) - index.tabs.begin();
    if (k == 0) return x;
    const auto last = static_cast<std::size_t>(k - 1);  // the last tab in front of x
    return index.columnAfter[last] + (before - index.tabs[last] - 1) + 1;
}

int TTabColumns::DisplayToCharColumn(int n, int displayColumn) const {
    const int target = std::max(displayColumn, 1) - 1;  // 0-based
    if (!HasTabs(n)) return target + 1;
    const std::string_view line = lines_.Text(n - 1);
    if (line.size() < kIndexFrom) {
        int column = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const int next = Advance(column, line[i]);
            if (next > target) return static_cast<int>(i) + 1;
            column = next;
        }
        // A target past the end of the line counts one column for each blank beyond it.
        return static_cast<int>(line.size()) + 1 + (target - column);
    }
    const TTabIndex& index = IndexOf(n);
    // The first tab that ends after target; the characters before it, from the
    // tab before it on, take one column each.
    const auto k = static_cast<std::size_t>(
        std::upper_bound(index.columnAfter.begin(), index.columnAfter.end(), target) - index.columnAfter.begin());
    const int baseColumn = k == 0 ? 0 : index.columnAfter[k - 1];
    const int baseChar = k == 0 ? 0 : index.tabs[k - 1] + 1;
    // The target lies inside tab k once it reaches that tab's start column: for target 12, k = 1,
    // 12 >= 8 + 1, so the answer is 5.
    if (k < index.tabs.size() && target >= baseColumn + (index.tabs[k] - baseChar)) return index.tabs[k] + 1;
    return baseChar + (target - baseColumn) + 1;
}

std::string TTabColumns::Expand(std::string_view text, int column, int untilColumn) const {
    std::string out;
    if (std::memchr(text.data(), '\t', text.size()) == nullptr) {
        out.assign(text.substr(0, static_cast<std::size_t>(std::max(0, untilColumn - column))));
        return out;
    }
    out.reserve(text.size());
    for (char c : text) {
        if (column >= untilColumn) break;
        const int next = Advance(column, c);
        out.append(static_cast<std::size_t>(next - column), c == '\t' ? ' ' : c);
        column = next;
    }
    // A tab crossing untilColumn appended too many blanks; they are cut off here.
    if (column > untilColumn) out.resize(out.size() - static_cast<std::size_t>(column - untilColumn));
    return out;
}

TColumnWalk::TColumnWalk(const TTabColumns& tabs, std::string_view text)
    : tabs_(tabs), text_(text), hasTabs_(std::memchr(text.data(), '\t', text.size()) != nullptr) {}

int TColumnWalk::ColumnAt(int at) {
    if (!hasTabs_) return at;
    // An earlier offset restarts the walk from the start of the line.
    if (at < pos_) pos_ = column_ = 0;
    for (; pos_ < at; ++pos_) column_ = tabs_.Advance(column_, text_[static_cast<std::size_t>(pos_)]);
    return column_;
}

}  // namespace orbelin
