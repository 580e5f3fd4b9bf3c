#include "editor/Bookmarks.h"

namespace orbelin {

bool TBookmarks::SetMarker(int n, int line) {
    if (n < 0 || n >= kCount) return false;
    int& mark = lines_[static_cast<std::size_t>(n)];
    if (mark == line) return false;
    mark = line;
    return true;
}

void TBookmarks::LinesReplaced(int first, int oldCount, int newCount) {
    const int delta = newCount - oldCount;
    const int oldEnd = first + oldCount;
    // A line deleted whole loses its bookmark; the last old line, whose tail
    // joins the new text, hands it on to the last new line.
    bool moved = false;
    for (int& mark : lines_) {
        if (mark == 0) continue;
        const int index = mark - 1;
        int to = index;
        if (index >= oldEnd)
            to = index + delta;
        else if (index >= first) {
            const int offset = index - first;
            if (newCount == 0)
                to = -1;
            else if (offset == 0)
                to = first;
            else if (offset == oldCount - 1)
                to = first + newCount - 1;
            else if (offset < newCount - 1)
                to = index;
            else
                to = -1;
        }
        if (to != index) {
            mark = to + 1;
            moved = true;
        }
    }
    if (moved && moved_) moved_();
}

}  // namespace orbelin
