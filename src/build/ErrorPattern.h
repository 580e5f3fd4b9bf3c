#pragma once
// TErrorPattern: which lines of a build's output name an error, and where. The
// pattern is a regular expression (ECMAScript syntax) with the named groups
// file and line, and optionally column and message; a line is an error when
// the expression matches in it and its line number is at least 1. A parsed
// error is a plain value that the editor jumps to and a test can build by hand.
//
// Two ready-made patterns cover most tool chains: kGnuPattern for
// "file:line: message" and "file:line:column: message" (compilers, assemblers,
// our own checker), kParenPattern for "file(line): message" and
// "file(line,column): message". Both also take Windows paths ("C:\src\a.s").
// They are matched by hand-written scanners that give exactly what the
// expression gives (tests compare the two on many lines), because build output
// can be millions of lines and the window must keep up with it.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace orbelin {

struct TBuildError {
    std::string File;     // as the output names it
    int Line = 0;         // from 1
    int Column = 0;       // from 1; 0 when the output gives none
    std::string Message;
    bool operator==(const TBuildError&) const = default;
};

// An expression that cannot serve as an error pattern; what() says why.
class EErrorPattern : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TErrorPattern {
public:
    static constexpr const char* kGnuPattern =
        R"(^(?<file>(?:[A-Za-z]:[\\/])?[^:\s][^:]*):(?<line>\d+):(?:(?<column>\d+):)?\s*(?<message>.*)$)";
    static constexpr const char* kParenPattern =
        R"(^(?<file>[^(\s][^(]*)\((?<line>\d+)(?:,(?<column>\d+))?\)\s*:\s*(?<message>.*)$)";
    // Lines longer than this are never errors (the output panel splits longer ones).
    static constexpr std::size_t kMaxLineLength = 4096;

    // How a line is matched: Auto takes the hand-written scanner for a
    // ready-made pattern; Regex always the expression (for comparing the two).
    enum class TEngine { Auto, Regex };

    // Throws EErrorPattern with the reason.
    explicit TErrorPattern(const std::string& text = kGnuPattern, TEngine engine = TEngine::Auto);

    // Why text cannot be an error pattern, or nothing when it can.
    static std::optional<std::string> Problem(const std::string& text);

    std::optional<TBuildError> Match(std::string_view line) const;
    // As Match, into error, whose strings keep their room from one line to the
    // next: what a loop over millions of lines uses. False (error unspecified)
    // when the line is no error.
    bool MatchInto(std::string_view line, TBuildError& error) const;
    const std::string& Text() const { return text_; }

private:
    enum class TKind { Gnu, Paren, Regex };
    std::string text_;
    TKind kind_ = TKind::Regex;
    std::shared_ptr<const re2::RE2> regex_;  // shared by copies: matching does not change it
    int fileGroup_ = 0, lineGroup_ = 0, columnGroup_ = 0, messageGroup_ = 0;
};

}  // namespace orbelin
