#pragma once
// TBuildOutput: what one build printed, as the output panel shows it and as
// Next Error walks it. The command line comes first, then the lines of standard
// output and standard error as they arrive (each stream's partial line waits
// for its end), then the closing status. Lines that the error pattern matches
// become errors, their file names taken from the working folder when relative.
//
// It holds at most kMaxLines lines and about kMaxBytes of text, dropping the
// oldest and counting them, and splits lines longer than
// TErrorPattern::kMaxLineLength, so that a build printing without end costs a
// bounded amount of memory. Errors are kept in output order (the first
// kMaxErrors of them) even after their lines are dropped. Qt-free.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "build/ErrorPattern.h"

namespace orbelin {

enum class TOutputKind { Command, Output, ErrorStream, Status };

struct TOutputLine {
    std::string Text;  // the bytes as printed, without the line break
    TOutputKind Kind = TOutputKind::Output;
    int Error = -1;    // the index of its error, or -1
};

struct TErrorEntry {
    TBuildError Error;
    std::filesystem::path Path;  // the file, made absolute from the working folder
    std::uint64_t OutputLine = 0;  // the line's number in the whole output, from 0
};

class TBuildOutput {
public:
    static constexpr std::size_t kMaxLines = 100000;
    static constexpr std::size_t kMaxBytes = std::size_t{48} << 20;
    static constexpr std::size_t kMaxErrors = 100000;

    // Forgets the last build and starts with the command line.
    void Begin(const std::string& commandLine, const TErrorPattern& pattern,
               const std::filesystem::path& workingFolder);
    void Append(std::string_view bytes, bool standardError);
    // The end of the output: partial lines are completed, then the status line.
    void End(const std::string& status);

    // Lines kept, oldest first; Dropped() lines came before them.
    std::size_t LineCount() const { return lines_.size(); }
    const TOutputLine& Line(std::size_t i) const { return lines_[i]; }
    std::uint64_t Dropped() const { return dropped_; }
    std::size_t Bytes() const { return bytes_; }
    // Grows with every line added, so a view knows when to repaint.
    std::uint64_t Revision() const { return dropped_ + lines_.size(); }

    const std::vector<TErrorEntry>& Errors() const { return errors_; }
    const std::filesystem::path& WorkingFolder() const { return workingFolder_; }
    // Errors past kMaxErrors: counted, not listed.
    std::uint64_t ErrorsNotListed() const { return errorsNotListed_; }

    // Next Error and Previous Error: the index of the error to go to, or
    // nothing at either end. The current error is -1 before the first.
    std::optional<std::size_t> Next();
    std::optional<std::size_t> Previous();
    int Current() const { return current_; }
    void SetCurrent(std::size_t error) { current_ = static_cast<int>(error); }

private:
    void AddLine(std::string_view text, TOutputKind kind);
    void Take(std::string_view bytes, std::string& pending, TOutputKind kind);

    std::optional<TErrorPattern> pattern_;
    TBuildError scratch_;  // each line is matched into it
    std::filesystem::path workingFolder_;
    std::deque<TOutputLine> lines_;
    std::uint64_t dropped_ = 0;
    std::size_t bytes_ = 0;
    std::string pendingOut_, pendingErr_;
    std::vector<TErrorEntry> errors_;
    std::uint64_t errorsNotListed_ = 0;
    int current_ = -1;
};

// A file named by the build output, from the working folder when relative.
std::filesystem::path ErrorFilePath(const std::string& file, const std::filesystem::path& workingFolder);

}  // namespace orbelin
