#pragma once
// The lines of a document, kept compactly: a loaded file stays one block of bytes
// with a 16-byte reference per line (where its text starts, its length and its
// highlighter start state), instead of a heap string per line. Changed lines are
// appended to a second block; a line that is changed again while it is the newest
// there is rewritten in place, so typing into one line does not pile up copies.
// When the dead bytes outweigh the live ones, both blocks are packed into one.
// The references keep a gap where lines were last inserted or deleted, so that
// breaking lines near the top of a long text does not move every reference below
// at each keystroke, only the first time. Many lines inserted at once (an undo of
// a large deletion) are taken from one text in one pass, with no string per line.
// Each reference also remembers, once asked, whether its line holds a tab, so
// that display columns of a line without tabs need no walk.
//
// Whole lines can be taken out as they are (TRun: their references, not their
// text) and put back later, so that deleting a million lines and undoing that
// costs a reference per line, not a copy of the bytes. While a run is held, the
// blocks are not packed: the run's lines still live in them.
//
// Every change either happens completely or, when memory runs out, not at all:
// what it needs is allocated before anything is changed.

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
        const TLineRef& At(int index) const { return refs_[begin_ + static_cast<std::size_t>(index)]; }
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
    std::int32_t State(int index) const { return Ref(index).state; }
    void SetState(int index, std::int32_t state) { Ref(index).state = state; }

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
    static constexpr std::uint64_t kAddedFlag = 1ull << 63;
    static constexpr std::uint64_t kTabsKnown = 1ull << 62;
    static constexpr std::uint64_t kHasTabs = 1ull << 61;
    static constexpr std::uint64_t kOffsetMask = kHasTabs - 1;
    struct TLineRef {
        // In base_, or in added_ with kAddedFlag; with the tab flags above.
        std::uint64_t offset;
        std::uint32_t length;
        std::int32_t state;
    };

    std::string_view TextOf(const TLineRef& r) const {
        const std::string& block = (r.offset & kAddedFlag) ? added_ : base_;
        return std::string_view(block.data() + (r.offset & kOffsetMask), r.length);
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

    TLineRef Append(std::string_view text);
    void Rewrite(TLineRef& r, std::string_view text);
    // Gives line r text, which must not lie in the added block, with room for
    // it there already: nothing is allocated.
    void Put(TLineRef& r, std::string_view text);
    void Release(const TLineRef& r);
    // Makes sure `lines` more references fit without allocating.
    void ReserveLines(std::size_t lines);
    // Spare references to leave after n lines.
    static std::size_t GapFor(std::size_t n) { return std::max<std::size_t>(1024, n / 8); }
    bool Aliases(std::string_view text) const;
    // Never throws: packing is only a saving.
    void PackIfWasteful() noexcept;

    std::string base_;
    std::string added_;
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
