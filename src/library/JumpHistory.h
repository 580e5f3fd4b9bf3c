#pragma once
// TJumpHistory: the places a window jumped from and to (Go to Line, Go to
// Definition, Find, Next Error, a results entry, a bookmark), walked back and
// forward as a browser's Back and Forward walk pages. A new jump drops the
// places ahead. Qt-free.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace orbelin {

struct TPlace {
    std::string File;  // "" for an untitled document
    int Line = 1;
    int Column = 1;

    friend bool operator==(const TPlace&, const TPlace&) = default;
};

class TJumpHistory {
public:
    static constexpr std::size_t kMaxPlaces = 100;

    // A jump from one place to another (nothing when they are the same line
    // of the same file: that is no jump worth going back to).
    void Jumped(const TPlace& from, const TPlace& to) {
        if (from.File == to.File && from.Line == to.Line) return;
        back_.push_back(from);
        if (back_.size() > kMaxPlaces) back_.pop_front();
        forward_.clear();
    }
    // Where Back goes from here (the caret's place now), or nothing.
    std::optional<TPlace> Back(const TPlace& here) { return Step(back_, forward_, here); }
    std::optional<TPlace> Forward(const TPlace& here) { return Step(forward_, back_, here); }
    bool CanGoBack() const { return !back_.empty(); }
    bool CanGoForward() const { return !forward_.empty(); }

private:
    static std::optional<TPlace> Step(std::deque<TPlace>& from, std::deque<TPlace>& to, const TPlace& here) {
        if (from.empty()) return std::nullopt;
        TPlace place = from.back();
        from.pop_back();
        to.push_back(here);
        return place;
    }

    std::deque<TPlace> back_;
    std::deque<TPlace> forward_;
};

}  // namespace orbelin
