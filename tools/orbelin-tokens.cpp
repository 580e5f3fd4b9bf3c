// orbelin-tokens: prints how the highlighter cuts a file into tokens.
//
//   orbelin-tokens [--rpl-keys FILE] [--asm-keys FILE] [--base-range N] FILE
//   orbelin-tokens --help | --version
//
// The keyword files default to rplkeys.tok and asmkeys.tok, found as the
// editor finds them (KeywordFileSearch.h). The file is read, scanned and listed
// a line at a time, so the tool's memory does not grow with the file. Only the listing goes to stdout; notices
// and errors go to stderr. Exit status 0, or 2 when the file cannot be read or
// the command line is wrong.

#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "common/ProgramVersion.h"
#include "KeywordOptions.h"
#include "OpenError.h"
#include "highlighter/KeywordFile.h"
#include "highlighter/TktRPLsyn.h"
#include "highlighter/TokenDump.h"

namespace {

constexpr int kFailure = 2;
constexpr const char* kUsage = "usage: orbelin-tokens [--rpl-keys FILE] [--asm-keys FILE] [--base-range N] FILE";

int Usage(const std::string& problem) {
    std::cerr << "orbelin-tokens: " << problem << '\n' << kUsage << '\n';
    return kFailure;
}

int Help() {
    std::cout << kUsage << "\n\n"
              << "Prints how Orbelin's highlighter cuts FILE into tokens: a line\n"
              << "'line <index> <state>' per text line, then '<start> <length> <kind>'\n"
              << "per token.\n\n"
              << "  --rpl-keys FILE   RPL keyword file (default: rplkeys.tok, found as the editor finds it)\n"
              << "  --asm-keys FILE   assembler keyword file (default: asmkeys.tok, likewise)\n"
              << "  --base-range N    range at the first line: 0 RPL, 1 assembler, 2 comment, 3 string\n"
              << "  --help            show this text and exit\n"
              << "  --version         show the version and exit\n";
    return std::cout.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    orbelin::TKeywordOptions keywords;
    int baseRange = orbelin::rsRPL;
    std::string fileName;
    bool haveFile = false;

    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg == "--help") return Help();
        if (!optionsEnded && arg == "--version") {
            std::cout << "orbelin-tokens (Orbelin) " << orbelin::kProgramVersion << '\n';
            return std::cout.flush() ? 0 : 1;
        }
        const bool takesValue = orbelin::TKeywordOptions::IsOption(arg) || arg == "--base-range";
        if (!optionsEnded && takesValue) {
            if (i + 1 >= argc) return Usage(std::string(arg) + " needs a value");
            const std::string value = argv[++i];
            if (orbelin::TKeywordOptions::IsOption(arg)) {
                keywords.Take(arg, value);
            } else if (value.size() == 1 && value[0] >= '0' && value[0] <= '3') {
                baseRange = value[0] - '0';
            } else {
                return Usage("--base-range takes 0, 1, 2 or 3, not '" + value + "'");
            }
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option '" + std::string(arg) + "'");
        }
        if (haveFile) return Usage("only one file, please");
        fileName = argv[i];
        haveFile = true;
    }
    if (!haveFile) return Usage("no file given");

    // Opened before the keyword files are read, so that a file that cannot be
    // read is the only thing said.
    std::optional<orbelin::TFileLines> file;
    try {
        file.emplace(fileName);
    } catch (const std::exception& error) {
        std::cerr << "orbelin-tokens: " << orbelin::OpenErrorText(error) << '\n';
        return kFailure;
    }

    orbelin::TktRPLsyn highlighter;  // no message sink: notices go to stderr
    highlighter.SetBaseRange(static_cast<orbelin::TRangeState>(baseRange));
    keywords.Load(highlighter, "orbelin-tokens");

    std::ios::sync_with_stdio(false);
    try {
        orbelin::DumpFileTokens(highlighter, *file, std::cout);
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "orbelin-tokens: " << orbelin::OpenErrorText(error) << '\n';
        return kFailure;
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "orbelin-tokens: cannot write the listing\n";
        return kFailure;
    }
    return 0;
}
