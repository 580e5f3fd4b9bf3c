// The definitions list: names, lines and the stack diagrams beside them.
#include <gtest/gtest.h>

#include "structure/Definitions.h"
#include "structure/EditorTokenSource.h"

namespace orbelin {
namespace {

// Definition words in every setting. Only six lines yield an entry: the words in the '*' comment
// line, the string, the CODE block and the opening comment give none, and so does the bare
// NULLNAME, whose next line starts with CODE.
const std::vector<std::string> kSource = {
    "RPL",
    "( MIMENU is built below )",
    "NULLNAME MIMENU ( -> {} )",
    ":: { } ;",
    "xNAME DoIt ( ob -> ob' ) ( second )",
    ":: MIMENU DoIt ;",
    "* LABEL NotInAComment",
    "\"DEFINE NotInAString\"",
    "DEFINE   TWOX 2",
    "LOCALNAME helper",
    "LABEL ( before the name ) lab1",
    "NULLNAME",
    "CODE",
    "LABEL NotInAssembler",
    "ENDCODE",
    "( a comment that runs",
    "  on ) xNAME AfterAComment",
};

TEST(DefinitionsTest, ListsNamesWithTheFirstCommentOnTheirLine) {
    TLinesTokenSource source(kSource);
    const std::vector<TDefinition> defs = ListDefinitions(source);
    struct TExpected {
        const char* name;
        int line, column;
        const char* comment;
    };
    // Columns count from 1, so the 9 characters of "NULLNAME " put MIMENU at column 10. The
    // comment is the first one on the name's line, even when it stands before the name (lab1).
    // DoIt keeps only the first of its two comments, and a comment begun on an earlier line gives
    // its tail "on )".
    const TExpected expected[] = {
        {"MIMENU", 3, 10, "( -> {} )"},
        {"DoIt", 5, 7, "( ob -> ob' )"},
        {"TWOX", 9, 10, ""},
        {"helper", 10, 11, ""},
        {"lab1", 11, 27, "( before the name )"},
        {"AfterAComment", 17, 14, "on )"},
    };
    ASSERT_EQ(defs.size(), std::size(expected));
    for (std::size_t i = 0; i < defs.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(defs[i].Name, expected[i].name);
        EXPECT_EQ(defs[i].Line, expected[i].line);
        EXPECT_EQ(defs[i].Column, expected[i].column);
        EXPECT_EQ(defs[i].Comment, expected[i].comment);
    }
}

// Indices come back in the list's order. An empty filter keeps every entry, and a filter found
// nowhere gives an empty list.
TEST(DefinitionsTest, FilterTakesSubstringsIgnoringCase) {
    const std::vector<TDefinition> defs = {{"MIMENU", 1, 1, ""}, {"DoIt", 2, 1, ""}, {"TWOX", 3, 1, ""},
                                           {"\xC9T\xC9", 4, 1, ""}};
    EXPECT_EQ(FilterDefinitions(defs, ""), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(FilterDefinitions(defs, "menu"), (std::vector<int>{0}));
    EXPECT_EQ(FilterDefinitions(defs, "oI"), (std::vector<int>{1}));
    EXPECT_EQ(FilterDefinitions(defs, "\xE9t"), (std::vector<int>{3}));  // Latin-1 capitals fold too
    EXPECT_EQ(FilterDefinitions(defs, "zz"), (std::vector<int>{}));
}

TEST(DefinitionsTest, FindsTheFirstDefinitionByExactName) {
    const std::vector<TDefinition> defs = {{"DoIt", 2, 1, ""}, {"DOIT", 3, 1, ""}, {"DoIt", 9, 1, ""}};
    ASSERT_NE(FindDefinition(defs, "DoIt"), nullptr);
    EXPECT_EQ(FindDefinition(defs, "DoIt")->Line, 2);
    EXPECT_EQ(FindDefinition(defs, "DOIT")->Line, 3);
    EXPECT_EQ(FindDefinition(defs, "doit"), nullptr);
}

// Caret columns count from 1, and a caret just after a word's last character still picks it:
// MIMENU takes columns 6 to 11, so 12 finds it. A blank, or a column past the end, gives "".
TEST(DefinitionsTest, WordAtTheCaret) {
    const std::string line = "  :: MIMENU DoIt";
    EXPECT_EQ(WordAt(line, 6), "MIMENU");   // on its first character
    EXPECT_EQ(WordAt(line, 12), "MIMENU");  // directly after it
    EXPECT_EQ(WordAt(line, 17), "DoIt");    // at the end of the line
    EXPECT_EQ(WordAt(line, 1), "");
    EXPECT_EQ(WordAt(line, 40), "");
}

}  // namespace
}  // namespace orbelin
