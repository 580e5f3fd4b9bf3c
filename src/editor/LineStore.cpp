#include "editor/LineStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "common/HugePages.h"

namespace orbelin {

namespace {

// A long split of a text into lines tells its progress every so many lines.
constexpr std::size_t kLinesPerReport = 1u << 16;

}  // namespace

TLineStore::TLineStore() { Clear(); }

void TLineStore::Clear() {
    base_.clear();
    base_.shrink_to_fit();
    added_.clear();
    added_.shrink_to_fit();
    refs_.assign(1, TLineRef{0});
    refs_.shrink_to_fit();
    wide_.clear();
    wide_.shrink_to_fit();
    wideFree_ = kNoEntry;
    wideFreeCount_ = 0;
    ResetRefs();
    liveBytes_ = 0;
    owner_ = std::make_shared<const int>(0);
}

bool TLineStore::Load(std::string&& bytes, const TSplitProgress& progress) {
    // The new lines are built beside the old ones, which stay until the very
    // end: a cancelled split leaves the store as it was. The work counts each
    // byte twice, once for counting the lines and once for splitting them.
    // The count looks for a NUL on the way, a slice at a time while the slice
    // is in the cache.
    constexpr std::size_t kReportEvery = 16u << 20;
    constexpr std::size_t kSlice = 64u << 10;
    std::size_t size = bytes.size();
    const char* const data = bytes.data();
    std::size_t breaks = 0;
    std::size_t reportAt = kReportEvery;
    for (std::size_t at = 0; at < size; at += kSlice) {
        std::size_t end = std::min(size, at + kSlice);
        if (const void* nul = std::memchr(data + at, '\0', end - at)) {
            end = size = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
            bytes.resize(size);
        }
        breaks += static_cast<std::size_t>(std::count(data + at, data + end, '\n'));
        if (end >= reportAt) {
            reportAt = end + kReportEvery;
            if (progress && !progress(end, 2 * static_cast<std::uint64_t>(bytes.size()))) return false;
        }
    }
    const std::uint64_t work = 2 * static_cast<std::uint64_t>(size);
    if (progress && !progress(size, work)) return false;
    std::vector<TLineRef> refs;
    refs.reserve(breaks + 1);
    AdviseHugePages(refs.data(), refs.capacity() * sizeof(TLineRef));
    std::vector<TWide> wide;
    std::size_t live = 0;
    auto add = [&](std::size_t start, std::size_t length) {
        live += length;
        if (Fits(start, length, 0)) {
            refs.push_back(TLineRef{start | (std::uint64_t{length} << kLengthShift)});
        } else {
            refs.push_back(TLineRef{wide.size() | kWide});
            wide.push_back(TWide{start, static_cast<std::uint32_t>(length), 0});
        }
    };
    // Line feeds are found with memchr; a line holding a CR is cut there
    // instead (a CR LF, or a lone CR). The next line feed is kept while lone
    // CRs are cut before it, so that no byte is searched twice.
    std::size_t start = 0;
    reportAt = kReportEvery;
    std::size_t lf = 0;  // the first line feed at or after start, or size
    bool lfKnown = false;
    while (start < size) {
        if (!lfKnown || lf < start) {
            const void* found = std::memchr(data + start, '\n', size - start);
            lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
            lfKnown = true;
        }
        std::size_t end = lf;
        std::size_t next = end + 1;
        if (const void* cr = std::memchr(data + start, '\r', end - start)) {
            end = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
            next = end + 1 < size && data[end + 1] == '\n' ? end + 2 : end + 1;
        } else if (lf == size) {
            break;  // the last line, without a break
        }
        add(start, end - start);
        start = next;
        if (start >= reportAt) {
            reportAt = start + kReportEvery;
            if (progress && !progress(size + start, work)) return false;
        }
    }
    // A last line without a break; an empty text is one empty line.
    if (start < size || refs.empty()) add(start, size - start);
    if (progress && !progress(work, work)) return false;
    // Lines of the old text that undo steps still hold belong to the old text.
    auto owner = std::make_shared<const int>(0);

    base_ = std::move(bytes);
    added_.clear();
    added_.shrink_to_fit();
    refs_ = std::move(refs);
    wide_ = std::move(wide);
    wideFree_ = kNoEntry;
    wideFreeCount_ = 0;
    ResetRefs();
    liveBytes_ = live;
    owner_ = std::move(owner);
    return true;
}

void TLineStore::Load(std::string&& bytes, const std::vector<std::vector<std::string_view>>& lines) {
    const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::size_t size = bytes.size();
    // Where line starts in bytes, or npos when it lies elsewhere.
    auto offsetIn = [&](std::string_view line) {
        const auto at = reinterpret_cast<std::uintptr_t>(line.data());
        if (at < first || at - first > size || line.size() > size - (at - first)) return std::string::npos;
        return static_cast<std::size_t>(at - first);
    };
    std::size_t count = 0;
    std::size_t copied = 0;
    for (const auto& block : lines)
        for (const std::string_view line : block) {
            ++count;
            if (offsetIn(line) == std::string::npos) copied += line.size();
        }
    // Everything is built beside the store first: running out of memory leaves
    // it as it was.
    std::string added;
    added.reserve(copied);
    std::vector<TLineRef> refs;
    refs.reserve(std::max<std::size_t>(count, 1));
    std::vector<TWide> wide;
    std::size_t live = 0;
    for (const auto& block : lines)
        for (const std::string_view line : block) {
            std::size_t at = offsetIn(line);
            const bool inAdded = at == std::string::npos;
            if (inAdded) {
                at = added.size();
                added.append(line);
            }
            const std::uint64_t flag = inAdded ? kAddedFlag : 0;
            if (Fits(at, line.size(), 0)) {
                refs.push_back(TLineRef{at | flag | (std::uint64_t{line.size()} << kLengthShift)});
            } else {
                refs.push_back(TLineRef{wide.size() | flag | kWide});
                wide.push_back(TWide{at, static_cast<std::uint32_t>(line.size()), 0});
            }
            live += line.size();
        }
    if (refs.empty()) refs.push_back(TLineRef{0});
    auto owner = std::make_shared<const int>(0);
    // Offsets, not addresses, were kept: a short text moves with its string.
    base_ = std::move(bytes);
    added_ = std::move(added);
    refs_ = std::move(refs);
    wide_ = std::move(wide);
    wideFree_ = kNoEntry;
    wideFreeCount_ = 0;
    liveBytes_ = live;
    owner_ = std::move(owner);
    ResetRefs();
    PackIfWasteful();
}

void TLineStore::ResetRefs() {
    gapStart_ = refs_.size();
    gapLength_ = 0;
}

void TLineStore::MoveGap(std::size_t to) {
    if (gapLength_ == 0) {
        gapStart_ = to;
        return;
    }
    if (to < gapStart_) {
        // References [to, gapStart_) go to the far side of the gap.
        std::move_backward(refs_.begin() + static_cast<std::ptrdiff_t>(to),
                           refs_.begin() + static_cast<std::ptrdiff_t>(gapStart_),
                           refs_.begin() + static_cast<std::ptrdiff_t>(gapStart_ + gapLength_));
    } else if (to > gapStart_) {
        std::move(refs_.begin() + static_cast<std::ptrdiff_t>(gapStart_ + gapLength_),
                  refs_.begin() + static_cast<std::ptrdiff_t>(to + gapLength_),
                  refs_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
    }
    gapStart_ = to;
}

void TLineStore::Set(TLineRef& r, std::uint64_t offset, bool added, std::size_t length, std::int32_t state) {
    const std::uint64_t keep = r.bits & (kTabsKnown | kHasTabs);
    const std::uint64_t flag = added ? kAddedFlag : 0;
    if (Fits(offset, length, state)) {
        Forget(r);
        r.bits = offset | flag | keep | (std::uint64_t{length} << kLengthShift) | (StateCode(state) << kStateShift);
        return;
    }
    std::uint64_t entry = r.bits & kOffsetMask;
    if (!(r.bits & kWide)) {
        if (wideFree_ != kNoEntry) {
            entry = wideFree_;
            wideFree_ = wide_[entry].offset;
            --wideFreeCount_;
        } else {
            entry = wide_.size();
            wide_.push_back(TWide{});  // within the room ReserveWide made
        }
    }
    wide_[entry] = TWide{offset, static_cast<std::uint32_t>(length), state};
    r.bits = entry | flag | keep | kWide;
}

void TLineStore::Forget(TLineRef r) noexcept {
    if (!(r.bits & kWide)) return;
    const std::uint64_t entry = r.bits & kOffsetMask;
    wide_[entry].offset = wideFree_;
    wideFree_ = entry;
    ++wideFreeCount_;
}

void TLineStore::ReserveWide(std::size_t entries) {
    if (wideFreeCount_ + (wide_.capacity() - wide_.size()) >= entries) return;
    const std::size_t need = wide_.size() + entries - wideFreeCount_;
    wide_.reserve(std::max(need, wide_.capacity() + wide_.capacity() / 2));
}

void TLineStore::SetState(int index, std::int32_t state) {
    TLineRef& r = Ref(index);
    if (!StateFits(state) && !(r.bits & kWide)) ReserveWide(1);
    Set(r, OffsetOf(r), InAdded(r), LengthOf(r), state);
}

TLineStore::TLineRef TLineStore::Append(std::string_view text, std::int32_t state) {
    const TLineRef r = Make(added_.size(), true, text.size(), state);
    added_.append(text);
    liveBytes_ += text.size();
    return r;
}

void TLineStore::Release(TLineRef r) { liveBytes_ -= LengthOf(r); }

bool TLineStore::EndsBase(int index) const {
    // Loaded lines keep their order in the block, so the document's last line,
    // when it is a loaded one, is the block's last; after it come at most its
    // own line break or nothing.
    const TLineRef r = Ref(index);
    if (InAdded(r) || index != Count() - 1) return false;
    const std::size_t end = OffsetOf(r) + LengthOf(r);
    const std::string_view rest = std::string_view(base_).substr(std::min(end, base_.size()));
    return rest.empty() || rest == "\n" || rest == "\r" || rest == "\r\n";
}

bool TLineStore::HasTabs(int index) const {
    TLineRef& r = refs_[static_cast<std::size_t>(index) < gapStart_ ? static_cast<std::size_t>(index)
                                                                     : static_cast<std::size_t>(index) + gapLength_];
    if (!(r.bits & kTabsKnown)) {
        const std::string_view text = Text(index);
        r.bits |= kTabsKnown;
        if (text.find('\t') != std::string_view::npos) r.bits |= kHasTabs;
    }
    return (r.bits & kHasTabs) != 0;
}

// Points r at a fresh copy of text in the added block; state and tab flags are
// the caller's.
void TLineStore::Rewrite(TLineRef& r, std::string_view text) {
    const std::size_t at = added_.size();
    added_.append(text);  // the only step that can fail
    Release(r);
    liveBytes_ += text.size();
    Set(r, at, true, text.size(), StateOf(r));
    r.bits &= ~(kTabsKnown | kHasTabs);
}

bool TLineStore::Aliases(std::string_view text) const {
    return !text.empty() && !added_.empty() && text.data() >= added_.data() &&
           text.data() < added_.data() + added_.size();
}

void TLineStore::Put(TLineRef& r, std::string_view text) {
    // The newest line of the added block grows or shrinks where it stands.
    const std::size_t length = LengthOf(r);
    if (InAdded(r) && OffsetOf(r) + length == added_.size()) {
        const std::size_t at = OffsetOf(r);
        added_.resize(at);
        added_.append(text);
        liveBytes_ = liveBytes_ - length + text.size();
        Set(r, at, true, text.size(), StateOf(r));
        r.bits &= ~(kTabsKnown | kHasTabs);
        return;
    }
    Rewrite(r, text);
}

void TLineStore::SetText(int index, std::string_view text) {
    std::string copy;
    if (Aliases(text)) text = copy.assign(text);
    added_.reserve(added_.size() + text.size());
    ReserveWide(WideFor(text.size()));
    Put(Ref(index), text);
    PackIfWasteful();
}

void TLineStore::ReserveLines(std::size_t lines) {
    if (gapLength_ >= lines) return;
    // A new gap, in proportion to the text, so that growing stays cheap. Where
    // the gap stands does not matter to the text, so this changes nothing if it
    // fails.
    const std::size_t gap = lines + GapFor(refs_.size());
    refs_.insert(refs_.begin() + static_cast<std::ptrdiff_t>(gapStart_ + gapLength_), gap - gapLength_,
                 TLineRef{0});
    gapLength_ = gap;
}

void TLineStore::Splice(int index, std::size_t at, std::size_t removed, std::string_view text) {
    TLineRef& r = Ref(index);
    if (!(r.bits & kWide) && LengthOf(r) - removed + text.size() > kMaxShortLength) ReserveWide(1);
    // A line known to be free of tabs stays known: it has tabs only if text has.
    std::uint64_t tabs = 0;
    if ((r.bits & kTabsKnown) && !(r.bits & kHasTabs))
        tabs = kTabsKnown | (text.find('\t') != std::string_view::npos ? kHasTabs : 0);
    const std::size_t start = OffsetOf(r);
    const std::size_t length = LengthOf(r);
    const std::int32_t state = StateOf(r);
    const bool inAdded = InAdded(r);
    auto pointsInto = [&](const std::string& block) {
        return !block.empty() && text.data() >= block.data() && text.data() < block.data() + block.size();
    };
    const bool aliases = pointsInto(added_) || pointsInto(base_);
    const std::size_t size = length - removed + text.size();
    if (inAdded && start + length == added_.size() && !aliases) {
        added_.replace(start + at, removed, text.data(), text.size());
        liveBytes_ = liveBytes_ - removed + text.size();
        Set(r, start, true, size, state);
    } else if (!inAdded && !aliases && EndsBase(index)) {
        // The last line of a loaded text changes where it stands too (its final
        // line break, if any, goes): a long last line, a one-line file above
        // all, is never copied, and typing at its end fills the room the reader
        // left after the text.
        base_.resize(start + length);
        base_.replace(start + at, removed, text.data(), text.size());
        liveBytes_ = liveBytes_ - removed + text.size();
        Set(r, start, false, size, state);
    } else {
        const std::string_view old = Text(index);
        if (added_.capacity() - added_.size() >= size) {
            // Room made already: the pieces go straight to the end of the block,
            // which does not move, whatever they point into.
            const std::size_t to = added_.size();
            added_.append(old.substr(0, at)).append(text).append(old.substr(at + removed));
            Release(r);
            liveBytes_ += size;
            Set(r, to, true, size, state);
        } else {
            std::string line;
            line.reserve(size);
            line.append(old.substr(0, at)).append(text).append(old.substr(at + removed));
            Rewrite(r, line);
        }
    }
    r.bits = (r.bits & ~(kTabsKnown | kHasTabs)) | tabs;
    PackIfWasteful();
}

void TLineStore::Replace(int first, int oldCount, const std::vector<std::string>& texts) {
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) text.push_back('\n');
        text.append(texts[i]);
    }
    Replace(first, oldCount, static_cast<int>(texts.size()), text);
}

void TLineStore::Replace(int first, int oldCount, int newCount, std::string_view text) {
    // Everything that can fail first: the text out of the block it goes into,
    // room for its bytes and for the new references.
    std::string copy;
    if (Aliases(text)) text = copy.assign(text);
    added_.reserve(added_.size() + text.size());
    if (newCount > oldCount) ReserveLines(static_cast<std::size_t>(newCount - oldCount));
    // Lines inserted before line first start where it started.
    const std::int32_t state = (newCount > oldCount && oldCount == 0 && first < Count()) ? State(first) : 0;
    ReserveWide(WideFor(text.size()) + (StateFits(state) ? 0 : static_cast<std::size_t>(std::max(0, newCount - oldCount))));

    std::size_t next = 0;  // where the next new line starts in text
    std::size_t taken = 0;
    auto take = [&]() {
        if (++taken % kLinesPerReport == 0) TellProgress(progress_, next, text.size());
        const std::size_t br = text.find('\n', next);
        const std::size_t end = br == std::string_view::npos ? text.size() : br;
        const std::string_view piece = text.substr(next, end - next);
        next = end + 1;
        return piece;
    };

    const int common = std::min(oldCount, newCount);
    // Lines rewritten in place keep their stored state.
    for (int i = 0; i < common; ++i) Put(Ref(first + i), take());
    const auto at = static_cast<std::size_t>(first + common);
    if (newCount > oldCount) {
        MoveGap(at);
        for (int i = common; i < newCount; ++i) {
            refs_[gapStart_++] = Append(take(), state);
            --gapLength_;
        }
    } else if (newCount < oldCount) {
        for (int i = common; i < oldCount; ++i) {
            Release(Ref(first + i));
            Forget(Ref(first + i));
        }
        MoveGap(at);
        gapLength_ += static_cast<std::size_t>(oldCount - newCount);
    }
    PackIfWasteful();
}

void TLineStore::Exchange(int first, int oldCount, std::string_view text, TRun* lines, std::string_view tail,
                          TRun* removed, bool keepRoom) {
    if (lines && lines->Empty()) lines = nullptr;
    if (lines && lines->owner_ != owner_)
        throw std::logic_error("lines put back into another text than the one they came from");
    // Everything that can fail first.
    std::string textCopy, tailCopy;
    if (Aliases(text)) text = textCopy.assign(text);
    if (Aliases(tail)) tail = tailCopy.assign(tail);
    const auto count = static_cast<std::size_t>(Count());
    const auto firstAt = static_cast<std::size_t>(first);
    const auto old = static_cast<std::size_t>(oldCount);
    const auto textLines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    const std::size_t moved = lines ? lines->count_ : 0;
    const std::size_t newCount = textLines + (lines ? moved + 1 : 0);
    const std::size_t inner = oldCount > 2 ? old - 2 : 0;
    const std::size_t after = count - firstAt - old;  // lines after the old ones
    const std::size_t total = count - old + newCount;
    added_.reserve(added_.size() + text.size() + (lines ? tail.size() : 0));
    // The first new line takes the first old line's state.
    ReserveWide(WideFor(text.size()) + WideFor(tail.size()) + (StateFits(State(first)) ? 0 : 1));

    // Taking out most of the lines, the store hands its references over and
    // keeps a copy of the few that stay; putting back more lines than there
    // are, it takes over theirs. Either way no reference is copied per line
    // moved, and no fresh memory in proportion to them is touched.
    // A run that has room for the lines already (they were put back from it
    // and come out again) gets them copied into that room: no memory needed.
    const bool handOver =
        removed && inner > 0 && inner >= count / 2 && inner >= 1024 && removed->refs_.capacity() < inner;
    // A run kept with its room cannot hand its references over; nor need the
    // store grow when the run's references can take all the lines.
    const bool takeOver = !handOver && !keepRoom && moved > 0 &&
                          (moved >= count || (total > count && total - count > gapLength_ &&
                                              lines->refs_.size() >= firstAt + textLines + moved + 1 + after));
    std::vector<TLineRef> fresh;
    if (handOver) {
        fresh.resize(total + GapFor(total));
        // The lines that go, together in the references.
        const std::size_t end = firstAt + 1 + inner;
        if (gapLength_ > 0 && gapStart_ > firstAt + 1 && gapStart_ < end) MoveGap(end);
    } else if (takeOver) {
        const std::size_t size = firstAt + textLines + moved + 1 + after;
        // Room for a gap only where the vector has it already: growing it would
        // copy every reference.
        if (lines->refs_.size() < size) lines->refs_.resize(std::max(size, lines->refs_.capacity()));
    } else {
        if (total > count) ReserveLines(total - count);
        if (removed && inner > 0) removed->refs_.reserve(inner);
    }

    // From here on nothing is allocated.
    const std::int32_t state = State(first);
    std::size_t newBytes = 0;  // of the lines put back
    if (lines)
        for (std::size_t i = 0; i < moved; ++i) newBytes += LengthOf(lines->At(static_cast<int>(i)));
    for (int i = 0; i < oldCount; ++i) {
        Release(Ref(first + i));
        // The lines that do not go into removed are gone.
        if (!removed || i == 0 || i == oldCount - 1 || inner == 0) Forget(Ref(first + i));
    }
    liveBytes_ += newBytes;
    // The new lines, one by one, to `out`.
    auto newLines = [&](auto out) {
        for (std::size_t next = 0, n = 0;; ++n) {
            if (n % kLinesPerReport == kLinesPerReport - 1) TellProgress(progress_, next, text.size());
            const std::size_t br = text.find('\n', next);
            const std::size_t end = br == std::string_view::npos ? text.size() : br;
            out(Append(text.substr(next, end - next), n == 0 ? state : 0));
            if (br == std::string_view::npos) break;
            next = br + 1;
        }
        if (!lines) return;
        // Lines moved in keep the states they were moved out with (see
        // TRun::StatesTag).
        if (!takeOver)
            for (std::size_t i = 0; i < moved; ++i) out(lines->At(static_cast<int>(i)));
        out(Append(tail, 0));
    };

    if (handOver) {
        std::size_t at = 0;
        auto put = [&](TLineRef r) { fresh[at++] = r; };
        for (std::size_t i = 0; i < firstAt; ++i) put(Ref(static_cast<int>(i)));
        newLines(put);
        for (std::size_t i = 0; i < after; ++i) put(Ref(static_cast<int>(firstAt + old + i)));
        const std::size_t begin = firstAt + 1 < gapStart_ ? firstAt + 1 : firstAt + 1 + gapLength_;
        removed->refs_ = std::move(refs_);
        removed->begin_ = begin;
        removed->count_ = inner;
        removed->owner_ = owner_;
        refs_ = std::move(fresh);
        gapStart_ = total;
        gapLength_ = refs_.size() - total;
        if (lines) lines->Reset();
    } else if (takeOver) {
        std::vector<TLineRef>& taken = lines->refs_;
        // Their lines go where they belong among the new ones ...
        const std::size_t to = firstAt + textLines;
        if (to != lines->begin_)
            std::memmove(static_cast<void*>(taken.data() + to), taken.data() + lines->begin_, moved * sizeof(TLineRef));
        // ... and the others around them.
        for (std::size_t i = 0; i < firstAt; ++i) taken[i] = Ref(static_cast<int>(i));
        std::size_t at = firstAt;
        newLines([&](TLineRef r) {
            taken[at++] = r;
            if (at == to) at += moved;
        });
        for (std::size_t i = 0; i < after; ++i) taken[at++] = Ref(static_cast<int>(firstAt + old + i));
        refs_.swap(taken);
        gapStart_ = total;
        gapLength_ = refs_.size() - total;
        lines->Reset();
    } else {
        if (removed && inner > 0) {
            for (std::size_t i = 0; i < inner; ++i) removed->refs_.push_back(Ref(static_cast<int>(firstAt + 1 + i)));
            removed->begin_ = 0;
            removed->count_ = inner;
            removed->owner_ = owner_;
        }
        MoveGap(firstAt);
        gapLength_ += old;
        newLines([&](TLineRef r) {
            refs_[gapStart_++] = r;
            --gapLength_;
        });
        if (lines) {
            if (keepRoom)
                lines->Vacate();
            else
                lines->Reset();
        }
    }
    PackIfWasteful();
}

std::size_t TLineStore::Bytes(const TRun& run) const {
    std::size_t bytes = 0;
    for (int i = 0; i < run.Count(); ++i) bytes += LengthOf(run.At(i));
    return bytes;
}

void TLineStore::MakeRoom(std::size_t bytes) {
    if (added_.capacity() - added_.size() >= bytes) return;
    // Room is made as a command goes on (an edit, and taking back all edits
    // before it): growing the block copies what it holds, old and new copy
    // side by side. So the room asked for first is enough to rewrite every
    // loaded line and take that back, which is not used until it is written;
    // where the system refuses that much, only what is needed.
    const std::size_t need = added_.size() + bytes;
    const std::size_t generous = std::max({need, 2 * added_.capacity(), 2 * base_.size()});
    try {
        added_.reserve(generous);
    } catch (const std::bad_alloc&) {
        added_.reserve(need);
    }
}

void TLineStore::HoldPacking(bool hold) noexcept {
    packingHeld_ = hold;
    if (!hold) PackIfWasteful();
}

void TLineStore::PackIfWasteful() noexcept {
    // Lines held by a run still live in the blocks: packing would keep them
    // and add a copy of the rest.
    if (packingHeld_ || owner_.use_count() > 1) return;
    const std::size_t held = base_.size() + added_.size();
    // A loaded block holds a line break after every line.
    const std::size_t dead = held - std::min(held, liveBytes_ + static_cast<std::size_t>(Count()) * 2);
    if (dead < (std::size_t{1} << 20) || dead < liveBytes_) return;
    std::string packed;
    try {
        packed.reserve(liveBytes_);
    } catch (const std::bad_alloc&) {
        return;  // the text stays as it is, only less compact
    }
    // Packed offsets are below the block sizes before, far below 2^40: a
    // line gets no side-table entry here.
    for (int i = 0; i < Count(); ++i) {
        const std::uint64_t at = packed.size();
        packed.append(Text(i));
        TLineRef& r = Ref(i);
        Set(r, at, false, LengthOf(r), StateOf(r));
    }
    base_ = std::move(packed);
    added_.clear();
    added_.shrink_to_fit();
}

std::size_t TLineStore::MemoryBytes() const {
    return base_.capacity() + added_.capacity() + refs_.capacity() * sizeof(TLineRef) + wide_.capacity() * sizeof(TWide);
}

}  // namespace orbelin
