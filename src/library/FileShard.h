#pragma once
// TFileShard: what the library's index knows of one file, read once from its
// tokens: the names it defines (as the definitions list shows them), the files
// its INCLUDE lines name, and every place where a word is used. Never its text.
//
// A shard is built by one walk over the file's tokens, the walk the structure
// check reads (TTokenSource): from a file on disk a line at a time
// (ReadFileShard, any size, any thread), or from the editor's lines for the
// open document (BuildShard over a TEditorTokenSource). Once built it never
// changes, so readers on any thread may share it; a changed file gets a new one.
//
// What counts as a use of a word: a whole blank-separated word that is neither
// a comment nor a string nor a structure delimiter ("::", ";", "{" ...), in RPL
// or assembler mode. The name of a definition is its definition, not a use,
// and the file name of an INCLUDE line is neither.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "structure/Definitions.h"
#include "structure/TokenSource.h"

namespace orbelin {

// Where a word stands: 1-based line, 1-based byte column (a tab is one column).
struct TUsePlace {
    std::uint32_t Line = 0;
    std::uint32_t Column = 0;

    friend bool operator==(const TUsePlace&, const TUsePlace&) = default;
};

// An INCLUDE line: the file name as written (quotes taken off) and where it
// stands.
struct TIncludeName {
    std::string Name;
    int Line = 0;    // 1-based
    int Column = 0;  // 1-based, the first byte of the name as written
    int Length = 0;  // bytes of the name as written
};

class TFileShard {
public:
    // The definitions, in file order.
    const std::vector<TDefinition>& Definitions() const { return definitions_; }
    // The INCLUDE lines, in file order.
    const std::vector<TIncludeName>& Includes() const { return includes_; }
    // The places where word is used, in file order; empty when none.
    std::span<const TUsePlace> UsesOf(std::string_view word) const;
    // How many places of use it holds, and how many words.
    std::size_t UseCount() const { return uses_.size(); }
    std::size_t WordCount() const { return words_.size(); }
    // The bytes it takes in memory (the vectors' capacities and the strings).
    std::size_t MemoryBytes() const;

private:
    friend class TShardBuilder;

    struct TWord {
        std::uint32_t TextStart;  // in wordBytes_
        std::uint32_t TextLength;
        std::uint32_t UsesStart;  // in uses_; the uses end where the next word's start
    };
    std::string_view TextOf(const TWord& w) const { return {wordBytes_.data() + w.TextStart, w.TextLength}; }

    std::vector<TDefinition> definitions_;
    std::vector<TIncludeName> includes_;
    std::string wordBytes_;      // every word once, one after the other
    std::vector<TWord> words_;   // sorted by text
    std::vector<TUsePlace> uses_;  // grouped by word, in file order within a word
};

// Builds a shard from the tokens it is handed (a walk of a whole file, in order).
class TShardBuilder final : public TTokenVisitor {
public:
    TShardBuilder();
    ~TShardBuilder() override;
    bool Token(const TSourceToken& token) override;
    // The shard of everything handed over; the builder is spent.
    std::shared_ptr<const TFileShard> Finish();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// The shard of a source's whole text (the open document's, from the editor).
std::shared_ptr<const TFileShard> BuildShard(TTokenSource& source);

// The shard of a file on disk, read a line at a time as orbelin-check reads it.
// Throws EFOpenError naming the file when it cannot be opened or read (a
// folder, a FIFO, a device, no permission). progress hears, before each line,
// how many bytes of the file have been read; it may stop the read by throwing
// (EWorkCancelled from a TWork).
std::shared_ptr<const TFileShard> ReadFileShard(const std::string& path,
                                                const std::function<void(std::uint64_t bytesRead)>& progress = {});

}  // namespace orbelin
