#pragma once
// A work progress for tests of long work: records the named pieces and the
// steps, checks that steps go forward within their total, and says stop at
// its stopAt-th step (never with 0). What work that cannot stop, or that is
// taken back, tells after the stop goes into Back.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/WorkProgress.h"

namespace orbelin::test {

class TStopAtStep : public TWorkProgress {
public:
    explicit TStopAtStep(int stopAt) : stopAt_(stopAt) {}
    void Begin(const std::string& what) override {
        ++depth_;
        if (!what.empty()) Whats.push_back(what);
    }
    bool Step(std::uint64_t done, std::uint64_t total) override {
        EXPECT_GT(depth_, 0) << "a step outside any work";
        if (Stopped) {
            Back.push_back(done);
            return false;
        }
        EXPECT_LE(done, total);
        EXPECT_TRUE(Steps == 0 || done > last_) << "steps go forward: " << last_ << " then " << done;
        last_ = done;
        Stopped = ++Steps == stopAt_;
        return !Stopped;
    }
    void End() noexcept override { --depth_; }
    // Every piece that began has ended.
    bool Ended() const { return depth_ == 0; }

    std::vector<std::string> Whats;
    int Steps = 0;
    std::vector<std::uint64_t> Back;
    bool Stopped = false;

private:
    int stopAt_;
    int depth_ = 0;
    std::uint64_t last_ = 0;
};

}  // namespace orbelin::test
