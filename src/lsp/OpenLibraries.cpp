/*
 * Tracks the client's open documents by URI and groups them into libraries keyed by folder, or by
 * "untitled:" plus the URI for a document with no path. SetText stores new text and drops the
 * cached shard. LibraryOf and All call Refresh, which rebuilds missing shards from the open texts
 * and hands them to the library before Update. Close drops a library once no open document uses
 * its key. LibraryOf throws for a URI that SetText never registered.
 */
#include "lsp/OpenLibraries.h"

#include <fstream>
#include <iterator>

#include "library/FileShard.h"
#include "library/LibraryFiles.h"
#include "lsp/DocumentTokenSource.h"
#include "lsp/FileUri.h"

namespace orbelin {

void TOpenLibraries::SetText(const std::string& uri, const std::string& path, std::shared_ptr<const TDocumentText> text) {
    // A repeated SetText for the same URI overwrites its entry. Clearing Shard makes the next
    // Refresh rebuild it from this text.
    TOpen& open = open_[uri];
    open.Path = path.empty() ? std::string() : LibraryPath(path);
    open.Text = std::move(text);
    open.Shard.reset();
    open.Key = open.Path.empty() ? "untitled:" + uri : FolderOf(open.Path);
    auto& library = libraries_[open.Key];
    // Only the first document opened under a key sets the library's own document path.
    if (!library) {
        library = std::make_unique<TLibraryIndex>();
        library->SetDocument(open.Path);
    }
}

void TOpenLibraries::Close(const std::string& uri) {
    const auto it = open_.find(uri);
    if (it == open_.end()) return;
    // The key is copied because erasing the entry would leave a reference to it dangling.
    const std::string key = it->second.Key;
    open_.erase(it);
    // A library no open document belongs to any more goes.
    for (const auto& [u, o] : open_)
        if (o.Key == key) return;
    libraries_.erase(key);
}

void TOpenLibraries::Refresh(const std::string& key) {
    TLibraryIndex& library = *libraries_.at(key);
    const std::string document = library.Document();
    for (auto& [uri, open] : open_) {
        if (open.Key != key) continue;
        if (!open.Shard) {
            TDocumentTokenSource source(*open.Text, syn_);
            open.Shard = BuildShard(source);
        }
        // The library's own document gets its shard directly. Other open files are put in with
        // their disk stamp, and Update runs once after all are handed over.
        if (open.Path == document)
            library.SetDocumentShard(open.Shard);
        else
            library.Put(open.Path, RegularFileStamp(open.Path), open.Shard);
    }
    library.Update();
}

TLibraryIndex& TOpenLibraries::LibraryOf(const std::string& uri) {
    const std::string key = open_.at(uri).Key;
    Refresh(key);
    return *libraries_.at(key);
}

std::vector<TLibraryIndex*> TOpenLibraries::All() {
    std::vector<TLibraryIndex*> all;
    for (auto& [key, library] : libraries_) {
        Refresh(key);
        all.push_back(library.get());
    }
    return all;
}

std::string TOpenLibraries::UriOf(const TLibraryIndex& library, const std::string& path) const {
    const std::string document = library.Document();
    for (const auto& [uri, open] : open_) {
        // An empty path matches only the path-less document whose library is this one.
        if (path.empty() ? (open.Path.empty() && libraries_.at(open.Key).get() == &library) : open.Path == path)
            return uri;
    }
    return UriOfPath(path);
}

std::shared_ptr<const TDocumentText> TOpenLibraries::TextOf(const TLibraryIndex& library, const std::string& path) const {
    for (const auto& [uri, open] : open_) {
        if (path.empty() ? (open.Path.empty() && libraries_.at(open.Key).get() == &library) : open.Path == path)
            return open.Text;
    }
    if (path.empty()) return nullptr;
    // Files read from disk are decoded as Latin-1. Null is returned when the file cannot be
    // opened.
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_shared<const TDocumentText>(TDocumentText::FromLatin1(bytes));
}

}  // namespace orbelin
