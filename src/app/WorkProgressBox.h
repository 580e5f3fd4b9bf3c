#pragma once
// Shows long work in the editor (see TWorkProgress) in a progress box with a
// Cancel button, once it has run for a second: quicker work shows nothing
// and costs a clock reading now and then. Cancel stops the work; while it is
// taken back, the same box, in its place and size, says so without Cancel,
// its bar going down from where the work stood.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/TDialogs.h"
#include "common/WorkProgress.h"

namespace orbelin {

class TWorkProgressBox : public TWorkProgress {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    explicit TWorkProgressBox(TDialogs& dialogs, TClock clock = [] { return std::chrono::steady_clock::now(); });

    void Begin(const std::string& what) override;
    bool Step(std::uint64_t done, std::uint64_t total) override;
    void StepBack(std::uint64_t left, std::uint64_t total) override;
    void End() noexcept override;

    // Whether work is under way.
    bool Working() const { return depth_ > 0; }

    // Work runs this long before its box shows.
    std::chrono::milliseconds ShowAfter{1000};
    // The box is brought up to date (and answers its Cancel) this often.
    std::chrono::milliseconds StepEvery{40};

    // The text of the box shown while stopped work is taken back, and while
    // work that failed is.
    static constexpr const char* StoppingText = "Stopping...";
    static constexpr const char* TakingBackText = "Taking back...";

private:
    TDialogs& dialogs_;
    TClock clock_;
    int depth_ = 0;
    std::string what_;
    std::chrono::steady_clock::time_point began_;
    std::chrono::steady_clock::time_point shown_;  // when the box last moved
    bool asked_ = false;    // a box was asked for (dialogs may show none)
    bool stopped_ = false;  // the user pressed Cancel
    double stoppedAt_ = 1;  // how far the work had come then
    double shownBack_ = 1;  // how far the bar has gone down since
    std::unique_ptr<TProgress> box_;
};

}  // namespace orbelin
