#pragma once
// What the server knows of the library beyond one document: where names are
// defined and used, and every definition. TSymbolIndex is the question; the
// answer here (TOpenFilesIndex) reads the documents the client has open and
// the files they INCLUDE, so that a library whose files are open, or that
// includes its headers, is searched whole.

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "highlighter/TktRPLsyn.h"
#include "lsp/DocumentText.h"
#include "structure/Definitions.h"
#include "structure/TokenSource.h"

namespace orbelin {

// A place in a file of the library: its text (for the client's columns), the
// 0-based line and the bytes the name takes.
struct TSymbolPlace {
    std::string Uri;
    std::shared_ptr<const TDocumentText> Text;
    int Line = 0;
    std::size_t Start = 0;
    std::size_t Length = 0;
    std::string Name;
    std::string Comment;  // a definition's stack diagram
};

class TSymbolIndex {
public:
    virtual ~TSymbolIndex() = default;
    // Where name (byte for byte) is defined.
    virtual std::vector<TSymbolPlace> Definitions(std::string_view name) = 0;
    // Where name stands as a word of the program (outside comments and
    // strings), definitions included.
    virtual std::vector<TSymbolPlace> Uses(std::string_view name) = 0;
    // The definitions whose name contains filter, ignoring case.
    virtual std::vector<TSymbolPlace> Symbols(std::string_view filter) = 0;
};

// An INCLUDE of a source: the file named after the word, on its line.
struct TIncludeName {
    int Line = 0;  // 1-based
    int Start = 0;
    int Length = 0;
    std::string Name;
};
// The INCLUDEs on lines first .. last (1-based).
std::vector<TIncludeName> ListIncludes(TTokenSource& source, int first = 1, int last = INT_MAX);

// The file an INCLUDE names, from the folder of the including file (an
// absolute name as it is); "" when there is no such regular file.
std::string ResolveInclude(const std::string& includingPath, const std::string& name);

// Every place where name stands as a word of the program.
std::vector<TSourceToken> ListUses(TTokenSource& source, std::string_view name);

// A document the client has open, as the index reads it.
struct TIndexedFile {
    std::string Uri;
    std::shared_ptr<const TDocumentText> Text;
};

class TOpenFilesIndex final : public TSymbolIndex {
public:
    // files: the open documents; their INCLUDEs are read from disk (those not
    // open themselves), and theirs, to a depth of a few. highlighter scans.
    TOpenFilesIndex(std::vector<TIndexedFile> files, TktRPLsyn& highlighter);

    std::vector<TSymbolPlace> Definitions(std::string_view name) override;
    std::vector<TSymbolPlace> Uses(std::string_view name) override;
    std::vector<TSymbolPlace> Symbols(std::string_view filter) override;

    // The URI and text of an included file, for a jump to it; nullptr when
    // unknown.
    const TIndexedFile* File(const std::string& uri) const;

private:
    struct TFile {
        TIndexedFile File;
        std::vector<TDefinition> Definitions;
    };
    void AddIncludes();
    TSymbolPlace PlaceOf(const TFile& file, const TDefinition& d) const;

    TktRPLsyn& syn_;
    std::vector<TFile> files_;
};

}  // namespace orbelin
