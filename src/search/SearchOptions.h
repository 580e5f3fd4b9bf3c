#pragma once
// The settings that steer a search: matching options, scope, direction and
// origin. The find/replace component publishes them and the search dialog
// edits them; the search engine reads them. Ordinals are fixed because the
// dialog's radio groups and check boxes map onto them.

#include <cstdint>
#include <initializer_list>

namespace orbelin {

enum TOption : std::uint8_t {
    opCaseSensitive = 0,
    opWholeWords = 1,
};

// A set of TOption, stored as bits (opCaseSensitive is bit 0, opWholeWords bit 1).
class TOptions {
public:
    constexpr TOptions() = default;
    constexpr TOptions(std::initializer_list<TOption> options) {
        for (TOption o : options) Include(o);
    }

    constexpr bool Contains(TOption o) const { return (bits_ >> o) & 1u; }
    constexpr void Include(TOption o) { bits_ = static_cast<std::uint8_t>(bits_ | (1u << o)); }
    constexpr void Exclude(TOption o) { bits_ = static_cast<std::uint8_t>(bits_ & ~(1u << o)); }
    constexpr std::uint8_t Bits() const { return bits_; }

    friend constexpr bool operator==(TOptions, TOptions) = default;

private:
    std::uint8_t bits_ = 0;
};

enum TScope : std::uint8_t {
    scGlobal = 0,        // the whole document
    scSelectedText = 1,  // the selection
};

// The value names are spelt as the dialog shows them ("Forword", "Backword").
enum TDirection : std::uint8_t {
    drForword = 0,   // towards the end
    drBackword = 1,  // towards the start
};

enum TOrigin : std::uint8_t {
    orFromCursor = 0,   // start at the caret
    orEntireScope = 1,  // the whole scope
};

}  // namespace orbelin
