#pragma once
// TResultList: the entries of the Results panel (Find Uses, Find in Files),
// each a place in a file with its line's text and the word or match marked,
// and the entry F8 and Shift+F8 stand on. Qt-free; the panel shows it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/LibraryIndex.h"

namespace orbelin {

struct TResult {
    std::string File;  // a library path; "" for an untitled document
    int Line = 0;      // 1-based
    int Column = 0;    // 1-based byte column
    int Length = 0;    // bytes marked from Column
    std::string LineText;
    bool Definition = false;

    friend bool operator==(const TResult&, const TResult&) = default;
};

class TResultList {
public:
    // What the list holds ("Uses of 'X'", "Find in Files: 'x'"), for its panel.
    std::string Title;

    void Clear(std::string title);
    void Add(TResult result) { results_.push_back(std::move(result)); }
    const std::vector<TResult>& Results() const { return results_; }
    std::size_t FileCount() const;

    // The entry to go to next or before, or nothing at either end. The
    // current entry is -1 before the first.
    std::optional<std::size_t> Next();
    std::optional<std::size_t> Previous();
    int Current() const { return current_; }
    void SetCurrent(std::size_t entry) { current_ = static_cast<int>(entry); }

private:
    std::vector<TResult> results_;
    int current_ = -1;
};

// The places of a word in the library as results, with the text of their
// lines (the index keeps none): the lines of documentFile come from
// documentLine (the editor's text, saved or not), those of other files from
// disk, each file read once, a line at a time. A line that cannot be read is
// left empty.
std::vector<TResult> ResultsOf(const std::vector<TLibraryPlace>& places, int length, const std::string& documentFile,
                               const std::function<std::string_view(int line)>& documentLine);

}  // namespace orbelin
