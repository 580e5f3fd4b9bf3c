#include "editor/LineStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/TextLines.h"

namespace orbelin {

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

    base_ = std::move(bytes);
    added_.clear();
    added_.shrink_to_fit();
    refs_ = std::move(refs);
    ResetRefs();
    liveBytes_ = 0;
    for (const TLineRef& r : refs_) liveBytes_ += r.length;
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
    added_.clear();
    added_.shrink_to_fit();
    added_.reserve(copied);
    refs_.clear();
    refs_.shrink_to_fit();
    refs_.reserve(std::max<std::size_t>(count, 1));
    liveBytes_ = 0;
    for (const auto& block : lines)
        for (const std::string_view line : block) {
            const std::size_t at = offsetIn(line);
            if (at == std::string::npos) {
                refs_.push_back(Append(line));
            } else {
                refs_.push_back(TLineRef{at, static_cast<std::uint32_t>(line.size()), 0});
                liveBytes_ += line.size();
            }
        }
    if (refs_.empty()) refs_.push_back(TLineRef{0, 0, 0});
    // Offsets, not addresses, were kept: a short text moves with its string.
    base_ = std::move(bytes);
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
    const std::int32_t state = r.state;
    Release(r);
    r = Append(text);
    r.state = state;
}

void TLineStore::SetText(int index, std::string_view text) {
    TLineRef& r = Ref(index);
    // The newest line of the added block grows or shrinks where it stands.
    if ((r.offset & kAddedFlag) && (r.offset & kOffsetMask) + r.length == added_.size()) {
        const std::size_t at = r.offset & kOffsetMask;
        std::string copy(text);  // text may point into added_
        added_.resize(at);
        added_.append(copy);
        liveBytes_ = liveBytes_ - r.length + copy.size();
        r.length = static_cast<std::uint32_t>(copy.size());
        r.offset &= ~(kTabsKnown | kHasTabs);
        return;
    }
    std::string copy(text);
    Rewrite(r, copy);
    PackIfWasteful();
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
        std::string line;
        line.reserve(old.size() - removed + text.size());
        line.append(old.substr(0, at)).append(text).append(old.substr(at + removed));
        Rewrite(r, line);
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
    std::string copy;
    if (!added_.empty() && text.data() >= added_.data() && text.data() < added_.data() + added_.size()) {
        copy.assign(text);
        text = copy;
    }
    std::size_t next = 0;  // where the next new line starts in text
    auto take = [&]() {
        const std::size_t br = text.find('\n', next);
        const std::size_t end = br == std::string_view::npos ? text.size() : br;
        const std::string_view piece = text.substr(next, end - next);
        next = end + 1;
        return piece;
    };

    const int common = std::min(oldCount, newCount);
    // Lines rewritten in place keep their stored state.
    for (int i = 0; i < common; ++i) SetText(first + i, take());
    const auto at = static_cast<std::size_t>(first + common);
    if (newCount > oldCount) {
        // Lines inserted before line first start where it started.
        const std::int32_t state = (oldCount == 0 && first < Count()) ? Ref(first).state : 0;
        const auto added = static_cast<std::size_t>(newCount - common);
        MoveGap(at);
        if (gapLength_ < added) {
            // A new gap, in proportion to the text, so that growing stays cheap.
            const std::size_t gap = added + std::max<std::size_t>(1024, refs_.size() / 8);
            refs_.insert(refs_.begin() + static_cast<std::ptrdiff_t>(gapStart_ + gapLength_), gap - gapLength_,
                         TLineRef{0, 0, 0});
            gapLength_ = gap;
        }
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

void TLineStore::PackIfWasteful() {
    const std::size_t held = base_.size() + added_.size();
    // A loaded block holds a line break after every line.
    const std::size_t dead = held - std::min(held, liveBytes_ + static_cast<std::size_t>(Count()) * 2);
    if (dead < (std::size_t{1} << 20) || dead < liveBytes_) return;
    std::string packed;
    packed.reserve(liveBytes_);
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
