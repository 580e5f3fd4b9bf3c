/*
 * Keeps the set of files that make up the open document's library and their shards, guarded by one
 * mutex so that queries and indexing may run on different threads. Stale walks from the document
 * through its folder's library files and every INCLUDE it can resolve, records the members, drops
 * shards of files that left the library, and returns the files whose shard is missing or out of
 * date. Update reads those files and Puts their shards, then asks again, since new shards can name
 * new includes. The editor's shard of the document replaces its file's shard. Each change that
 * queries could see bumps generation_.
 */
#include "library/LibraryIndex.h"

#include <algorithm>
#include <deque>
#include <set>
#include <utility>

#include "common/WorkProgress.h"
#include "highlighter/HighlighterErrors.h"
#include "library/LibraryFiles.h"

namespace orbelin {

// The path is normalized before the lock is taken. Changing documents forgets the document's text
// shard and the members, but shards already read stay in files_ until the next Stale drops those
// outside the new library.
void TLibraryIndex::SetDocument(const std::string& path) {
    const std::string document = LibraryPath(path);
    const std::lock_guard lock(mutex_);
    if (document == document_) return;
    document_ = document;
    documentShard_.reset();
    members_.clear();
    ++generation_;
}

std::string TLibraryIndex::Document() const {
    const std::lock_guard lock(mutex_);
    return document_;
}

// An empty pointer clears the text shard, after which the document's stored file shard is used
// again.
void TLibraryIndex::SetDocumentShard(std::shared_ptr<const TFileShard> shard) {
    const std::lock_guard lock(mutex_);
    documentShard_ = std::move(shard);
    ++generation_;
}

std::vector<std::string> TLibraryIndex::Stale() {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> stale;
    std::vector<std::string> members;
    if (document_.empty()) {
        // An untitled document's library is itself alone.
        if (!members_.empty()) ++generation_;
        members_.clear();
        return stale;
    }
    const std::string documentFolder = FolderOf(document_);
    // The queue starts with the document and every library file in its folder, so files in the
    // folder belong to the library even when nothing includes them.
    std::deque<std::string> queue{document_};
    for (std::string& file : LibraryFilesIn(documentFolder)) queue.push_back(std::move(file));
    std::set<std::string> visited;
    std::set<std::pair<std::uint64_t, std::uint64_t>> identities;  // a file reached by two names counts once
    // Each INCLUDE of the shard that resolves is queued; names that resolve to nothing are
    // skipped.
    auto follow = [&](const std::string& file, const TFileShard& shard) {
        for (const TIncludeName& include : shard.Includes()) {
            std::string path = ResolveInclude(include.Name, file, documentFolder);
            if (!path.empty()) queue.push_back(std::move(path));
        }
    };
    while (!queue.empty()) {
        const std::string path = std::move(queue.front());
        queue.pop_front();
        // Each path is visited once, so include cycles end.
        if (!visited.insert(path).second) continue;
        const TFileStamp stamp = RegularFileStamp(path);
        if (stamp.Exists && !identities.insert({stamp.Device, stamp.Inode}).second) continue;
        // With a text shard, the document is followed through that shard even when its file does
        // not exist, and it is never returned as stale.
        if (path == document_ && documentShard_) {
            follow(path, *documentShard_);
            continue;
        }
        if (!stamp.Exists) continue;
        // The document is never a member; ForEachShard visits it separately, and first.
        if (path != document_) members.push_back(path);
        const auto it = files_.find(path);
        // A stored shard counts only while its stamp matches the file now. A null shard, left by a
        // failed read, stays until the stamp changes, and it has no includes to follow.
        if (it != files_.end() && it->second.Stamp == stamp) {
            if (it->second.Shard) follow(path, *it->second.Shard);
        } else {
            // A stale file's includes are reached only after Update has read it and called Stale
            // again.
            stale.push_back(path);
        }
    }
    std::sort(members.begin(), members.end());
    // Shards of files that left the library go; so do those of the document,
    // whose own text is its shard, and of a document file that is not there.
    const TFileStamp documentStamp = RegularFileStamp(document_);
    for (auto it = files_.begin(); it != files_.end();) {
        const bool keep = it->first == document_ ? documentStamp.Exists
                                                 : std::binary_search(members.begin(), members.end(), it->first);
        it = keep ? std::next(it) : files_.erase(it);
    }
    // generation_ moves only when the member list actually changed.
    if (members != members_) {
        members_ = std::move(members);
        ++generation_;
    }
    return stale;
}

void TLibraryIndex::Put(const std::string& path, const TFileStamp& stamp, std::shared_ptr<const TFileShard> shard) {
    const std::lock_guard lock(mutex_);
    files_[path] = {stamp, std::move(shard)};
    ++generation_;
}

// Each round reads every stale file and asks Stale again, because the new shards may include files
// not reached yet. The loop ends when a round finds nothing stale, and it returns how many files
// were read over all rounds.
int TLibraryIndex::Update(TWorkProgress* progress) {
    TWork work(progress, "Indexing the library...");
    int read = 0;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    for (std::vector<std::string> stale = Stale(); !stale.empty(); stale = Stale()) {
        // Stamps are taken before reading, so a file that changes while it is read keeps an older
        // stamp and is read again by a later Update.
        std::vector<TFileStamp> stamps;
        for (const std::string& path : stale) {
            stamps.push_back(RegularFileStamp(path));
            total += stamps.back().Size;
        }
        for (std::size_t i = 0; i < stale.size(); ++i) {
            work.Step(done, total);
            std::shared_ptr<const TFileShard> shard;
            // Only EFOpenError is caught. A cancellation thrown through progress leaves Update,
            // and the files already Put stay.
            try {
                // Progress is in bytes: done covers the files finished so far, and the callback
                // adds the bytes read within this file.
                shard = ReadFileShard(stale[i], [&](std::uint64_t bytes) { work.Step(done + bytes, total); });
            } catch (const EFOpenError&) {
                // Unreadable: passed over until it changes.
            }
            // Even a failed read is Put, with a null shard that ForEachShard skips, so Stale does
            // not return the file again until its stamp changes.
            Put(stale[i], stamps[i], std::move(shard));
            done += stamps[i].Size;
            ++read;
        }
    }
    return read;
}

template <class TVisit>
void TLibraryIndex::ForEachShard(TVisit&& visit) const {
    // Callers hold mutex_. The document comes first, through its text shard if there is one or
    // else its stored file shard; the members follow in byte order, skipping any without a shard.
    // Since the document is never in members_, no file is visited twice.
    if (documentShard_) {
        visit(document_, *documentShard_);
    } else if (const auto it = files_.find(document_); !document_.empty() && it != files_.end() && it->second.Shard) {
        visit(document_, *it->second.Shard);
    }
    for (const std::string& file : members_) {
        const auto it = files_.find(file);
        if (it != files_.end() && it->second.Shard) visit(file, *it->second.Shard);
    }
}

std::vector<std::string> TLibraryIndex::Files() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> files;
    ForEachShard([&](const std::string& file, const TFileShard&) { files.push_back(file); });
    return files;
}

std::vector<TLibraryDefinition> TLibraryIndex::DefinitionsOf(std::string_view name) const {
    const std::lock_guard lock(mutex_);
    std::vector<TLibraryDefinition> found;
    // Names are compared exactly, case included.
    ForEachShard([&](const std::string& file, const TFileShard& shard) {
        for (const TDefinition& d : shard.Definitions())
            if (d.Name == name) found.push_back({file, d});
    });
    return found;
}

// Definitions from every file come first, then uses from every file, each group in ForEachShard
// order; the flag tells which is which.
std::vector<TLibraryPlace> TLibraryIndex::UsesOf(std::string_view name) const {
    const std::lock_guard lock(mutex_);
    std::vector<TLibraryPlace> places;
    ForEachShard([&](const std::string& file, const TFileShard& shard) {
        for (const TDefinition& d : shard.Definitions())
            if (d.Name == name) places.push_back({file, d.Line, d.Column, true});
    });
    ForEachShard([&](const std::string& file, const TFileShard& shard) {
        for (const TUsePlace& use : shard.UsesOf(name))
            places.push_back({file, static_cast<int>(use.Line), static_cast<int>(use.Column), false});
    });
    return places;
}

std::vector<TLibraryDefinition> TLibraryIndex::AllDefinitions() const {
    const std::lock_guard lock(mutex_);
    std::vector<TLibraryDefinition> all;
    ForEachShard([&](const std::string& file, const TFileShard& shard) {
        for (const TDefinition& d : shard.Definitions()) all.push_back({file, d});
    });
    return all;
}

std::vector<TLibraryDefinition> TLibraryIndex::Names() const {
    std::vector<TLibraryDefinition> all = AllDefinitions();
    // The first definition of each name stays: a stable sort keeps the order of Files().
    std::stable_sort(all.begin(), all.end(), [](const TLibraryDefinition& a, const TLibraryDefinition& b) {
        return a.Definition.Name < b.Definition.Name;
    });
    // unique keeps the first of each run of equal names, which after the stable sort comes from
    // the earliest file in Files() order. A name defined in both the document and a member
    // therefore yields the document's definition.
    all.erase(std::unique(all.begin(), all.end(),
                          [](const TLibraryDefinition& a, const TLibraryDefinition& b) {
                              return a.Definition.Name == b.Definition.Name;
                          }),
              all.end());
    return all;
}

// An untitled document gives nothing. The column may fall from the name's first byte through
// Column + Length, so a caret just after the name still counts. Only the shard of file is
// searched, and the last matching INCLUDE on that line decides the result.
std::string TLibraryIndex::IncludeAt(const std::string& file, int line, int column) const {
    const std::lock_guard lock(mutex_);
    if (document_.empty()) return {};
    std::string found;
    ForEachShard([&](const std::string& shardFile, const TFileShard& shard) {
        if (shardFile != file || !found.empty()) return;
        for (const TIncludeName& include : shard.Includes()) {
            if (include.Line == line && column >= include.Column && column <= include.Column + include.Length)
                found = ResolveInclude(include.Name, shardFile, FolderOf(document_));
        }
    });
    return found;
}

std::uint64_t TLibraryIndex::Generation() const {
    const std::lock_guard lock(mutex_);
    return generation_;
}

// Each files_ entry adds its key's capacity, the entry itself and a flat 64 bytes for its map
// node. A shard reached through several entries is counted once for each.
std::size_t TLibraryIndex::MemoryBytes() const {
    const std::lock_guard lock(mutex_);
    std::size_t bytes = sizeof *this;
    if (documentShard_) bytes += documentShard_->MemoryBytes();
    for (const auto& [file, entry] : files_) {
        bytes += file.capacity() + sizeof entry + 64;  // the map's node
        if (entry.Shard) bytes += entry.Shard->MemoryBytes();
    }
    return bytes;
}

}  // namespace orbelin
