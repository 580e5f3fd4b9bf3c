/*
 * Builds and queries the per-file index declared in FileShard.h. TShardBuilder is handed each
 * token of one walk through Token, and a TDefinitionCollector sees the same tokens first. The
 * builder interns every counted word in an open-addressing table and records each occurrence in
 * file order. Finish sorts the words by text and regroups the occurrences by word, so that UsesOf
 * can binary-search a word and return its places as one contiguous span. BuildShard drives a
 * builder over any token source, and ReadFileShard feeds it a file on disk line by line.
 */
#include "library/FileShard.h"

#include <algorithm>
#include <numeric>

#include "highlighter/KeywordFile.h"
#include "structure/Delimiters.h"
#include "structure/StreamTokenSource.h"

namespace orbelin {

namespace {

// Both RPL and assembler comments count here, so a comment is never a use and never an INCLUDE's
// file name.
bool IsComment(TtkTokenKind kind) { return kind == tkRplComment || kind == tkAsmComment; }

// FNV-1a: words are short, and this is all a table of them needs.
std::uint64_t HashOf(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return h;
}

// One pair of double quotes is taken off only when both ends have one: "\"a.s\"" gives a.s, while
// a lone quote stays as written.
std::string_view Unquoted(std::string_view name) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
    return name;
}

}  // namespace

std::span<const TUsePlace> TFileShard::UsesOf(std::string_view word) const {
    // Binary search over words_, which Finish sorted by text; lower_bound finds the first word not
    // less than word, so a different text there means the word has no uses.
    const auto it = std::lower_bound(words_.begin(), words_.end(), word,
                                     [this](const TWord& w, std::string_view text) { return TextOf(w) < text; });
    if (it == words_.end() || TextOf(*it) != word) return {};
    // A word's uses run up to the next word's UsesStart, and the last word's uses run to the end
    // of uses_. With starts 0, 3 and 5 over 7 uses, the second word gets uses 3 and 4.
    const std::uint32_t end = it + 1 != words_.end() ? (it + 1)->UsesStart : static_cast<std::uint32_t>(uses_.size());
    return {uses_.data() + it->UsesStart, end - it->UsesStart};
}

// Capacities are counted, not sizes, because reserved but unused space is held too.
std::size_t TFileShard::MemoryBytes() const {
    std::size_t bytes = sizeof *this + wordBytes_.capacity() + words_.capacity() * sizeof(TWord) +
                        uses_.capacity() * sizeof(TUsePlace) + definitions_.capacity() * sizeof(TDefinition) +
                        includes_.capacity() * sizeof(TIncludeName);
    // Strings longer than their own small buffer hold their bytes apart.
    auto apart = [](const std::string& s) { return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0; };
    // Only the heap buffers of these strings are added; the TDefinition and TIncludeName objects
    // themselves are already counted through their vectors' capacities, and the + 1 in apart is
    // the terminating NUL.
    for (const TDefinition& d : definitions_) bytes += apart(d.Name) + apart(d.Comment);
    for (const TIncludeName& i : includes_) bytes += apart(i.Name);
    return bytes;
}

// ---- Building ---------------------------------------------------------------

struct TShardBuilder::TState {
    // One occurrence in the order tokens arrive: the word's index in words and where it stands.
    // Finish regroups these by word.
    struct TSeen {
        std::uint32_t Word;
        TUsePlace Place;
    };

    TDefinitionCollector definitions;
    // wordBytes_ and includes_ are filled in place as tokens arrive; Finish hands the shard out.
    std::shared_ptr<TFileShard> shard = std::make_shared<TFileShard>();
    // 0 means no INCLUDE is pending, which cannot be confused with a real line because lines are
    // 1-based.
    int includeLine = 0;  // the line of an INCLUDE whose file name is still to come

    // The words seen so far: their texts in shard->wordBytes_, found again
    // through an open-addressing table of word index + 1 (0: empty slot).
    std::vector<TFileShard::TWord> words;
    // hashes[w] is the hash of word w's text, so a probe compares texts only when the hashes are
    // equal, and a rehash never hashes a text again.
    std::vector<std::uint64_t> hashes;
    // The slot count stays a power of two (1024, then doubled on growth), so masking with size - 1
    // gives the remainder.
    std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(1024, 0);
    std::vector<TSeen> seen;

    // Linear probing from the hash's slot: an empty slot ends the search and means the text is
    // new, while a slot whose word has the same hash and text gives that word's index.
    std::uint32_t WordIndex(std::string_view text) {
        const std::uint64_t h = HashOf(text);
        std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots[i];
            if (slot == 0) break;
            const std::uint32_t w = slot - 1;
            if (hashes[w] == h && shard->TextOf(words[w]) == text) return w;
        }
        const auto w = static_cast<std::uint32_t>(words.size());
        // A new word's text is appended to wordBytes_; its UsesStart stays 0 until Finish sets it.
        words.push_back({static_cast<std::uint32_t>(shard->wordBytes_.size()), static_cast<std::uint32_t>(text.size()), 0});
        hashes.push_back(h);
        shard->wordBytes_.append(text);
        // The table is kept at most half full: once the word count passes half the slots, the
        // slots double and every word is placed again from its stored hash. With 1024 slots, the
        // 513th word doubles them to 2048.
        if (words.size() * 2 > slots.size()) {
            slots.assign(slots.size() * 2, 0);
            mask = slots.size() - 1;
            for (std::uint32_t k = 0; k < words.size(); ++k) Place(k, mask);
        } else {
            Place(w, mask);
        }
        return w;
    }

    // Word w goes into the first empty slot from its hash onward. Because the table is at most
    // half full, there is always an empty slot to find.
    void Place(std::uint32_t w, std::size_t mask) {
        std::size_t i = hashes[w] & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = w + 1;
    }
};

TShardBuilder::TShardBuilder() : state_(std::make_unique<TState>()) {}

TShardBuilder::~TShardBuilder() = default;

// Every token goes to the definition collector first, so the collector sees the whole stream.
// After that, a pending INCLUDE claims this token if it stands on the same line and is not a
// comment. A claimed token is recorded only as an include, never as a use.
bool TShardBuilder::Token(const TSourceToken& t) {
    TState& s = *state_;
    s.definitions.Token(t);
    if (s.includeLine != 0) {
        const bool name = s.includeLine == t.Line && !IsComment(t.Kind);
        // Whatever token comes next clears the pending INCLUDE. An INCLUDE whose name is on a
        // later line, or is preceded by a comment, therefore records no include.
        s.includeLine = 0;
        if (name) {
            // Start is 0-based, so one is added for the 1-based column. Length is the token's
            // length as written, quotes included.
            s.shard->includes_.push_back({std::string(Unquoted(t.Text)), t.Line, t.Start + 1, t.Length});
            return true;
        }
    }
    if (s.definitions.TookName()) return true;
    if (IsComment(t.Kind) || t.Kind == tkStringTxt || !t.Separate || DelimiterOf(t) != dlNone) return true;
    // The INCLUDE keyword itself still counts as a use. Only the exact upper-case text arms the
    // capture.
    if (t.Text == "INCLUDE") s.includeLine = t.Line;
    s.seen.push_back({s.WordIndex(t.Text), {static_cast<std::uint32_t>(t.Line), static_cast<std::uint32_t>(t.Start + 1)}});
    return true;
}

std::shared_ptr<const TFileShard> TShardBuilder::Finish() {
    TState& s = *state_;
    TFileShard& shard = *s.shard;
    // The words in order of their text, each with its uses gathered in one run
    // (a counting sort: the uses keep their file order within a word).
    std::vector<std::uint32_t> order(s.words.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return shard.TextOf(s.words[a]) < shard.TextOf(s.words[b]); });
    std::vector<std::uint32_t> counts(s.words.size(), 0);
    for (const TState::TSeen& seen : s.seen) ++counts[seen.Word];
    std::vector<std::uint32_t> next(s.words.size());
    shard.words_.reserve(s.words.size());
    std::uint32_t start = 0;
    // Walking the words in text order, each word's run starts where the previous run ended. With
    // word b (2 uses) and word a (3 uses), a gets UsesStart 0 and b gets 3.
    for (const std::uint32_t w : order) {
        next[w] = start;
        shard.words_.push_back({s.words[w].TextStart, s.words[w].TextLength, start});
        start += counts[w];
    }
    shard.uses_.resize(s.seen.size());
    // Each occurrence goes to its word's next free slot. Because seen is in file order, the uses
    // within each word stay in file order.
    for (const TState::TSeen& seen : s.seen) shard.uses_[next[seen.Word]++] = seen.Place;
    shard.definitions_ = std::move(s.definitions.Definitions);
    // Shrinking trims the capacities that MemoryBytes counts.
    shard.definitions_.shrink_to_fit();
    shard.includes_.shrink_to_fit();
    shard.wordBytes_.shrink_to_fit();
    std::shared_ptr<const TFileShard> done = std::move(s.shard);
    // Dropping the state frees the hash table, the occurrence list and the builder's word list
    // together.
    state_.reset();
    return done;
}

std::shared_ptr<const TFileShard> BuildShard(TTokenSource& source) {
    TShardBuilder builder;
    source.Walk(1, source.LineCount(), builder);
    return builder.Finish();
}

std::shared_ptr<const TFileShard> ReadFileShard(const std::string& path,
                                                const std::function<void(std::uint64_t bytesRead)>& progress) {
    TFileLines file(path);
    // The source pulls each line through this callback, and progress is called before the line is
    // read. An exception thrown from progress therefore ends the read before the next line.
    TStreamTokenSource source([&file, &progress] {
        if (progress) progress(file.BytesRead());
        return file.NextLine();
    });
    return BuildShard(source);
}

}  // namespace orbelin
