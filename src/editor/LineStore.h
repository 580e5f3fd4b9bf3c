#pragma once
// The lines of a document, kept compactly: a loaded file stays one block of bytes
// with an 8-byte reference per line instead of a heap string per line. A
// reference holds where the line's text starts, its length, its highlighter
// start state and its flags; the rare line that does not fit (longer than 64 KiB,
// or a start state outside the few the highlighter uses) keeps its offset,
// length and state in a side table, and its reference says where. Changed lines
// are appended to a second block; a line that is changed again while it is the
// newest there is rewritten in place, so typing into one line does not pile up
// copies. When the dead bytes outweigh the live ones, both blocks are packed
// into one. The references keep a gap where lines were last inserted or
// deleted, so that breaking lines near the top of a long text does not move
// every reference below at each keystroke, only the first time. Many lines
// inserted at once (an undo of a large deletion) are taken from one text in one
// pass, with no string per line. Each reference also remembers, once asked,
// whether its line holds a tab, so that display columns of a line without tabs
// need no walk.
//
// Whole lines can be taken out as they are (TRun: their references, not their
// text) and put back later, so that deleting a million lines and undoing that
// costs a reference per line, not a copy of the bytes. While a run is held, the
// blocks are not packed: the run's lines still live in them.
//
// Every change either happens completely or, when memory runs out, not at all:
// what it needs is allocated before anything is changed (side-table entries
// included: a text of n bytes holds at most n / 64 KiB long lines).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/WorkProgress.h"

namespace orbelin {

// Told while a long text is split into lines, with the work done so far and in
// all; returning false cancels the split.
using TSplitProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

class TLineStore {
    struct TLineRef;

public:
    // Lines taken out of a store (see Exchange), in their order; only the store
    // they came from can read them or take them back.
    class TRun {
    public:
        TRun() = default;
        // Lines have one owner: a run is moved, never copied.
        TRun(TRun&& other) noexcept { *this = std::move(other); }
        TRun& operator=(TRun&& other) noexcept {
            refs_ = std::move(other.refs_);
            begin_ = std::exchange(other.begin_, 0);
            count_ = std::exchange(other.count_, 0);
            owner_ = std::move(other.owner_);
            StatesTag = std::exchange(other.StatesTag, -1);
            return *this;
        }
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;

        int Count() const { return static_cast<int>(count_); }
        bool Empty() const { return count_ == 0; }
        // Set by whoever took the lines out: their highlighter start states
        // (kept with them, out and back in) were right then, under the tag
        // it gave them; -1 when they were not known.
        int StatesTag = -1;

    private:
        friend class TLineStore;
        TLineRef At(int index) const { return refs_[begin_ + static_cast<std::size_t>(index)]; }
        void Reset() noexcept {
            refs_ = {};
            begin_ = count_ = 0;
            owner_.reset();
            StatesTag = -1;
        }
        // Empty, keeping the room its lines took, so that they fit again.
        void Vacate() noexcept {
            refs_.clear();
            begin_ = count_ = 0;
            owner_.reset();
            StatesTag = -1;
        }
        // refs_[begin_, begin_ + count_): when most of a text's lines are taken
        // out, the store's own references are handed over whole, with the
        // lines that stay copied out instead.
        std::vector<TLineRef> refs_;
        std::size_t begin_ = 0;
        std::size_t count_ = 0;
        std::shared_ptr<const int> owner_;
    };

    TLineStore();  // one empty line

    int Count() const { return static_cast<int>(refs_.size() - gapLength_); }
    // 0-based.
    std::string_view Text(int index) const { return TextOf(Ref(index)); }
    // Whether line index holds a tab; found out once and kept until it changes.
    bool HasTabs(int index) const;
    std::int32_t State(int index) const { return StateOf(Ref(index)); }
    // Needs memory only for a state outside the compact few (see the top).
    void SetState(int index, std::int32_t state);

    // Takes the bytes over and splits them into lines: CR LF, lone CR and lone LF
    // end a line; a break at the very end adds none; a NUL ends the text. Room
    // the bytes have beyond their size (their capacity) is kept for the last
    // line to grow into.
    void Load(std::string&& bytes) { Load(std::move(bytes), TSplitProgress()); }
    // The same, reporting as it goes: false when progress cancelled, and the
    // store then holds the lines it held before (bytes are not taken over).
    bool Load(std::string&& bytes, const TSplitProgress& progress);
    // Takes the bytes over with the lines given instead of found: each line is
    // a view either into bytes (kept where it stands, as a loaded line is) or
    // into some other text (copied into the store). For a text rebuilt from a
    // loaded one, so that the lines it shares with it cost no copy. The views
    // must not point into this store.
    void Load(std::string&& bytes, const std::vector<std::vector<std::string_view>>& lines);
    void Clear();

    void SetText(int index, std::string_view text);
    // Replaces `removed` bytes at byte `at` of line index with text. The newest
    // line of the added block, and the last line of the document while it is
    // the last of the loaded block, are changed where they stand, so typing into
    // a long line does not copy it.
    void Splice(int index, std::size_t at, std::size_t removed, std::string_view text);
    // Replaces lines [first, first + oldCount) with newCount lines: the pieces of
    // text between its '\n's (text is empty when newCount is 0). Lines rewritten
    // in place keep their state; lines only inserted before line first take its
    // state, other new lines get state 0.
    void Replace(int first, int oldCount, int newCount, std::string_view text);
    // The same with one string per line.
    void Replace(int first, int oldCount, const std::vector<std::string>& texts);
    // Replaces lines [first, first + oldCount) (oldCount >= 1) with the pieces of
    // text between its '\n's and then, when lines is given, the lines it holds
    // (taken over, leaving it empty) and one more line, tail. The old lines
    // between the first and the last go into removed (which must be empty) as
    // they are, or are dropped when it is null. The first new line keeps the
    // first old line's state, the lines of `lines` the states they carry; the
    // others get state 0. With keepRoom, lines
    // keeps the room its lines took (it is empty all the same), so that
    // taking them out again into it needs no memory.
    void Exchange(int first, int oldCount, std::string_view text, TRun* lines, std::string_view tail,
                  TRun* removed, bool keepRoom = false);
    // Line index (0-based) of a run taken from this store.
    std::string_view Text(const TRun& run, int index) const { return TextOf(run.At(index)); }
    // The bytes of a run's lines, line breaks not counted.
    std::size_t Bytes(const TRun& run) const;

    // The bytes of every line, line breaks not counted.
    std::size_t TextBytes() const { return liveBytes_; }
    // Makes sure that changed lines of `bytes` bytes more fit without allocating.
    void MakeRoom(std::size_t bytes);
    // While packing is held, the blocks keep their room: what was made room
    // for stays there (an edit that may have to be taken back counts on it).
    // Letting go packs the blocks if that is worth it.
    void HoldPacking(bool hold) noexcept;

    // Where a long Exchange tells how far its split of the text has come
    // (bytes of text of all): it cannot stop there, so the answer waits for
    // the work's next step (see TellProgress). Not owned.
    void SetWorkProgress(TWorkProgress* progress) { progress_ = progress; }

    // Bytes held by the store (blocks and references), for measurements.
    std::size_t MemoryBytes() const;

private:
    // A reference: bits 0-39 the offset in its block (or, with kWide, the index
    // of its side-table entry), then the flags, then 16 bits of length and 4 of
    // state (compact form only).
    static constexpr std::uint64_t kOffsetMask = (1ull << 40) - 1;
    static constexpr std::uint64_t kAddedFlag = 1ull << 40;
    static constexpr std::uint64_t kTabsKnown = 1ull << 41;
    static constexpr std::uint64_t kHasTabs = 1ull << 42;
    static constexpr std::uint64_t kWide = 1ull << 43;
    static constexpr int kLengthShift = 44;
    static constexpr std::uint64_t kMaxShortLength = 0xFFFF;
    static constexpr int kStateShift = 60;
    struct TLineRef {
        std::uint64_t bits;
    };
    static_assert(sizeof(TLineRef) == 8);
    // A line that does not fit its reference. A free entry holds the index of
    // the next free one in offset.
    struct TWide {
        std::uint64_t offset;
        std::uint32_t length;
        std::int32_t state;
    };
    static constexpr std::uint64_t kNoEntry = ~0ull;

    // The highlighter's states are a range (0-3) and, in a comment, the range
    // around it (bits 8-9): 4 bits.
    static bool StateFits(std::int32_t state) { return (state & ~0x303) == 0; }
    static std::uint64_t StateCode(std::int32_t state) {
        return static_cast<std::uint64_t>((state & 3) | ((state >> 6) & 0xC));
    }
    static std::int32_t StateOfCode(std::uint64_t code) {
        return static_cast<std::int32_t>((code & 3) | ((code & 0xC) << 6));
    }
    static bool Fits(std::uint64_t offset, std::size_t length, std::int32_t state) {
        return offset <= kOffsetMask && length <= kMaxShortLength && StateFits(state);
    }

    std::uint64_t OffsetOf(TLineRef r) const { return (r.bits & kWide) ? wide_[r.bits & kOffsetMask].offset : r.bits & kOffsetMask; }
    std::size_t LengthOf(TLineRef r) const {
        return (r.bits & kWide) ? wide_[r.bits & kOffsetMask].length : (r.bits >> kLengthShift) & kMaxShortLength;
    }
    std::int32_t StateOf(TLineRef r) const {
        return (r.bits & kWide) ? wide_[r.bits & kOffsetMask].state : StateOfCode(r.bits >> kStateShift);
    }
    static bool InAdded(TLineRef r) { return (r.bits & kAddedFlag) != 0; }
    // Gives r these fields, keeping its tab flags; its side-table entry, if it
    // has one, is reused or freed. Needs a free entry (see ReserveWide) only
    // when r has none and the fields do not fit.
    void Set(TLineRef& r, std::uint64_t offset, bool added, std::size_t length, std::int32_t state);
    // A new reference with these fields and no tab flags.
    TLineRef Make(std::uint64_t offset, bool added, std::size_t length, std::int32_t state) {
        TLineRef r{0};
        Set(r, offset, added, length, state);
        return r;
    }
    // Line r is gone for good: its side-table entry is freed.
    void Forget(TLineRef r) noexcept;
    // Makes sure that `entries` more side-table entries can be taken without
    // allocating.
    void ReserveWide(std::size_t entries);
    // Entries a text of this many bytes may need for its long lines.
    static std::size_t WideFor(std::size_t bytes) { return bytes / (kMaxShortLength + 1); }

    std::string_view TextOf(TLineRef r) const {
        const std::string& block = InAdded(r) ? added_ : base_;
        return std::string_view(block.data() + OffsetOf(r), LengthOf(r));
    }
    const TLineRef& Ref(int index) const {
        const auto i = static_cast<std::size_t>(index);
        return refs_[i < gapStart_ ? i : i + gapLength_];
    }
    TLineRef& Ref(int index) {
        const auto i = static_cast<std::size_t>(index);
        return refs_[i < gapStart_ ? i : i + gapLength_];
    }
    void MoveGap(std::size_t to);
    void ResetRefs();
    // Whether line index is the last loaded line and the last of the document,
    // with nothing after it in the loaded block but its own line break.
    bool EndsBase(int index) const;

    TLineRef Append(std::string_view text, std::int32_t state);
    void Rewrite(TLineRef& r, std::string_view text);
    // Gives line r text, which must not lie in the added block, with room for
    // it there already: nothing is allocated.
    void Put(TLineRef& r, std::string_view text);
    void Release(TLineRef r);
    // Makes sure `lines` more references fit without allocating.
    void ReserveLines(std::size_t lines);
    // Spare references to leave after n lines.
    static std::size_t GapFor(std::size_t n) { return std::max<std::size_t>(1024, n / 8); }
    bool Aliases(std::string_view text) const;
    // Never throws: packing is only a saving.
    void PackIfWasteful() noexcept;

    std::string base_;
    std::string added_;
    // Side-table entries of the lines that do not fit their references, with
    // a list of the free ones.
    std::vector<TWide> wide_;
    std::uint64_t wideFree_ = kNoEntry;
    std::size_t wideFreeCount_ = 0;
    // The lines, with unused entries at the gap. Mutable for the tab flags only,
    // which HasTabs fills in as lines are asked about.
    mutable std::vector<TLineRef> refs_;
    std::size_t gapStart_ = 0;
    std::size_t gapLength_ = 0;
    std::size_t liveBytes_ = 0;
    bool packingHeld_ = false;
    TWorkProgress* progress_ = nullptr;
    // Shared with every run taken from this text; a new text gets a new one.
    std::shared_ptr<const int> owner_;
};

}  // namespace orbelin
