#pragma once
// A keyword list: entries kept in ascending order ignoring letter case, never two
// entries that are equal ignoring case (the first one added stays).
//
// A word is a keyword when an entry equals it ignoring case and both have the same
// KeywordCrc. For words of up to 16 characters that means "spelt exactly as the
// entry"; a longer word that differs from its entry in the case of several letters
// can share the entry's check value and then counts as a keyword too. Callers rely
// on that exact answer, so the lookup reproduces it rather than comparing bytes.
//
// Lookups happen for every word the scanner meets, so they go through a hash index
// over the case-folded bytes and allocate nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbelin {

// CRC-16/KERMIT of the bytes of text: 0x2189 for "123456789", 0 for "".
std::uint16_t KeywordCrc(std::string_view text);

// The case-insensitive order of keyword lists: ASCII letters compare equal to
// their other case; every other byte stands for itself, by its unsigned code.
int CompareKeywords(std::string_view a, std::string_view b);
bool SameKeywordIgnoringCase(std::string_view a, std::string_view b);

class TKeywordList {
public:
    // Adds the entry unless one equal to it ignoring case is present.
    // Returns whether it was added.
    bool Add(std::string_view entry);
    void Clear();

    std::size_t Count() const { return sorted_.size(); }
    bool Empty() const { return sorted_.empty(); }
    // The entries in ascending order ignoring case.
    const std::string& operator[](std::size_t index) const { return entries_[sorted_[index]].text; }
    std::vector<std::string> Entries() const;

    // Position (in ascending order) of the entry equal to word ignoring case, or -1.
    int IndexOf(std::string_view word) const;
    // Whether word is a keyword of this list (see above).
    bool IsKeyword(std::string_view word) const { return IsKeyword(word.data(), word.size()); }
    bool IsKeyword(const char* word, std::size_t length) const;

private:
    struct Entry {
        std::string text;
        std::uint32_t hash;
        std::uint16_t crc;
    };

    // Index into entries_ of the entry equal to word ignoring case, or -1.
    std::ptrdiff_t FindEntry(const char* word, std::size_t length, std::uint32_t hash) const;
    void Rehash(std::size_t slotCount);
    void PlaceInIndex(std::uint32_t entryIndex);

    std::vector<Entry> entries_;      // in the order they were added
    std::vector<std::uint32_t> sorted_;  // indexes into entries_, ascending ignoring case
    std::vector<std::uint64_t> slots_;   // open addressing: hash << 32 | entry index + 1; 0 = free
    std::size_t longest_ = 0;
};

}  // namespace orbelin
