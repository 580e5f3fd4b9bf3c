#pragma once
// A System RPL library for the benchmarks: named secondaries with lists, inner
// secondaries, strings and comments holding delimiters, comments over several
// lines and assembler blocks, balanced, about 50 bytes a line, always the same
// for the same number of lines.

#include <iterator>
#include <random>
#include <string>

namespace orbelin {

inline const char* const kWords[] = {"DUP", "SWAP", "ROT", "DROP", "OVER", "#5", "ONE", "TWO", "CK1NOLASTWD", "TYPE",
                              "ROLL", "UNROT", "%3.14", "IT", "ITE", "NOT", "EQUAL", "xSTO", "'", "LENCOMP",
                              "NULL$", "&$", "COERCE", "2DUP", "code", "RPLX", "x;", "::x"};
inline const char* const kAsmWords[] = {"GOSBVL", "=SAVPTR", "A=DAT1", "A", "C=RSTK", "D0=A", "LC(5)", "#12345",
                                 "GOVLNG", "P=", "0", "B=A", "W", "?A=0", "GOYES", "RTNCC", "D1=D1+", "5", ";", "}"};

inline std::string MakeLibrary(int lineCount) {
    std::mt19937 rng(17);
    std::string doc;
    doc.reserve(std::size_t(lineCount) * 56);
    int lines = 0;
    auto push = [&](const std::string& line) {
        doc += line;
        doc += "\r\n";
        ++lines;
    };
    auto words = [&](std::string line, const char* const* list, std::size_t n, int count) {
        for (int i = 0; i < count; ++i) line += std::string(" ") + list[rng() % n];
        return line;
    };
    int name = 0;
    // Each round is one named secondary; the last lines close it.
    while (lines < lineCount - 40) {
        push("NULLNAME NAME" + std::to_string(++name) + " ( ob -> ob' )");
        push("::");
        for (int n = 4 + int(rng() % 20); n > 0; --n) {
            switch (rng() % 20) {
                case 0:
                    push("  ( a comment that runs ; }");
                    push("    over three lines and says what the words below do");
                    push("    to the stack )");
                    break;
                case 1:
                    push("  CODE");
                    for (int i = 3 + int(rng() % 6); i > 0; --i)
                        push(words("   ", kAsmWords, std::size(kAsmWords), 3 + int(rng() % 4)) + "   % pointers");
                    push("  ENDCODE");
                    break;
                case 2: push("* a comment line ; about :: what follows in this part"); break;
                case 3: push(words("  { ONE TWO }", kWords, std::size(kWords), 4 + int(rng() % 4)) + " :: DUP ;"); break;
                default: {
                    std::string line = words("  ", kWords, std::size(kWords), 7 + int(rng() % 8));
                    if (rng() % 4 == 0) line += " ( ob -> ob' ; )";
                    if (rng() % 6 == 0) line += " \"a string; with } in it\"";
                    push(line);
                }
            }
        }
        push(";");
    }
    while (lines < lineCount) push("  DUP DROP");
    return doc;
}

}  // namespace orbelin
