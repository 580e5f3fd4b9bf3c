#pragma once
// One history of the editor (undo or redo): at most MaxSteps() steps; a step
// pushed at a full history drops the oldest first.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "common/Room.h"

#include "editor/LineStore.h"
#include "editor/Point.h"

namespace orbelin {

// Whole lines moved out of the document as they are (see TUndoText), kept
// apart from the text so that the common record, a few characters typed or
// replaced, stays small.
struct TUndoLines {
    TLineStore::TRun Lines;
    std::string Tail;
    int Moved = 0;
};

// Text taken out of the document or going into it: Text alone, whose line
// breaks are '\n'; or, when Whole holds lines (whole lines moved out of the
// document as they are), Text is the end of the first line, each of
// Whole->Lines follows a line break, and Whole->Tail, the start of the last
// line, one more. Once its lines have gone back into the document,
// Whole->Moved says how many there were, so that the text can be found there
// again (Text and Tail stay).
struct TUndoText {
    std::string Text;
    std::unique_ptr<TUndoLines> Whole;

    // The whole lines between Text and the tail, held or in the document.
    int WholeLines() const {
        if (!Whole) return 0;
        return Whole->Lines.Empty() ? Whole->Moved : Whole->Lines.Count();
    }
    std::string_view Tail() const { return Whole ? std::string_view(Whole->Tail) : std::string_view(); }
    TLineStore::TRun* Lines() { return Whole ? &Whole->Lines : nullptr; }
};

// Many replacements within one line each (neither text holds a line break),
// in the order they were made, packed into one block of bytes: Replace All and
// indenting make one a line, and a TUndoEdit each would cost many times the
// bytes replaced. An edit takes its line (as the distance from the previous
// edit's), its column and the sizes of both texts, a few bytes in all, then
// the texts, then one byte with its whole size, so that the edits can be
// walked from the newest back.
class TEditBatch {
public:
    // The most bytes both texts of one edit may have together.
    static constexpr std::size_t kMaxTexts = 200;
    static bool Fits(std::string_view removed, std::string_view inserted) {
        return removed.size() + inserted.size() <= kMaxTexts && removed.find('\n') == std::string_view::npos &&
               inserted.find('\n') == std::string_view::npos;
    }

    struct TItem {
        TPoint From;
        std::string_view Removed;
        std::string_view Inserted;
    };
    // Where a walk stands: the edit starting at byte `at`, on line y.
    struct TCursor {
        std::size_t at = 0;
        int y = 0;
    };

    std::size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // Room for one more edit of these sizes, so that the next Add cannot fail.
    void Reserve(std::size_t texts) {
        const std::size_t need = bytes_.size() + kMaxHeader + texts + 1;
        if (bytes_.capacity() < need) bytes_.reserve(std::max(need, bytes_.capacity() + bytes_.capacity() / 2));
    }
    // Fits(removed, inserted) must hold.
    void Add(TPoint from, std::string_view removed, std::string_view inserted) {
        const std::size_t start = bytes_.size();
        PutVarint(ZigZag(static_cast<std::int64_t>(from.y) - lastY_));
        PutVarint(static_cast<std::uint64_t>(static_cast<std::uint32_t>(from.x)));
        bytes_.push_back(static_cast<char>(removed.size()));
        bytes_.push_back(static_cast<char>(inserted.size()));
        bytes_.append(removed).append(inserted);
        bytes_.push_back(static_cast<char>(bytes_.size() + 1 - start));
        lastY_ = from.y;
        ++count_;
    }
    // The oldest and the newest edit; only while there is one.
    TCursor First() const {
        std::size_t read = 0;
        return {0, static_cast<int>(UnZigZag(GetVarint(read)))};
    }
    TCursor Last() const { return {bytes_.size() - SizeBefore(bytes_.size()), lastY_}; }
    TItem At(const TCursor& c) const {
        std::size_t at = c.at;
        GetVarint(at);
        TItem item;
        item.From.y = c.y;
        item.From.x = static_cast<int>(GetVarint(at));
        const auto removed = static_cast<unsigned char>(bytes_[at]);
        const auto inserted = static_cast<unsigned char>(bytes_[at + 1]);
        item.Removed = std::string_view(bytes_).substr(at + 2, removed);
        item.Inserted = std::string_view(bytes_).substr(at + 2 + removed, inserted);
        return item;
    }
    // The edit after c, and the one before it; only while there is one.
    TCursor Next(const TCursor& c) const {
        const std::size_t at = c.at + SizeAfter(c.at);
        std::size_t read = at;
        return {at, static_cast<int>(c.y + UnZigZag(GetVarint(read)))};
    }
    TCursor Previous(const TCursor& c) const {
        std::size_t read = c.at;
        const int y = static_cast<int>(c.y - UnZigZag(GetVarint(read)));
        return {c.at - SizeBefore(c.at), y};
    }
    // Forgets the newest edit.
    void DropLast() noexcept {
        const TCursor last = Last();
        std::size_t read = last.at;
        lastY_ = static_cast<int>(last.y - UnZigZag(GetVarint(read)));
        bytes_.resize(last.at);
        --count_;
    }

private:
    static constexpr std::size_t kMaxHeader = 2 * 10 + 2;
    static std::uint64_t ZigZag(std::int64_t v) {
        return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
    }
    static std::int64_t UnZigZag(std::uint64_t v) {
        return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    }
    void PutVarint(std::uint64_t v) {
        while (v >= 0x80) {
            bytes_.push_back(static_cast<char>((v & 0x7F) | 0x80));
            v >>= 7;
        }
        bytes_.push_back(static_cast<char>(v));
    }
    std::uint64_t GetVarint(std::size_t& at) const {
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const auto b = static_cast<unsigned char>(bytes_[at++]);
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
    }
    // The whole size of the edit that ends at byte end, or starts at byte at.
    std::size_t SizeBefore(std::size_t end) const { return static_cast<unsigned char>(bytes_[end - 1]); }
    std::size_t SizeAfter(std::size_t start) const {
        std::size_t at = start;
        GetVarint(at);
        GetVarint(at);
        const auto removed = static_cast<unsigned char>(bytes_[at]);
        const auto inserted = static_cast<unsigned char>(bytes_[at + 1]);
        return at + 2 + removed + inserted + 1 - start;
    }

    std::string bytes_;
    std::size_t count_ = 0;
    int lastY_ = 0;
};

// One replacement of text: at From, Removed was replaced by Inserted. Undo and
// redo move the text between the edit and the document. Or, with Batch, many
// replacements within lines, one after the other.
struct TUndoEdit {
    TPoint From;
    TUndoText Removed;
    TUndoText Inserted;
    std::unique_ptr<TEditBatch> Batch;
};

// What one command did, and the caret and selection around it.
struct TUndoStep {
    std::vector<TUndoEdit> Edits;
    TPoint CaretBefore, AnchorBefore, EndBefore;
    TPoint CaretAfter, AnchorAfter, EndAfter;
};

class TUndoList {
public:
    explicit TUndoList(int maxSteps) : max_(maxSteps) {}

    int MaxSteps() const { return max_; }
    // Keeps the newest value steps.
    void SetMaxSteps(int value) {
        max_ = value < 0 ? 0 : value;
        if (static_cast<int>(steps_.size()) > max_)
            steps_.erase(steps_.begin(), steps_.end() - max_);
    }
    bool Empty() const { return steps_.empty(); }
    int Count() const { return static_cast<int>(steps_.size()); }
    // Room for one more step, so that the next Push cannot fail.
    void Reserve() { ReserveOneMore(steps_); }
    // Allocates only when Reserve was not called before.
    void Push(TUndoStep&& step) {
        if (max_ == 0) return;
        if (static_cast<int>(steps_.size()) >= max_) steps_.erase(steps_.begin());
        steps_.push_back(std::move(step));
    }
    TUndoStep& Newest() { return steps_.back(); }
    void DropNewest() { steps_.pop_back(); }
    void Clear() { steps_.clear(); }

private:
    std::vector<TUndoStep> steps_;
    int max_;
};

}  // namespace orbelin
