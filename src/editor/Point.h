#pragma once

#include <compare>

namespace orbelin {

// A place in the text: column and line, both from 1 (or pixels, where a function
// says so).
struct TPoint {
    int x = 1;
    int y = 1;
    friend constexpr bool operator==(TPoint a, TPoint b) = default;
    // Text order: by line, then column.
    friend constexpr std::strong_ordering operator<=>(TPoint a, TPoint b) {
        if (a.y != b.y) return a.y <=> b.y;
        return a.x <=> b.x;
    }
};

}  // namespace orbelin
