#include "editor/LineTokens.h"

namespace orbelin {

namespace {

void Empty(TLineTokenCache::TEntry& e) {
    e.Line = -1;
    e.LastUse = 0;
    e.Tokens.clear();
    if (e.Tokens.capacity() > TLineTokenCache::kKeptTokens) e.Tokens.shrink_to_fit();
}

}  // namespace

void TLineTokenCache::Drop(TEntry& entry) { Empty(entry); }

TLineTokenCache::TEntry* TLineTokenCache::Find(int index, int startState, int from, int to) {
    for (TEntry& e : entries_) {
        if (e.Line != index) continue;
        if (e.StartState != startState || !e.Covers(from, to)) return nullptr;
        e.LastUse = ++clock_;
        return &e;
    }
    return nullptr;
}

TLineTokenCache::TEntry& TLineTokenCache::Claim(int index) {
    TEntry* pick = &entries_.front();
    for (TEntry& e : entries_) {
        if (e.Line == index) {
            pick = &e;
            break;
        }
        if (e.LastUse < pick->LastUse) pick = &e;
    }
    Empty(*pick);
    pick->Line = index;
    pick->LastUse = ++clock_;
    return *pick;
}

void TLineTokenCache::LinesReplaced(int first, int oldCount, int newCount) {
    const int oldEnd = first + oldCount;
    for (TEntry& e : entries_) {
        if (e.Line < first) continue;
        if (e.Line < oldEnd)
            Empty(e);
        else
            e.Line += newCount - oldCount;
    }
}

void TLineTokenCache::Clear() {
    for (TEntry& e : entries_) Empty(e);
}

}  // namespace orbelin
