/*
 * Collects one build's output as lines. Begin resets everything and records the command. Append
 * feeds raw chunks for each stream through Take, which cuts them at newlines and at the length
 * limit, and End flushes partial lines and adds the status. Every finished line passes through
 * AddLine, which matches it against the pattern, records errors with absolute line numbers and
 * drops the oldest lines to stay within the limits.
 */
#include "build/BuildOutput.h"

#include <cstring>

namespace orbelin {

namespace {
// What a kept line costs beyond its text (the deque's slot, the string).
constexpr std::size_t kLineOverhead = sizeof(TOutputLine);
}  // namespace

// Example: ../lib/x.c from /w/build becomes /w/lib/x.c. An absolute name is only normalized.
std::filesystem::path ErrorFilePath(const std::string& file, const std::filesystem::path& workingFolder) {
    std::filesystem::path path(file);
    if (path.is_relative()) path = workingFolder / path;
    return path.lexically_normal();
}

void TBuildOutput::Begin(const std::string& commandLine, const TErrorPattern& pattern,
                         const std::filesystem::path& workingFolder) {
    pattern_.emplace(pattern);
    workingFolder_ = workingFolder;
    lines_.clear();
    dropped_ = 0;
    bytes_ = 0;
    pendingOut_.clear();
    pendingErr_.clear();
    errors_.clear();
    errorsNotListed_ = 0;
    current_ = -1;
    AddLine(commandLine, TOutputKind::Command);
}

void TBuildOutput::Append(std::string_view bytes, bool standardError) {
    // Each stream has its own pending text, so interleaved chunks never join one stream's partial
    // line to the other's.
    if (standardError)
        Take(bytes, pendingErr_, TOutputKind::ErrorStream);
    else
        Take(bytes, pendingOut_, TOutputKind::Output);
}

void TBuildOutput::Take(std::string_view bytes, std::string& pending, TOutputKind kind) {
    constexpr std::size_t kMax = TErrorPattern::kMaxLineLength;
    while (!bytes.empty()) {
        const void* found = std::memchr(bytes.data(), '\n', bytes.size());
        const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                                      : bytes.size();
        std::string_view piece = bytes.substr(0, end);
        // A line too long to keep whole goes out in pieces of kMax bytes.
        while (pending.size() + piece.size() > kMax) {
            const std::size_t room = kMax - pending.size();
            if (pending.empty()) {
                AddLine(piece.substr(0, room), kind);
            } else {
                pending.append(piece.substr(0, room));
                AddLine(pending, kind);
                pending.clear();
            }
            piece.remove_prefix(room);
        }
        if (!found) {
            pending.append(piece);
            return;
        }
        if (pending.empty()) {
            AddLine(piece, kind);
        } else {
            pending.append(piece);
            AddLine(pending, kind);
            pending.clear();
        }
        // end + 1 skips the newline, and two newlines in a row yield an empty line.
        bytes.remove_prefix(end + 1);
    }
}

void TBuildOutput::End(const std::string& status) {
    if (!pendingOut_.empty()) AddLine(pendingOut_, TOutputKind::Output);
    if (!pendingErr_.empty()) AddLine(pendingErr_, TOutputKind::ErrorStream);
    pendingOut_.clear();
    pendingErr_.clear();
    AddLine(status, TOutputKind::Status);
}

void TBuildOutput::AddLine(std::string_view text, TOutputKind kind) {
    // DOS tools end their lines with CR LF.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    TOutputLine line;
    line.Text = std::string(text);
    line.Kind = kind;
    // Only stream lines are matched, so the command and status lines never become errors.
    if ((kind == TOutputKind::Output || kind == TOutputKind::ErrorStream) && pattern_) {
        if (pattern_->MatchInto(text, scratch_)) {
            if (errors_.size() < kMaxErrors) {
                line.Error = static_cast<int>(errors_.size());
                TErrorEntry entry;
                entry.Path = ErrorFilePath(scratch_.File, workingFolder_);
                entry.Error = scratch_;
                // This is the line's absolute number, counted before the push, so it survives
                // later drops. With 30 lines dropped and 5 kept, it is 35.
                entry.OutputLine = dropped_ + lines_.size();
                errors_.push_back(std::move(entry));
            } else {
                // Errors past the limit leave Error at -1, so their lines are not marked.
                ++errorsNotListed_;
            }
        }
    }
    bytes_ += line.Text.size() + kLineOverhead;
    lines_.push_back(std::move(line));
    // The newest line is kept even if it alone exceeds kMaxBytes. dropped_ keeps the numbering
    // absolute.
    while (lines_.size() > kMaxLines || (bytes_ > kMaxBytes && lines_.size() > 1)) {
        bytes_ -= lines_.front().Text.size() + kLineOverhead;
        lines_.pop_front();
        ++dropped_;
    }
}

std::optional<std::size_t> TBuildOutput::Next() {
    // From -1 the first call gives 0. At the last error it gives nothing and leaves current_
    // unchanged. Previous likewise gives nothing from 0 or -1.
    if (current_ + 1 >= static_cast<int>(errors_.size())) return std::nullopt;
    return static_cast<std::size_t>(++current_);
}

std::optional<std::size_t> TBuildOutput::Previous() {
    if (current_ <= 0) return std::nullopt;
    return static_cast<std::size_t>(--current_);
}

}  // namespace orbelin
