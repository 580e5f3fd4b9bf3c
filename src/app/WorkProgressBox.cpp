#include "app/WorkProgressBox.h"

#include <algorithm>

namespace orbelin {

namespace {

constexpr std::uint64_t kBackSteps = 1u << 20;

double Fraction(std::uint64_t done, std::uint64_t total) {
    return total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / static_cast<double>(total);
}

}  // namespace

TWorkProgressBox::TWorkProgressBox(TDialogs& dialogs, TClock clock) : dialogs_(dialogs), clock_(std::move(clock)) {}

void TWorkProgressBox::Begin(const std::string& what) {
    if (depth_++ > 0) {
        if (what_.empty()) what_ = what;
        return;
    }
    what_ = what;
    began_ = clock_();
    asked_ = false;
    stopped_ = false;
}

bool TWorkProgressBox::Step(std::uint64_t done, std::uint64_t total) {
    if (depth_ == 0) return true;
    const auto now = clock_();
    if (stopped_) {
        // Taken back: done of total is what is left, and the bar goes back
        // from where the work stood.
        if (box_ && now - shown_ >= StepEvery) {
            shown_ = now;
            box_->Step(static_cast<std::uint64_t>(stoppedAt_ * Fraction(done, total) * kBackSteps), kBackSteps);
        }
        return false;
    }
    if (!asked_) {
        if (now - began_ < ShowAfter) return true;
        asked_ = true;
        // Work that names nothing is only taken back (after an error): it
        // cannot stop half-way.
        box_ = what_.empty() ? dialogs_.ShowProgress(TakingBackText, false) : dialogs_.ShowProgress(what_);
    } else if (now - shown_ < StepEvery) {
        return true;
    }
    shown_ = now;
    if (!box_ || box_->Step(done, total)) return true;
    stopped_ = true;
    stoppedAt_ = Fraction(done, total);
    box_.reset();
    box_ = dialogs_.ShowProgress(StoppingText, false);
    if (box_) box_->Step(static_cast<std::uint64_t>(stoppedAt_ * kBackSteps), kBackSteps);
    return false;
}

void TWorkProgressBox::End() noexcept {
    if (depth_ == 0 || --depth_ > 0) return;
    box_.reset();
}

}  // namespace orbelin
