#pragma once
// The libraries of the documents a language client has open, each a
// TLibraryIndex (the folder's sources and what their INCLUDE lines name, as
// the window's index knows it): one per folder, shared by the open documents
// of that folder, and one of its own for a document that is no file (an
// untitled buffer: its library is itself alone). The client's text of an open
// document wins over the file on disk: its shard is built from that text,
// when a question needs it and the text changed since.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "highlighter/TktRPLsyn.h"
#include "library/LibraryIndex.h"
#include "lsp/DocumentText.h"

namespace orbelin {

class TOpenLibraries {
public:
    // highlighter scans the open documents' texts (on the caller's thread).
    explicit TOpenLibraries(TktRPLsyn& highlighter) : syn_(highlighter) {}

    // The client's text of a document (uri; path "" for one that is no file).
    void SetText(const std::string& uri, const std::string& path, std::shared_ptr<const TDocumentText> text);
    void Close(const std::string& uri);

    // The library of an open document, brought up to date: the open texts'
    // shards handed over, files changed on disk read again.
    TLibraryIndex& LibraryOf(const std::string& uri);
    // Every library of the open documents, each brought up to date.
    std::vector<TLibraryIndex*> All();

    // The URI the client knows a library file by ("" stands for the untitled
    // document of library): an open document's own, else a file: URI.
    std::string UriOf(const TLibraryIndex& library, const std::string& path) const;
    // The text of a library file: an open document's, else read from disk
    // (nullptr when it cannot be read).
    std::shared_ptr<const TDocumentText> TextOf(const TLibraryIndex& library, const std::string& path) const;

private:
    struct TOpen {
        std::string Path;  // library path; "" for a document that is no file
        std::shared_ptr<const TDocumentText> Text;
        std::shared_ptr<const TFileShard> Shard;  // of Text; nullptr until asked for
        std::string Key;   // of its library
    };
    void Refresh(const std::string& key);

    TktRPLsyn& syn_;
    std::map<std::string, TOpen> open_;  // by URI
    std::map<std::string, std::unique_ptr<TLibraryIndex>> libraries_;  // by folder, or "untitled:" URI
};

}  // namespace orbelin
