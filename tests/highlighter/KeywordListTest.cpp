// Keyword lists: the check value, the lookup, the file format and loading.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/MessageSink.h"
#include "highlighter/HighlighterErrors.h"
#include "highlighter/KeywordFile.h"
#include "highlighter/KeywordFileSearch.h"
#include "highlighter/KeywordList.h"
#include "highlighter/TktRPLsyn.h"

namespace orbelin::test {
namespace {

namespace fs = std::filesystem;

// CRC-16/KERMIT the slow, textbook way: reflected polynomial 0x8408, bit by bit.
std::uint16_t BitwiseKermit(const std::string& s) {
    // Starting from zero with no final XOR, each byte is folded into the low end and then shifted
    // out one bit at a time, so the result needs no table and serves as an independent check on
    // KeywordCrc.
    unsigned crc = 0;
    // Taking each byte as unsigned char keeps bytes from 0x80 up from sign-extending into the high
    // bits before the XOR.
    for (unsigned char b : s) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return static_cast<std::uint16_t>(crc);
}

// The lookup exactly as defined: bisection for an entry equal ignoring case in
// the sorted entries, then the check values must agree.
bool ReferenceIsKeyword(const std::vector<std::string>& sorted, const std::string& word) {
    // Bisection over the half-open range [lo, hi), ordered by CompareKeywords, the same order the
    // list keeps its entries in.
    std::size_t lo = 0, hi = sorted.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const int c = CompareKeywords(sorted[mid], word);
        // No two entries are equal ignoring case, so the first such hit is the only candidate: a
        // check value mismatch ends the search with false instead of looking further.
        if (c == 0) return KeywordCrc(sorted[mid]) == KeywordCrc(word);
        if (c < 0) lo = mid + 1; else hi = mid;
    }
    return false;
}

TEST(KeywordCrc, KnownValues) {
    // The empty string keeps the starting value zero; the other constants pin KeywordCrc to the
    // expected results for these inputs.
    EXPECT_EQ(KeywordCrc("123456789"), 0x2189);
    EXPECT_EQ(KeywordCrc(""), 0);
    EXPECT_EQ(KeywordCrc("A"), 0x538D);
    EXPECT_EQ(KeywordCrc("DUP"), 0x9ADD);
    EXPECT_EQ(KeywordCrc("\xff\x80"), BitwiseKermit("\xff\x80")) << "bytes are unsigned";

    // A fixed seed makes a failing iteration reproducible; lengths run from 0 to 39 and bytes
    // cover the full range, NUL included, because the string is sized explicitly.
    std::mt19937 rng(7);
    for (int i = 0; i < 500; ++i) {
        std::string s(rng() % 40, '\0');
        for (char& c : s) c = static_cast<char>(rng());
        ASSERT_EQ(KeywordCrc(s), BitwiseKermit(s)) << i;
    }
}

// Add rejects a word equal ignoring case to a stored one and keeps the first spelling, while
// IsKeyword needs that stored spelling exactly.
TEST(KeywordList, SortedWithoutDuplicatesFirstWins) {
    TKeywordList list;
    EXPECT_TRUE(list.Add("SWAP"));
    EXPECT_TRUE(list.Add("DUP"));
    EXPECT_FALSE(list.Add("dup"));
    EXPECT_TRUE(list.Add("drop"));
    EXPECT_FALSE(list.Add("DROP"));
    EXPECT_TRUE(list.Add("#1+"));
    // The order ignores case: "drop" sorts before "DUP" because R is below U, and '#' sorts below
    // every letter.
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"#1+", "drop", "DUP", "SWAP"}));
    // IndexOf matches ignoring case, so "Dup" finds the entry "DUP" at index 2; an absent word
    // gives -1.
    EXPECT_EQ(list.IndexOf("Dup"), 2);
    EXPECT_EQ(list.IndexOf("OVER"), -1);

    EXPECT_TRUE(list.IsKeyword("DUP"));
    // Bisection finds "DUP" for "dup", but the check values differ, so the answer is false.
    EXPECT_FALSE(list.IsKeyword("dup"));
    EXPECT_FALSE(list.IsKeyword("Dup"));
    EXPECT_TRUE(list.IsKeyword("drop"));
    EXPECT_FALSE(list.IsKeyword("DROP"));
    // A prefix or an extension of an entry is never a match.
    EXPECT_FALSE(list.IsKeyword("DU"));
    EXPECT_FALSE(list.IsKeyword("DUPS"));

    list.Clear();
    EXPECT_FALSE(list.IsKeyword("DUP"));
    EXPECT_EQ(list.Count(), 0u);
}

// IsKeyword compares check values, not bytes, so a case variant whose value collides is accepted;
// the ASSERT guards that premise.
TEST(KeywordList, LongWordInOtherCaseMayShareTheCheckValue) {
    // Found by search: five letters differ in case, the check values agree.
    ASSERT_EQ(KeywordCrc("DISPLAYALLOFSTACK"), KeywordCrc("dISPlAYALLOfSTACk"));
    TKeywordList list;
    list.Add("DISPLAYALLOFSTACK");
    EXPECT_TRUE(list.IsKeyword("dISPlAYALLOfSTACk"));
    EXPECT_FALSE(list.IsKeyword("displayallofstack"));
}

TEST(KeywordList, AnswersEqualTheDefinition) {
    // Small alphabet and long words so that case variants and check value
    // collisions both occur often.
    std::mt19937 rng(42);
    // Letters appear in both cases, so case variants of stored words occur often.
    const std::string alphabet = "aAbBcC1;";
    // Each word has between 1 and maxLength characters, so it is never empty.
    auto randomWord = [&](std::size_t maxLength) {
        std::string w(1 + rng() % maxLength, ' ');
        for (char& c : w) c = alphabet[rng() % alphabet.size()];
        return w;
    };
    for (int round = 0; round < 20; ++round) {
        TKeywordList list;
        std::vector<std::string> reference;
        for (int i = 0; i < 300; ++i) {
            // Rounds 0 to 9 use words of at most 4 characters, which makes duplicates frequent;
            // later rounds use words of up to 24 characters.
            const std::string w = randomWord(round < 10 ? 4 : 24);
            // A linear scan gives the expected Add result independently of the list's own
            // bisection.
            const bool present = std::any_of(reference.begin(), reference.end(),
                                             [&](const std::string& e) { return SameKeywordIgnoringCase(e, w); });
            EXPECT_EQ(list.Add(w), !present);
            if (!present) reference.push_back(w);
        }
        std::sort(reference.begin(), reference.end(),
                  [](const std::string& a, const std::string& b) { return CompareKeywords(a, b) < 0; });
        // The comparison covers both the order and the first spelling kept for each entry.
        ASSERT_EQ(list.Entries(), reference);

        int hits = 0;
        for (int i = 0; i < 3000; ++i) {
            // Odd i tries a fresh random word, and even i tries a stored entry.
            std::string w = i % 2 ? randomWord(round < 10 ? 4 : 24) : reference[rng() % reference.size()];
            // For every fourth i, which is always a stored entry, each letter flips case with
            // probability one half, so bisection hits while the check value usually differs.
            if (i % 4 == 0) {
                for (char& c : w) {
                    if (rng() % 2) c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
                }
            }
            const bool expected = ReferenceIsKeyword(reference, w);
            hits += expected;
            ASSERT_EQ(list.IsKeyword(w), expected) << w;
        }
        // At least one expected hit shows that the loop exercised true answers too.
        EXPECT_GT(hits, 0);
    }
}

TEST(KeywordFile, LinesAreTakenWhole) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // Any of CR, LF or CR LF ends a line, so "A\r\r\nB\n\nC" yields A, an empty line (ended by
    // \r\n), B, an empty line and C; a final break adds no empty line.
    const std::vector<Case> cases = {
        {"LF", "DUP\nSWAP\n", {"DUP", "SWAP"}},
        {"CR LF", "DUP\r\nSWAP\r\n", {"DUP", "SWAP"}},
        {"CR only", "DUP\rSWAP\r", {"DUP", "SWAP"}},
        {"no final break", "DUP\nSWAP", {"DUP", "SWAP"}},
        {"mixed breaks and empty lines", "A\r\r\nB\n\nC", {"A", "", "B", "", "C"}},
        {"blanks stay", " DUP \tx\n", {" DUP \tx"}},
        {"a NUL ends the content", std::string("DUP\nSW\0AP\nROT", 14), {"DUP", "SW"}},
        {"empty", "", {}},
        {"a single break is one empty line", "\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitTextLines(c.text), c.lines);
    }
}

// Each test gets its own temporary folder, named by process id and test name, and all messages go
// to a recording sink.
class KeywordFileLoading : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("orbelin-hl-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        hl.SetMessageSink(&messages);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& content) {
        const fs::path p = dir / name;
        // Binary mode writes CR and LF as given; the temporary stream is closed at the end of the
        // statement, so the file is complete before it is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    fs::path dir;
    TRecordingMessageSink messages;
    TktRPLsyn hl;
};

TEST_F(KeywordFileLoading, LoadsBothListsFromTheirFiles) {
    // The RPL file uses CR breaks only, holds a case duplicate and a trailing blank, and has no
    // final break.
    const std::string rpl = Write("rpl.tok", "DUP\rdup\rSWAP \rGOSBVL");
    const std::string asmKeys = Write("asm.tok", "GOSBVL\r\nRTN");
    hl.SetAsmFile(asmKeys);
    hl.SetRplFile(rpl);
    EXPECT_EQ(hl.AsmFile(), asmKeys);
    EXPECT_EQ(hl.RplFile(), rpl);
    EXPECT_TRUE(messages.messages.empty());

    EXPECT_TRUE(hl.IsRplKeyword("DUP"));
    EXPECT_FALSE(hl.IsRplKeyword("dup")) << "DUP came first";
    EXPECT_FALSE(hl.IsRplKeyword("SWAP")) << "the entry has a trailing blank";
    EXPECT_TRUE(hl.IsRplKeyword("GOSBVL")) << "last line without a break";
    EXPECT_TRUE(hl.IsAsmKeyword("RTN"));
    EXPECT_FALSE(hl.IsAsmKeyword("DUP"));

    // Writing a name again reads the file again.
    Write("rpl.tok", "ROT\n");
    // Setting the same name again reloads the file and replaces the list rather than merging, so
    // DUP disappears.
    hl.SetRplFile(rpl);
    EXPECT_TRUE(hl.IsRplKeyword("ROT"));
    EXPECT_FALSE(hl.IsRplKeyword("DUP"));
}

// A name that is not found clears the stored name and adds one message, while the loaded list
// stays in place.
TEST_F(KeywordFileLoading, MissingFileIsReportedAndKeepsTheList) {
    hl.SetRplFile(Write("rpl.tok", "DUP\n"));
    const std::string missing = (dir / "nothere.tok").string();
    hl.SetRplFile(missing);
    // The message for the empty name, next line, reads "File  not Found!" with two blanks.
    hl.SetAsmFile(dir.string());  // a folder is not a file
    hl.SetAsmFile("");
    EXPECT_EQ(messages.messages,
              (std::vector<std::string>{"File " + missing + " not Found!", "File " + dir.string() + " not Found!",
                                        "File  not Found!"}));
    EXPECT_EQ(hl.RplFile(), "");
    EXPECT_EQ(hl.AsmFile(), "");
    EXPECT_TRUE(hl.IsRplKeyword("DUP"));
}

// A relative name is resolved against the working folder at the time of the call and is stored as
// given.
TEST_F(KeywordFileLoading, BareNameIsLookedUpInTheCurrentDirectory) {
    Write("rplkeys.tok", "DUP\n");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    hl.SetRplFile("rplkeys.tok");
    hl.SetAsmFile("asmkeys.tok");
    fs::current_path(before);
    EXPECT_EQ(hl.RplFile(), "rplkeys.tok");
    EXPECT_TRUE(hl.IsRplKeyword("DUP"));
    EXPECT_EQ(messages.messages, std::vector<std::string>{"File asmkeys.tok not Found!"});
}

// The folders after the current one, from the environment and the program's place.
TEST(KeywordFileSearch, FoldersFollowTheDataFolderRules) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::vector<std::string> folders;
    };
    // Without XDG_DATA_HOME the search uses HOME/.local/share; without XDG_DATA_DIRS it uses the
    // two /usr folders; the share folder beside the program's bin folder always comes last.
    const Case cases[] = {
        {"defaults", {{"HOME", "/h"}},
         {"/h/.local/share/orbelin", "/usr/local/share/orbelin", "/usr/share/orbelin", "/opt/o/share/orbelin"}},
        {"both variables", {{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}, {"XDG_DATA_DIRS", "/a:/b/"}},
         {"/d/orbelin", "/a/orbelin", "/b/orbelin", "/opt/o/share/orbelin"}},
        {"empty and relative entries count as not given",
         {{"HOME", "/h"}, {"XDG_DATA_HOME", ""}, {"XDG_DATA_DIRS", "rel::/a"}},
         {"/h/.local/share/orbelin", "/a/orbelin", "/opt/o/share/orbelin"}},
        {"no home", {{"XDG_DATA_DIRS", "/a"}}, {"/a/orbelin", "/opt/o/share/orbelin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The environment arrives as a lookup callable, where nullptr means unset, so no test
        // touches the real environment.
        const auto folders = KeywordSearchFolders(
            [&](const char* name) {
                auto found = c.env.find(name);
                return found == c.env.end() ? nullptr : found->second.c_str();
            },
            "/opt/o/bin/orbelin");
        std::vector<std::string> got;
        for (const auto& f : folders) got.push_back(f.string());
        EXPECT_EQ(got, c.folders);
    }
}

// The working folder wins; otherwise each folder is tried in order.
TEST_F(KeywordFileLoading, SearchTakesTheCurrentFolderFirstThenTheFirstFolderThatHasTheFile) {
    const fs::path first = dir / "first", second = dir / "second", run = dir / "run";
    for (const auto& f : {first, second, run}) fs::create_directories(f);
    std::ofstream(second / "rplkeys.tok") << "DUP\n";
    std::ofstream(second / "asmkeys.tok") << "RTN\n";
    std::ofstream(first / "asmkeys.tok") << "GOSUB\n";
    // first holds a folder named rplkeys.tok, so the search moves on to second.
    fs::create_directories(first / "rplkeys.tok");  // a folder is no keyword file
    const std::vector<fs::path> folders{first, second};

    const fs::path before = fs::current_path();
    fs::current_path(run);
    const std::string rpl = FindKeywordFile("rplkeys.tok", folders);
    const std::string asmKeys = FindKeywordFile("asmkeys.tok", folders);
    const std::string missing = FindKeywordFile("other.tok", folders);
    // A file in the working folder now takes precedence over both folders.
    std::ofstream("rplkeys.tok") << "SWAP\n";
    const std::string local = FindKeywordFile("rplkeys.tok", folders);
    fs::current_path(before);

    EXPECT_EQ(rpl, (second / "rplkeys.tok").string());
    EXPECT_EQ(asmKeys, (first / "asmkeys.tok").string());
    // When no folder has the file, the bare name comes back unchanged.
    EXPECT_EQ(missing, "other.tok") << "the messages name the file as before";
    EXPECT_EQ(local, "rplkeys.tok");
}

// A read failure raises EFOpenError instead of posting a message, yet the new name is stored and
// the old list kept.
TEST_F(KeywordFileLoading, UnreadableFileRaisesAnErrorNamingIt) {
    hl.SetRplFile(Write("rpl.tok", "DUP\n"));
    // Exists, is no folder, opens, and fails on reading, whoever runs the test.
    const std::string unreadable = "/proc/self/mem";
    try {
        hl.SetRplFile(unreadable);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        // The text is built from the name and the system's error string.
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + unreadable + ". Input/output error");
    }
    EXPECT_EQ(hl.RplFile(), unreadable);
    EXPECT_TRUE(hl.IsRplKeyword("DUP"));
    EXPECT_TRUE(messages.messages.empty());
}

// Neither loading a file, a failed lookup nor SetBaseRange calls the hosts registered with
// AddHost.
TEST_F(KeywordFileLoading, LoadingNotifiesNoHost) {
    int notices = 0;
    hl.AddHost([&notices](TmwCustomHighLighter&) { ++notices; });
    hl.SetRplFile(Write("rpl.tok", "DUP\n"));
    hl.SetAsmFile("missing.tok");
    hl.SetBaseRange(rsASM);
    EXPECT_EQ(notices, 0);
}

}  // namespace
}  // namespace orbelin::test
