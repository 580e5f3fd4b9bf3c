/*
 * Implements Find in Files. Run first gathers the files to search by walking a folder, recursively
 * or not, and keeping the regular files whose names fit the split patterns. It then reads each
 * file whole into one reused buffer, skips files that are unreadable or contain a NUL byte, and
 * scans the rest with memmem or a case-ignoring finder. TLineCounter turns each match offset into
 * a line number and the line's bounds, moving only forward, so matches must be visited in
 * increasing order. Each file's matches are handed to found before the next file is read.
 */
#include "library/FindInFiles.h"

#include <fnmatch.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "common/CaseFold.h"
#include "common/RegularFile.h"
#include "common/TextFind.h"
#include "common/TextLines.h"
#include "common/WorkProgress.h"
#include "library/LibraryFiles.h"

namespace orbelin {

namespace {

// The appended ';' flushes the last pattern. Runs of separators produce no empty patterns, so
// "*.s; ,*.h" gives "*.s" and "*.h", and an all-blank string gives none.
std::vector<std::string> SplitPatterns(const std::string& patterns) {
    std::vector<std::string> list;
    std::string pattern;
    for (const char c : patterns + ";") {
        if (c == ';' || c == ',' || c == ' ' || c == '\t') {
            if (!pattern.empty()) list.push_back(std::move(pattern));
            pattern.clear();
        } else {
            pattern += c;
        }
    }
    return list;
}

// With no patterns every name fits; otherwise the name must match at least one pattern under
// fnmatch with case folded.
bool Fits(const std::string& name, const std::vector<std::string>& patterns) {
    if (patterns.empty()) return true;
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return ::fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0; });
}

// The files to search, in byte order of their paths.
std::vector<std::string> FilesToSearch(const TFindInFiles& find) {
    namespace fs = std::filesystem;
    const std::vector<std::string> patterns = SplitPatterns(find.Patterns);
    std::vector<std::string> files;
    // ec stops the walk at the first error from opening or advancing. The files gathered until
    // then are still searched.
    std::error_code ec;
    auto take = [&](const fs::directory_entry& entry) {
        // An error asking for the entry's kind only makes it not a regular file, so the entry is
        // skipped rather than ending the walk.
        std::error_code kindError;
        // Links to files are followed; FIFOs, devices and sockets are not files to search.
        if (!entry.is_regular_file(kindError)) return;
        if (Fits(entry.path().filename().string(), patterns)) files.push_back(entry.path().string());
    };
    // An empty folder means the working folder.
    const fs::path folder = find.Folder.empty() ? fs::path(".") : fs::path(find.Folder);
    if (find.Subfolders) {
        // Folders that cannot be opened are passed over instead of failing. Without
        // follow_directory_symlink, links to folders are not descended into.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) take(*it);
    } else {
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) take(*it);
    }
    // Sorting puts the paths in byte order, whatever order the folders list them in.
    std::sort(files.begin(), files.end());
    return files;
}

// Reads a whole file into buffer; false when it cannot be read.
bool ReadWhole(const std::string& path, std::string& buffer) {
    // Clearing keeps the buffer's capacity, so it grows only when a file is bigger than every file
    // before it.
    buffer.clear();
    TRegularFileBlocks file(path, 1u << 20, false);
    // The status is checked again after the loop, so a read that stops partway counts as
    // unreadable rather than being searched in part.
    if (file.Result().status != TRegularFileRead::TStatus::Read) return false;
    if (buffer.capacity() < file.Size()) buffer.reserve(static_cast<std::size_t>(file.Size()));
    for (std::string_view piece = file.Next(); !piece.empty(); piece = file.Next()) buffer.append(piece);
    return file.Result().status == TRegularFileRead::TStatus::Read;
}

// Walks a text's lines forward to the places of matches: which line a byte
// is on, and where that line starts and ends.
class TLineCounter {
public:
    // When the text has no CR, LF alone ends lines and memchr can find them; otherwise
    // FindLineBreak has to handle CR LF and a lone CR.
    explicit TLineCounter(std::string_view text) : text_(text), onlyLf_(text.find('\r') == std::string_view::npos) {}

    // Moves on to the line that byte at (not before the last one asked) is on.
    void MoveTo(std::size_t at) {
        if (onlyLf_) {
            while (const void* lf = ::memchr(text_.data() + pos_, '\n', at - pos_)) {
                ++line_;
                lineStart_ = static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data()) + 1;
                pos_ = lineStart_;
            }
        } else {
            for (;;) {
                // Only the text before at is searched, so a break at or past at leaves at on the
                // current line.
                const TLineBreak b = FindLineBreak(text_.substr(0, at), pos_);
                if (b.At >= at) break;
                ++line_;
                lineStart_ = b.Next;
                pos_ = b.Next;
            }
        }
        // pos_ moves to at even when no break was passed, so the next call searches only from
        // here. Calls must therefore come in non-decreasing order of at.
        pos_ = at;
    }
    int Line() const { return line_; }
    std::size_t LineStart() const { return lineStart_; }
    // Searches the whole text from from, so the line's end can lie past the match.
    std::size_t LineEnd(std::size_t from) const { return FindLineBreak(text_, from).At; }

private:
    std::string_view text_;
    bool onlyLf_;
    std::size_t pos_ = 0;
    std::size_t lineStart_ = 0;
    int line_ = 1;
};

}  // namespace

// Joins "*." and each extension with ';', giving "*.s;*.sou;*.hp;*.h;*.a;*.asm".
std::string TFindInFiles::DefaultPatterns() {
    std::string patterns;
    for (const std::string& e : LibraryExtensions()) patterns += (patterns.empty() ? "*." : ";*.") + e;
    return patterns;
}

bool FileNameFits(const std::string& name, const std::string& patterns) { return Fits(name, SplitPatterns(patterns)); }

TFindInFilesCounts TFindInFiles::Run(const std::function<void(TFileMatches&&)>& found, TWorkProgress* progress) const {
    TWork work(progress, "Searching the files...");
    TFindInFilesCounts counts;
    // An occurrence never spans a line break, so a text with one finds nothing.
    if (Text.empty() || Text.find_first_of("\r\n") != std::string::npos) return counts;
    // Without MatchCase the pattern is folded once here, and the same folded pattern is used for
    // every file.
    const std::string pattern = MatchCase ? Text : FoldCase(Text);
    const std::vector<std::string> files = FilesToSearch(*this);
    std::string buffer;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Progress counts files, not bytes. Step may throw EWorkCancelled, which ends the search
        // after the files already handed to found.
        work.Step(i, files.size());
        if (!ReadWhole(files[i], buffer)) {
            ++counts.UnreadableFiles;
            continue;
        }
        // A NUL byte anywhere makes the file binary: it is counted, but it is neither searched nor
        // counted as searched.
        if (::memchr(buffer.data(), '\0', buffer.size())) {
            ++counts.BinaryFiles;
            continue;
        }
        ++counts.FilesSearched;
        const std::string_view text = buffer;
        TFileMatches matches{files[i], {}};
        TLineCounter lines(text);
        // The loop stops once fewer bytes remain than a whole match needs.
        for (std::size_t from = 0; from + pattern.size() <= text.size();) {
            std::size_t at;
            if (MatchCase) {
                const void* hit = ::memmem(text.data() + from, text.size() - from, pattern.data(), pattern.size());
                at = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
            } else {
                // FindIgnoringCase is given only the rest of the text, so its offset is made
                // absolute by adding from.
                at = FindIgnoringCase(text.substr(from), pattern, true);
                if (at != std::string_view::npos) at += from;
            }
            if (at == std::string_view::npos) break;
            lines.MoveTo(at);
            const std::size_t lineStart = lines.LineStart();
            const std::size_t lineEnd = lines.LineEnd(at);
            const std::size_t after = at + pattern.size();
            // A whole word needs a line start or a delimiter just before it, and the line's end or
            // a delimiter just after it. A rejected hit resumes one byte later, so a later hit
            // that overlaps it can still be found.
            if (WholeWords && !((at == lineStart || IsWholeWordDelimiter(static_cast<unsigned char>(text[at - 1]))) &&
                                (after >= lineEnd || IsWholeWordDelimiter(static_cast<unsigned char>(text[after]))))) {
                from = at + 1;
                continue;
            }
            // The column is the byte offset within the line plus one. Each match copies its whole
            // line, so a line with several matches is copied once per match.
            matches.Matches.push_back({lines.Line(), static_cast<int>(at - lineStart) + 1,
                                       static_cast<int>(pattern.size()),
                                       std::string(text.substr(lineStart, lineEnd - lineStart))});
            // An accepted match resumes after its own end, so matches never overlap: "aa" in
            // "aaaa" is found at columns 1 and 3.
            from = after;
        }
        // A file without matches is neither reported nor counted as matched.
        if (matches.Matches.empty()) continue;
        counts.Matches += static_cast<int>(matches.Matches.size());
        ++counts.FilesMatched;
        if (found) found(std::move(matches));
    }
    return counts;
}

}  // namespace orbelin
