// The fold set: what folds hide, the lookups between document and visible
// lines, and how folds follow edits, checked against a plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "folding/FoldSet.h"

namespace orbelin {
namespace {

// The plain model: a flag per line, set for every line some fold hides.
std::vector<bool> HiddenFlags(const std::vector<TFold>& folds, int lineCount) {
    std::vector<bool> hidden(static_cast<std::size_t>(lineCount + 1), false);
    for (const TFold& f : folds)
        for (int n = f.Header + 1; n < f.Last && n <= lineCount; ++n) hidden[static_cast<std::size_t>(n)] = true;
    return hidden;
}

void ExpectMatchesModel(const TFoldSet& set, int lineCount) {
    const std::vector<bool> hidden = HiddenFlags(set.Folds(), lineCount);
    int visible = 0;
    int lastVisible = 0;
    for (int n = 1; n <= lineCount; ++n) {
        ASSERT_EQ(set.IsHidden(n), hidden[static_cast<std::size_t>(n)]) << "line " << n;
        if (!hidden[static_cast<std::size_t>(n)]) {
            ++visible;
            lastVisible = n;
            ASSERT_EQ(set.LineOfVisible(visible), n) << "visible line " << visible;
        }
        ASSERT_EQ(set.VisibleOf(n), visible) << "line " << n;
        ASSERT_EQ(set.VisibleAtOrAbove(n), lastVisible) << "line " << n;
    }
    EXPECT_EQ(set.VisibleCount(lineCount), visible);
    int below = lineCount + 1;
    for (int n = lineCount; n >= 1; --n) {
        if (!hidden[static_cast<std::size_t>(n)]) below = n;
        ASSERT_EQ(set.VisibleAtOrBelow(n), below) << "line " << n;
    }
}

TEST(FoldSetTest, FoldsHideTheLinesBetweenHeaderAndClosingLine) {
    TFoldSet set;
    EXPECT_FALSE(set.Fold({3, 4}));  // hides nothing
    EXPECT_FALSE(set.Fold({3, 3}));
    EXPECT_TRUE(set.Fold({2, 6}));
    EXPECT_FALSE(set.Fold({2, 6}));  // already folded
    EXPECT_TRUE(set.Fold({3, 5}));   // nested, still remembered
    EXPECT_TRUE(set.Fold({10, 20}));
    EXPECT_EQ(set.HiddenCount(), 3 + 9);
    ExpectMatchesModel(set, 25);
    EXPECT_EQ(set.FoldedUntil(2), 5);
    EXPECT_EQ(set.FoldedUntil(3), 4);  // a hidden header keeps its own fold
    EXPECT_EQ(set.FoldedUntil(6), 0);

    // Opening the outer fold shows the inner one still folded.
    EXPECT_TRUE(set.UnfoldHeader(2));
    EXPECT_FALSE(set.IsHidden(3));
    EXPECT_TRUE(set.IsHidden(4));
    ExpectMatchesModel(set, 25);

    // Revealing a line opens every fold that hides it.
    EXPECT_TRUE(set.Fold({2, 6}));
    EXPECT_TRUE(set.Reveal(4));
    EXPECT_FALSE(set.IsHidden(4));
    EXPECT_FALSE(set.Reveal(4));
    EXPECT_EQ(set.Folds(), (std::vector<TFold>{{10, 20}}));
}

TEST(FoldSetTest, MovingByVisibleLinesSkipsFolds) {
    TFoldSet set;
    set.Fold({2, 10});
    set.Fold({12, 30});
    struct TCase {
        int from, by, to;
    };
    const TCase cases[] = {
        {1, 1, 2}, {2, 1, 10}, {10, -1, 2}, {10, 1, 11}, {11, 1, 12}, {12, 1, 30},
        {30, -2, 11}, {1, 5, 30}, {31, -100, 1}, {35, 100, 40}, {1, 0, 1},
    };
    for (const TCase& c : cases) EXPECT_EQ(set.MoveVisible(c.from, c.by, 40), c.to) << c.from << " by " << c.by;
}

TEST(FoldSetTest, EditsMoveFoldsAndMakeSuspectsOfThoseTheyReach) {
    // Each edit as the line store reports it: lines [first, first + oldCount)
    // (0-based) replaced by newCount lines.
    struct TCase {
        const char* what;
        int first, oldCount, newCount;
        std::vector<TFold> after;
        std::vector<TFold> suspects;
    };
    // Folds {5, 10} and {20, 30} before each edit.
    const TCase cases[] = {
        {"typing above", 1, 1, 1, {{5, 10}, {20, 30}}, {}},
        {"lines inserted above", 1, 0, 3, {{8, 13}, {23, 33}}, {}},
        {"lines deleted above", 0, 2, 0, {{3, 8}, {18, 28}}, {}},
        {"lines inserted right above the header", 4, 0, 1, {{6, 11}, {21, 31}}, {}},
        {"typing on the header", 4, 1, 1, {{5, 10}, {20, 30}}, {{5, 10}}},
        {"typing on the closing line", 9, 1, 1, {{5, 10}, {20, 30}}, {{5, 10}}},
        {"typing between the folds", 14, 1, 1, {{5, 10}, {20, 30}}, {}},
        {"a line inserted in the hidden part", 6, 0, 1, {{5, 11}, {21, 31}}, {{5, 11}}},
        {"header deleted whole", 4, 1, 0, {{19, 29}}, {}},
        {"closing line deleted whole", 9, 1, 0, {{19, 29}}, {}},
        {"closing line joined to the one below", 9, 2, 1, {{5, 10}, {19, 29}}, {{5, 10}}},
        {"header joined to the line above", 3, 2, 1, {{4, 9}, {19, 29}}, {{4, 9}}},
        {"every hidden line deleted", 5, 4, 0, {{16, 26}}, {}},
        {"everything from the first to the second header replaced by two lines", 4, 16, 2, {{6, 16}}, {{6, 16}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TFoldSet set;
        set.Fold({5, 10});
        set.Fold({20, 30});
        set.LinesReplaced(c.first, c.oldCount, c.newCount);
        EXPECT_EQ(set.Folds(), c.after);
        EXPECT_EQ(set.HasSuspects(), !c.suspects.empty());
        EXPECT_EQ(set.TakeSuspects(), c.suspects);
        EXPECT_FALSE(set.HasSuspects());
        ExpectMatchesModel(set, 40);
    }
}

TEST(FoldSetTest, SuspectMarksFoldsTouchingAStretch) {
    TFoldSet set;
    set.Fold({5, 10});
    set.Fold({20, 30});
    set.Fold({40, 50});
    set.Suspect(10, 25);
    EXPECT_EQ(set.TakeSuspects(), (std::vector<TFold>{{5, 10}, {20, 30}}));
}

// Random folds and edits: after every step the set agrees with the model, in
// which a fold is a pair of marked lines that edits carry along.
TEST(FoldSetTest, RandomFoldsAndEditsAgreeWithThePlainModel) {
    std::mt19937 rng(26);
    for (int round = 0; round < 60; ++round) {
        int lineCount = 50 + static_cast<int>(rng() % 200);
        TFoldSet set;
        for (int step = 0; step < 80; ++step) {
            const unsigned what = rng() % 10;
            if (what < 4) {
                const int header = 1 + static_cast<int>(rng() % lineCount);
                const int last = header + static_cast<int>(rng() % 30);
                if (last <= lineCount) set.Fold({header, last});
            } else if (what == 4) {
                set.Reveal(1 + static_cast<int>(rng() % lineCount));
            } else if (what == 5 && !set.Empty()) {
                set.UnfoldHeader(set.Folds()[rng() % set.Folds().size()].Header);
            } else {
                // An edit: the model carries every fold line that is not replaced.
                const int first = static_cast<int>(rng() % lineCount);
                const int oldCount = std::min(static_cast<int>(rng() % 4), lineCount - first);
                const int newCount = static_cast<int>(rng() % 4);
                if (lineCount - oldCount + newCount < 1) continue;
                std::vector<TFold> expected;
                for (const TFold& f : set.Folds()) {
                    auto place = [&](int n) {
                        if (n <= first) return n;
                        if (n > first + oldCount) return n + newCount - oldCount;
                        return -1;  // replaced: the set decides, the host checks
                    };
                    const int h = place(f.Header);
                    const int l = place(f.Last);
                    if (h > 0 && l > 0) expected.push_back({h, l});
                }
                set.LinesReplaced(first, oldCount, newCount);
                lineCount += newCount - oldCount;
                // Folds the edit did not reach are where the model has them.
                for (const TFold& f : expected) {
                    if (f.Last < first + 1 || f.Header > first + newCount) {
                        ASSERT_NE(std::find(set.Folds().begin(), set.Folds().end(), f), set.Folds().end())
                            << "round " << round << " step " << step;
                    }
                }
                for (const TFold& f : set.Folds()) {
                    ASSERT_GE(f.Header, 1);
                    ASSERT_LE(f.Last, lineCount);
                    ASSERT_GE(f.Last, f.Header + 2);
                }
                // Suspects are exactly the folds that reach the new lines.
                for (const TFold& f : set.TakeSuspects())
                    ASSERT_TRUE(f.Header <= first + std::max(newCount, 1) && f.Last >= first + 1)
                        << "round " << round << " step " << step;
            }
            ASSERT_TRUE(std::is_sorted(set.Folds().begin(), set.Folds().end(), [](const TFold& a, const TFold& b) {
                return a.Header != b.Header ? a.Header < b.Header : a.Last < b.Last;
            }));
            ExpectMatchesModel(set, lineCount);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace orbelin
