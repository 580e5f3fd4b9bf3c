#include "editor/LineTokens.h"

#include <algorithm>

namespace orbelin {

namespace {

void Empty(TLineTokenCache::TEntry& e) {
    e.Line = -1;
    e.Tokens.clear();
    if (e.Tokens.capacity() > TLineTokenCache::kKeptTokens) e.Tokens.shrink_to_fit();
}

}  // namespace

void TLineTokenCache::Drop(TEntry& entry) { Empty(entry); }

TLineTokenCache::TEntry& TLineTokenCache::Claim(int index) {
    TEntry& e = Slot(index);
    Empty(e);
    e.Line = index;
    maxLine_ = std::max(maxLine_, index);
    return e;
}

void TLineTokenCache::LinesReplaced(int first, int oldCount, int newCount) {
    // Typing costs no look at every entry: most edits change one line, below
    // which nothing moves.
    if (first > maxLine_) return;
    const int oldEnd = first + oldCount;
    const int delta = newCount - oldCount;
    if (oldCount < static_cast<int>(entries_.size())) {
        for (int line = first; line < oldEnd; ++line)
            if (Slot(line).Line == line) Empty(Slot(line));
    } else {
        for (TEntry& e : entries_)
            if (e.Line >= first && e.Line < oldEnd) Empty(e);
    }
    if (delta == 0 || maxLine_ < oldEnd) return;
    maxLine_ += delta;
    // The entries of the lines that moved go to their new slots; where one meets
    // a line that stayed, the one that stayed is kept.
    std::vector<TEntry> moved;
    for (TEntry& e : entries_) {
        if (e.Line < oldEnd) continue;
        moved.push_back(std::move(e));
        moved.back().Line += delta;
        e = TEntry{};
    }
    for (TEntry& m : moved) {
        TEntry& slot = Slot(m.Line);
        if (slot.Line < 0) slot = std::move(m);
    }
}

void TLineTokenCache::Clear() {
    if (maxLine_ < 0) return;
    for (TEntry& e : entries_) Empty(e);
    maxLine_ = -1;
}

}  // namespace orbelin
