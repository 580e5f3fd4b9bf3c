#include "highlighter/KeywordList.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/AsciiCase.h"

namespace orbelin {

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<unsigned char>(AsciiLower(static_cast<char>(c)));
    }
    return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

inline unsigned char Fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

// Over the folded bytes. Words are short and looked up one after the other, so
// a rotate-and-xor per byte (short dependency chain) with one multiply at the
// end beats the usual multiply-per-byte hashes here.
inline std::uint32_t FoldedHash(const char* p, std::size_t n) {
    std::uint32_t h = static_cast<std::uint32_t>(n);
    for (std::size_t i = 0; i < n; ++i) h = ((h << 5) | (h >> 27)) ^ Fold(p[i]);
    h *= 0x9E3779B1u;
    return h ^ (h >> 16);
}

inline bool FoldedEqual(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

// One step of the check value: the low half of the byte, then the high half.
constexpr unsigned CrcStep(unsigned r, unsigned char b) {
    r = (r >> 4) ^ (((r ^ b) & 15u) * 0x1081u);
    r = (r >> 4) ^ (((r ^ (b >> 4)) & 15u) * 0x1081u);
    return r;
}

// The same steps a byte at a time: after a byte, the register is
// (r >> 8) ^ table[(r ^ b) & 0xFF], because both steps are linear in r and b.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<std::uint16_t>(CrcStep(0, static_cast<unsigned char>(i)));
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

std::uint16_t KeywordCrc(std::string_view text) {
    unsigned r = 0;
    for (unsigned char b : text) r = (r >> 8) ^ kCrcTable[(r ^ b) & 0xFFu];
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
    const Entry& entry = entries_[static_cast<std::size_t>(found)];
    // Spelt exactly as the entry: equal check values without computing them.
    if (std::memcmp(entry.text.data(), word, length) == 0) return true;
    return entry.crc == KeywordCrc(std::string_view(word, length));
}

std::ptrdiff_t TKeywordList::FindEntry(const char* word, std::size_t length, std::uint32_t hash) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
        const std::uint64_t slot = slots_[s];
        if (slot == 0) return -1;
        // The slot keeps the hash, so most mismatches never touch the entry.
        if (static_cast<std::uint32_t>(slot >> 32) != hash) continue;
        const auto index = static_cast<std::uint32_t>(slot) - 1;
        const Entry& e = entries_[index];
        if (e.text.size() == length && FoldedEqual(e.text.data(), word, length)) {
            return static_cast<std::ptrdiff_t>(index);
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
    slots_[s] = (static_cast<std::uint64_t>(entries_[entryIndex].hash) << 32) | (entryIndex + 1u);
}

}  // namespace orbelin
