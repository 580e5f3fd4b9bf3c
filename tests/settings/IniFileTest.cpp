// INI files: sections of name=value lines, edited in place.

#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "SmallTmpfs.h"
#include "TempFolder.h"
#include "settings/SettingsErrors.h"

namespace orbelin {
namespace {

using testing::ReadBytes;
using testing::TTempFolder;
using testing::WriteBytes;
using TPairs = std::vector<std::pair<std::string, std::string>>;

// The file is named without a folder, so it is placed in the temporary folder given as the
// settings folder.
class IniFileTest : public ::testing::Test {
protected:
    std::filesystem::path File() const { return folder.Path() / "history.ini"; }

    TTempFolder folder;
    TIniFile ini{"history.ini", folder.Path()};
};

TEST_F(IniFileTest, ANameWithoutAFolderLivesInTheSettingsFolder) {
    EXPECT_EQ(ini.FileName(), File().string());
    // A name that already has a folder keeps it and ignores the settings folder, here one that
    // does not exist.
    TIniFile elsewhere((folder.Path() / "sub" / "x.ini").string(), "/nonexistent");
    EXPECT_EQ(elsewhere.FileName(), (folder.Path() / "sub" / "x.ini").string());
    elsewhere.WriteString("S", "a", "1");  // missing folders are made
    EXPECT_EQ(elsewhere.ReadString("S", "a", ""), "1");
}

TEST_F(IniFileTest, ASectionReadsAsPairsWithoutTheEmptyOnes) {
    WriteBytes(File(),
               "[Other]\nMRU_0=no\n\n"
               "[FIND_FIND]\n"
               "MRU_0=a\n"
               "; a comment=not a pair\n"
               "MRU_1=\n"
               "  MRU_2 =  c d  \n"
               "not a pair\n"
               "X=1\n"
               "mru_0=repeated names: the first wins\n"
               "Q=\"  quoted  \"\n");
    // Section names match without regard to case; comments, lines without =, empty values and
    // later repeats of a name are left out, names and values are trimmed, and surrounding quotes
    // are removed with the blanks inside kept.
    EXPECT_EQ(ini.ReadSectionValues("find_find"),
              (TPairs{{"MRU_0", "a"}, {"MRU_2", "c d"}, {"X", "1"}, {"Q", "  quoted  "}}));
    EXPECT_EQ(ini.ReadString("FIND_FIND", "mru_2", "?"), "c d");
    // An empty value is still present, so ReadString returns it rather than the default.
    EXPECT_EQ(ini.ReadString("FIND_FIND", "MRU_1", "?"), "");
    EXPECT_EQ(ini.ReadString("FIND_FIND", "MRU_9", "?"), "?");
    EXPECT_TRUE(ini.ReadSectionValues("Missing").empty());
    TIniFile none("none.ini", folder.Path());
    // A file that does not exist reads as empty sections.
    EXPECT_TRUE(none.ReadSectionValues("FIND_FIND").empty());
}

TEST_F(IniFileTest, WritingChangesOnlyItsOwnLine) {
    const std::string before =
        "; settings of the search boxes\r\n"
        "[FIND_FIND]\r\n"
        "MRU_0=old\r\n"
        "\r\n"
        "[REPLACE_FIND]\r\n"
        "MRU_0=kept\r\n";
    WriteBytes(File(), before);
    // Names match without regard to case and the existing line keeps its own spelling; the file's
    // CRLF endings and comment stay.
    ini.WriteString("find_find", "mru_0", "new");
    // A new name goes after the section's last pair, before the blank line that separates
    // sections.
    ini.WriteString("FIND_FIND", "MRU_1", "added");
    // A new section is appended after a blank line.
    ini.WriteString("REPLACE_REPLACE", "MRU_0", "section added");
    EXPECT_EQ(ReadBytes(File()),
              "; settings of the search boxes\r\n"
              "[FIND_FIND]\r\n"
              "MRU_0=new\r\n"
              "MRU_1=added\r\n"
              "\r\n"
              "[REPLACE_FIND]\r\n"
              "MRU_0=kept\r\n"
              "\r\n"
              "[REPLACE_REPLACE]\r\n"
              "MRU_0=section added\r\n");
}

TEST_F(IniFileTest, EveryTextThatFitsOnALineSurvives) {
    std::string eightBit;
    for (int c = 0x80; c < 0x100; ++c) eightBit += static_cast<char>(c);
    const std::vector<std::string> values = {
        "plain", "  leading and trailing  ", "\"quoted\"", "'single'", "\"", "a=b;c#d[e]", "tab\t", eightBit,
    };
    for (std::size_t i = 0; i < values.size(); ++i) ini.WriteString("S", "V" + std::to_string(i), values[i]);
    TIniFile again("history.ini", folder.Path());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(again.ReadString("S", "V" + std::to_string(i), "?"), values[i]) << i;
    // Bytes 0x80 to 0xFF are taken as Latin-1 characters and written as UTF-8, so 0x80 becomes C2
    // 80.
    EXPECT_NE(ReadBytes(File()).find("V7=\xC2\x80\xC2\x81"), std::string::npos);  // UTF-8 on disk
}

TEST_F(IniFileTest, WhatALineCannotHoldIsRefusedWithTheFileName) {
    ini.WriteString("S", "A", "1");
    const std::string before = ReadBytes(File());
    const std::string expected = "Unable to write to " + File().string();
    struct TCase {
        std::string section, name, value;
    };
    // Refused: a line break in a value, an empty name or one starting with a blank or ;, = in a
    // name, ] or CR in a section name, and an empty section name.
    for (const TCase& c : {TCase{"S", "A", "two\nlines"}, TCase{"S", "", "x"}, TCase{"S", "a=b", "x"},
                           TCase{"S", " A", "x"}, TCase{"S", ";A", "x"}, TCase{"S]", "A", "x"},
                           TCase{"", "A", "x"}, TCase{"S\r", "A", "x"}}) {
        try {
            ini.WriteString(c.section, c.name, c.value);
            ADD_FAILURE() << c.section << "/" << c.name;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
    // None of the refusals touched the file.
    EXPECT_EQ(ReadBytes(File()), before);
}

TEST_F(IniFileTest, ErasingASectionRemovesAllItsLinesAndNothingElse) {
    WriteBytes(File(),
               "[A]\na=1\n\n"
               "[FIND_FIND]\nMRU_0=x\n; its comment\nMRU_1=y\n\n"
               "[B]\nb=1\n"
               "[find_find]\nMRU_5=repeated section\n");
    // Every section of that name, in any case, goes with its comments and the blank line after it.
    ini.EraseSection("Find_Find");
    EXPECT_EQ(ReadBytes(File()), "[A]\na=1\n\n[B]\nb=1\n");
    EXPECT_TRUE(ini.ReadSectionValues("FIND_FIND").empty());
    ini.EraseSection("Missing");  // nothing to do, nothing reported
    TIniFile none("none.ini", folder.Path());
    none.EraseSection("X");
    // Erasing from a file that does not exist does not create it.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "none.ini"));
}

TEST_F(IniFileTest, AFailedWriteIsReportedAndLeavesTheFileAsItWas) {
    ini.WriteString("S", "A", "1");
    ini.WriteString("T", "B", "1");
    const std::string before = ReadBytes(File());
    TFileSizeLimit full(0);  // no write succeeds
    const std::string expected = "Unable to write to " + File().string();
    try {
        ini.WriteString("S", "A", "2");
        ADD_FAILURE();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.what(), expected);
        // The message with the file name wraps the underlying write error as a nested exception.
        EXPECT_THROW(std::rethrow_if_nested(e), ESettingsWriteError);
    }
    try {
        ini.EraseSection("S");
        ADD_FAILURE();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.what(), expected);
    }
    // Neither the refused write nor the refused erase changed the file.
    EXPECT_EQ(ReadBytes(File()), before);
}

TEST_F(IniFileTest, AWholeSectionIsWrittenInOneGoWhereItStood) {
    WriteBytes(File(), "[A]\na=1\n\n[Find_Find]\n; old comment\nMRU_0=x\nMRU_1=y\n\n[B]\nb=1\n[FIND_FIND]\nMRU_9=z\n");
    // Replaces the first matching section where it stood and removes the later duplicate; the old
    // comment goes, and a value with edge blanks is quoted.
    ini.WriteSection("FIND_FIND", {{"MRU_0", "new"}, {"MRU_1", "  blanks  "}});
    EXPECT_EQ(ReadBytes(File()), "[A]\na=1\n\n[FIND_FIND]\nMRU_0=new\nMRU_1=\"  blanks  \"\n\n[B]\nb=1\n");
    ini.WriteSection("NEW", {{"MRU_0", "n"}});
    EXPECT_EQ(ReadBytes(File()), "[A]\na=1\n\n[FIND_FIND]\nMRU_0=new\nMRU_1=\"  blanks  \"\n\n[B]\nb=1\n\n[NEW]\nMRU_0=n\n");
    // An empty list removes the section entirely.
    ini.WriteSection("find_find", {});
    EXPECT_EQ(ReadBytes(File()), "[A]\na=1\n\n[B]\nb=1\n\n[NEW]\nMRU_0=n\n");
    // A value the file cannot hold: nothing is written at all.
    EXPECT_THROW(ini.WriteSection("NEW", {{"MRU_0", "ok"}, {"MRU_1", "two\nlines"}}), EIniFileException);
    EXPECT_EQ(ini.ReadSectionValues("NEW"), (TPairs{{"MRU_0", "n"}}));
}

// On a disk with no room left the file stays whole and the failure names it
// with the system's reason.
TEST_F(IniFileTest, OnAFullDiskTheFileStaysWholeAndTheErrorIsReported) {
    testing::TSmallTmpfs disk("size=64k");
    if (!disk.Usable()) GTEST_SKIP() << disk.Why();
    TIniFile full("history.ini", disk.Path());
    full.WriteSection("FIND_FIND", {{"MRU_0", "a"}, {"MRU_1", "b"}});
    const std::string before = ReadBytes(disk.Path() / "history.ini");
    // Leaves no free space at all before the larger rewrite.
    ASSERT_TRUE(disk.FillLeaving(0));

    std::vector<std::pair<std::string, std::string>> longer;
    // Ten values of 900 bytes each, about 9000 bytes, cannot fit on the full disk.
    for (int i = 0; i < 10; ++i) longer.emplace_back("MRU_" + std::to_string(i), std::string(900, 'v'));
    try {
        full.WriteSection("FIND_FIND", longer);
        ADD_FAILURE() << "written on a full disk";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + (disk.Path() / "history.ini").string());
        try {
            std::rethrow_if_nested(e);
            ADD_FAILURE() << "no reason given";
        } catch (const ESettingsWriteError& reason) {
            EXPECT_EQ(reason.Reason(), "No space left on device");
        }
    }
    // Even a single short value is refused once the disk is full, and the file still holds what it
    // had.
    EXPECT_THROW(full.WriteString("FIND_FIND", "MRU_5", "x"), EIniFileException);
    EXPECT_EQ(ReadBytes(disk.Path() / "history.ini"), before);
}

}  // namespace
}  // namespace orbelin
