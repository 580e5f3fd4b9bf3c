#pragma once
// The names every path a file name takes is tried with: file names are bytes,
// and any byte but NUL and '/' may be in one. Each is a path below a test's
// folder; the last has a folder of its own whose name is not UTF-8.

#include <string>
#include <vector>

namespace orbelin::testing {

struct TFileNameCase {
    const char* what;
    std::string path;  // below the test's folder
};

inline const std::vector<TFileNameCase>& FileNameCases() {
    static const std::vector<TFileNameCase> cases = {
        {"plain", "plain.s"},
        {"UTF-8", "caf\xC3\xA9 \xE2\x82\xAC.s"},
        {"Latin-1", "caf\xE9.s"},
        {"invalid UTF-8", "\xFF\xFE\xC0\xAF a\xE2\x82.s"},
        {"250 bytes", std::string(248, 'n') + ".s"},
        {"leading dash", "-rf.s"},
        {"spaces", " two  spaces .s"},
        {"quotes", "it's \"quoted\".s"},
        {"command substitution", "$(touch PWNED)`touch PWNED`;x.s"},
        {"newlines", "new\nline\n.s"},
        {"folder not UTF-8", "d\xE9j\xE0/f.s"},
    };
    return cases;
}

}  // namespace orbelin::testing
