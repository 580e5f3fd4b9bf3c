// Finding the blocks that fold, on small sources.
#include <gtest/gtest.h>

#include <cctype>

#include "folding/FoldBlocks.h"
#include "structure/EditorTokenSource.h"

namespace orbelin {
namespace {

// {First, Last, Column, Depth, Opener}
using B = TFoldBlock;

// One source, the range it starts in and the blocks it must yield, each as B{First, Last, Column,
// Depth, Opener}. Lines count from 1 and Column is the opener's 0-based offset: in "NULLNAME X ::"
// the "::" comes after 11 characters, so its block has Column 11.
struct TBlocksCase {
    const char* what;
    std::vector<std::string> lines;
    std::vector<TFoldBlock> blocks;  // every foldable block
    // The range the first line starts in. The last case starts in rsASM, so "A=0" is read as
    // assembler until "RPL" switches back, and only the secondary after it folds.
    TRangeState baseRange = rsRPL;
};

// Lets gtest print a failing case by its description instead of its raw bytes.
void PrintTo(const TBlocksCase& c, std::ostream* os) { *os << c.what; }

// Builds a name gtest accepts by turning every character that is not a letter or digit into '_',
// so "never closed" becomes "never_closed"; the cast to unsigned char keeps isalnum defined for
// bytes above 127.
std::string TestName(const char* what) {
    std::string name;
    for (const char* p = what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class FindFoldBlocksTest : public ::testing::TestWithParam<TBlocksCase> {};

// The whole list is compared, so order counts too: blocks come by first line, and on a shared
// first line the outer one comes first, as {1, 5} before {1, 3}.
TEST_P(FindFoldBlocksTest, FindsEveryBlockThatHidesALine) {
    const TBlocksCase& c = GetParam();
    TLinesTokenSource source(c.lines, c.baseRange);
    EXPECT_EQ(FindFoldBlocks(source), c.blocks);
}

const TBlocksCase kBlocksCases[] = {
    {"secondary", {"::", "  DUP", ";"}, {B{1, 3, 0, 0, dlSecondary}}},
    {"one-line and two-line blocks hide nothing", {":: DUP ;", "{ ONE", "}", "::", "a", ";"},
     {B{4, 6, 0, 0, dlSecondary}}},
    {"every kind of pair",
     {"{", "a", "}", "{{", "a", "}}", "UNIT", "a", ";", "SYMBOL", "a", ";", "CODE", "A=0", "ENDCODE",
      "ASSEMBLE", "A=0", "RPL", "MACRO m", "A=0", "ENDMACRO"},
     {B{1, 3, 0, 0, dlList}, B{4, 6, 0, 0, dlDoubleList}, B{7, 9, 0, 0, dlUnit}, B{10, 12, 0, 0, dlSymbol},
      B{13, 15, 0, 0, dlCode}, B{16, 18, 0, 0, dlAssemble}, B{19, 21, 0, 0, dlMacro}}},
    {"nesting gives depths",
     {"NULLNAME X ::", "  {", "    ONE", "  }", "  :: a b ;", "  ::", "    c", "  ;", ";"},
     {B{1, 9, 11, 0, dlSecondary}, B{2, 4, 2, 1, dlList}, B{6, 8, 2, 1, dlSecondary}}},
    {"two blocks open on one line", {":: {", "a", "}", "b", ";"},
     {B{1, 5, 0, 0, dlSecondary}, B{1, 3, 3, 1, dlList}}},
    {"a line closing one block and opening the next", {"::", "a", "; ::", "b", ";"},
     {B{1, 3, 0, 0, dlSecondary}, B{3, 5, 2, 0, dlSecondary}}},
    {"comment over lines", {"( a comment", "  that goes on", "  and ends )", ":: ;"}, {B{1, 3, 0, 0, dlNone}}},
    {"comment over two lines hides nothing", {"( a", " b )"}, {}},
    {"comment inside a secondary has its depth", {"::", "  ( x", "  y", "  z ) DUP", ";"},
     {B{1, 5, 0, 0, dlSecondary}, B{2, 4, 2, 1, dlNone}}},
    {"delimiters in comments and strings are ignored",
     {":: ( ; } )", "  \"; {\"", "* ;", "  ( ::", "  ;", "  )", ";"},
     {B{1, 7, 0, 0, dlSecondary}, B{4, 6, 2, 1, dlNone}}},
    {"a one-line comment opens nothing", {"( a ) ::", "x", ";"}, {B{1, 3, 6, 0, dlSecondary}}},
    {"words glued to others are no delimiters", {"x:: ;;", "{}", "::", "DUP;", ";"}, {B{3, 5, 0, 0, dlSecondary}}},
    {"assembler block inside a secondary, semicolons in it ignored",
     {":: CODE", "  A=0 ; }", "  B=0", "ENDCODE", ";"},
     {B{1, 5, 0, 0, dlSecondary}, B{1, 4, 3, 1, dlCode}}},
    {"a comment in assembler mode", {"CODE", "( note", "  more", "  end )", "ENDCODE"},
     {B{1, 5, 0, 0, dlCode}, B{2, 4, 0, 1, dlNone}}},
    {"mismatched pair is no block, the nesting goes on", {"::", "{", "a", ";", "}", "b", "c"}, {}},
    {"never closed", {"::", "a", "b"}, {}},
    {"closers before any opener close nothing", {";", "}", "::", "a", ";"}, {B{3, 5, 0, 0, dlSecondary}}},
    {"stray assembler closer", {"::", "ENDCODE", "x", ";"}, {B{1, 4, 0, 0, dlSecondary}}},
    {"assembler mode from the start", {"A=0", "RPL", "::", "a", ";"}, {B{3, 5, 0, 0, dlSecondary}}, rsASM},
};

INSTANTIATE_TEST_SUITE_P(Sources, FindFoldBlocksTest, ::testing::ValuesIn(kBlocksCases),
                         [](const auto& info) { return TestName(info.param.what); });

const std::vector<std::string> kLibrary = {
    "( a library",          // 1
    "  of two words )",     // 2
    "( more",               // 3
    "  notes",              // 4
    "  end )",              // 5
    "NULLNAME ONE ::",      // 6
    "  { A",                // 7
    "    B",                // 8
    "  }",                  // 9
    "  :: x",               // 10
    "  ;",                  // 11
    ";",                    // 12
    "NULLNAME TWO :: {",    // 13
    "  a",                  // 14
    "  } ;",                // 15
};

TEST(FoldBlocksTest, TopLevelBlocksAreTheOutline) {
    TLinesTokenSource source(kLibrary);
    EXPECT_EQ(FindFoldBlocks(source, 1, INT_MAX, 0),
              (std::vector<TFoldBlock>{B{3, 5, 0, 0, dlNone}, B{6, 12, 13, 0, dlSecondary},
                                       B{13, 15, 13, 0, dlSecondary}}));
}

TEST(FoldBlocksTest, BlocksOpeningOnALineOutermostFirst) {
    TLinesTokenSource source(kLibrary);
    struct TCase {
        int line;
        std::vector<TFoldBlock> blocks;
    };
    const TCase cases[] = {
        {6, {B{6, 12, 13, 0, dlSecondary}}},
        {7, {B{7, 9, 2, 0, dlList}}},
        {10, {}},  // closes on the next line
        {13, {B{13, 15, 13, 0, dlSecondary}, B{13, 15, 16, 1, dlList}}},
        {8, {}},
        {3, {B{3, 5, 0, 0, dlNone}}},
        {4, {}},  // inside the comment
    };
    for (const TCase& c : cases) EXPECT_EQ(BlocksOpeningOn(source, c.line), c.blocks) << "line " << c.line;
}

TEST(FoldBlocksTest, InnermostBlockAroundALine) {
    TLinesTokenSource source(kLibrary);
    struct TCase {
        int line;
        std::optional<TFoldBlock> block;
    };
    const TCase cases[] = {
        {1, std::nullopt},  // a two-line comment hides nothing
        {4, B{3, 5, 0, 0, dlNone}},
        {6, B{6, 12, 13, 0, dlSecondary}},
        {8, B{7, 9, 2, 1, dlList}},
        {9, B{7, 9, 2, 1, dlList}},
        {10, B{6, 12, 13, 0, dlSecondary}},  // its own block hides nothing
        {12, B{6, 12, 13, 0, dlSecondary}},
        {14, B{13, 15, 16, 1, dlList}},
    };
    for (const TCase& c : cases) EXPECT_EQ(BlockAround(source, c.line), c.block) << "line " << c.line;
}

TEST(FoldBlocksTest, SearchesAroundALineReadOnlyTheirReach) {
    // A block further up than the search looks is not found; one within is.
    std::vector<std::string> lines = {"::"};
    for (int i = 0; i < 50; ++i) lines.push_back("  DUP");
    lines.push_back(";");
    TLinesTokenSource source(lines);
    EXPECT_EQ(BlockAround(source, 40, 60), (B{1, 52, 0, 0, dlSecondary}));
    EXPECT_EQ(BlockAround(source, 40, 20), std::nullopt);
    EXPECT_TRUE(BlocksOpeningOn(source, 1, 20).empty());
}

TEST(FoldBlocksTest, LinesLeavingBlocksOpenMarkTheFoldColumn) {
    TLinesTokenSource source(kLibrary);
    const std::vector<bool> open = LinesLeavingBlocksOpen(source, 1, 15);
    // Lines 1 (a two-line comment) and 10 (a two-line "::") open blocks that
    // hide nothing: no sign where a click could fold nothing.
    const std::vector<bool> expected = {false, false, true, false, false, true, true, false,
                                        false, false, false, false, true, false, false};
    EXPECT_EQ(open, expected);
    // A stretch starting inside a comment: its tail opens nothing.
    EXPECT_EQ(LinesLeavingBlocksOpen(source, 4, 6), (std::vector<bool>{false, false, true}));
    // The last line of a stretch looks at the next one too.
    EXPECT_EQ(LinesLeavingBlocksOpen(source, 1, 1), std::vector<bool>{false});
    EXPECT_EQ(LinesLeavingBlocksOpen(source, 10, 10), std::vector<bool>{false});
    EXPECT_EQ(LinesLeavingBlocksOpen(source, 7, 7), std::vector<bool>{true});
}

}  // namespace
}  // namespace orbelin
