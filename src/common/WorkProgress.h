#pragma once
// Long work on the document (a command over every line of a huge file) tells
// how far it has come, so that the program can show it and the user can stop
// it. The editor and the search engine report through a TWork; the program
// gives them a TWorkProgress, which shows a box once the work has run for a
// while. Work the user stops throws EWorkCancelled, is taken back whole by
// the edit group around it, and reports no error.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

namespace orbelin {

class EWorkCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Cancelled"; }
};

// Whether error is the user's stop of long work rather than a failure.
inline bool IsWorkCancelled(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EWorkCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

class TWorkProgress {
public:
    virtual ~TWorkProgress() = default;
    // A piece of work begins; what says what it does, for the box (empty
    // for a piece that only holds the work together, as the editor's group
    // of edits around a command does: a stopped command is taken back when
    // its group ends). Pieces nest: the work runs from the outermost Begin to
    // its End, and the first piece with a name names it.
    virtual void Begin(const std::string& what) = 0;
    // done of total; false once the user asked to stop. Work that cannot
    // stop at once goes on telling how far it has come until it can.
    virtual bool Step(std::uint64_t done, std::uint64_t total) = 0;
    // Stopped (or failed) work being taken back: left of total is still to
    // go back. By default told as a Step, whose answer does not matter.
    virtual void StepBack(std::uint64_t left, std::uint64_t total) { Step(left, total); }
    virtual void End() noexcept = 0;
};

// Tells progress how work goes where it cannot stop (in the middle of
// changing the lines, or while taking work back): never throws, and a stop
// asked for meanwhile is seen at the work's next TWork::Step. Without a
// progress, or outside any work, it does nothing.
inline void TellProgress(TWorkProgress* progress, std::uint64_t done, std::uint64_t total) noexcept {
    if (!progress) return;
    try {
        progress->Step(done, total);
    } catch (...) {
    }
}

// Tells progress how far taking work back has come (left of total still to
// go back); never throws. Without a progress it does nothing.
inline void TellTakingBack(TWorkProgress* progress, std::uint64_t left, std::uint64_t total) noexcept {
    if (!progress) return;
    try {
        progress->StepBack(left, total);
    } catch (...) {
    }
}

// One piece of long work while it lives; without a progress it costs nothing.
class TWork {
public:
    TWork(TWorkProgress* progress, const std::string& what) : progress_(progress) {
        if (progress_) progress_->Begin(what);
    }
    ~TWork() {
        if (progress_) progress_->End();
    }
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;

    // Called as often as the work likes: the progress hears of it about
    // every 1/kSteps of the way. Throws EWorkCancelled when the user asked
    // to stop; call it only where stopping leaves things sound.
    void Step(std::uint64_t done, std::uint64_t total) {
        if (!progress_ || done < next_) return;
        next_ = done + std::max<std::uint64_t>(1, total / kSteps);
        if (!progress_->Step(done, total)) throw EWorkCancelled();
    }

private:
    static constexpr std::uint64_t kSteps = 4096;
    TWorkProgress* progress_;
    std::uint64_t next_ = 0;
};

// A piece of work that a long-lived object (the search engine, a token
// source) reports to while this lives: slot points at it meanwhile.
class TWorkIn {
public:
    TWorkIn(TWork*& slot, TWorkProgress* progress, const std::string& what) : slot_(slot), work_(progress, what) {
        slot_ = &work_;
    }
    ~TWorkIn() { slot_ = nullptr; }
    TWorkIn(const TWorkIn&) = delete;
    TWorkIn& operator=(const TWorkIn&) = delete;

private:
    TWork*& slot_;
    TWork work_;
};

}  // namespace orbelin
