#pragma once
// The tokens of a line as the editor's token walk (TLineHighlighting::WalkTokens)
// hands them out, and the cache that lets a line be walked again without a scan
// while its text and its start state stay as they were.
//
// The cache keeps the tokens of the lines walked last, one entry for each line
// number modulo kEntries (so that a screen of consecutive lines never evicts
// itself), each with the start state it was scanned from and the state it ends in. Of a
// long line it keeps only the tokens around the display columns asked for, so
// that its memory stays proportional to a screen, not to the line. An entry is
// dropped when its line's text changes and follows its line when lines are
// inserted or deleted above it.

#include <climits>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace orbelin {

class TmwHighLightAttributes;

struct TLineToken {
    static constexpr int kNoKind = -1;  // the one token of a line without a highlighter

    std::string_view Text;  // the token's bytes as stored, tabs included; never empty
    int Start = 0;          // 0-based byte offset in the line
    int Column = 0;         // 0-based display column of its first byte (tabs expanded)
    int EndColumn = 0;      // display column just after its last byte
    int Kind = kNoKind;     // the highlighter's CurrentTokenKind()
    TmwHighLightAttributes* Attribute = nullptr;  // its CurrentTokenAttribute(), or none
    int State = 0;          // the highlighter's LineState() where the token begins

    int Length() const { return static_cast<int>(Text.size()); }
    bool HasTabs() const { return EndColumn - Column != Length(); }
};

// Called with each token of a walk; returns false to have no more.
using TLineTokenVisitor = std::function<bool(const TLineToken&)>;

class TLineTokenCache {
public:
    struct TToken {
        int Start;
        int Length;
        int Column;
        int EndColumn;
        int Kind;
        int State;
        TmwHighLightAttributes* Attribute;
    };
    struct TEntry {
        int Line = -1;  // 0-based; -1 for a free entry
        int StartState = 0;
        int EndState = 0;
        // Every token that reaches into display columns [FromColumn, ToColumn)
        // is in Tokens, in line order; ToColumn is INT_MAX when they go on to the
        // end of the line.
        int FromColumn = 0;
        int ToColumn = INT_MAX;
        std::vector<TToken> Tokens;

        bool Covers(int from, int to) const { return FromColumn <= from && to <= ToColumn; }
    };

    static constexpr int kEntries = 256;
    // An entry holding more tokens than this (a walk over the whole of a very
    // long line) is dropped once it has been handed out.
    static constexpr std::size_t kKeptTokens = 16384;
    // Columns kept on either side of those asked for, so that a small scroll
    // sideways on a long line finds its tokens still here.
    static constexpr int kMargin = 1024;

    TLineTokenCache() : entries_(kEntries) {}

    // The entry of line index scanned from startState that holds the tokens
    // reaching into [from, to); nullptr when there is none.
    TEntry* Find(int index, int startState, int from, int to) {
        TEntry& e = Slot(index);
        return e.Line == index && e.StartState == startState && e.Covers(from, to) ? &e : nullptr;
    }
    // The entry to fill with line index's tokens, emptied.
    TEntry& Claim(int index);

    void Drop(TEntry& entry);
    // Lines [first, first + oldCount) were replaced by newCount lines (0-based).
    void LinesReplaced(int first, int oldCount, int newCount);
    void Clear();

private:
    TEntry& Slot(int index) { return entries_[static_cast<std::size_t>(index) % entries_.size()]; }

    std::vector<TEntry> entries_;
    int maxLine_ = -1;  // no entry holds a line beyond it
};

}  // namespace orbelin
