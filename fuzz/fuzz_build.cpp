// Fuzz target for what the build reads of the user's typing: the build command
// with its placeholders and the error pattern, and the output lines the
// pattern is matched against.
//
// Input: the first byte chooses what to check; the rest is split at the first
// LF into a command or pattern and the lines of output.
// - Commands: expanding placeholders never fails; a command without '%' comes
//   out as it went in; every placeholder becomes a reference, never a name.
// - Patterns: an expression either is refused with EErrorPattern or matches
//   every line in bounded time; an error it finds has a file and a line from
//   1. The ready-made patterns' scanners give what their expressions give.
//
// Built with clang, libFuzzer drives it. Otherwise main() below replays the
// files named on the command line, or with --smoke N runs N generated inputs.
// Saved inputs live in fuzz/corpus/<target>/ and are replayed by ctest.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "build/BuildCommand.h"
#include "build/ErrorPattern.h"

namespace {

using namespace orbelin;

void CheckCommand(const std::string& command) {
    const std::string line = ExpandPlaceholders(command);
    if (command.find('%') == std::string::npos) FUZZ_CHECK(line == command);
    // Each placeholder adds at most a quoted reference.
    FUZZ_CHECK(line.size() <= command.size() * 10 + 1);
}

void CheckPattern(const std::string& text, std::string_view output) {
    try {
        const TErrorPattern pattern(text);
        TBuildError error;
        for (std::size_t start = 0; start <= output.size();) {
            std::size_t end = output.find('\n', start);
            if (end == std::string_view::npos) end = output.size();
            const std::string_view line = output.substr(start, end - start);
            if (pattern.MatchInto(line, error)) FUZZ_CHECK(!error.File.empty() && error.Line >= 1 && error.Column >= 0);
            start = end + 1;
        }
    } catch (const EErrorPattern&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const unsigned options = size > 0 ? data[0] : 0;
    const std::string_view bytes = size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
    const std::size_t newline = bytes.find('\n');
    const std::string first(bytes.substr(0, newline));
    const std::string_view rest = newline == std::string_view::npos ? "" : bytes.substr(newline + 1);
    switch (options % 3) {
    case 0: CheckCommand(std::string(bytes)); break;
    case 1: CheckPattern(first, rest); break;
    default:
        for (const char* ready : {TErrorPattern::kGnuPattern, TErrorPattern::kParenPattern}) {
            const TErrorPattern scanner(ready), regex(ready, TErrorPattern::TEngine::Regex);
            for (std::size_t start = 0; start <= bytes.size();) {
                std::size_t end = bytes.find('\n', start);
                if (end == std::string_view::npos) end = bytes.size();
                const std::string_view line = bytes.substr(start, end - start);
                FUZZ_CHECK(scanner.Match(line) == regex.Match(line));
                start = end + 1;
            }
        }
        break;
    }
    return 0;
}

#ifndef ORBELIN_LIBFUZZER

#include "ReplayMain.h"

namespace {

// Commands made of quotes, substitutions and placeholders; patterns made of
// groups, classes and repetitions; output lines made of what they look for.
std::string GenerateInput(std::mt19937& rng) {
    static const char* const kCommandPieces[] = {"%f", "%d", "%n", "%%", "%", "'", "\"", "`", "$(", ")", "${", "}",
                                                 "\\", "#", " ", "\n", "(", "sh -c ", "echo", "x"};
    static const char* const kPatternPieces[] = {"(?<file>", "(?<line>", "(?<column>", "(?<message>", "(?P<file>",
                                                 "(", ")", "[", "]", "[^", "\\d+", "\\s*", "\\S", ".", ".*", "+",
                                                 "*", "?", "|", "^", "$", ":", "a", "\\1", "(?=", "[[:alpha:]]"};
    static const char* const kLinePieces[] = {"a", "aa", ".s", ":", "1", "12", "(", ")", ",", " ", "\t", "\r", "X",
                                              "\xe9", "C:\\", "/"};
    auto pick = [&](auto& array) { return array[rng() % std::size(array)]; };
    const unsigned kind = rng() % 3;
    std::string input(1, static_cast<char>(kind));
    if (kind == 0) {
        for (std::size_t i = rng() % 24; i > 0; --i) input += pick(kCommandPieces);
        return input;
    }
    if (kind == 1) {
        for (std::size_t i = rng() % 16; i > 0; --i) input += pick(kPatternPieces);
        input += '\n';
    }
    for (std::size_t lines = rng() % 6; lines > 0; --lines) {
        for (std::size_t i = rng() % 20; i > 0; --i) input += pick(kLinePieces);
        input += '\n';
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    return orbelin::fuzz::ReplayMain(argc, argv, "fuzz_build", GenerateInput);
}

#endif
