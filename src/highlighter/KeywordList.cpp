#include "highlighter/KeywordList.h"

#include <algorithm>
#include <array>

namespace orbelin {

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

inline unsigned char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

// FNV-1a over the folded bytes: words are short, so a byte loop is as fast as
// anything wider and needs no alignment care.
inline std::uint32_t FoldedHash(const char* p, std::size_t n) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= Fold(p[i]);
        h *= 16777619u;
    }
    return h;
}

inline bool FoldedEqual(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

}  // namespace

std::uint16_t KeywordCrc(std::string_view text) {
    unsigned r = 0;
    for (unsigned char b : text) {
        r = (r >> 4) ^ (((r ^ b) & 15u) * 0x1081u);
        r = (r >> 4) ^ (((r ^ (b >> 4)) & 15u) * 0x1081u);
    }
    return static_cast<std::uint16_t>(r);
}

int CompareKeywords(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = Fold(a[i]);
        const unsigned char y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameKeywordIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && FoldedEqual(a.data(), b.data(), a.size());
}

bool TKeywordList::Add(std::string_view entry) {
    const std::uint32_t hash = FoldedHash(entry.data(), entry.size());
    if (FindEntry(entry.data(), entry.size(), hash) >= 0) return false;

    const auto index = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(Entry{std::string(entry), hash, KeywordCrc(entry)});
    longest_ = std::max(longest_, entry.size());

    const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), entry,
                                     [this](std::uint32_t i, std::string_view word) {
                                         return CompareKeywords(entries_[i].text, word) < 0;
                                     });
    sorted_.insert(at, index);

    // Keep the index at most half full so that probes stay short.
    if (slots_.size() < 2 * entries_.size()) {
        Rehash(std::max<std::size_t>(64, slots_.size() * 2));
    } else {
        PlaceInIndex(index);
    }
    return true;
}

void TKeywordList::Clear() {
    entries_.clear();
    sorted_.clear();
    slots_.clear();
    longest_ = 0;
}

std::vector<std::string> TKeywordList::Entries() const {
    std::vector<std::string> result;
    result.reserve(sorted_.size());
    for (std::uint32_t i : sorted_) result.push_back(entries_[i].text);
    return result;
}

int TKeywordList::IndexOf(std::string_view word) const {
    std::size_t lo = 0;
    std::size_t hi = sorted_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const int c = CompareKeywords(entries_[sorted_[mid]].text, word);
        if (c == 0) return static_cast<int>(mid);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return -1;
}

bool TKeywordList::IsKeyword(const char* word, std::size_t length) const {
    if (length > longest_ || slots_.empty()) return false;
    const std::ptrdiff_t found = FindEntry(word, length, FoldedHash(word, length));
    if (found < 0) return false;
    return entries_[static_cast<std::size_t>(found)].crc == KeywordCrc(std::string_view(word, length));
}

std::ptrdiff_t TKeywordList::FindEntry(const char* word, std::size_t length, std::uint32_t hash) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
        const std::uint32_t slot = slots_[s];
        if (slot == 0) return -1;
        const Entry& e = entries_[slot - 1];
        if (e.hash == hash && e.text.size() == length && FoldedEqual(e.text.data(), word, length)) {
            return static_cast<std::ptrdiff_t>(slot - 1);
        }
    }
}

void TKeywordList::Rehash(std::size_t slotCount) {
    slots_.assign(slotCount, 0);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) PlaceInIndex(i);
}

void TKeywordList::PlaceInIndex(std::uint32_t entryIndex) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = entries_[entryIndex].hash & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = entryIndex + 1;
}

}  // namespace orbelin
