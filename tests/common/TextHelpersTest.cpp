// The shared text helpers: the two line splitters, whose rules differ on
// purpose (a document breaks at CR too, a settings file only at LF), trimming,
// and a document's word quoted in a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Blanks.h"
#include "common/MessageWord.h"
#include "common/TextLines.h"

namespace orbelin {
namespace {

using TPieces = std::vector<std::string>;

TPieces LfPieces(std::string_view text) {
    const std::vector<std::string_view> views = SplitLfLines(text);
    return TPieces(views.begin(), views.end());
}

TEST(TextLines, DocumentsBreakAtEveryLineBreakSettingsFilesAtLfOnly) {
    struct TCase {
        const char* text;
        TPieces document;
        TPieces settings;
    };
    const TCase cases[] = {
        {"", {""}, {""}},
        {"a", {"a"}, {"a"}},
        {"a\r\nb", {"a", "b"}, {"a", "b"}},
        {"a\nb\n", {"a", "b", ""}, {"a", "b", ""}},
        {"a\rb", {"a", "b"}, {"a\rb"}},           // a lone CR inside a line
        {"a\r", {"a", ""}, {"a"}},                // a CR that ends the text ends its line
        {"a\r\r\nb", {"a", "", "b"}, {"a\r", "b"}},
        {"\n\n", {"", "", ""}, {"", "", ""}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.document) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(LfPieces(c.text), c.settings) << testing::PrintToString(std::string(c.text));
    }
}

// Text that arrives in blocks breaks into the same lines as the whole text,
// wherever the blocks are cut: also between the CR and the LF of one break.
TEST(TextLines, BlocksBreakAsTheWholeTextWhereverTheyAreCut) {
    const char* texts[] = {"", "a", "a\r\nb", "a\r", "a\r\r\nb\n", "\r\n\r\n", "ab\rcd\r\nef\ngh", "\n\r\r\n\n"};
    for (const std::string text : texts) {
        const TPieces whole = SplitLines(text);
        // Two cuts at every pair of places, so a block may also be empty or a
        // single byte. One breaker reads every text in turn.
        TLineBreaker breaker;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            for (std::size_t j = i; j <= text.size(); ++j) {
                TPieces pieces;
                for (std::string_view block : {std::string_view(text).substr(0, i),
                                               std::string_view(text).substr(i, j - i),
                                               std::string_view(text).substr(j)}) {
                    breaker.Feed(block);
                    while (const std::string* line = breaker.NextLine()) pieces.push_back(*line);
                }
                pieces.push_back(breaker.Finish());
                EXPECT_EQ(pieces, whole) << testing::PrintToString(text) << " cut at " << i << " and " << j;
            }
        }
    }
}

TEST(Blanks, TrimmingTakesOnlyTheBlanksAsked) {
    EXPECT_EQ(Trim(" \t a b \t ", IsSpaceOrTab), "a b");
    EXPECT_EQ(TrimEnd(" a\t ", IsSpaceOrTab), " a");
    EXPECT_EQ(Trim("\x01 a\x01", IsSpaceOrTab), "\x01 a\x01");
    EXPECT_EQ(Trim("\x01 a\x01", IsBlankOrControl), "a");
    EXPECT_EQ(Trim(" \t ", IsSpaceOrTab), "");
    EXPECT_TRUE(IsBlank(" \t\x01"));
    EXPECT_FALSE(IsBlank(" x "));
}

TEST(MessageWord, ALongWordKeepsItsStartAndLatin1BecomesUtf8) {
    const struct {
        std::string word, quoted;
    } cases[] = {
        {"DUP", "DUP"},
        {"", ""},
        {std::string(40, 'x'), std::string(40, 'x')},
        {std::string(41, 'x'), std::string(40, 'x') + "\xE2\x80\xA6"},
        {std::string(39, 'x') + "\xABy", std::string(39, 'x') + "\xC2\xAB\xE2\x80\xA6"},  // « cut after
        {"caf\xE9", "caf\xC3\xA9"},
        {"\xC3\xA9", "\xC3\x83\xC2\xA9"},  // document bytes, never taken for UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(MessageWord(c.word), c.quoted) << testing::PrintToString(c.word);
}

}  // namespace
}  // namespace orbelin
