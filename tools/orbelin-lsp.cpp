// orbelin-lsp: what Orbelin knows about System RPL, for every editor that
// speaks the Language Server Protocol.
//
//   orbelin-lsp [--rpl-keys FILE] [--asm-keys FILE]
//   orbelin-lsp --help | --version
//
// Speaks LSP 3.17 (JSON-RPC with Content-Length framing) on standard input and
// output; logs go to standard error. Exit status 0 after shutdown and exit, 1
// when the client ends otherwise, 2 when the command line is wrong.

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <string_view>

#include "KeywordOptions.h"
#include "common/ProgramVersion.h"
#include "lsp/LspConnection.h"

namespace {

constexpr int kFailure = 2;
constexpr const char* kUsage = "usage: orbelin-lsp [--rpl-keys FILE] [--asm-keys FILE]";

int Usage(const std::string& problem) {
    std::cerr << "orbelin-lsp: " << problem << '\n' << kUsage << '\n';
    return kFailure;
}

int Help() {
    std::cout << kUsage << "\n\n"
              << "A language server for System RPL: editors that speak the Language Server\n"
              << "Protocol start it and talk to it on standard input and output. It answers\n"
              << "with the structure check as diagnostics, definitions, uses, symbols,\n"
              << "folding ranges, semantic tokens, hover and completion.\n\n"
              << "  --rpl-keys FILE   RPL keyword file (default: rplkeys.tok, found as the editor finds it)\n"
              << "  --asm-keys FILE   assembler keyword file (default: asmkeys.tok, likewise)\n"
              << "  --help            show this text and exit\n"
              << "  --version         show the version and exit\n\n"
              << "The client's initializationOptions rplKeys and asmKeys name keyword files too.\n";
    return std::cout.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    orbelin::TKeywordOptions keywords;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") return Help();
        if (arg == "--version") {
            std::cout << "orbelin-lsp (Orbelin) " << orbelin::kProgramVersion << '\n';
            return std::cout.flush() ? 0 : 1;
        }
        if (orbelin::TKeywordOptions::IsOption(arg)) {
            if (i + 1 >= argc) return Usage(std::string(arg) + " needs a value");
            keywords.Take(arg, argv[++i]);
            continue;
        }
        // Clients often pass "--stdio"; standard input and output are all it speaks.
        if (arg == "--stdio") continue;
        return Usage("unknown option '" + std::string(arg) + "'");
    }
    // A client gone away is seen as a failed write, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    orbelin::TLspOptions options;
    options.RplKeys = keywords.rplKeys;
    options.AsmKeys = keywords.asmKeys;
    return orbelin::ServeLsp(STDIN_FILENO, STDOUT_FILENO, options);
}
