// The scanner: which text becomes which token, and how the range moves.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <string>
#include <vector>

#include "ScanHelpers.h"
#include "highlighter/TktRPLsyn.h"

namespace orbelin::test {
namespace {

constexpr TtkTokenKind AK = tkAsmKey, AT = tkAsmTxt, AC = tkAsmComment, RK = tkRplKey, RT = tkRplTxt,
                       RC = tkRplComment, ST = tkStringTxt;

// States as the host stores them: a comment also remembers the language it
// returns to.
constexpr int kComInRpl = rsComRpl | (rsRPL << 8);
constexpr int kComInAsm = rsComRpl | (rsASM << 8);

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* w : {"DUP", "SWAP", "::", ";", "%1+", "(DO)"}) hl.RplKeys().Add(w);
        for (const char* w : {"GOSBVL", "A=DAT0", "RTN", "D0=D0+"}) hl.AsmKeys().Add(w);
    }
    TktRPLsyn hl;
};

struct LineCase {
    const char* what;
    int startState;
    std::string line;
    std::vector<Tok> tokens;
    int endState;
};

TEST_F(ScannerTest, OneLineFromAGivenState) {
    const std::vector<LineCase> cases = {
        // Mode words
        {"CODE switches to assembler", rsRPL, "CODE", {{"CODE", AK}}, rsASM},
        {"ASSEMBLE switches", rsRPL, "ASSEMBLE", {{"ASSEMBLE", AK}}, rsASM},
        {"MACRO switches", rsRPL, "MACRO", {{"MACRO", AK}}, rsASM},
        {"indented ENDCODE switches back",
         rsASM,
         "  ENDCODE",
         {{"  ", AT}, {"ENDCODE", AK}},
         rsRPL},
        {"a switch takes effect at once, after other tokens",
         rsASM,
         "A=DAT0 A ENDCODE DUP",
         {{"A=DAT0", AK}, {" ", AT}, {"A", AT}, {" ", AT}, {"ENDCODE", AK}, {" ", RT}, {"DUP", RK}},
         rsRPL},
        {"RPL and ENDMACRO switch back", rsASM, "RPL", {{"RPL", AK}}, rsRPL},
        {"ENDMACRO switches back", rsASM, "ENDMACRO", {{"ENDMACRO", AK}}, rsRPL},
        {"lower case is no mode word", rsRPL, "code", {{"code", RT}}, rsRPL},
        {"mixed case is no mode word", rsRPL, "Code", {{"Code", RT}}, rsRPL},
        {"a semicolon makes another word", rsRPL, "CODE;", {{"CODE;", RT}}, rsRPL},
        {"MACRO in assembler is plain", rsASM, "MACRO", {{"MACRO", AT}}, rsASM},
        {"RPL in RPL is plain", rsRPL, "RPL", {{"RPL", RT}}, rsRPL},
        {"mode word inside a string", rsRPL, "\"CODE\"", {{"\"CODE\"", ST}}, rsRPL},
        {"mode word inside a comment", rsRPL, "( CODE )", {{"( CODE )", RC}}, rsRPL},
        {"mode word in a comment tail", kComInRpl, "CODE", {{"CODE", RC}}, kComInRpl},

        // Keywords: exact case, list of the current language only
        {"RPL keyword", rsRPL, "DUP", {{"DUP", RK}}, rsRPL},
        {"RPL keyword in other case", rsRPL, "dup", {{"dup", RT}}, rsRPL},
        {"RPL keyword in assembler", rsASM, "DUP", {{"DUP", AT}}, rsASM},
        {"assembler keyword", rsASM, "GOSBVL", {{"GOSBVL", AK}}, rsASM},
        {"assembler keyword in RPL", rsRPL, "GOSBVL", {{"GOSBVL", RT}}, rsRPL},
        {"semicolon is a word character", rsRPL, "DUP; ;", {{"DUP;", RT}, {" ", RT}, {";", RK}}, rsRPL},

        // Blanks
        {"tab is a blank", rsRPL, "DUP\tSWAP", {{"DUP", RK}, {"\t", RT}, {"SWAP", RK}}, rsRPL},
        {"control characters are blanks, 127 and up are not",
         rsRPL,
         "\x01\x1f \x7f\xe9t\xe9",
         {{"\x01\x1f ", RT}, {"\x7f\xe9t\xe9", RT}},
         rsRPL},
        {"blanks only, RPL", rsRPL, " \t ", {{" \t ", RT}}, rsRPL},
        {"blanks only, assembler", rsASM, " \t ", {{" \t ", AT}}, rsASM},
        {"blanks only, string range", rsString, "  ", {{"  ", RT}}, rsString},
        {"CR and LF inside a line are blanks", rsRPL, "a\r\nb", {{"a", RT}, {"\r\n", RT}, {"b", RT}}, rsRPL},

        // Parentheses
        {"comment in assembler keeps assembler",
         rsASM,
         "( a ) x",
         {{"( a )", RC}, {" ", AT}, {"x", AT}},
         rsASM},
        {"( then letters is a word", rsRPL, "(DUP", {{"(DUP", RT}}, rsRPL},
        {"( then letters may be a keyword", rsRPL, "(DO)", {{"(DO)", RK}}, rsRPL},
        {"( then ) is a word", rsRPL, "() x", {{"()", RT}, {" ", RT}, {"x", RT}}, rsRPL},
        {"( at the end opens a comment", rsRPL, "DUP (", {{"DUP", RK}, {" ", RT}, {"(", RC}}, kComInRpl},
        {"( before a tab opens a comment", rsASM, "(\tx", {{"(\tx", RC}}, kComInAsm},
        {"comments do not nest",
         rsRPL,
         "( a ( b ) c )",
         {{"( a ( b )", RC}, {" ", RT}, {"c", RT}, {" ", RT}, {")", RT}},
         rsRPL},
        {"a lone ) outside a comment is a word", rsASM, ")", {{")", AT}}, rsASM},

        // Lines that start inside a comment
        {"no ) keeps the comment", kComInRpl, "still ( here", {{"still ( here", RC}}, kComInRpl},
        {"empty line inside a comment", kComInAsm, "", {}, kComInAsm},
        {"a ) inside a word closes the comment",
         kComInRpl,
         "ab)DUP x",
         {{"ab)", RC}, {"DUP", RK}, {" ", RT}, {"x", RT}},
         rsRPL},
        {"the comment returns to assembler", kComInAsm, "x) y", {{"x)", RC}, {" ", AT}, {"y", AT}}, rsASM},
        {") first closes at once", kComInRpl, ")DUP", {{")", RC}, {"DUP", RK}}, rsRPL},
        {"blanks at the start belong to the comment", kComInRpl, "  ) x", {{"  )", RC}, {" ", RT}, {"x", RT}}, rsRPL},

        // Percent
        {"% comment in assembler", rsASM, "A=0 % c )", {{"A=0", AT}, {" ", AT}, {"% c )", AC}}, rsASM},
        {"% at the start in assembler", rsASM, "%x CODE", {{"%x CODE", AC}}, rsASM},
        {"% inside a word", rsASM, "x%y", {{"x%y", AT}}, rsASM},
        {"% then a digit in RPL", rsRPL, "%1 %1+", {{"%", RT}, {"1", RT}, {" ", RT}, {"%", RT}, {"1+", RT}}, rsRPL},
        {"% in the string range", rsString, "%a", {{"%", RT}, {"a", ST}}, rsString},

        // Star
        {"* at position 1 is a comment line", rsRPL, "*x ( CODE", {{"*x ( CODE", RC}}, rsRPL},
        {"* after a blank is a token", rsRPL, " *x", {{" ", RT}, {"*", RT}, {"x", RT}}, rsRPL},
        {"* in assembler", rsASM, "*x", {{"*", AT}, {"x", AT}}, rsASM},
        {"* in the string range", rsString, "*x", {{"*", ST}, {"x", ST}}, rsString},
        {"* inside a word", rsRPL, "a*b", {{"a*b", RT}}, rsRPL},

        // Strings
        {"closed string", rsRPL, "\"abc\" x", {{"\"abc\"", ST}, {" ", RT}, {"x", RT}}, rsRPL},
        {"empty string", rsRPL, "\"\"", {{"\"\"", ST}}, rsRPL},
        {"three quotes do not close at the third", rsRPL, "\"\"\"abc\"d", {{"\"\"\"abc\"", ST}, {"d", RT}}, rsRPL},
        {"three quotes alone run to the end", rsRPL, "\"\"\"", {{"\"\"\"", ST}}, rsRPL},
        {"four quotes", rsRPL, "\"\"\"\"x", {{"\"\"\"\"", ST}, {"x", RT}}, rsRPL},
        {"unclosed string runs to the end", rsASM, "\"ab ( CODE", {{"\"ab ( CODE", ST}}, rsASM},
        {"string in assembler", rsASM, "\"a\"", {{"\"a\"", ST}}, rsASM},
        {"CR ends a string and belongs to it", rsRPL, "\"a\rb\"", {{"\"a\r", ST}, {"b\"", RT}}, rsRPL},
        {"LF right after the quote", rsRPL, "\"\nb", {{"\"\n", ST}, {"b", RT}}, rsRPL},
        {"lone quote at the end", rsRPL, "x \"", {{"x", RT}, {" ", RT}, {"\"", ST}}, rsRPL},
        {"quote and parenthesis inside a word", rsRPL, "a\"b(c", {{"a\"b(c", RT}}, rsRPL},

        // The string range: words, stars and strings are string text
        {"string range",
         rsString,
         "DUP ( CODE \"s\" ) (x",
         {{"DUP", ST},
          {" ", RT},
          {"(", ST},
          {" ", RT},
          {"CODE", ST},
          {" ", RT},
          {"\"s\"", ST},
          {" ", RT},
          {")", ST},
          {" ", RT},
          {"(x", ST}},
         rsString},

        // NUL
        {"a NUL ends the line", rsRPL, std::string("DUP\0 CODE", 9), {{"DUP", RK}}, rsRPL},
        {"a NUL at the start leaves an empty line", rsASM, std::string("\0x", 2), {}, rsASM},
    };

    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        hl.RestoreState(c.startState);
        EXPECT_EQ(ScanLine(hl, c.line), c.tokens);
        EXPECT_EQ(hl.LineState(), c.endState);
        hl.RestoreState(c.startState);
        EXPECT_EQ(hl.ScanLineState(c.line, 0), c.endState) << "the scan for the state alone";
        // Scanned in place, the line ends where its bytes end, whatever follows
        // them: nothing (the end of the allocation), or bytes that would carry
        // on a word, a blank run or a string.
        for (const std::string tail : {"", " x\"", "x\"\" )", "\"\"\"\n"}) {
            SCOPED_TRACE("in place, followed by " + ::testing::PrintToString(tail));
            std::unique_ptr<char[]> bytes(new char[c.line.size() + tail.size()]);
            std::copy(c.line.begin(), c.line.end(), bytes.get());
            std::copy(tail.begin(), tail.end(), bytes.get() + c.line.size());
            hl.RestoreState(c.startState);
            EXPECT_EQ(ScanLine(hl, std::string_view(bytes.get(), c.line.size()), 0, true), c.tokens);
            EXPECT_EQ(hl.LineState(), c.endState);
            hl.RestoreState(c.startState);
            EXPECT_EQ(hl.ScanLineState(std::string_view(bytes.get(), c.line.size()), 0), c.endState);
        }
    }
}

// The scan for the state alone (what a host deriving line start states uses)
// skips kinds and keyword lists; it must end every line in the state the token
// walk ends it in, from every start state. Equal on every line from every
// state, it derives the same start states for every document. Lines are
// built at random (fixed seed) from the pieces that move or hide the range,
// run together or apart, and the cursor must stand at the line's end after it
// as after the walk.
TEST_F(ScannerTest, StateAloneEndsWhereTheTokenWalkEnds) {
    const std::vector<std::string> pieces = {
        "CODE", "ASSEMBLE", "MACRO", "RPL", "ENDCODE", "ENDMACRO", "CODEX", "xRPL", "DUP", "GOSBVL",
        "(", ")", "( ", " )", "(x", "()", "%", "%1", "*", "\"", "\"\"\"", "\"\"", " ", "\t", "\r", "\n",
        "\x01", "\x7f", "\xe9", ";", std::string(1, '\0'), "x",
    };
    const int states[] = {rsRPL, rsASM, kComInRpl, kComInAsm, rsString};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    std::vector<std::string> lines = {"", " ", "CODE", "( ", "*", "\"", "%"};
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        const std::uint32_t count = next(12);
        for (std::uint32_t k = 0; k < count; ++k) {
            line += pieces[next(static_cast<std::uint32_t>(pieces.size()))];
            if (next(3) == 0) line += ' ';
        }
        lines.push_back(line);
    }
    // A long line: many switches and comments in one.
    std::string longLine;
    for (int i = 0; i < 5000; ++i) longLine += pieces[next(static_cast<std::uint32_t>(pieces.size()))] + " ";
    lines.push_back(longLine);

    for (const std::string& line : lines) {
        const std::string cut = line.substr(0, line.find('\0'));
        for (int state : states) {
            hl.RestoreState(state);
            hl.StartLineView(line, 3);
            while (!hl.AtLineEnd()) hl.Advance();
            const int walked = hl.LineState();

            hl.RestoreState(state);
            ASSERT_EQ(hl.ScanLineState(line, 5), walked)
                << "from " << state << ": " << ::testing::PrintToString(line);
            EXPECT_EQ(hl.LineState(), walked);
            EXPECT_TRUE(hl.AtLineEnd());
            EXPECT_EQ(hl.CurrentTokenKind(), tkNull);
            EXPECT_EQ(hl.CurrentTokenStart(), static_cast<int>(cut.size()));
            EXPECT_EQ(hl.CurrentTokenLength(), 0);
            EXPECT_EQ(hl.LineIndex(), 5);
        }
    }
}

TEST_F(ScannerTest, EmptyLineEndsAtOnceAndKeepsTheState) {
    for (int state : {int(rsRPL), int(rsASM), kComInRpl, kComInAsm, int(rsString)}) {
        hl.RestoreState(state);
        hl.StartLine("", 7);
        EXPECT_TRUE(hl.AtLineEnd());
        EXPECT_EQ(hl.CurrentTokenText(), "");
        EXPECT_EQ(hl.CurrentTokenKind(), tkNull);
        EXPECT_EQ(hl.LineState(), state);
        EXPECT_EQ(hl.LineIndex(), 7);
    }
}

// Scans a document as the editor does: line 0 from ResetState, every next line
// from the state the previous one ended in, restored before each line.
std::vector<std::vector<Tok>> ScanDocument(TktRPLsyn& hl, const std::vector<std::string>& lines,
                                           std::vector<int>* startStates = nullptr) {
    std::vector<std::vector<Tok>> result;
    hl.ResetState();
    int state = hl.LineState();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (startStates) startStates->push_back(state);
        hl.RestoreState(state);
        result.push_back(ScanLine(hl, lines[i], static_cast<int>(i)));
        state = hl.LineState();
    }
    return result;
}

TEST_F(ScannerTest, DocumentScannedInOrder) {
    const std::vector<std::string> lines = {
        "::",
        "  CODE",
        "    A=DAT0 ( a comment",
        "",
        "    that ends ) GOSBVL % done",
        "  ENDCODE ( and",
        "  one in RPL ) DUP",
        ";",
    };
    std::vector<int> states;
    const auto tokens = ScanDocument(hl, lines, &states);
    EXPECT_EQ(states, (std::vector<int>{rsRPL, rsRPL, rsASM, kComInAsm, kComInAsm, rsASM, kComInRpl, rsRPL}));
    EXPECT_EQ(tokens[3], std::vector<Tok>{});
    EXPECT_EQ(tokens[4], (std::vector<Tok>{{"    that ends )", RC}, {" ", AT}, {"GOSBVL", AK}, {" ", AT},
                                          {"% done", AC}}));
    EXPECT_EQ(tokens[6], (std::vector<Tok>{{"  one in RPL )", RC}, {" ", RT}, {"DUP", RK}}));
    EXPECT_EQ(tokens[7], (std::vector<Tok>{{";", RK}}));
}

TEST_F(ScannerTest, BaseRangeChoosesTheStartOfLineZero) {
    hl.SetBaseRange(rsASM);
    EXPECT_EQ(hl.LineState(), rsRPL) << "takes effect only at the next ResetState";
    const auto tokens = ScanDocument(hl, {"DUP GOSBVL"});
    EXPECT_EQ(tokens[0], (std::vector<Tok>{{"DUP", AT}, {" ", AT}, {"GOSBVL", AK}}));

    hl.SetBaseRange(rsString);
    EXPECT_EQ(ScanDocument(hl, {"CODE", "x"})[1], (std::vector<Tok>{{"x", ST}}));
}

// A line's tokens depend only on its text and its stored start state: scanning
// other lines in between (painting, printing elsewhere) must not change them.
TEST_F(ScannerTest, CommentReturnsToItsOwnLanguageWhateverWasScannedInBetween) {
    const std::vector<std::string> lines = {"CODE", "  A=DAT0 ( open in assembler", "  close ) RTN", "ENDCODE"};
    std::vector<int> states;
    const auto inOrder = ScanDocument(hl, lines, &states);
    ASSERT_EQ(inOrder[2], (std::vector<Tok>{{"  close )", RC}, {" ", AT}, {"RTN", AK}}));

    // Another line opens a comment in RPL (the view scrolled it into sight).
    hl.RestoreState(rsRPL);
    ScanLine(hl, "( an RPL comment");

    // The edited closing line is rescanned from its stored state.
    hl.RestoreState(states[2]);
    EXPECT_EQ(ScanLine(hl, lines[2]), inOrder[2]);
    EXPECT_EQ(hl.LineState(), rsASM);

    // And the other way round: an RPL comment is not turned into assembler.
    states.clear();
    const auto rpl = ScanDocument(hl, {"( open in RPL", "close ) DUP"}, &states);
    hl.RestoreState(rsASM);
    ScanLine(hl, "( asm comment");
    hl.RestoreState(states[1]);
    EXPECT_EQ(ScanLine(hl, "close ) DUP"), rpl[1]);
}

TEST_F(ScannerTest, StatesOutsideCommentsCompareByRangeAlone) {
    // A stale comment language must not make equal ranges look different, or a
    // host's rescan after an edit would never stop early.
    hl.RestoreState(rsASM);
    ScanLine(hl, "( x ) ENDCODE");
    EXPECT_EQ(hl.LineState(), rsRPL);
    hl.ResetState();
    EXPECT_EQ(hl.LineState(), rsRPL);
}

TEST_F(ScannerTest, ForeignStatesStartInRpl) {
    for (int state : {4, 0xFF, -1, 0x7F02}) {
        hl.RestoreState(state);
        const int range = hl.LineState() & 0xFF;
        EXPECT_GE(range, rsRPL);
        EXPECT_LE(range, rsString);
        hl.StartLine("x ) y", 0);
        while (!hl.AtLineEnd()) hl.Advance();
        EXPECT_LE(hl.LineState() & 0xFF, rsString);
    }
}

TEST_F(ScannerTest, NoTextProducesTheSpaceKind) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    for (int state : {int(rsRPL), int(rsASM), kComInRpl, int(rsString)}) {
        hl.RestoreState(state);
        for (const Tok& t : ScanLine(hl, all + " ( x %y *z \"w")) EXPECT_NE(t.kind, tkSpace);
    }
}

TEST_F(ScannerTest, KeywordsNeedTheirFiles) {
    TktRPLsyn bare;
    bare.ResetState();
    EXPECT_EQ(ScanLine(bare, "DUP CODE GOSBVL ENDCODE"),
              (std::vector<Tok>{{"DUP", RT}, {" ", RT}, {"CODE", AK}, {" ", AT}, {"GOSBVL", AT}, {" ", AT},
                                {"ENDCODE", AK}}));
}

}  // namespace
}  // namespace orbelin::test
