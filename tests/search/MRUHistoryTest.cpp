// The history list's rules: adding a used text, and loading and saving in
// each store, one table of cases per store.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "FileSizeLimit.h"
#include "SearchUiTestSupport.h"
#include "search/TMRUHistory.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsErrors.h"

namespace orbelin {
namespace {

using Strings = std::vector<std::string>;
using test::kDataKey;

// Builds the prefix followed by 0 to count-1, so Numbered("e", 3) gives {"e0", "e1", "e2"}; a
// count of 0 or less gives an empty list.
Strings Numbered(const std::string& prefix, int count) {
    Strings values;
    for (int i = 0; i < count; ++i) values.push_back(prefix + std::to_string(i));
    return values;
}

// Each case starts a fresh history with the given items and limit, adds one text, then checks the
// list and that Text now holds the added text.
TEST(MRUHistoryTest, AddToHistoryKeepsTheNewestFirstWithoutDuplicatesAndWithinTheLimit) {
    struct TCase {
        const char* name;
        Strings items;
        int max;
        std::string text;
        Strings expected;
    };
    // Expected result for "the oldest falls out": with e0..e9 held at limit 10, adding "new" puts
    // it first and pushes e9 out, giving new, e0..e8.
    Strings pushed = Numbered("e", 9);
    pushed.insert(pushed.begin(), "new");
    const TCase cases[] = {
        {"first", {}, 10, "abc", {"abc"}},
        {"letter case counts", {"abc"}, 10, "ABC", {"ABC", "abc"}},
        {"used again moves up", {"ABC", "abc"}, 10, "abc", {"abc", "ABC"}},
        {"every duplicate goes", {"x", "abc", "y", "abc"}, 10, "abc", {"abc", "x", "y"}},
        {"the oldest falls out", Numbered("e", 10), 10, "new", pushed},
        {"limit 0 keeps the newest", {"a", "b"}, 0, "c", {"c"}},
        {"negative limit likewise", {"a", "b"}, -3, "c", {"c"}},
        {"limit 2", {"a", "b", "c"}, 2, "b", {"b", "a"}},
        {"blanks are a text", {"a"}, 10, "  ", {"  ", "a"}},
    };
    // A new TMRUHistory per case keeps one case's items and limit from reaching the next.
    for (const TCase& c : cases) {
        TMRUHistory history;
        history.Items = c.items;
        history.MaxListLength = c.max;
        history.AddToHistory(c.text);
        EXPECT_EQ(history.Items, c.expected) << c.name;
        EXPECT_EQ(history.Text, c.text) << c.name;
    }

    // An empty text is checked apart from the table because it is the one input that leaves both
    // Items and Text untouched; two blanks, by contrast, are added as a text.
    TMRUHistory history;
    history.Items = {"a"};
    history.Text = "typed";
    history.AddToHistory("");
    EXPECT_EQ(history.Items, Strings{"a"});
    EXPECT_EQ(history.Text, "typed");
}

// Only empty or all-space names are unset; a tab is not a space here, so "\t" counts as set.
TEST(MRUHistoryTest, OnlyNamesOfSpacesCountAsNotSetAndSectionsAreUpperCased) {
    EXPECT_FALSE(TMRUHistory::IsSet(""));
    EXPECT_FALSE(TMRUHistory::IsSet(" "));
    EXPECT_FALSE(TMRUHistory::IsSet("    "));
    EXPECT_TRUE(TMRUHistory::IsSet("\t"));
    EXPECT_TRUE(TMRUHistory::IsSet(kDataKey));

    TMRUHistory history;
    EXPECT_EQ(history.IniSection(), "");
    history.SetIniSection("find_Find 2\xE4z");
    EXPECT_EQ(history.IniSection(), "FIND_FIND 2\xE4Z");  // a to z only
}

// A list left at its defaults holds the ten texts used last.
TEST(MRUHistoryTest, ByDefaultTheTenNewestAreKept) {
    // Eleven adds at the default limit push out t0; the expected list drops t0 from t0..t10 and
    // reverses it, giving t10 down to t1.
    TMRUHistory history;
    for (const std::string& text : Numbered("t", 11)) history.AddToHistory(text);
    Strings newest = Numbered("t", 11);
    newest.erase(newest.begin());
    std::reverse(newest.begin(), newest.end());
    EXPECT_EQ(history.Items, newest);
}

// ---- Registry store -----------------------------------------------------------

class MRURegistryTest : public ::testing::Test {
protected:
    // Sets a section name the registry store does not use; the tests below expect the list under
    // Key whatever the section.
    TMRUHistory Box(const std::string& key = kDataKey) {
        TMRUHistory history;
        history.SettingsFolder = folder.Path();
        history.Key = key;
        history.SetIniSection("IGNORED");
        return history;
    }
    test::TTempFolder folder;
    test::TStoredList stored{folder.Path()};
};

// Loading reads the value names from ValueName(0) upwards and stops at the first missing or empty
// value or at MaxListLength, whichever comes first.
TEST_F(MRURegistryTest, LoadingReadsUpToTheFirstGapOrTheLimit) {
    struct TCase {
        const char* name;
        Strings stored;  // "-" leaves the value out
        int max;
        Strings expected;
    };
    const TCase cases[] = {
        {"all", {"a", "b", "c"}, 10, {"a", "b", "c"}},
        {"stops at a missing value", {"a", "-", "c"}, 10, {"a"}},
        {"stops at an empty value", {"a", "", "c"}, 10, {"a"}},
        {"nothing stored", {}, 10, {}},
        {"at most the limit", Numbered("v", 12), 10, Numbered("v", 10)},
        {"limit 0 reads nothing", {"a"}, 0, {}},
    };
    // Each case gets its own folder, so values stored for one case cannot be read in another;
    // "Other" is stored to show that names outside the list are not loaded.
    for (const TCase& c : cases) {
        test::TTempFolder own;
        test::TStoredList list(own.Path());
        list.WriteString("Other", "x");
        for (std::size_t n = 0; n < c.stored.size(); ++n)
            if (c.stored[n] != "-") list.WriteString(TMRUHistory::ValueName(n), c.stored[n]);
        TMRUHistory history = Box();
        history.SettingsFolder = own.Path();
        history.MaxListLength = c.max;
        // Preset Items and Text show that a load replaces the list and clears the text, even when
        // nothing is stored.
        history.Items = {"old"};
        history.Text = "typed";
        history.LoadHistory();
        EXPECT_EQ(history.Items, c.expected) << c.name;
        EXPECT_EQ(history.Text, "") << c.name;
    }
}

// The boxes of one dialog share their host's store, so that the settings file
// is not parsed again for every box: what one saves the next loads, from the
// store's own folder.
TEST_F(MRURegistryTest, BoxesGivenOneStoreReadAndWriteThroughIt) {
    // The folder given to each box is never created, so the final exists check shows that both
    // load and save went through the shared store and not the box's own folder.
    stored.Write({"a"});
    TRegistryStore shared(folder.Path());
    auto box = [&] {
        TMRUHistory history = Box();
        history.SettingsFolder = folder.Path() / "not used";
        history.Store = &shared;
        return history;
    };
    TMRUHistory first = box();
    first.LoadHistory();
    EXPECT_EQ(first.Items, Strings{"a"});
    first.Text = "b";
    // Saving "b" over the stored {"a"} makes {"b", "a"}, which the second box then loads through
    // the same store.
    first.SaveHistory();
    TMRUHistory second = box();
    second.LoadHistory();
    EXPECT_EQ(second.Items, (Strings{"b", "a"}));
    EXPECT_EQ(stored.Values(), (Strings{"b", "a"}));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "not used"));
}

// A key with nothing under it empties the box; a key of spaces is unset, so both load and save
// leave the box's list, its text and the stored values as they were.
TEST_F(MRURegistryTest, LoadingWithoutAKeyEmptiesTheBoxAndANameOfSpacesLeavesIt) {
    TMRUHistory missing = Box("Software\\Nobody");
    missing.Items = {"old"};
    missing.Text = "typed";
    missing.LoadHistory();
    EXPECT_EQ(missing.Items, Strings{});
    EXPECT_EQ(missing.Text, "");

    stored.Write({"a"});
    TMRUHistory unset = Box(" ");
    unset.Items = {"old"};
    unset.Text = "typed";
    unset.LoadHistory();
    unset.SaveHistory();
    EXPECT_EQ(unset.Items, Strings{"old"});
    EXPECT_EQ(unset.Text, "typed");
    EXPECT_EQ(stored.Values(), Strings{"a"});
}

// MRU_0 is a string, MRU_1 an integer, MRU_2 a string: the load throws at MRU_1, keeps "a" read
// before it and never reaches "c".
TEST_F(MRURegistryTest, AValueOfAnotherTypeStopsTheLoadKeepingWhatWasRead) {
    stored.Write({"a"});
    stored.WriteInteger("MRU_1", 5);
    stored.WriteString("MRU_2", "c");
    TMRUHistory history = Box();
    EXPECT_EQ(test::MessageOf([&] { history.LoadHistory(); }), "Invalid data type for 'MRU_1'");
    EXPECT_EQ(history.Items, Strings{"a"});
}

// A save puts the box's text on top of the list as stored at that moment (not
// as the box loaded it) and leaves no value of the list beyond its end.
TEST_F(MRURegistryTest, SavingPutsTheTextOnTopOfTheStoredListAndDropsWhatLiesBeyond) {
    // before is the stored list, items the box's own list; the expected result is built from
    // before and text, never from items, because a save reads the stored list anew.
    struct TCase {
        const char* name;
        Strings before;
        Strings items;
        std::string text;
        int max;
        Strings after;
    };
    // Ten stored entries e0..e9 at limit 10 plus "new" give new, e0..e8.
    Strings pushed = Numbered("e", 9);
    pushed.insert(pushed.begin(), "new");
    const TCase cases[] = {
        {"text on top of what is stored", {"a", "b", "c", "d"}, {"x"}, "y", 10, {"y", "a", "b", "c", "d"}},
        {"a full list is rewritten", Numbered("e", 10), Numbered("e", 10), "new", 10, pushed},
        {"an empty text changes nothing", {"a", "b", "c"}, {"p", "q"}, "", 10, {"a", "b", "c"}},
        {"a stored text moves up, once", {"a", "b", "c"}, {}, "c", 10, {"c", "a", "b"}},
        {"a list stored twice over is mended", {"alphaA", "alphaA"}, {"alphaA"}, "betaB", 10, {"betaB", "alphaA"}},
        {"a value of another type ends the list", {"a"}, {}, "t", 10, {"t", "a"}},
        {"limit 0 keeps the newest", {"a"}, {"a", "b"}, "c", 0, {"c"}},
        {"limit 2 drops the rest", {"a", "b", "c", "d"}, {}, "t", 2, {"t", "a"}},
        {"first save creates the key", {}, {}, "t", 10, {"t"}},
    };
    for (const TCase& c : cases) {
        test::TTempFolder own;
        test::TStoredList list(own.Path());
        if (!c.before.empty()) list.Write(c.before);
        // Only this case stores an integer at MRU_1, so the list read at save time ends after "a"
        // and the saved list is {"t", "a"}.
        if (std::string(c.name) == "a value of another type ends the list") list.WriteInteger("MRU_1", 5);
        // Values past the list's end, MRU_12 after a gap and mru_11 in lower case, are expected
        // gone after a save with a text; MRU_07 and Other must survive every save.
        list.WriteString("MRU_12", "beyond a gap");
        list.WriteString("mru_11", "another spelling");
        list.WriteString("MRU_07", "not of the list");
        list.WriteString("Other", "kept");
        TMRUHistory history = Box();
        history.SettingsFolder = own.Path();
        history.Items = c.items;
        history.Text = c.text;
        history.MaxListLength = c.max;
        history.SaveHistory();
        EXPECT_EQ(list.Values(), c.after) << c.name;
        // After a save the box holds the list just stored, not the items it was given.
        EXPECT_EQ(history.Items, c.after) << c.name;
        // The values beyond the list are checked only when a text was saved; with an empty text
        // the store is expected to stay as it was.
        if (!c.text.empty()) {
            EXPECT_EQ(list.ReadString("MRU_12"), "") << c.name;
            EXPECT_EQ(list.ReadString("MRU_11"), "") << c.name;
        }
        EXPECT_EQ(list.ReadString("MRU_07"), "not of the list") << c.name;
        EXPECT_EQ(list.ReadString("Other"), "kept") << c.name;
    }
}

// A save under hkLocalMachine lands there; the default root's list, read through stored, stays
// empty.
TEST_F(MRURegistryTest, TheKeyLiesBelowTheChosenRootAndBoxesWithOneKeyShareTheList) {
    TMRUHistory machine = Box();
    machine.RootKey = hkLocalMachine;
    machine.Text = "m";
    machine.SaveHistory();
    EXPECT_EQ(test::TStoredList(folder.Path(), kDataKey, hkLocalMachine).Values(), Strings{"m"});
    EXPECT_EQ(stored.Values(), Strings{});

    // Loaded together, saved one after another, as the search dialog does:
    // no box writes back the list it loaded over what another just saved.
    stored.Write({"old"});
    // All three load {"old"}; since each save rereads the store, first stores alphaA, old, second
    // puts betaB on top of that, and third, with no text, changes nothing, so no box writes back
    // its stale list.
    TMRUHistory first = Box(), second = Box(), third = Box();
    first.SetIniSection("FIRST");
    second.SetIniSection("SECOND");
    for (TMRUHistory* box : {&first, &second, &third}) box->LoadHistory();
    first.Text = "alphaA";
    first.SaveHistory();
    second.Text = "betaB";
    second.SaveHistory();
    third.SaveHistory();
    EXPECT_EQ(stored.Values(), (Strings{"betaB", "alphaA", "old"}));
    TMRUHistory fourth = Box();
    fourth.LoadHistory();
    EXPECT_EQ(fourth.Items, (Strings{"betaB", "alphaA", "old"}));
}

// Two running copies of the program: each keeps the other's searches.
TEST_F(MRURegistryTest, ASecondRunningCopysSearchIsKept) {
    stored.Write({"old"});
    TMRUHistory mine = Box();
    mine.LoadHistory();
    // The child process loads, saves "theirs" and exits with 0 only if nothing threw; the parent
    // then saves "mine" on top of the list as the child left it.
    pid_t other = ::fork();
    if (other == 0) {
        int code = 1;
        try {
            TMRUHistory theirs = Box();
            theirs.LoadHistory();
            theirs.Text = "theirs";
            theirs.SaveHistory();
            code = 0;
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(other, &status, 0);
    // A child that failed or was killed would make the expected list meaningless, so the test
    // stops here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    mine.Text = "mine";
    mine.SaveHistory();
    EXPECT_EQ(stored.Values(), (Strings{"mine", "theirs", "old"}));
}

// With no write possible the save throws naming MRU_0 and the file; the box still holds c on top
// of the stored a (its own b is dropped), while the store keeps {"a"}.
TEST_F(MRURegistryTest, AFailedWriteIsReportedByNameAndTheBoxKeepsItsEntries) {
    stored.Write({"a"});
    TMRUHistory history = Box();
    history.Items = {"a", "b"};
    history.Text = "c";
    {
        TFileSizeLimit full(0);  // the file cannot be replaced
        EXPECT_EQ(test::MessageOf([&] { history.SaveHistory(); }), "Failed to set data for 'MRU_0'. Cannot write the settings file '" + stored.File().string() + "': File too large");
    }
    EXPECT_EQ(history.Items, (Strings{"c", "a"}));
    EXPECT_EQ(stored.Values(), Strings{"a"});
}

// ---- INI store ------------------------------------------------------------------

class MRUIniTest : public ::testing::Test {
protected:
    // The section is given in lower case and set through SetIniSection, which upper-cases it; the
    // file lies in the test folder.
    TMRUHistory Box(const std::string& section = "find_find") {
        TMRUHistory history;
        history.SettingsFolder = folder.Path();
        history.SaveTo = slIniFile;
        history.Key = kDataKey;
        history.IniFile = "history.ini";
        history.SetIniSection(section);
        return history;
    }
    std::filesystem::path File() const { return folder.Path() / "history.ini"; }
    test::TTempFolder folder;
};

// The entry count is the number of non-empty lines in the section, each entry read as MRU_n:
// MRU_0=a, MRU_2=c and X=1 make three lines and give a, an empty MRU_1, and c.
TEST_F(MRUIniTest, LoadingTakesAsManyEntriesAsTheSectionHasNonEmptyLines) {
    struct TCase {
        const char* name;
        std::string section;  // the lines of [FIND_FIND]; none when empty
        Strings expected;
    };
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "MRU_" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    const TCase cases[] = {
        {"a gap gives an empty entry", "MRU_0=a\nMRU_2=c\nX=1\n", {"a", "", "c"}},
        {"an empty line does not count", "MRU_0=a\nMRU_1=\n", {"a"}},
        {"names ignore case", "mru_1=b\nMru_0=a\n", {"a", "b"}},
        {"not limited by MaxListLength", twelve, Numbered("v", 12)},
        {"values are cut at 1023 characters", "MRU_0=" + std::string(1100, 'x') + "\n", {std::string(1023, 'x')}},
        {"blanks kept in quotes", "MRU_0=\"  a  \"\n", {"  a  "}},
        {"missing section", "", {}},
    };
    for (const TCase& c : cases) {
        // An [OTHER] section holding its own MRU_0 shows that only the box's section is read; the
        // header is written in lower case and still matches FIND_FIND.
        std::string text = "[OTHER]\nMRU_0=no\n";
        if (!c.section.empty()) text += "[find_find]\n" + c.section;
        test::WriteBytes(File(), text);
        TMRUHistory history = Box();
        history.Items = {"old"};
        history.Text = "typed";
        history.LoadHistory();
        EXPECT_EQ(history.Items, c.expected) << c.name;
        EXPECT_EQ(history.Text, "") << c.name;
    }

    // A file that does not exist loads as an empty list.
    TMRUHistory noFile = Box();
    noFile.IniFile = "none.ini";
    noFile.Items = {"old"};
    noFile.LoadHistory();
    EXPECT_EQ(noFile.Items, Strings{});
}

// The file starts with four entries between sections [A] and [B]; after a save MRU_3 must be gone,
// [A] and [B] untouched, and the section either rewritten as given or, when there is nothing to
// store, removed.
TEST_F(MRUIniTest, SavingRewritesTheWholeSectionAndNothingElse) {
    struct TCase {
        const char* name;
        Strings items;
        std::string text;
        std::string section;  // the box's lines afterwards; none when empty
    };
    const TCase cases[] = {
        {"never loaded: a one-entry list", {}, "t", "MRU_0=t\n"},
        {"text on top", {"a", "t", "b"}, "t", "MRU_0=t\nMRU_1=a\nMRU_2=b\n"},
        {"empty text: the list as held", {"a", "", "c"}, "", "MRU_0=a\nMRU_1=\nMRU_2=c\n"},
        {"nothing at all", {}, "", ""},
    };
    for (const TCase& c : cases) {
        test::WriteBytes(File(), "[A]\na=1\n\n[FIND_FIND]\nMRU_0=x\nMRU_1=y\nMRU_2=z\nMRU_3=w\n\n[B]\nb=1\n");
        TMRUHistory history = Box();
        history.Items = c.items;
        history.Text = c.text;
        history.SaveHistory();
        const std::string bytes = test::ReadBytes(File());
        EXPECT_NE(bytes.find("[A]\na=1\n"), std::string::npos) << c.name;
        EXPECT_NE(bytes.find("[B]\nb=1\n"), std::string::npos) << c.name;
        EXPECT_EQ(bytes.find("MRU_3"), std::string::npos) << c.name;
        if (c.section.empty()) {
            EXPECT_EQ(bytes.find("[FIND_FIND]"), std::string::npos) << c.name << "\n" << bytes;
        } else {
            EXPECT_NE(bytes.find("[FIND_FIND]\n" + c.section), std::string::npos) << c.name << "\n" << bytes;
        }
    }
}

// Sections of find and replace boxes are kept apart; find2 names the section in upper case and
// loads what find saved.
TEST_F(MRUIniTest, EachBoxKeepsItsOwnSectionAndUnsetNamesDoNothing) {
    TMRUHistory find = Box("find_find"), replace = Box("replace_replace");
    find.Text = "f";
    find.SaveHistory();
    replace.Text = "r";
    replace.SaveHistory();
    TMRUHistory find2 = Box("FIND_FIND");
    find2.LoadHistory();
    EXPECT_EQ(find2.Items, Strings{"f"});

    // The unary plus turns each captureless lambda into a function pointer, so the braced list has
    // one element type; an IniFile or section of spaces makes load and save leave the box alone.
    for (auto unset : {+[](TMRUHistory& h) { h.IniFile = "  "; }, +[](TMRUHistory& h) { h.SetIniSection(" "); }}) {
        TMRUHistory history = Box();
        unset(history);
        history.Items = {"kept"};
        history.Text = "typed";
        history.LoadHistory();
        history.SaveHistory();
        EXPECT_EQ(history.Items, Strings{"kept"});
        EXPECT_EQ(history.Text, "typed");
    }
    TMRUHistory other = Box();
    // A SaveTo outside the named stores empties the list on load and stores nothing on save, so
    // find2, on the same section, still loads only "f".
    other.SaveTo = static_cast<TSaveListTo>(7);
    other.Text = "x";
    other.LoadHistory();
    other.SaveHistory();
    EXPECT_EQ(other.Items, Strings{});
    find2.LoadHistory();
    EXPECT_EQ(find2.Items, Strings{"f"});
}

// A save that fails leaves the stored list whole, as it was: the section is
// written in one go, never erased first and then filled entry by entry.
TEST_F(MRUIniTest, AFailedWriteIsReportedWithTheFileNameAndLeavesTheStoredListWhole) {
    // The file-size limit of 0 makes the save fail with the file's name; the box gains b on top of
    // a, while the file keeps its bytes exactly.
    const std::string stored = "[FIND_FIND]\nMRU_0=x\nMRU_1=y\n";
    test::WriteBytes(File(), stored);
    TMRUHistory history = Box();
    history.Items = {"a"};
    history.Text = "b";
    {
        TFileSizeLimit full(0);  // no write succeeds
        EXPECT_EQ(test::MessageOf([&] { history.SaveHistory(); }), "Unable to write to " + File().string());
    }
    EXPECT_EQ(history.Items, (Strings{"b", "a"}));  // the box keeps all it holds
    EXPECT_EQ(test::ReadBytes(File()), stored);

    // An entry the file cannot hold stops the save before anything is written.
    history.Text = "two\nlines";
    EXPECT_EQ(test::MessageOf([&] { history.SaveHistory(); }), "Unable to write to " + File().string());
    EXPECT_EQ(history.Items, (Strings{"two\nlines", "b", "a"}));
    EXPECT_EQ(test::ReadBytes(File()), stored);
}

}  // namespace
}  // namespace orbelin
