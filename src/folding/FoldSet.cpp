/*
 * Keeps the folds sorted by header and then by closing line, with a suspect flag at the same index
 * in suspect_. Each change to the folds ends in Rebuild, which merges the hidden spans into
 * ranges_ with running hidden counts, and records in lastMax_ the largest closing line so far.
 * Lookups between document lines and visible lines first try the range index cached in hint_, then
 * fall back to a binary search over ranges_. LinesReplaced shifts, remaps or drops folds as the
 * text changes and marks the ones the edit reached; TakeSuspects hands those to the host and
 * clears their flags.
 */
#include "folding/FoldSet.h"

#include <algorithm>

namespace orbelin {

namespace {

// Orders by both fields, so lower_bound with this order lands on an equal fold if one exists, and
// sorting puts equal folds next to each other for std::unique.
bool HeaderOrder(const TFold& a, const TFold& b) {
    return a.Header != b.Header ? a.Header < b.Header : a.Last < b.Last;
}

}  // namespace

bool TFoldSet::Fold(TFold fold) {
    if (fold.Header < 1 || fold.Last < fold.Header + 2) return false;
    const auto at = std::lower_bound(folds_.begin(), folds_.end(), fold, HeaderOrder);
    if (at != folds_.end() && *at == fold) return false;
    const auto i = at - folds_.begin();
    folds_.insert(at, fold);
    // Inserted at the same index so suspect_ stays aligned with folds_.
    suspect_.insert(suspect_.begin() + i, 0);
    Rebuild();
    return true;
}

int TFoldSet::FoldMany(const std::vector<TFold>& folds) {
    const std::size_t before = folds_.size();
    for (const TFold& f : folds)
        if (f.Header >= 1 && f.Last >= f.Header + 2) folds_.push_back(f);
    // After sorting by header and then closing line, duplicates sit side by side, which is what
    // lets unique (using operator==) remove them.
    std::sort(folds_.begin(), folds_.end(), HeaderOrder);
    folds_.erase(std::unique(folds_.begin(), folds_.end()), folds_.end());
    // Folding many is a command: the host has checked every suspect before it.
    suspect_.assign(folds_.size(), 0);
    anySuspect_ = false;
    Rebuild();
    // Counts only the folds that survived deduplication, so folding an existing block adds
    // nothing.
    return static_cast<int>(folds_.size() - before);
}

bool TFoldSet::UnfoldHeader(int line) {
    bool any = false;
    // Walks downward so that erasing index i never shifts an entry that has not been visited yet.
    for (std::size_t i = folds_.size(); i-- > 0;) {
        if (folds_[i].Header != line) continue;
        folds_.erase(folds_.begin() + static_cast<std::ptrdiff_t>(i));
        suspect_.erase(suspect_.begin() + static_cast<std::ptrdiff_t>(i));
        any = true;
    }
    if (any) Rebuild();
    return any;
}

bool TFoldSet::Reveal(int line) {
    if (!IsHidden(line)) return false;
    for (std::size_t i = folds_.size(); i-- > 0;) {
        // Any hidden line lies strictly between the header and closing line of at least one fold,
        // so a line that passed IsHidden removes at least one fold.
        if (folds_[i].Header < line && line < folds_[i].Last) {
            folds_.erase(folds_.begin() + static_cast<std::ptrdiff_t>(i));
            suspect_.erase(suspect_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    Rebuild();
    return true;
}

bool TFoldSet::Drop(const TFold& fold) {
    const auto at = std::lower_bound(folds_.begin(), folds_.end(), fold, HeaderOrder);
    if (at == folds_.end() || !(*at == fold)) return false;
    // The suspect flag is erased first because erasing from folds_ invalidates the iterator at.
    suspect_.erase(suspect_.begin() + (at - folds_.begin()));
    folds_.erase(at);
    Rebuild();
    return true;
}

void TFoldSet::UnfoldAll() {
    folds_.clear();
    suspect_.clear();
    anySuspect_ = false;
    Rebuild();
}

void TFoldSet::Rebuild() {
    ranges_.clear();
    hint_ = 0;
    lastMax_.resize(folds_.size());
    hiddenTotal_ = 0;
    int maxLast = 0;
    for (std::size_t i = 0; i < folds_.size(); ++i) {
        const TFold& f = folds_[i];
        maxLast = std::max(maxLast, f.Last);
        lastMax_[i] = maxLast;
        const int from = f.Header + 1;
        const int to = f.Last - 1;
        // Because headers arrive in order, a fold whose span overlaps or touches the last range
        // extends it. For example, fold 1..5 hides 2..4 (total 3); fold 4..9 has from 5 <= 4 + 1,
        // so To becomes 8 and the total becomes 7.
        if (!ranges_.empty() && from <= ranges_.back().To + 1) {
            if (to > ranges_.back().To) {
                hiddenTotal_ += to - ranges_.back().To;
                ranges_.back().To = to;
            }
            continue;
        }
        ranges_.push_back({from, to, hiddenTotal_});
        hiddenTotal_ += to - from + 1;
    }
}

// A valid k satisfies ranges_[k-1].From <= line < ranges_[k].From. The cached hint and its two
// neighbours are tried before any binary search, and the hint is updated to whatever is returned.
std::size_t TFoldSet::RangeAfter(int line) const {
    const std::size_t n = ranges_.size();
    auto fits = [&](std::size_t k) {
        return k <= n && (k == 0 || ranges_[k - 1].From <= line) && (k == n || line < ranges_[k].From);
    };
    if (fits(hint_)) return hint_;
    if (fits(hint_ + 1)) return ++hint_;
    if (hint_ > 0 && fits(hint_ - 1)) return --hint_;
    hint_ = static_cast<std::size_t>(
        std::upper_bound(ranges_.begin(), ranges_.end(), line, [](int v, const TRange& r) { return v < r.From; }) -
        ranges_.begin());
    return hint_;
}

bool TFoldSet::IsHidden(int line) const {
    const std::size_t k = RangeAfter(line);
    return k > 0 && line <= ranges_[k - 1].To;
}

int TFoldSet::FoldedUntil(int line) const {
    // Last 0 sorts before every real fold on the same header, so the search starts at the first
    // fold on line.
    const auto at = std::lower_bound(folds_.begin(), folds_.end(), TFold{line, 0}, HeaderOrder);
    int until = 0;
    for (auto it = at; it != folds_.end() && it->Header == line; ++it) until = std::max(until, it->Last - 1);
    return until;
}

int TFoldSet::VisibleOf(int line) const {
    const std::size_t k = RangeAfter(line);
    if (k == 0) return line;
    const TRange& r = ranges_[k - 1];
    if (line <= r.To) return r.From - 1 - r.HiddenBefore;
    return line - r.HiddenBefore - (r.To - r.From + 1);
}

int TFoldSet::LineOfVisible(int v) const {
    // The ranges that start after at most v visible lines: the visible number of
    // the line above a range is From - 1 - HiddenBefore.
    const std::size_t n = ranges_.size();
    auto fits = [&](std::size_t k) {
        // The line just below range k-1 has visible number From - HiddenBefore: with 3..5 hidden,
        // v = 3 maps to 3 + 0 + 3 = 6.
        return k <= n && (k == 0 || ranges_[k - 1].From - ranges_[k - 1].HiddenBefore <= v) &&
               (k == n || v < ranges_[k].From - ranges_[k].HiddenBefore);
    };
    std::size_t k = hint_;
    if (!fits(k)) {
        k = static_cast<std::size_t>(std::upper_bound(ranges_.begin(), ranges_.end(), v,
                                                      [](int x, const TRange& r) { return x < r.From - r.HiddenBefore; }) -
                                     ranges_.begin());
        hint_ = k;
    }
    if (k == 0) return v;
    const TRange& r = ranges_[k - 1];
    return v + r.HiddenBefore + (r.To - r.From + 1);
}

int TFoldSet::VisibleAtOrAbove(int line) const {
    const std::size_t k = RangeAfter(line);
    if (k > 0 && line <= ranges_[k - 1].To) return ranges_[k - 1].From - 1;
    return line;
}

int TFoldSet::VisibleAtOrBelow(int line) const {
    const std::size_t k = RangeAfter(line);
    if (k > 0 && line <= ranges_[k - 1].To) return ranges_[k - 1].To + 1;
    return line;
}

int TFoldSet::MoveVisible(int line, int by, int lastLine) const {
    // One line up or down (the caret's usual move): the neighbour, or past the
    // hidden lines next to it.
    if (by == 1 && line < lastLine && !IsHidden(line)) return std::min(VisibleAtOrBelow(line + 1), lastLine);
    if (by == -1 && line > 1 && line <= lastLine && !IsHidden(line)) return VisibleAtOrAbove(line - 1);
    // The max with 1 keeps the clamp bounds ordered even when the count would otherwise be below
    // 1.
    const int v = std::clamp(VisibleOf(line) + by, 1, std::max(1, VisibleCount(lastLine)));
    return std::min(LineOfVisible(v), lastLine);
}

void TFoldSet::LinesReplaced(int first, int oldCount, int newCount) {
    if (folds_.empty()) return;
    const int delta = newCount - oldCount;
    // For example, replacing two lines at 0-based 4 with three gives a = 5, b = 6, lastNew = 7,
    // and delta = 1.
    const int a = first + 1;          // first old line replaced (1-based)
    const int b = first + oldCount;   // last old line replaced; a - 1 when lines were only inserted
    const int lastNew = first + newCount;
    // Folds with a header at or below this line only move (or stay put).
    const int moveFrom = oldCount == 0 ? a : b + 1;
    const std::size_t moved = static_cast<std::size_t>(
        std::lower_bound(folds_.begin(), folds_.end(), moveFrom, [](const TFold& f, int n) { return f.Header < n; }) -
        folds_.begin());
    bool changed = false;
    if (delta != 0) {
        for (std::size_t i = moved; i < folds_.size(); ++i) {
            folds_[i].Header += delta;
            folds_[i].Last += delta;
        }
        changed = moved < folds_.size();
    }
    // The folds before them that the edit reaches: their closing line is at or
    // below the first replaced line.
    std::vector<std::size_t> dropped;
    for (std::size_t i = moved; i-- > 0;) {
        // lastMax_ still describes these unshifted folds, and once the prefix maximum closes above
        // a, no earlier fold can reach the edit.
        if (lastMax_[i] < a) break;
        TFold& f = folds_[i];
        if (f.Last < a) continue;
        // Where a line of the replaced stretch ends up: the first and the last
        // (whose tail joins the new text) survive in the first and last new
        // lines, a line between them where there are still lines.
        auto place = [&](int line) {
            // In the example, a stays at 5 and b goes to 7. Replacing 5..7 with one line instead
            // sends 6 to 0 (lost) and 7 to 5.
            if (line > b) return line + delta;
            if (newCount == 0) return 0;
            if (line == b) return lastNew;
            return line - first <= newCount ? line : 0;
        };
        const int header = f.Header >= a ? place(f.Header) : f.Header;
        const int last = place(f.Last);
        // A fold is dropped when its header or closing line vanished, or when it would no longer
        // hide a line.
        if (header == 0 || last == 0 || last < header + 2) {
            dropped.push_back(i);
            continue;
        }
        if (header != f.Header || last != f.Last) changed = true;
        f.Header = header;
        f.Last = last;
        suspect_[i] = 1;
        anySuspect_ = true;
    }
    // The indices were pushed while walking downward, so erasing them in order never shifts one
    // that is still pending.
    for (std::size_t i : dropped) {  // descending
        folds_.erase(folds_.begin() + static_cast<std::ptrdiff_t>(i));
        suspect_.erase(suspect_.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }
    if (changed) {
        // Moving headers within the stretch may have changed the order.
        if (!std::is_sorted(folds_.begin(), folds_.end(), HeaderOrder)) {
            // Sorting pairs keeps each suspect flag attached to its fold.
            std::vector<std::pair<TFold, char>> both;
            both.reserve(folds_.size());
            for (std::size_t i = 0; i < folds_.size(); ++i) both.emplace_back(folds_[i], suspect_[i]);
            std::sort(both.begin(), both.end(), [](const auto& x, const auto& y) { return HeaderOrder(x.first, y.first); });
            for (std::size_t i = 0; i < both.size(); ++i) {
                folds_[i] = both[i].first;
                suspect_[i] = both[i].second;
            }
        }
        Rebuild();
    }
}

void TFoldSet::Suspect(int first, int last) {
    for (std::size_t i = 0; i < folds_.size(); ++i) {
        // Headers are sorted, so no fold after this one can start within the stretch.
        if (folds_[i].Header > last) break;
        if (folds_[i].Last >= first) {
            suspect_[i] = 1;
            anySuspect_ = true;
        }
    }
}

std::vector<TFold> TFoldSet::TakeSuspects() {
    std::vector<TFold> out;
    if (!anySuspect_) return out;
    for (std::size_t i = 0; i < folds_.size(); ++i) {
        if (!suspect_[i]) continue;
        out.push_back(folds_[i]);
        suspect_[i] = 0;
    }
    anySuspect_ = false;
    return out;
}

}  // namespace orbelin
