// One file's shard: its definitions as the definitions list shows them, its
// INCLUDE lines, and the places where words are used, read from the same
// tokens the structure check reads (comments and strings never count).
#include <gtest/gtest.h>

#include "highlighter/HighlighterErrors.h"
#include "library/FileShard.h"
#include "structure/EditorTokenSource.h"
#include "TempFolder.h"

namespace orbelin {
namespace {

// Copies the span that UsesOf returns into a vector, so that EXPECT_EQ can compare it with a
// vector literal and print both sides when they differ.
std::vector<TUsePlace> Uses(const TFileShard& shard, std::string_view word) {
    const std::span<const TUsePlace> uses = shard.UsesOf(word);
    return {uses.begin(), uses.end()};
}

const std::vector<std::string> kSource = {
    "RPL",
    "INCLUDE lib.h",
    "xNAME DoIt ( ob -> ob' )",
    ":: Helper DUP Helper ;",
    "( Helper in a comment ) \"Helper in a string\"",
    "* Helper on a comment line",
    "NULLNAME Helper ( -> )",
    ":: { Helper } DoIt ;",
    "CODE",
    "  GOSUB Helper",
    "ENDCODE",
    "  INCLUDE \"quoted.h\" ( and a comment )",
};

TEST(FileShardTest, DefinitionsAreTheDefinitionsList) {
    // ListDefinitions gets its own source over the same lines and does not reuse the one
    // BuildShard read, so both see the text from its start.
    TLinesTokenSource source(kSource);
    const std::shared_ptr<const TFileShard> shard = BuildShard(source);
    TLinesTokenSource again(kSource);
    const std::vector<TDefinition> listed = ListDefinitions(again);
    ASSERT_EQ(shard->Definitions().size(), 2u);
    ASSERT_EQ(shard->Definitions().size(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(shard->Definitions()[i].Name, listed[i].Name);
        EXPECT_EQ(shard->Definitions()[i].Line, listed[i].Line);
        EXPECT_EQ(shard->Definitions()[i].Column, listed[i].Column);
        EXPECT_EQ(shard->Definitions()[i].Comment, listed[i].Comment);
    }
    // The comment is the stack diagram after the name, kept with its parentheses.
    EXPECT_EQ(shard->Definitions()[0].Comment, "( ob -> ob' )");
}

TEST(FileShardTest, UsesAreWordsOutsideCommentsAndStrings) {
    TLinesTokenSource source(kSource);
    const std::shared_ptr<const TFileShard> shard = BuildShard(source);
    // Not in the comment, the string or on the comment line; not
    // the definition on line 7; in the assembler block too.
    EXPECT_EQ(Uses(*shard, "Helper"), (std::vector<TUsePlace>{{4, 4}, {4, 15}, {8, 6}, {10, 9}}));
    EXPECT_EQ(Uses(*shard, "DoIt"), (std::vector<TUsePlace>{{8, 15}}));
    EXPECT_EQ(Uses(*shard, "DUP"), (std::vector<TUsePlace>{{4, 11}}));
    // Words are compared byte for byte, so the lower-case spelling finds none of the Helper uses.
    EXPECT_TRUE(Uses(*shard, "helper").empty()) << "byte for byte";
    EXPECT_TRUE(Uses(*shard, "comment").empty());
    EXPECT_TRUE(Uses(*shard, "::").empty()) << "structure words are not uses";
    EXPECT_TRUE(Uses(*shard, "lib.h").empty()) << "an INCLUDE's file name is not a use";
}

TEST(FileShardTest, IncludeLinesNameTheirFiles) {
    TLinesTokenSource source(kSource);
    const std::shared_ptr<const TFileShard> shard = BuildShard(source);
    ASSERT_EQ(shard->Includes().size(), 2u);
    EXPECT_EQ(shard->Includes()[0].Name, "lib.h");
    EXPECT_EQ(shard->Includes()[0].Line, 2);
    // The column is 1-based and counts "INCLUDE " (8 bytes), so lib.h starts at column 9 and is 5
    // bytes long.
    EXPECT_EQ(shard->Includes()[0].Column, 9);
    EXPECT_EQ(shard->Includes()[0].Length, 5);
    EXPECT_EQ(shard->Includes()[1].Name, "quoted.h");
    // The name drops the quotes, but the column is where the opening quote is: 2 spaces plus
    // "INCLUDE " puts it at column 11.
    EXPECT_EQ(shard->Includes()[1].Column, 11);
}

TEST(FileShardTest, AFileOnDiskGivesTheShardOfItsText) {
    testing::TTempFolder folder("orbelin-shard");
    std::string text;
    // The file is written with CR LF line ends; the uses expected below are the same line and
    // column numbers as for kSource.
    for (const std::string& line : kSource) text += line + "\r\n";
    testing::WriteBytes(folder.Path() / "a.s", text);
    std::vector<std::uint64_t> read;
    // The callback gets the number of bytes read so far; the last value it gets must be the file's
    // whole size.
    const auto shard = ReadFileShard((folder.Path() / "a.s").string(), [&](std::uint64_t bytes) { read.push_back(bytes); });
    EXPECT_EQ(Uses(*shard, "Helper"), (std::vector<TUsePlace>{{4, 4}, {4, 15}, {8, 6}, {10, 9}}));
    EXPECT_EQ(shard->Definitions().size(), 2u);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back(), text.size());
    // MemoryBytes counts more than the array of uses alone.
    EXPECT_GT(shard->MemoryBytes(), shard->UseCount() * sizeof(TUsePlace));

    EXPECT_THROW(ReadFileShard((folder.Path() / "none.s").string()), EFOpenError);
    // Opening a folder in place of a file throws the same EFOpenError as a missing file.
    EXPECT_THROW(ReadFileShard(folder.Path().string()), EFOpenError) << "a folder is no file";
}

}  // namespace
}  // namespace orbelin
