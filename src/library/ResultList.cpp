/*
 * Holds the Results panel's entries and the index of the one being stood on, and turns places
 * found in the library into entries by fetching each line's text: from the editor for the
 * document, from disk for every other file.
 */
#include "library/ResultList.h"

#include <algorithm>
#include <map>
#include <set>

#include "highlighter/HighlighterErrors.h"
#include "highlighter/KeywordFile.h"

namespace orbelin {

void TResultList::Clear(std::string title) {
    Title = std::move(title);
    results_.clear();
    current_ = -1;
}

// Counts distinct files through views of the entries' own strings; all entries of an untitled
// document share "" and count as one file.
std::size_t TResultList::FileCount() const {
    std::set<std::string_view> files;
    for (const TResult& r : results_) files.insert(r.File);
    return files.size();
}

// From -1 the first call gives 0; at the last entry it returns nothing and current_ stays put, so
// pressing F8 again at the end keeps the last entry.
std::optional<std::size_t> TResultList::Next() {
    if (current_ + 1 >= static_cast<int>(results_.size())) return std::nullopt;
    return static_cast<std::size_t>(++current_);
}

std::optional<std::size_t> TResultList::Previous() {
    // Returns nothing both at the first entry and before any (-1), without moving.
    if (current_ <= 0) return std::nullopt;
    return static_cast<std::size_t>(--current_);
}

std::vector<TResult> ResultsOf(const std::vector<TLibraryPlace>& places, int length, const std::string& documentFile,
                               const std::function<std::string_view(int line)>& documentLine) {
    std::vector<TResult> results;
    results.reserve(places.size());
    // The lines wanted of each file other than the document.
    std::map<std::string, std::map<int, std::string>> wanted;
    for (const TLibraryPlace& p : places) {
        results.push_back({p.File, p.Line, p.Column, length, {}, p.Definition});
        // Document lines come from the editor only when documentLine is given; otherwise the
        // document is read from disk like any other file. Touching the map entry records the
        // wanted line with empty text.
        if (p.File != documentFile || !documentLine) wanted[p.File][p.Line];
    }
    for (auto& [file, lines] : wanted) {
        try {
            TFileLines text(file);
            int n = 0;
            for (auto it = lines.begin(); it != lines.end();) {
                const std::string* line = text.NextLine();
                if (line == nullptr) break;
                if (++n == it->first) (it++)->second = *line;
            }
        } catch (const EFOpenError&) {
            // Gone or unreadable since it was indexed: the places stay, without their text.
        }
    }
    for (TResult& r : results) {
        if (r.File == documentFile && documentLine)
            r.LineText = std::string(documentLine(r.Line));
        else
            r.LineText = wanted[r.File][r.Line];
    }
    return results;
}

}  // namespace orbelin
