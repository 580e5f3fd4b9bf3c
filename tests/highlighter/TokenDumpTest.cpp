// The token listing and the orbelin-tokens program around it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "highlighter/TktRPLsyn.h"
#include "highlighter/TokenDump.h"

namespace orbelin::test {
namespace {

namespace fs = std::filesystem;

TEST(TokenDump, DocumentLines) {
    EXPECT_EQ(SplitDocumentLines(""), std::vector<std::string>{""});
    EXPECT_EQ(SplitDocumentLines("a\r\nb\rc\nd\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitDocumentLines(std::string("a\nb\0c\nd", 7)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitDocumentLines(std::string("\0a", 2)), std::vector<std::string>{""});
}

TEST(TokenDump, ListsEveryLineAndToken) {
    TktRPLsyn hl;
    hl.RplKeys().Add("DUP");
    std::ostringstream out;
    DumpTokens(hl, {"DUP CODE", "( x", "", "y ) %z", ""}, out);
    EXPECT_EQ(out.str(),
              "line 0 0\n0 3 tkRplKey\n3 1 tkRplTxt\n4 4 tkAsmKey\n8 0 tkNull\n"
              "line 1 1\n0 3 tkRplComment\n3 0 tkNull\n"
              "line 2 2\n0 0 tkNull\n"
              "line 3 2\n0 3 tkRplComment\n3 1 tkAsmTxt\n4 2 tkAsmComment\n6 0 tkNull\n"
              "line 4 1\n0 0 tkNull\n");
}

// A line of about `size` bytes made of every kind of token, in both
// languages: words, keywords, mode words, blanks, comments, strings, stars.
std::string ManyTokens(std::size_t size, unsigned seed) {
    static const char* const kPieces[] = {"DUP ", "SWAP ", "( c ) ", "* ", "x*y ", "\"s t\" ", "\"\"\"q\" ",
                                          "CODE ", "RTN ", "ENDCODE ", "x( ", "(", ")", "  ", "\t", "*", "a"};
    std::string line;
    unsigned value = seed;
    while (line.size() < size) {
        value = value * 1103515245u + 12345u;
        line += kPieces[(value >> 16) % (sizeof kPieces / sizeof *kPieces)];
    }
    return line;
}

// A line handed over in pieces is listed as the whole line is, whatever the
// pieces and wherever the scan has to start again.
TEST(TokenDump, ALineInPiecesIsListedAsTheWholeLine) {
    TktRPLsyn hl;
    hl.RplKeys().Add("DUP");
    hl.AsmKeys().Add("RTN");
    const std::string lines[] = {
        ManyTokens(3 * TTokenDump::kWindow + 5, 1),
        ManyTokens(3 * TTokenDump::kWindow, 2) + " % and the rest a comment " + ManyTokens(TTokenDump::kWindow, 3),
        "( " + ManyTokens(2 * TTokenDump::kWindow, 4) + " ) DUP",
        std::string(3 * TTokenDump::kWindow, '*'),
        // Every other token a '*' that a scan must not start at.
        [] {
            std::string stars = "x";
            while (stars.size() < 3 * TTokenDump::kWindow) stars += " *";
            return stars;
        }(),
        "* " + ManyTokens(2 * TTokenDump::kWindow, 5),
    };
    for (const std::string& line : lines) {
        std::ostringstream whole;
        DumpTokens(hl, {"DUP", line, "RTN"}, whole);
        for (const std::size_t pieceSize : {TTokenDump::kWindow / 3, TTokenDump::kWindow + 7, TTokenDump::kWindow + 8}) {
            std::ostringstream pieces;
            {
                TTokenDump dump(hl, pieces);
                dump.Line("DUP");
                for (std::size_t at = 0; at < line.size(); at += pieceSize)
                    dump.LinePiece(std::string_view(line).substr(at, pieceSize), false);
                dump.LinePiece({}, true);
                dump.Line("RTN");
            }
            ASSERT_TRUE(pieces.str() == whole.str()) << "piece size " << pieceSize << ", line " << line.substr(0, 40);
        }
    }
}

#ifdef ORBELIN_TOKENS_EXE

// Runs the program in dir; returns its exit status and fills its output.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TokensProgram : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orbelin-tokens-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }

    // The data folders are the test's own (empty unless a test fills them), so
    // that keyword files installed on the machine stay out of it.
    RunResult Start(const std::string& args) {
        const std::string command = "cd '" + dir.string() + "' && XDG_DATA_HOME='" + (dir / "home").string() +
                                    "' XDG_DATA_DIRS='" + (dir / "dirs").string() + "' '" ORBELIN_TOKENS_EXE "' " + args +
                                    " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(dir / "out.txt"), ReadAll(dir / "err.txt")};
    }

    fs::path dir;
};

TEST_F(TokensProgram, UsesTheKeywordFilesOfTheCurrentDirectory) {
    Write("rplkeys.tok", "DUP\n");
    Write("asmkeys.tok", "RTN\n");
    Write("doc.s", "DUP CODE\r\nRTN");
    const RunResult run = Start("doc.s");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "line 0 0\n0 3 tkRplKey\n3 1 tkRplTxt\n4 4 tkAsmKey\n8 0 tkNull\n"
              "line 1 1\n0 3 tkAsmKey\n3 0 tkNull\n");
}

TEST_F(TokensProgram, MissingKeywordFilesAreReportedAndSkipped) {
    Write("doc.s", "DUP");
    Write("mine.tok", "DUP");
    const RunResult run = Start("--base-range 3 doc.s");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "File asmkeys.tok not Found!\nFile rplkeys.tok not Found!\n");
    EXPECT_EQ(run.out, "line 0 3\n0 3 tkStringTxt\n3 0 tkNull\n");

    const RunResult chosen = Start("--rpl-keys mine.tok --asm-keys none.tok doc.s");
    EXPECT_EQ(chosen.err, "File none.tok not Found!\n");
    EXPECT_EQ(chosen.out, "line 0 0\n0 3 tkRplKey\n3 0 tkNull\n");
}

TEST_F(TokensProgram, FindsKeywordFilesInTheDataFoldersAfterTheCurrentOne) {
    fs::create_directories(dir / "home/orbelin");
    fs::create_directories(dir / "dirs/orbelin");
    Write("home/orbelin/rplkeys.tok", "DUP\n");
    Write("dirs/orbelin/asmkeys.tok", "RTN\n");
    Write("dirs/orbelin/rplkeys.tok", "SWAP\n");
    Write("doc.s", "DUP SWAP CODE\r\nRTN");
    const RunResult run = Start("doc.s");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "line 0 0\n0 3 tkRplKey\n3 1 tkRplTxt\n4 4 tkRplTxt\n8 1 tkRplTxt\n9 4 tkAsmKey\n13 0 tkNull\n"
              "line 1 1\n0 3 tkAsmKey\n3 0 tkNull\n");
}

// The program reads, scans and lists a line at a time; its listing is the one
// of the whole text read at once and split, byte for byte, whatever the file's
// line breaks and wherever its read blocks end.
TEST_F(TokensProgram, ListsAFileAsTheWholeTextWouldBeListed) {
    constexpr std::size_t kBlock = 64 * 1024;  // the program's read size
    const std::string longLine(3 * kBlock + 17, 'w');
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"no final line break", "DUP CODE\nRTN\n( open\nx ) RPL DUP"},
        {"CR-only line ends", "DUP\rCODE\r( c\r)x % y\rENDCODE\r\r"},
        {"mixed line ends", "a\r\nb\rc\nd\n\r\n"},
        {"a NUL ends the text", std::string("DUP\nSW\0AP\nDROP", 14)},
        {"a NUL first", std::string("\0DUP", 4)},
        {"empty", ""},
        {"CR LF cut by a block end", std::string(kBlock - 1, 'x') + "\r\nDUP\r\n" + longLine + "\r\nRTN"},
        {"CR cut by a block end", std::string(kBlock - 5, ' ') + "CODE\rRTN\n"},
        {"lines across blocks", "( " + longLine + "\n" + longLine + " ) DUP CODE " + longLine + "\n% " + longLine},
        // One line of 20 MB: a comment, then words, a mode word and a string.
        {"a 20 MB line", "DUP ( " + std::string(20u << 20, 'c') + " ) SWAP CODE RTN \"s\" x"},
        // Lines of many tokens, longer than what the program holds of a line.
        {"long lines of many tokens", ManyTokens(5u << 20, 7) + "\r\nDUP\n" + ManyTokens(3u << 20, 8)},
    };
    Write("rplkeys.tok", "DUP\nSWAP\n");
    Write("asmkeys.tok", "RTN\n");
    TktRPLsyn hl;
    hl.RplKeys().Add("DUP");
    hl.RplKeys().Add("SWAP");
    hl.AsmKeys().Add("RTN");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("doc.s", c.text);
        std::ostringstream expected;
        DumpTokens(hl, SplitDocumentLines(c.text), expected);
        const RunResult run = Start("doc.s");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out == expected.str()) << "listing differs; first bytes:\n"
                                               << run.out.substr(0, 200) << "\nexpected:\n"
                                               << expected.str().substr(0, 200);
    }
}

TEST_F(TokensProgram, HelpAndVersionGoToStdout) {
    const struct {
        const char* args;
        const char* start;
    } cases[] = {
        {"--version", "orbelin-tokens (Orbelin) 1.0\n"},
        {"--help", "usage: orbelin-tokens "},
        {"--help x.s", "usage: orbelin-tokens "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = Start(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind(c.start, 0), 0u) << run.out;
    }
}

TEST_F(TokensProgram, FailsWithStatusTwo) {
    Write("rplkeys.tok", "DUP\n");
    Write("asmkeys.tok", "RTN\n");
    for (const char* args : {"missing.s", ".", "", "--base-range 4 x", "--bogus x", "a b"}) {
        SCOPED_TRACE(args);
        const RunResult run = Start(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
    EXPECT_NE(Start("missing.s").err.find("Cannot open file missing.s"), std::string::npos);
}

#endif

}  // namespace
}  // namespace orbelin::test
