#pragma once
// TLibraryIndex: the library a document belongs to, as one program. The library
// is the document with the source files of its folder (.s .sou .hp .h .a .asm,
// in any case) and every file an INCLUDE line in any of them names (relative to
// the including file's folder, then to the document's), followed through
// includes of includes, each file once. An untitled document's library is
// itself alone. The index holds one TFileShard per file (its definitions,
// INCLUDE lines and places of use, never its text) and answers the questions
// of Go to Definition, Find Uses, the definitions list, completion and hints
// by merging the shards it holds.
//
// How a host uses it. It tells the index which document it has (SetDocument)
// and hands it the shard of the document's own text whenever that changed
// (SetDocumentShard, built from the editor with BuildShard): the editor's text,
// saved or not, wins over the file on disk. To bring the rest up to date it
// calls Update, on any thread: the folder is listed, every file is asked for
// its stat identity, and only files that are new or changed are read again
// (ReadFileShard), each into its own shard; a file that went, or that no
// include names any more, leaves the library. A host that reads files in its
// own way asks Stale() which ones to read and hands each shard to Put. Queries
// answer at once from the shards held, whatever is being read meanwhile: every
// member function may be called from any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "library/FileShard.h"
#include "recovery/FileIdentity.h"

namespace orbelin {

class TWorkProgress;

// A definition somewhere in the library: the file (a library path; "" for an
// untitled document) and the definition as the definitions list shows it.
struct TLibraryDefinition {
    std::string File;
    TDefinition Definition;
};

// A place in the library's text: a word's use or its definition.
struct TLibraryPlace {
    std::string File;
    int Line = 0;    // 1-based
    int Column = 0;  // 1-based byte column
    bool Definition = false;

    friend bool operator==(const TLibraryPlace&, const TLibraryPlace&) = default;
};

class TLibraryIndex {
public:
    // The document whose library this is (any path, made a library path); ""
    // for an untitled document. A new document forgets the last one's text.
    void SetDocument(const std::string& path);
    std::string Document() const;
    // The shard of the document's own text (nullptr: the file on disk again).
    void SetDocumentShard(std::shared_ptr<const TFileShard> shard);

    // The files of the library whose shard is missing or older than the file
    // (by stat identity), as the folder and the shards held tell now; the
    // membership is worked out anew, so files that left go from the index.
    // Files named only by the INCLUDE lines of a file still to be read show up
    // once it has been Put. Empty when the index is up to date.
    std::vector<std::string> Stale();
    // Takes the shard of the file path as it was at stamp (taken before it was
    // read); nullptr for a file that could not be read, passed over until it
    // changes.
    void Put(const std::string& path, const TFileStamp& stamp, std::shared_ptr<const TFileShard> shard);
    // Reads what Stale() names, until nothing is stale. Tells progress
    // ("Indexing the library...", by bytes) and stops with EWorkCancelled when
    // it says so, keeping the shards read until then. Returns how many files it read.
    int Update(TWorkProgress* progress = nullptr);

    // The library's files whose shards are held: the document first, then the
    // others in byte order.
    std::vector<std::string> Files() const;
    // Every definition of name (compared byte for byte), in the order of Files().
    std::vector<TLibraryDefinition> DefinitionsOf(std::string_view name) const;
    // Where name is defined (first, as DefinitionsOf) and used, in the order of
    // Files(), each file's places in order.
    std::vector<TLibraryPlace> UsesOf(std::string_view name) const;
    // Every definition of the library, in the order of Files().
    std::vector<TLibraryDefinition> AllDefinitions() const;
    // The names the library defines, each once with its first definition (in
    // the order of Files()), in byte order of the names.
    std::vector<TLibraryDefinition> Names() const;
    // The file that the INCLUDE line of file names, when (line, column) stands
    // on its file name (or directly after it); "" when it does not or the file
    // is not there.
    std::string IncludeAt(const std::string& file, int line, int column) const;

    // Counts up whenever what the queries answer may have changed.
    std::uint64_t Generation() const;
    // The bytes its shards take in memory.
    std::size_t MemoryBytes() const;

private:
    struct TEntry {
        TFileStamp Stamp;
        std::shared_ptr<const TFileShard> Shard;  // nullptr: could not be read
    };

    // The held shards of the members, in the order of Files(), with their files.
    template <class TVisit>
    void ForEachShard(TVisit&& visit) const;

    mutable std::mutex mutex_;
    std::string document_;
    std::shared_ptr<const TFileShard> documentShard_;
    std::map<std::string, TEntry> files_;
    std::vector<std::string> members_;  // in the order of Files()
    std::uint64_t generation_ = 0;
};

}  // namespace orbelin
