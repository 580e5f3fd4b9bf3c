#pragma once
// TBookmarks: the ten numbered bookmarks of a document, each on a line or not
// set, and how they move with edits. A bookmark on a line that an edit deletes
// whole is removed; on a line whose tail is joined to another line it moves
// with the tail; text inserted at column 1 pushes the line, and its bookmark,
// down. Whoever owns them hears through the moved handler when an edit has
// moved or removed any.

#include <array>
#include <functional>
#include <utility>

#include "editor/LineData.h"

namespace orbelin {

class TBookmarks final : public TLineData {
public:
    static constexpr int kCount = 10;

    explicit TBookmarks(std::function<void()> moved) : moved_(std::move(moved)) {}

    // Line of bookmark n (0 .. 9, 1-based line), or 0 when it is not set.
    int Marker(int n) const { return n < 0 || n >= kCount ? 0 : lines_[static_cast<std::size_t>(n)]; }
    // Puts bookmark n on line (0 removes it); false when nothing changes.
    bool SetMarker(int n, int line);
    void Clear() { lines_.fill(0); }

    void LinesReplaced(int first, int oldCount, int newCount) override;

private:
    std::array<int, kCount> lines_{};
    std::function<void()> moved_;
};

}  // namespace orbelin
