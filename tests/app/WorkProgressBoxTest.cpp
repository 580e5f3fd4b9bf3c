// Long work in the editor shows a progress box once it has run for a second;
// Cancel stops it, and what is taken back then shows in a box without Cancel.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "app/WorkProgressBox.h"

namespace orbelin {
namespace {

using namespace std::chrono_literals;

class WorkProgressBox : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point now{};
    TScriptedDialogs dialogs;
    TWorkProgressBox box{dialogs, [this] { return now; }};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> shown;

    WorkProgressBox() {
        dialogs.progressScript = [this](std::uint64_t done, std::uint64_t total) {
            shown.emplace_back(done, total);
            return true;
        };
    }
};

TEST_F(WorkProgressBox, QuickWorkShowsNothing) {
    box.Begin("Replacing...");
    for (int i = 0; i < 100; ++i) {
        now += 9ms;
        EXPECT_TRUE(box.Step(static_cast<std::uint64_t>(i), 100));
    }
    box.End();
    EXPECT_TRUE(dialogs.progressTexts.empty());
}

TEST_F(WorkProgressBox, WorkOverASecondShowsItsBoxUntilItEnds) {
    box.Begin("Replacing...");
    EXPECT_TRUE(box.Working());
    for (std::uint64_t i = 0; i < 200; ++i) {
        now += 10ms;
        EXPECT_TRUE(box.Step(i, 200));
    }
    EXPECT_EQ(dialogs.progressTexts, std::vector<std::string>{"Replacing..."});
    EXPECT_EQ(dialogs.progressCancellable, std::vector<bool>{true});
    EXPECT_TRUE(dialogs.progressOpen);
    // Shown from the second on, every 40 ms or so, not at every step.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), std::make_pair(std::uint64_t{99}, std::uint64_t{200}));
    EXPECT_GE(shown.size(), 20u);
    EXPECT_LE(shown.size(), 30u);
    box.End();
    EXPECT_FALSE(dialogs.progressOpen);
    EXPECT_FALSE(box.Working());
}

// The editor's group of edits holds the work together: the box is named by
// the piece inside, stays until the group ends, and shows the stopped work
// being taken back without a Cancel, in the same box (its size and place
// kept), the bar going down from where the work stood.
TEST_F(WorkProgressBox, CancelStopsTheWorkAndShowsItTakenBack) {
    box.Begin("");  // the group
    box.Begin("Indenting...");
    now += 1500ms;
    bool cancel = false;
    dialogs.progressScript = [&](std::uint64_t done, std::uint64_t total) {
        shown.emplace_back(done, total);
        return !cancel;
    };
    EXPECT_TRUE(box.Step(300, 1000));
    now += 50ms;
    cancel = true;  // the box's Cancel is pressed
    EXPECT_FALSE(box.Step(330, 1000));
    cancel = false;
    EXPECT_EQ(dialogs.progressTexts, std::vector<std::string>{"Indenting..."});
    EXPECT_EQ(dialogs.progressStopping, std::vector<std::string>{"Stopping..."});
    // Work that cannot stop at once goes on a little; the bar stays.
    shown.clear();
    for (std::uint64_t done = 400; done < 1000; done += 100) {
        now += 50ms;
        EXPECT_FALSE(box.Step(done, 1000));
    }
    EXPECT_TRUE(shown.empty());
    box.End();  // the piece ends, the group takes its edits back
    EXPECT_TRUE(dialogs.progressOpen);
    for (std::uint64_t left = 1000; left > 0; left -= 100) {
        now += 50ms;
        box.StepBack(left, 1000);
    }
    // The bar goes back from where the work stood (a third of the way).
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(static_cast<double>(shown.front().first) / static_cast<double>(shown.front().second), 0.33, 0.01);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i].first, shown[i - 1].first);
    EXPECT_LT(shown.back().first * 10, shown.back().second);
    box.End();
    EXPECT_FALSE(dialogs.progressOpen);

    // The next work starts afresh.
    dialogs.progressTexts.clear();
    dialogs.progressScript = [](std::uint64_t, std::uint64_t) { return true; };
    box.Begin("Undoing...");
    now += 2s;
    EXPECT_TRUE(box.Step(1, 2));
    EXPECT_EQ(dialogs.progressTexts, std::vector<std::string>{"Undoing..."});
    box.End();
}

// Taking back after an error (memory gone) names no work and cannot stop.
TEST_F(WorkProgressBox, TakingBackAfterAnErrorShowsABoxWithoutCancel) {
    box.Begin("");
    now += 1200ms;
    EXPECT_TRUE(box.Step(10, 20));
    EXPECT_EQ(dialogs.progressTexts, std::vector<std::string>{"Taking back..."});
    EXPECT_EQ(dialogs.progressCancellable, std::vector<bool>{false});
    box.End();
    EXPECT_FALSE(dialogs.progressOpen);
}

}  // namespace
}  // namespace orbelin
