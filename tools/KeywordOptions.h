#pragma once
// The keyword-file options the command-line tools share (--rpl-keys FILE,
// --asm-keys FILE) and reading the files as the editor does: a name not given
// is found by the editor's search (KeywordFileSearch.h), the assembler file is
// loaded first, a missing file is said on stderr ("File ... not Found!") and a
// file that cannot be read is reported and skipped, so that the tool still
// does its work without that language's keywords.

#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "highlighter/KeywordFile.h"
#include "highlighter/KeywordFileSearch.h"
#include "highlighter/TktRPLsyn.h"

namespace orbelin {

struct TKeywordOptions {
    std::string rplKeys;
    std::string asmKeys;
    bool rplGiven = false;
    bool asmGiven = false;

    // Whether arg is one of the two options (its value follows it).
    static bool IsOption(std::string_view arg) { return arg == "--rpl-keys" || arg == "--asm-keys"; }
    void Take(std::string_view option, const std::string& value) {
        if (option == "--rpl-keys") {
            rplKeys = value;
            rplGiven = true;
        } else {
            asmKeys = value;
            asmGiven = true;
        }
    }

    // Finds the files not given. Then loads both into highlighter; `program`
    // prefixes the reports of files that cannot be read. With quietWhenNotFound,
    // a file not given and found nowhere is skipped without a word (for a tool
    // whose results no keyword changes).
    void Load(TktRPLsyn& highlighter, const char* program, bool quietWhenNotFound = false) {
        if (!rplGiven || !asmGiven) {
            const auto folders = KeywordSearchFolders();
            if (!rplGiven) rplKeys = FindKeywordFile("rplkeys.tok", folders);
            if (!asmGiven) asmKeys = FindKeywordFile("asmkeys.tok", folders);
        }
        auto load = [&](const std::string& name, bool given, auto setter) {
            if (quietWhenNotFound && !given && !KeywordFileExists(name)) return;
            try {
                setter(name);
            } catch (const std::exception& error) {
                std::cerr << program << ": " << error.what() << '\n';
            }
        };
        load(asmKeys, asmGiven, [&](const std::string& name) { highlighter.SetAsmFile(name); });
        load(rplKeys, rplGiven, [&](const std::string& name) { highlighter.SetRplFile(name); });
    }
};

}  // namespace orbelin
