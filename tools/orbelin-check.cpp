// orbelin-check: the structure check of Orbelin's Tools menu, for scripts and
// other editors.
//
//   orbelin-check [--rpl-keys FILE] [--asm-keys FILE] FILE...
//   orbelin-check --help | --version
//
// Each file is read, scanned and checked a line at a time (only the open
// delimiters are held), and its first problem is printed as
// FILE:LINE:COLUMN: MESSAGE, the message being the check's own. Exit status 0
// when every file is balanced, 1 when any has a problem, 2 when the command
// line is wrong or a file cannot be read (the reason goes to stderr).

#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KeywordOptions.h"
#include "OpenError.h"
#include "common/ProgramVersion.h"
#include "highlighter/KeywordFile.h"
#include "highlighter/TktRPLsyn.h"
#include "structure/StreamTokenSource.h"
#include "structure/StructureCheck.h"

namespace {

constexpr int kBalanced = 0;
constexpr int kProblem = 1;
constexpr int kFailure = 2;
constexpr const char* kUsage = "usage: orbelin-check [--rpl-keys FILE] [--asm-keys FILE] FILE...";

int Usage(const std::string& problem) {
    std::cerr << "orbelin-check: " << problem << '\n' << kUsage << '\n';
    return kFailure;
}

int Help() {
    std::cout << kUsage << "\n\n"
              << "Checks the structure of each FILE as Orbelin's Tools > Check Structure does\n"
              << "(secondaries, lists, UNIT, SYMBOL and assembler blocks; comments and strings\n"
              << "never count) and prints its first problem as FILE:LINE:COLUMN: MESSAGE.\n"
              << "Prints nothing for a balanced file.\n\n"
              << "  --rpl-keys FILE   RPL keyword file (default: rplkeys.tok, found as the editor finds it)\n"
              << "  --asm-keys FILE   assembler keyword file (default: asmkeys.tok, likewise)\n"
              << "  --help            show this text and exit\n"
              << "  --version         show the version and exit\n\n"
              << "Exit status: 0 when every file is balanced, 1 when any has a problem,\n"
              << "2 when the command line is wrong or a file cannot be read.\n";
    return std::cout.flush() ? 0 : 1;
}

// Checks one file; prints its problem. Returns its exit status.
int CheckFile(const std::string& fileName, const orbelin::TktRPLsyn& keywords) {
    try {
        orbelin::TFileLines file(fileName);
        orbelin::TStreamTokenSource source([&file] { return file.NextLine(); });
        source.Highlighter().RplKeys() = keywords.RplKeys();
        source.Highlighter().AsmKeys() = keywords.AsmKeys();
        const orbelin::TStructureReport report = orbelin::CheckStructure(source);
        if (!report.Problem) return kBalanced;
        const orbelin::TStructureProblem& problem = *report.Problem;
        // Columns count from 1, a byte each (a tab too), as the editor's caret does.
        std::cout << fileName << ':' << problem.At.Line << ':' << problem.At.Start + 1 << ": " << problem.Text << '\n';
        return kProblem;
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "orbelin-check: " << orbelin::OpenErrorText(error) << '\n';
        return kFailure;
    }
}

}  // namespace

int main(int argc, char** argv) {
    orbelin::TKeywordOptions keywords;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg == "--help") return Help();
        if (!optionsEnded && arg == "--version") {
            std::cout << "orbelin-check (Orbelin) " << orbelin::kProgramVersion << '\n';
            return std::cout.flush() ? 0 : 1;
        }
        if (!optionsEnded && orbelin::TKeywordOptions::IsOption(arg)) {
            if (i + 1 >= argc) return Usage(std::string(arg) + " needs a value");
            keywords.Take(arg, argv[++i]);
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option '" + std::string(arg) + "'");
        }
        files.emplace_back(arg);
    }
    if (files.empty()) return Usage("no file given");

    // No structure word depends on the keyword lists, so keyword files that
    // are simply not there are passed over in silence; named ones are read as
    // the editor reads them.
    orbelin::TktRPLsyn keywordLists;
    keywords.Load(keywordLists, "orbelin-check", true);

    std::ios::sync_with_stdio(false);
    int status = kBalanced;
    for (const std::string& file : files) status = std::max(status, CheckFile(file, keywordLists));
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "orbelin-check: cannot write the problems found\n";
        return kFailure;
    }
    return status;
}
