#pragma once
// Find in Files: a text looked for in every file of a folder whose name fits
// the patterns, as Find looks for it in the editor (match case, whole words;
// an occurrence never spans a line break, and lines end at CR LF, CR or LF).
//
// A host fills in a TFindInFiles and calls Run, on any thread; each file with
// matches is handed to the host as soon as it has been searched, in byte order
// of the paths, and the counts come at the end. Files are read as the editor
// reads them, but whole, block by block into one buffer reused from file to
// file: a file with a NUL byte is binary and passed over (and counted), as
// are files that cannot be read, FIFOs, devices and sockets; links to files
// are followed, links to folders are not (no loop). The search tells progress
// (files searched of files found) and stops with EWorkCancelled when it says
// so, having handed over the files searched until then.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orbelin {

class TWorkProgress;

struct TFileMatch {
    int Line = 0;    // 1-based
    int Column = 0;  // 1-based byte column
    int Length = 0;  // bytes
    std::string LineText;  // the whole line, without its break

    friend bool operator==(const TFileMatch&, const TFileMatch&) = default;
};

struct TFileMatches {
    std::string File;  // the folder's path joined with the file's path below it
    std::vector<TFileMatch> Matches;
};

struct TFindInFilesCounts {
    int Matches = 0;
    int FilesMatched = 0;
    int FilesSearched = 0;
    int BinaryFiles = 0;      // passed over: a NUL byte in them
    int UnreadableFiles = 0;  // passed over: could not be opened or read
};

struct TFindInFiles {
    std::string Text;  // matched as entered; an empty text finds nothing
    bool MatchCase = false;
    bool WholeWords = false;
    std::string Folder;
    // Patterns for file names (not paths), "*" and "?" and "[...]" as the
    // shell has them, case ignored, separated by ';', ',' or blanks; none
    // means every file. DefaultPatterns() gives the library's extensions.
    std::string Patterns = DefaultPatterns();
    bool Subfolders = true;

    static std::string DefaultPatterns();

    // Searches; found hears of each file with matches. Throws
    // EWorkCancelled when progress says stop.
    TFindInFilesCounts Run(const std::function<void(TFileMatches&&)>& found, TWorkProgress* progress = nullptr) const;
};

// Whether a file name fits patterns, as TFindInFiles::Patterns reads them.
bool FileNameFits(const std::string& name, const std::string& patterns);

}  // namespace orbelin
