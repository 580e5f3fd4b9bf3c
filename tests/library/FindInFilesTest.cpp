// Find in Files: which files are searched (patterns, subfolders; binary,
// unreadable and special files passed over), what matches (case, whole words,
// line ends) and a search stopped in the middle.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/WorkProgress.h"
#include "library/FindInFiles.h"
#include "StopAtStep.h"
#include "TempFolder.h"

namespace orbelin {
namespace {

namespace fs = std::filesystem;
using test::TStopAtStep;

// Five files in a tree. B.H has an upper-case extension and ends its first line with a lone CR.
// notes.txt falls outside the library's patterns. c.hp and d.asm are one and two subfolders down.
class FindInFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::WriteBytes(folder.Path() / "a.s", "Helper DUP\r\n:: helper ;\r\nHELPERS Helper\r\n");
        testing::WriteBytes(folder.Path() / "B.H", "( Helper )\rx-Helper.y\n");
        testing::WriteBytes(folder.Path() / "notes.txt", "Helper in notes\n");
        testing::WriteBytes(folder.Path() / "sub/c.hp", "\n\nHelper\n");
        testing::WriteBytes(folder.Path() / "sub/deeper/d.asm", "Helper");
    }
    // "file:line:column" of every match, files relative to the folder.
    std::vector<std::string> Find(TFindInFiles find, TFindInFilesCounts* counts = nullptr) {
        // Find takes the search by value and sets its folder here, so the table of cases can stay
        // const.
        find.Folder = folder.Path().string();
        std::vector<std::string> found;
        // Run calls the callback once for each file that has matches and returns the totals. The
        // lambda turns each match into "file:line:column", with the file named relative to the
        // temporary folder.
        const TFindInFilesCounts c = find.Run([&](TFileMatches&& file) {
            for (const TFileMatch& m : file.Matches)
                found.push_back(fs::path(file.File).lexically_relative(folder.Path()).string() + ":" +
                                std::to_string(m.Line) + ":" + std::to_string(m.Column));
        });
        // Only callers that pass a place for them get the counts.
        if (counts) *counts = c;
        return found;
    }

    testing::TTempFolder folder{"orbelin-find"};
};

TEST_F(FindInFilesTest, CaseWholeWordsPatternsAndSubfolders) {
    struct TCase {
        const char* what;
        TFindInFiles find;
        std::vector<std::string> found;
    };
    // Builds a search from the five settings a case varies, with the folder left for Find to set.
    auto f = [](std::string text, bool matchCase, bool wholeWords, std::string patterns, bool subfolders) {
        TFindInFiles find;
        find.Text = std::move(text);
        find.MatchCase = matchCase;
        find.WholeWords = wholeWords;
        find.Patterns = std::move(patterns);
        find.Subfolders = subfolders;
        return find;
    };
    // With these patterns the expectations take in a.s, B.H, c.hp and d.asm but never notes.txt.
    const std::string library = TFindInFiles::DefaultPatterns();
    // The expectations list B.H before a.s, so names are in byte order, and a folder's own files
    // come before those of its subfolders.
    const TCase cases[] = {
        {"case ignored, the library's files, subfolders",
         f("helper", false, false, library, true),
         {"B.H:1:3", "B.H:2:3", "a.s:1:1", "a.s:2:4", "a.s:3:1", "a.s:3:9", "sub/c.hp:3:1", "sub/deeper/d.asm:1:1"}},
        {"match case", f("Helper", true, false, library, true),
         {"B.H:1:3", "B.H:2:3", "a.s:1:1", "a.s:3:9", "sub/c.hp:3:1", "sub/deeper/d.asm:1:1"}},
        {"whole words: punctuation ends a word, a letter does not", f("helper", false, true, library, true),
         {"B.H:1:3", "B.H:2:3", "a.s:1:1", "a.s:2:4", "a.s:3:9", "sub/c.hp:3:1", "sub/deeper/d.asm:1:1"}},
        {"no subfolders", f("Helper", true, false, library, false),
         {"B.H:1:3", "B.H:2:3", "a.s:1:1", "a.s:3:9"}},
        {"patterns, case ignored, any separator", f("Helper", true, false, "*.TXT, *.hp", true),
         {"notes.txt:1:1", "sub/c.hp:3:1"}},
        {"no pattern: every file", f("Helper", true, true, "", false),
         {"B.H:1:3", "B.H:2:3", "a.s:1:1", "a.s:3:9", "notes.txt:1:1"}},
        {"several on a line, none overlapping", f("l", false, false, "a.s", false),
         {"a.s:1:3", "a.s:2:6", "a.s:3:3", "a.s:3:11"}},
        {"an empty text finds nothing", f("", false, false, library, true), {}},
        {"nor does one with a line break", f("DUP\r\n::", false, false, library, true), {}},
    };
    // Each case runs against the same five files; SCOPED_TRACE names the case in any failure.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Find(c.find), c.found);
    }
}

TEST_F(FindInFilesTest, MatchesComeWithTheirLineAndCounts) {
    TFindInFiles find;
    find.Text = "helper";
    find.Folder = folder.Path().string();
    std::vector<TFileMatches> files;
    const TFindInFilesCounts counts = find.Run([&](TFileMatches&& file) { files.push_back(std::move(file)); });
    // Four files match: B.H, a.s, sub/c.hp and sub/deeper/d.asm, with notes.txt left out by the
    // default patterns.
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].File, (folder.Path() / "B.H").string());
    // Each match holds its line, its column, its length (6, the length of the text found) and its
    // line's text without the line end.
    EXPECT_EQ(files[0].Matches[1], (TFileMatch{2, 3, 6, "x-Helper.y"})) << "a lone CR ends a line";
    EXPECT_EQ(files[1].Matches[2], (TFileMatch{3, 1, 6, "HELPERS Helper"})) << "CR LF ends a line";
    EXPECT_EQ(counts.Matches, 8);
    EXPECT_EQ(counts.FilesMatched, 4);
    // FilesSearched counts the files the patterns let in, so it is 4 here as well: notes.txt is
    // never searched.
    EXPECT_EQ(counts.FilesSearched, 4);
    EXPECT_EQ(counts.BinaryFiles, 0);
}

TEST_F(FindInFilesTest, BinaryUnreadableAndSpecialFilesArePassedOver) {
    // The NUL among the bytes marks bin.s as binary, so it is counted but not searched.
    testing::WriteBytes(folder.Path() / "bin.s", std::string("Helper\0\x01\x02", 9));
    testing::WriteBytes(folder.Path() / "locked.s", "Helper\n");
    ::chmod((folder.Path() / "locked.s").c_str(), 0);
    // A FIFO with no writer would block an open; the search must pass it over.
    ASSERT_EQ(::mkfifo((folder.Path() / "pipe.s").c_str(), 0600), 0);  // no writer: opening it would hang
    fs::create_symlink(folder.Path() / "a.s", folder.Path() / "link.s");
    // A symlink from sub/loop back to the folder itself would make a search that followed it go
    // round without end.
    fs::create_directory_symlink(folder.Path(), folder.Path() / "sub/loop");
    TFindInFiles find;
    find.Text = "Helper";
    find.MatchCase = true;
    TFindInFilesCounts counts;
    const std::vector<std::string> found = Find(find, &counts);
    EXPECT_EQ(counts.BinaryFiles, 1);
    // A root user can read a file with mode 0, so in that case locked.s is searched and its match
    // expected.
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(counts.UnreadableFiles, root ? 0 : 1);
    std::vector<std::string> expected = {"B.H:1:3", "B.H:2:3", "a.s:1:1", "a.s:3:9", "link.s:1:1", "link.s:3:9"};
    if (root) expected.push_back("locked.s:1:1");
    expected.insert(expected.end(), {"sub/c.hp:3:1", "sub/deeper/d.asm:1:1"});
    EXPECT_EQ(found, expected) << "a link to a file is followed, a link to a folder is not";
    ::chmod((folder.Path() / "locked.s").c_str(), 0644);
}

TEST_F(FindInFilesTest, ASearchStoppedInTheMiddleHandsOverWhatItSearched) {
    // Twenty one-line files named 100.s to 119.s, so byte order and number order agree.
    for (int i = 0; i < 20; ++i) testing::WriteBytes(folder.Path() / ("many/" + std::to_string(100 + i) + ".s"), "Helper\n");
    TFindInFiles find;
    find.Text = "Helper";
    find.Folder = (folder.Path() / "many").string();
    // Stopped at step 6, the search has handed over five files (100.s to 104.s) before Run throws
    // EWorkCancelled.
    TStopAtStep stop(6);
    std::vector<std::string> files;
    EXPECT_THROW(find.Run([&](TFileMatches&& file) { files.push_back(fs::path(file.File).filename().string()); }, &stop),
                 EWorkCancelled);
    EXPECT_TRUE(stop.Ended());
    // The one progress heading the search gives.
    EXPECT_EQ(stop.Whats, std::vector<std::string>{"Searching the files..."});
    EXPECT_EQ(files, (std::vector<std::string>{"100.s", "101.s", "102.s", "103.s", "104.s"}));
}

}  // namespace
}  // namespace orbelin
