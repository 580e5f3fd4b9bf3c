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
    // Stopped work that goes on to a place where it can stop: the bar stays
    // where the work stood.
    if (stopped_) return false;
    const auto now = clock_();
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
    shownBack_ = stoppedAt_;
    box_->Stopping(StoppingText);
    box_->Step(static_cast<std::uint64_t>(stoppedAt_ * kBackSteps), kBackSteps);
    return false;
}

void TWorkProgressBox::StepBack(std::uint64_t left, std::uint64_t total) {
    if (depth_ == 0) return;
    if (!stopped_) {
        // Taken back after an error: shown as the work is.
        Step(left, total);
        return;
    }
    // done of total is what is left, and the bar goes down from where the
    // work stood, never up again.
    const auto now = clock_();
    if (!box_ || now - shown_ < StepEvery) return;
    shown_ = now;
    shownBack_ = std::min(shownBack_, stoppedAt_ * Fraction(left, total));
    box_->Step(static_cast<std::uint64_t>(shownBack_ * kBackSteps), kBackSteps);
}

void TWorkProgressBox::End() noexcept {
    if (depth_ == 0 || --depth_ > 0) return;
    box_.reset();
}

}  // namespace orbelin
