// Where a jump puts the view: the target a third of the way down, the
// document's ends permitting; a target already in view does not scroll.
#include <gtest/gtest.h>

#include "common/JumpPlacement.h"

namespace orbelin {
namespace {

TEST(JumpPlacement, TargetShowsAThirdOfTheWayDownOrAsNearAsTheDocumentAllows) {
    const struct {
        const char* what;
        int target, topLine, rows, lineCount, expected;
    } cases[] = {
        {"forward, far", 500, 1, 30, 1000, 490},
        {"back, far", 100, 600, 30, 1000, 90},
        {"just below the view", 31, 1, 30, 1000, 21},
        {"just above the view", 99, 100, 30, 1000, 89},
        {"in view, last row", 30, 1, 30, 1000, 1},
        {"in view, first row", 100, 100, 30, 1000, 100},
        {"near the start", 5, 300, 30, 1000, 1},
        {"near the end", 995, 1, 30, 1000, 971},
        {"last line", 1000, 1, 30, 1000, 971},
        {"document shorter than the view", 20, 1, 30, 25, 1},
        {"short document, the view past its end", 2, 5, 30, 25, 1},
        {"one row", 50, 1, 1, 100, 50},
        {"no rows yet", 50, 1, 0, 100, 50},
        {"two rows", 50, 1, 2, 100, 50},
        {"three rows", 50, 1, 3, 100, 49},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JumpTopLine(c.target, c.topLine, c.rows, c.lineCount), c.expected) << c.what;
}

}  // namespace
}  // namespace orbelin
