#pragma once
// The documents the benchmarks run on, in one place. Each is always the same
// for the same arguments, so that figures of different runs (and of the same
// benchmark before and after a change) compare.
//
// MakeLibrary: a System RPL library: named secondaries with lists, inner
// secondaries, strings and comments holding delimiters, comments over several
// lines and assembler blocks, balanced, about 50 bytes a line.

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "highlighter/KeywordList.h"

namespace orbelin {

inline const char* const kWords[] = {"DUP", "SWAP", "ROT", "DROP", "OVER", "#5", "ONE", "TWO", "CK1NOLASTWD", "TYPE",
                              "ROLL", "UNROT", "%3.14", "IT", "ITE", "NOT", "EQUAL", "xSTO", "'", "LENCOMP",
                              "NULL$", "&$", "COERCE", "2DUP", "code", "RPLX", "x;", "::x"};
inline const char* const kAsmWords[] = {"GOSBVL", "=SAVPTR", "A=DAT1", "A", "C=RSTK", "D0=A", "LC(5)", "#12345",
                                 "GOVLNG", "P=", "0", "B=A", "W", "?A=0", "GOYES", "RTNCC", "D1=D1+", "5", ";", "}"};

// line followed by count words drawn from list (n words), each after a blank.
inline std::string WithWords(std::mt19937& rng, std::string line, const char* const* list, std::size_t n, int count) {
    for (int i = 0; i < count; ++i) line += std::string(" ") + list[rng() % n];
    return line;
}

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
        return WithWords(rng, std::move(line), list, n, count);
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

// ---- The editor's document --------------------------------------------------
// MakeEditorDocument: RPL lines of about 50 bytes with keywords (the words of
// kEditorRplWords and kEditorAsmWords), comments over three lines (left open,
// ended with " ." instead of " )", unless closeComments), assembler blocks and
// comment lines, CR LF ended.

inline const char* const kEditorRplWords[] = {
    "DUP", "SWAP", "ROT", "DROP", "OVER", "::", ";", "#5", "ONE", "TWO", "CK1NOLASTWD",
    "TYPE", "ROLL", "UNROT", "%3.14", "IT", "ITE", "NOT", "EQUAL", "xSTO", "'", "{", "}",
    "LENCOMP", "NULL$", "&$", "DUPTYPEREAL?", "COERCE", "UNCOERCE", "2DUP"};
inline const char* const kEditorAsmWords[] = {"GOSBVL", "=SAVPTR", "A=DAT1", "A", "C=RSTK", "D0=A", "LC(5)",
                                              "#12345", "GOVLNG", "=GETPTRLOOP", "P=", "0", "B=A", "W",
                                              "?A=0", "GOYES", "label", "RTNCC", "D1=D1+", "5"};

inline std::string MakeEditorDocument(int lineCount, bool closeComments) {
    std::mt19937 rng(20261216);
    auto words = [&](std::string& line, const char* const* list, std::size_t n, int count) {
        for (int i = 0; i < count; ++i) {
            line += ' ';
            line += list[rng() % n];
        }
    };
    std::string doc;
    doc.reserve(static_cast<std::size_t>(lineCount) * 56);
    int lines = 0;
    auto push = [&](std::string line) {
        if (lines >= lineCount) return;
        doc += line;
        doc += "\r\n";
        ++lines;
    };
    const char* close = closeComments ? " )" : " .";
    while (lines < lineCount) {
        const unsigned kind = rng() % 20;
        if (kind == 0) {
            push("( this comment runs");
            push("  over a few lines and tells what the next words do");
            push(std::string("  with the stack") + close);
        } else if (kind == 1) {
            push("CODE");
            const int n = 3 + static_cast<int>(rng() % 6);
            for (int i = 0; i < n; ++i) {
                std::string line = "  ";
                words(line, kEditorAsmWords, std::size(kEditorAsmWords), 3 + static_cast<int>(rng() % 4));
                if (rng() % 3 == 0) line += "   % set the pointers up";
                push(line);
            }
            push("ENDCODE");
        } else if (kind == 2) {
            push("* a comment line about what follows in this part of the program");
        } else {
            std::string line(2 + rng() % 4, ' ');
            words(line, kEditorRplWords, std::size(kEditorRplWords), 7 + static_cast<int>(rng() % 8));
            if (rng() % 4 == 0) line += std::string(" ( ob -> ob' ") + (closeComments ? ")" : ".");
            if (rng() % 6 == 0) line += " \"a string\"";
            push(line);
        }
    }
    return doc;
}

// ---- The view's document ----------------------------------------------------
// MakeViewDocument: the same kinds of lines from other words (kViewRplWords,
// kViewAsmWords) and another seed, every comment closed.

inline const char* const kViewRplWords[] = {"DUP", "SWAP", "ROT", "DROP", "OVER", "::", ";", "#5", "ONE", "TWO",
                                            "CK1NOLASTWD", "TYPE", "ROLL", "UNROT", "%3.14", "IT", "ITE", "NOT", "EQUAL",
                                            "xSTO", "'", "{", "}", "LENCOMP", "NULL$", "&$", "COERCE", "2DUP"};
inline const char* const kViewAsmWords[] = {"GOSBVL", "=SAVPTR", "A=DAT1", "A", "C=RSTK", "D0=A", "LC(5)", "#12345",
                                            "GOVLNG", "P=", "0", "B=A", "W", "?A=0", "GOYES", "RTNCC", "D1=D1+", "5"};

inline std::string MakeViewDocument(int lineCount) {
    std::mt19937 rng(4);
    std::string doc;
    doc.reserve(std::size_t(lineCount) * 56);
    int lines = 0;
    auto push = [&](const std::string& line) {
        if (lines == lineCount) return;
        doc += line;
        doc += "\r\n";
        ++lines;
    };
    auto words = [&](std::string line, const char* const* list, std::size_t n, int count) {
        return WithWords(rng, std::move(line), list, n, count);
    };
    while (lines < lineCount) {
        switch (rng() % 20) {
            case 0:
                push("( a comment that runs");
                push("  over three lines and says what the words below do");
                push("  to the stack )");
                break;
            case 1: {
                push("CODE");
                for (int i = 3 + int(rng() % 6); i > 0; --i)
                    push(words("  ", kViewAsmWords, std::size(kViewAsmWords), 3 + int(rng() % 4)) + "   % pointers");
                push("ENDCODE");
                break;
            }
            case 2: push("* a comment line about what follows in this part of the program"); break;
            default: {
                std::string line = words(std::string(2 + rng() % 4, ' '), kViewRplWords, std::size(kViewRplWords),
                                         7 + int(rng() % 8));
                if (rng() % 4 == 0) line += " ( ob -> ob' )";
                if (rng() % 6 == 0) line += " \"a string\"";
                push(line);
            }
        }
    }
    return doc;
}

// ---- Plain numbered lines, for saving and the recovery journal ---------------

// Secondaries of one line each, 40 to 70 bytes, numbered, CR LF ended, until the
// text holds at least bytes bytes.
inline std::string MakeNumberedSecondaries(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 100);
    for (std::size_t n = 0; text.size() < bytes; ++n)
        text += ":: DUP SWAP DROP ( line " + std::to_string(n) + " ) " + std::string(n % 31, 'x') + " ;\r\n";
    return text;
}

// lineCount lines of about 50 bytes, CR LF ended: every fifth a secondary with a
// comment, the others numbered stack words.
inline std::string MakeStackLines(int lineCount) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lineCount) * 50);
    for (int i = 0; i < lineCount; ++i)
        text += (i % 5 == 0 ? ":: DUP SWAP ROT ; ( a comment of some length here )"
                            : "  #" + std::to_string(i) + " DROP OVER SWAP ROT 2DUP NULL$ &$ TYPE") +
                std::string("\r\n");
    return text;
}

// ---- Long lines ---------------------------------------------------------------

// Words of list, each followed by a blank, drawn from seed, until the line holds
// at least bytes bytes; no line break.
inline std::string RplWordLine(unsigned seed, const char* const* list, std::size_t count, std::size_t bytes) {
    std::mt19937 rng(seed);
    std::string line;
    line.reserve(bytes + 32);
    while (line.size() < bytes) {
        line += list[rng() % count];
        line += ' ';
    }
    return line;
}

// The same words twice, about bytes bytes each: as one line, and wrapped into
// lines of at most about 60 bytes (CR LF between them, none after the last).
struct TWrappedWords {
    std::string longLine;
    std::string lines;
};

inline TWrappedWords MakeWrappedWords(std::size_t bytes) {
    const char* const words[] = {"DUP", "SWAP", "::", ";", "{", "}", "%1", "#5", "ROT", "DROP", "OVER",
                                 "CK1NOLASTWD", "\"a string\"", "( comment )", "BINT2", "EQUAL", "ITE"};
    std::mt19937 rng(7);
    TWrappedWords text;
    std::string& longLine = text.longLine;
    std::string& lines = text.lines;
    longLine.reserve(bytes + 64);
    lines.reserve(bytes + bytes / 30);
    std::size_t lineLength = 0;
    while (longLine.size() < bytes) {
        const std::string w = words[rng() % std::size(words)];
        if (!longLine.empty()) longLine += ' ';
        longLine += w;
        if (lineLength > 0 && lineLength + w.size() > 60) {
            lines += "\r\n";
            lineLength = 0;
        } else if (lineLength > 0) {
            lines += ' ';
            ++lineLength;
        }
        lines += w;
        lineLength += w.size();
    }
    return text;
}

// ---- Routines, for printing ---------------------------------------------------
// RPL with keywords, stack comments, strings and comment lines, and now and then
// an assembler block, in routines of 25 lines; LF ended.

inline std::string MakeRoutines(int lineCount) {
    std::string text;
    for (int i = 0; i < lineCount; ++i) {
        switch (i % 25) {
        case 0: text += "* Routine " + std::to_string(i) + ": keeps the stack as it was"; break;
        case 1: text += "NULLNAME R" + std::to_string(i); break;
        case 2: text += "::"; break;
        case 3: text += "  CK2NOLASTWD ( ob1 ob2 -> ob )"; break;
        case 10: text += "  CODE"; break;
        case 11: text += "\tGOSBVL\t=SAVPTR\t% keep the pointers"; break;
        case 12: text += "\tA=DAT1\tA"; break;
        case 13: text += "\tGOVLNG\t=GETPTRLOOP"; break;
        case 14: text += "  ENDCODE"; break;
        case 24: text += ";"; break;
        default: text += "  DUP #5 #> ITE \"greater than five\" SWAPDROP %1+ x" + std::to_string(i); break;
        }
        text += "\n";
    }
    return text;
}

// ---- Lines of nine shapes, for searching --------------------------------------
// RPL with embedded assembler and comments that span lines, about 50 bytes a
// line, the nine shapes in turn: word (followed by " DROP") ends the line in
// the middle of every run of `every` lines, and lastWord ends the last line.
// Words such as "GOLDFISH" occur in no shape.

inline std::vector<std::string> MakeShapeLines(int lineCount, int every, const char* word, const char* lastWord) {
    static const char* const kShapes[] = {
        "  :: DUP #5 #+ SWAP ( keep the count ) ROT DROP ;",
        "  ' xNAME 3PICK EQUAL ITE TRUE FALSE \"a string\"",
        "CODE",
        "        GOSBVL =SAVPTR  C=DAT1 A  D1=D1+ 5  A=C A",
        "        LC(5) #1234     ?A#C A    GOYES lbl   * comment",
        "ENDCODE",
        "  ( a comment that goes on",
        "    over two lines ) NULL$ TOTEMPOB CAR$ LEN$ #1-",
        "  BINT40 BINT2 #* UNCOERCE %10 %* COERCE 2DUP #<",
    };
    constexpr int kShapeCount = sizeof kShapes / sizeof kShapes[0];
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(lineCount));
    for (int i = 0; i < lineCount; ++i) {
        std::string line = kShapes[i % kShapeCount];
        if (i % every == every / 2) line += std::string(" ") + word + " DROP";
        lines.push_back(std::move(line));
    }
    lines.back() += std::string(" ") + lastWord;
    return lines;
}

// ---- A random corpus with keyword lists, for the highlighter --------------------
// RPL with keywords, plain names, numbers, strings, stack comments, comment
// lines and comments over several lines; now and then an assembler block with
// mnemonics, operands and % comments. The keywords are keywordCount random words
// for each language, the lines at least bytes long together.

struct TRandomCorpus {
    std::vector<std::string> rplKeys;
    std::vector<std::string> asmKeys;
    std::vector<std::string> lines;
    std::size_t bytes = 0;  // line breaks included
};

inline std::string RandomWord(std::mt19937& rng, const std::string& alphabet, std::size_t minLength,
                              std::size_t maxLength) {
    std::string w(minLength + rng() % (maxLength - minLength + 1), ' ');
    for (char& c : w) c = alphabet[rng() % alphabet.size()];
    return w;
}

inline std::vector<std::string> MakeKeywords(std::mt19937& rng, const std::string& alphabet, std::size_t count) {
    std::vector<std::string> words;
    TKeywordList unique;
    while (words.size() < count) {
        std::string w = RandomWord(rng, alphabet, 2, 12);
        if (unique.Add(w)) words.push_back(std::move(w));
    }
    return words;
}

inline TRandomCorpus MakeRandomCorpus(std::size_t bytes, std::size_t keywordCount) {
    TRandomCorpus c;
    std::mt19937 rng(20261216);
    c.rplKeys = MakeKeywords(rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZ#%$>?!&0123456789", keywordCount);
    c.asmKeys = MakeKeywords(rng, "ABCDPRSTX=+-?#<>()0123456789", keywordCount);
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    auto pick = [&](const std::vector<std::string>& v) -> const std::string& { return v[rng() % v.size()]; };
    auto push = [&](std::string line) {
        c.bytes += line.size() + 1;
        c.lines.push_back(std::move(line));
    };

    while (c.bytes < bytes) {
        const unsigned roll = rng() % 100;
        if (roll < 6) {
            push("  CODE");
            const unsigned n = 5 + rng() % 25;
            for (unsigned i = 0; i < n; ++i) {
                std::string line = "\t" + pick(c.asmKeys);
                if (rng() % 2) line += "\t" + std::string(1, "ABCDWXPS"[rng() % 8]);
                if (rng() % 3 == 0) line += "\t% " + RandomWord(rng, lower, 3, 10) + " " + RandomWord(rng, lower, 2, 8);
                if (rng() % 15 == 0) line += " ( note )";
                push(std::move(line));
            }
            push("  ENDCODE");
        } else if (roll < 10) {
            push("* " + RandomWord(rng, lower, 3, 9) + " " + RandomWord(rng, lower, 3, 9) + " " +
                 RandomWord(rng, lower, 3, 9));
        } else if (roll < 12) {
            push("  ( " + RandomWord(rng, lower, 3, 9) + " " + RandomWord(rng, lower, 3, 9));
            push("    " + RandomWord(rng, lower, 3, 9) + " ) " + pick(c.rplKeys));
        } else {
            std::string line(2 + 2 * (rng() % 3), ' ');
            const unsigned words = 2 + rng() % 7;
            for (unsigned i = 0; i < words; ++i) {
                if (i) line += ' ';
                const unsigned kind = rng() % 20;
                if (kind < 11) line += pick(c.rplKeys);
                else if (kind < 14) line += RandomWord(rng, lower, 2, 10);
                else if (kind < 16) line += "# " + std::to_string(rng() % 4096);
                else if (kind < 17) line += "\"" + RandomWord(rng, lower, 1, 8) + " " + RandomWord(rng, lower, 1, 8) + "\"";
                else if (kind < 18) line += "( " + RandomWord(rng, lower, 2, 6) + " -> " + RandomWord(rng, lower, 2, 6) + " )";
                else line += "%" + std::to_string(rng() % 100);
            }
            push(std::move(line));
        }
    }
    return c;
}

}  // namespace orbelin
