#include "editor/LineStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "common/TextLines.h"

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
    refs_.assign(1, TLineRef{0, 0, 0});
    refs_.shrink_to_fit();
    ResetRefs();
    liveBytes_ = 0;
    owner_ = std::make_shared<const int>(0);
}

bool TLineStore::Load(std::string&& bytes, const TSplitProgress& progress) {
    if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size()))
        bytes.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
    // The new lines are built beside the old ones, which stay until the very
    // end: a cancelled split leaves the store as it was. The work counts each
    // byte twice, once for counting the lines and once for splitting them.
    constexpr std::size_t kReportEvery = 16u << 20;
    const std::size_t size = bytes.size();
    const std::uint64_t work = 2 * static_cast<std::uint64_t>(size);
    std::size_t breaks = 0;
    for (std::size_t at = 0; at < size; at += kReportEvery) {
        const std::size_t end = std::min(size, at + kReportEvery);
        breaks += static_cast<std::size_t>(std::count(bytes.data() + at, bytes.data() + end, '\n'));
        if (progress && !progress(end, work)) return false;
    }
    std::vector<TLineRef> refs;
    refs.reserve(breaks + 1);
    std::size_t start = 0;
    std::size_t reportAt = kReportEvery;
    for (TLineBreak br = FindLineBreak(bytes, 0); br.At < size; br = FindLineBreak(bytes, start)) {
        refs.push_back(TLineRef{start, static_cast<std::uint32_t>(br.At - start), 0});
        start = br.Next;
        if (start >= reportAt) {
            reportAt = start + kReportEvery;
            if (progress && !progress(size + start, work)) return false;
        }
    }
    // A last line without a break; an empty text is one empty line.
    if (start < size || refs.empty()) refs.push_back(TLineRef{start, static_cast<std::uint32_t>(size - start), 0});
    if (progress && !progress(work, work)) return false;
    // Lines of the old text that undo steps still hold belong to the old text.
    auto owner = std::make_shared<const int>(0);

    base_ = std::move(bytes);
    added_.clear();
    added_.shrink_to_fit();
    refs_ = std::move(refs);
    ResetRefs();
    liveBytes_ = 0;
    for (const TLineRef& r : refs_) liveBytes_ += r.length;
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
    std::size_t live = 0;
    for (const auto& block : lines)
        for (const std::string_view line : block) {
            const std::size_t at = offsetIn(line);
            if (at == std::string::npos) {
                refs.push_back(TLineRef{added.size() | kAddedFlag, static_cast<std::uint32_t>(line.size()), 0});
                added.append(line);
            } else {
                refs.push_back(TLineRef{at, static_cast<std::uint32_t>(line.size()), 0});
            }
            live += line.size();
        }
    if (refs.empty()) refs.push_back(TLineRef{0, 0, 0});
    auto owner = std::make_shared<const int>(0);
    // Offsets, not addresses, were kept: a short text moves with its string.
    base_ = std::move(bytes);
    added_ = std::move(added);
    refs_ = std::move(refs);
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

TLineStore::TLineRef TLineStore::Append(std::string_view text) {
    TLineRef r{added_.size() | kAddedFlag, static_cast<std::uint32_t>(text.size()), 0};
    added_.append(text);
    liveBytes_ += text.size();
    return r;
}

void TLineStore::Release(const TLineRef& r) { liveBytes_ -= r.length; }

bool TLineStore::EndsBase(int index) const {
    // Loaded lines keep their order in the block, so the document's last line,
    // when it is a loaded one, is the block's last; after it come at most its
    // own line break or nothing.
    const TLineRef& r = Ref(index);
    if ((r.offset & kAddedFlag) || index != Count() - 1) return false;
    const std::size_t end = (r.offset & kOffsetMask) + r.length;
    const std::string_view rest = std::string_view(base_).substr(std::min(end, base_.size()));
    return rest.empty() || rest == "\n" || rest == "\r" || rest == "\r\n";
}

bool TLineStore::HasTabs(int index) const {
    TLineRef& r = refs_[static_cast<std::size_t>(index) < gapStart_ ? static_cast<std::size_t>(index)
                                                                     : static_cast<std::size_t>(index) + gapLength_];
    if (!(r.offset & kTabsKnown)) {
        const std::string_view text = Text(index);
        r.offset |= kTabsKnown;
        if (text.find('\t') != std::string_view::npos) r.offset |= kHasTabs;
    }
    return (r.offset & kHasTabs) != 0;
}

// Points r at a fresh copy of text in the added block; state and tab flags are
// the caller's.
void TLineStore::Rewrite(TLineRef& r, std::string_view text) {
    const TLineRef old = r;
    TLineRef fresh = Append(text);  // the only step that can fail
    fresh.state = old.state;
    Release(old);
    r = fresh;
}

bool TLineStore::Aliases(std::string_view text) const {
    return !text.empty() && !added_.empty() && text.data() >= added_.data() &&
           text.data() < added_.data() + added_.size();
}

void TLineStore::Put(TLineRef& r, std::string_view text) {
    // The newest line of the added block grows or shrinks where it stands.
    if ((r.offset & kAddedFlag) && (r.offset & kOffsetMask) + r.length == added_.size()) {
        const std::size_t at = r.offset & kOffsetMask;
        added_.resize(at);
        added_.append(text);
        liveBytes_ = liveBytes_ - r.length + text.size();
        r.length = static_cast<std::uint32_t>(text.size());
        r.offset &= ~(kTabsKnown | kHasTabs);
        return;
    }
    Rewrite(r, text);
}

void TLineStore::SetText(int index, std::string_view text) {
    std::string copy;
    if (Aliases(text)) text = copy.assign(text);
    added_.reserve(added_.size() + text.size());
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
                 TLineRef{0, 0, 0});
    gapLength_ = gap;
}

void TLineStore::Splice(int index, std::size_t at, std::size_t removed, std::string_view text) {
    TLineRef& r = Ref(index);
    // A line known to be free of tabs stays known: it has tabs only if text has.
    std::uint64_t tabs = 0;
    if ((r.offset & kTabsKnown) && !(r.offset & kHasTabs))
        tabs = kTabsKnown | (text.find('\t') != std::string_view::npos ? kHasTabs : 0);
    const std::size_t start = r.offset & kOffsetMask;
    const bool inAdded = (r.offset & kAddedFlag) != 0;
    auto pointsInto = [&](const std::string& block) {
        return !block.empty() && text.data() >= block.data() && text.data() < block.data() + block.size();
    };
    const bool aliases = pointsInto(added_) || pointsInto(base_);
    if (inAdded && start + r.length == added_.size() && !aliases) {
        added_.replace(start + at, removed, text.data(), text.size());
        liveBytes_ = liveBytes_ - removed + text.size();
        r.length = static_cast<std::uint32_t>(r.length - removed + text.size());
    } else if (!inAdded && !aliases && EndsBase(index)) {
        // The last line of a loaded text changes where it stands too (its final
        // line break, if any, goes): a long last line, a one-line file above
        // all, is never copied, and typing at its end fills the room the reader
        // left after the text.
        base_.resize(start + r.length);
        base_.replace(start + at, removed, text.data(), text.size());
        liveBytes_ = liveBytes_ - removed + text.size();
        r.length = static_cast<std::uint32_t>(r.length - removed + text.size());
    } else {
        const std::string_view old = Text(index);
        const std::size_t size = old.size() - removed + text.size();
        if (added_.capacity() - added_.size() >= size) {
            // Room made already: the pieces go straight to the end of the block,
            // which does not move, whatever they point into.
            const TLineRef was = r;
            const std::size_t start = added_.size();
            added_.append(old.substr(0, at)).append(text).append(old.substr(at + removed));
            Release(was);
            liveBytes_ += size;
            r = TLineRef{start | kAddedFlag, static_cast<std::uint32_t>(size), was.state};
        } else {
            std::string line;
            line.reserve(size);
            line.append(old.substr(0, at)).append(text).append(old.substr(at + removed));
            Rewrite(r, line);
        }
    }
    r.offset = (r.offset & ~(kTabsKnown | kHasTabs)) | tabs;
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
        // Lines inserted before line first start where it started.
        const std::int32_t state = (oldCount == 0 && first < Count()) ? Ref(first).state : 0;
        MoveGap(at);
        for (int i = common; i < newCount; ++i) {
            TLineRef r = Append(take());
            r.state = state;
            refs_[gapStart_++] = r;
            --gapLength_;
        }
    } else if (newCount < oldCount) {
        for (int i = common; i < oldCount; ++i) Release(Ref(first + i));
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
    const std::int32_t state = Ref(first).state;
    std::size_t newBytes = 0;  // of the lines put back
    if (lines)
        for (std::size_t i = 0; i < moved; ++i) newBytes += lines->At(static_cast<int>(i)).length;
    for (int i = 0; i < oldCount; ++i) Release(Ref(first + i));
    liveBytes_ += newBytes;
    // The new lines, one by one, to `out`.
    auto newLines = [&](auto out) {
        for (std::size_t next = 0, n = 0;; ++n) {
            if (n % kLinesPerReport == kLinesPerReport - 1) TellProgress(progress_, next, text.size());
            const std::size_t br = text.find('\n', next);
            const std::size_t end = br == std::string_view::npos ? text.size() : br;
            TLineRef r = Append(text.substr(next, end - next));
            r.state = n == 0 ? state : 0;
            out(r);
            if (br == std::string_view::npos) break;
            next = br + 1;
        }
        if (!lines) return;
        // Lines moved in keep the states they were moved out with (see
        // TRun::StatesTag).
        if (!takeOver)
            for (std::size_t i = 0; i < moved; ++i) out(lines->At(static_cast<int>(i)));
        TLineRef r = Append(tail);
        r.state = 0;
        out(r);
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
    for (int i = 0; i < run.Count(); ++i) bytes += run.At(i).length;
    return bytes;
}

void TLineStore::MakeRoom(std::size_t bytes) {
    if (added_.capacity() - added_.size() < bytes) added_.reserve(added_.size() + bytes);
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
    for (int i = 0; i < Count(); ++i) {
        const std::uint64_t at = packed.size();
        packed.append(Text(i));
        TLineRef& r = Ref(i);
        r.offset = at | (r.offset & (kTabsKnown | kHasTabs));
    }
    base_ = std::move(packed);
    added_.clear();
    added_.shrink_to_fit();
}

std::size_t TLineStore::MemoryBytes() const {
    return base_.capacity() + added_.capacity() + refs_.capacity() * sizeof(TLineRef);
}

}  // namespace orbelin
