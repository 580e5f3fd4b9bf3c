/*
 * Builds a symbol index over several files: the constructor scans each open document for
 * definitions with the shared highlighter, then follows INCLUDE words level by level, reading each
 * resolved file from disk once and scanning it the same way. Definitions and Symbols answer from
 * the stored definition lists, while Uses tokenizes every file's text again on each call. files_
 * is filled only during construction, in the order of open documents first and then includes by
 * depth, and every answer lists places in that order. ListIncludes, ResolveInclude and ListUses
 * are the token-level steps the index is built from.
 */
#include "lsp/SymbolIndex.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>

#include "lsp/DocumentTokenSource.h"
#include "lsp/FileUri.h"

namespace orbelin {

namespace {

// Kind and range state are both tested, so a token that either check marks as comment or string is
// not a program word.
bool IsProgramWord(const TSourceToken& t) {
    return t.Kind != tkRplComment && t.Kind != tkAsmComment && t.Kind != tkStringTxt && t.Range != rsComRpl &&
           t.Range != rsString;
}

// How deep INCLUDEs of INCLUDEs are followed.
constexpr int kIncludeDepth = 4;
// Larger files are not read for the index.
constexpr off_t kLargestInclude = off_t(256) << 20;

// Folder of a '/'-separated path: "/lib/a.s" gives "/lib", "/a.s" gives "/" (a slash at 0 keeps
// the root), and a bare "a.s" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::vector<TIncludeName> ListIncludes(TTokenSource& source, int first, int last) {
    struct TVisit final : TTokenVisitor {
        std::vector<TIncludeName> found;
        int line = 0;
        bool nameFollows = false;
        bool Token(const TSourceToken& t) override {
            // Arming ends with the line, so an INCLUDE that ends a line never takes the first word
            // of the next one.
            if (t.Line != line) {
                line = t.Line;
                nameFollows = false;
            }
            // A comment, string or non-RPL token between INCLUDE and a word disarms the scan, so
            // that word is not taken as the name.
            if (!IsProgramWord(t) || t.Range != rsRPL) {
                nameFollows = false;
                return true;
            }
            if (nameFollows) {
                found.push_back({t.Line, t.Start, t.Length, std::string(t.Text)});
                nameFollows = false;
                return true;
            }
            // A taken name is never itself tested as INCLUDE: "INCLUDE INCLUDE x" yields the name
            // "INCLUDE", and x is skipped.
            nameFollows = t.Separate && t.Text == "INCLUDE";
            return true;
        }
    } visit;
    source.Walk(first, last, visit);
    return std::move(visit.found);
}

// Relative names are joined to the including file's folder without normalizing: "/lib/main.s" with
// "sub/x.h" gives "/lib/sub/x.h". Directories and missing paths give "".
std::string ResolveInclude(const std::string& includingPath, const std::string& name) {
    if (name.empty()) return {};
    const std::string path = name.front() == '/' ? name : FolderOf(includingPath) + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return path;
}

// Matches are separate program words equal to name byte for byte. Each stored copy keeps its
// position and length but has Text emptied, so callers must read Line, Start and Length.
std::vector<TSourceToken> ListUses(TTokenSource& source, std::string_view name) {
    struct TVisit final : TTokenVisitor {
        std::string_view name;
        std::vector<TSourceToken> found;
        bool Token(const TSourceToken& t) override {
            if (t.Separate && t.Text == name && IsProgramWord(t)) {
                found.push_back(t);
                found.back().Text = {};
            }
            return true;
        }
    } visit;
    visit.name = name;
    source.Walk(1, source.LineCount(), visit);
    return std::move(visit.found);
}

// Definitions of the open files are listed before AddIncludes runs, so included files are appended
// after them.
TOpenFilesIndex::TOpenFilesIndex(std::vector<TIndexedFile> files, TktRPLsyn& highlighter) : syn_(highlighter) {
    for (TIndexedFile& f : files) files_.push_back({std::move(f), {}});
    for (TFile& f : files_) {
        TDocumentTokenSource source(*f.File.Text, syn_);
        f.Definitions = ListDefinitions(source);
    }
    AddIncludes();
}

// Breadth-first over levels: [from, to) is the slice added by the previous pass. With
// kIncludeDepth 4, the open files and three levels of includes are scanned, so files nested up to
// four levels deep are indexed. Files added on the last pass are not scanned for INCLUDEs. The
// loop also stops once a pass adds nothing.
void TOpenFilesIndex::AddIncludes() {
    // Seeding with the open files' paths keeps an open document that is also included from being
    // read again from disk.
    std::set<std::string> known;
    for (const TFile& f : files_)
        if (const auto path = PathOfUri(f.File.Uri)) known.insert(*path);
    std::size_t from = 0;
    for (int depth = 0; depth < kIncludeDepth && from < files_.size(); ++depth) {
        // to is fixed before the pass because push_back extends files_. Elements are reached by
        // index because that growth can reallocate the vector.
        const std::size_t to = files_.size();
        for (std::size_t i = from; i < to; ++i) {
            const auto including = PathOfUri(files_[i].File.Uri);
            // Without a file path the relative INCLUDE names of that file cannot be resolved.
            if (!including) continue;
            TDocumentTokenSource source(*files_[i].File.Text, syn_);
            for (const TIncludeName& include : ListIncludes(source)) {
                const std::string path = ResolveInclude(*including, include.Name);
                // The path is recorded before the size and open checks, so a file that fails them
                // is not tried again, and an include cycle ends here.
                if (path.empty() || !known.insert(path).second) continue;
                struct stat st {};
                if (::stat(path.c_str(), &st) != 0 || st.st_size > kLargestInclude) continue;
                std::ifstream in(path, std::ios::binary);
                if (!in) continue;
                // The file is read whole and decoded as Latin-1, so any byte sequence gives text.
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                TFile file{{UriOfPath(path), std::make_shared<const TDocumentText>(TDocumentText::FromLatin1(bytes))},
                           {}};
                TDocumentTokenSource fileSource(*file.File.Text, syn_);
                file.Definitions = ListDefinitions(fileSource);
                files_.push_back(std::move(file));
            }
        }
        from = to;
    }
}

// Linear search by exact URI string. The pointer stays valid while the index lives, since files_
// does not change after the constructor.
const TIndexedFile* TOpenFilesIndex::File(const std::string& uri) const {
    for (const TFile& f : files_)
        if (f.File.Uri == uri) return &f.File;
    return nullptr;
}

TSymbolPlace TOpenFilesIndex::PlaceOf(const TFile& file, const TDefinition& d) const {
    return {file.File.Uri, file.File.Text, d.Line - 1, static_cast<std::size_t>(d.Column - 1), d.Name.size(), d.Name,
            d.Comment};
}

// Every definition with that exact name is returned, one place each.
std::vector<TSymbolPlace> TOpenFilesIndex::Definitions(std::string_view name) {
    std::vector<TSymbolPlace> places;
    for (const TFile& f : files_)
        for (const TDefinition& d : f.Definitions)
            if (d.Name == name) places.push_back(PlaceOf(f, d));
    return places;
}

// Token starts are used as they come, without the 1-based adjustment PlaceOf applies. Each place
// carries the searched name and no comment.
std::vector<TSymbolPlace> TOpenFilesIndex::Uses(std::string_view name) {
    std::vector<TSymbolPlace> places;
    for (const TFile& f : files_) {
        TDocumentTokenSource source(*f.File.Text, syn_);
        for (const TSourceToken& t : ListUses(source, name))
            places.push_back({f.File.Uri, f.File.Text, t.Line - 1, static_cast<std::size_t>(t.Start),
                              static_cast<std::size_t>(t.Length), std::string(name), {}});
    }
    return places;
}

// FilterDefinitions yields indices into each file's definition list, and those indices pick the
// definitions to place.
std::vector<TSymbolPlace> TOpenFilesIndex::Symbols(std::string_view filter) {
    std::vector<TSymbolPlace> places;
    for (const TFile& f : files_)
        for (const int i : FilterDefinitions(f.Definitions, filter))
            places.push_back(PlaceOf(f, f.Definitions[static_cast<std::size_t>(i)]));
    return places;
}

}  // namespace orbelin
