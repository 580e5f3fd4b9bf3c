// A highlighter's attributes kept under a registry key, one subkey per attribute.

#include "settings/AttributeStore.h"

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "highlighter/TktRPLsyn.h"
#include "settings/SettingsErrors.h"

namespace orbelin {
namespace {

using testing::ReadBytes;
using testing::TTempFolder;
using testing::WriteBytes;

// Saved without a leading backslash; the first test loads with one, so both forms name the same
// key.
const char kKey[] = "Software\\Fenmarch\\Colors";

// The three properties that make up an attribute's look; the defaulted equality lets one EXPECT_EQ
// compare all three at once.
struct TLook {
    TColor background, foreground;
    TFontStyles style;
    bool operator==(const TLook&) const = default;
};

// Reads an attribute by index, so the tests can walk every attribute in order or pick one by its
// token constant, such as tkAsmKey.
TLook LookOf(TmwCustomHighLighter& h, int i) {
    auto* a = h.AttributeAt(i);
    return {a->Background(), a->Foreground(), a->Style()};
}

// Each test gets a fresh temporary folder, so the store's per-root files start out absent.
class AttributeStoreTest : public ::testing::Test {
protected:
    TTempFolder folder;
    TRegistryStore store{folder.Path()};
};

TEST_F(AttributeStoreTest, AttributesSurviveUnderSubkeysNamedByDisplayName) {
    TktRPLsyn saved;
    saved.AsmKey().SetForeground(clGreen);
    saved.AsmKey().SetStyle(fsBold);
    saved.StringTxt().SetBackground(clBlack);
    saved.StringTxt().SetForeground(0x0000FF);
    saved.StringTxt().SetStyle(fsBold | fsItalic | fsUnderline | fsStrikeOut);
    // The asm key background is never set, yet the expected text below still lists it: each
    // attribute writes all three values, and fsBold is stored as 1.
    ASSERT_TRUE(SaveAttributes(store, saved, hkLocalMachine, kKey));

    const std::string file = ReadBytes(store.FilePath(hkLocalMachine));
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\Software\\Fenmarch\\Colors\\asm key]\n"
                        "\"Background\"=dword:80000005\n"
                        "\"Foreground\"=dword:00008000\n"
                        "\"Style\"=dword:00000001\n"),
              std::string::npos)
        << file;
    // Subkeys take the attributes' display names, spaces included, not their property names.
    for (const char* name : {"asm", "asm comment", "rpl key", "rpl", "rpl comment", "null", "space", "string"})
        EXPECT_NE(file.find(std::string("\\Colors\\") + name + "]\n"), std::string::npos) << name;

    TktRPLsyn loaded;
    int notices = 0;
    // The host callback counts change notices from the highlighter being loaded.
    loaded.AddHost([&](TmwCustomHighLighter&) { ++notices; });
    ASSERT_TRUE(LoadAttributes(store, loaded, hkLocalMachine, "\\Software\\Fenmarch\\Colors"));
    for (int i = 0; i < saved.AttributeCount(); ++i) EXPECT_EQ(LookOf(loaded, i), LookOf(saved, i)) << i;
    EXPECT_GT(notices, 0);  // set through the setters, so the editor repaints
    EXPECT_FALSE(LoadAttributes(store, loaded, hkCurrentUser, kKey));  // another root
}

TEST_F(AttributeStoreTest, LoadingReadsWhatExistsAndStopsAtTheFirstMissingSubkey) {
    WriteBytes(store.FilePath(hkCurrentUser),
               "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\Fenmarch\\Colors\\asm key]\n"
               "\"Foreground\"=dword:000000ff\n"
               "[HKEY_CURRENT_USER\\Software\\Fenmarch\\Colors\\ASM]\n"
               "\"Style\"=dword:000000f2\n"
               "[HKEY_CURRENT_USER\\Software\\Fenmarch\\Colors\\rpl key]\n"
               "\"Foreground\"=dword:000000ff\n");
    TktRPLsyn h;
    const TLook untouched = LookOf(h, tkRplKey);
    // Loading walks the attributes in order: asm key, then ASM (subkey names match without regard
    // to case), then asm comment, which is absent, so it returns false and rpl key is never read.
    EXPECT_FALSE(LoadAttributes(store, h, hkCurrentUser, kKey));  // "asm comment" is missing
    // Only Foreground was stored for asm key, so its background and style keep the highlighter's
    // defaults.
    EXPECT_EQ(LookOf(h, tkAsmKey), (TLook{clWindow, 0x0000FF, 0}));
    EXPECT_EQ(LookOf(h, tkAsmTxt), (TLook{clWindow, clWindowText, fsItalic}));  // unknown bits dropped
    EXPECT_EQ(LookOf(h, tkRplKey), untouched);
}

TEST_F(AttributeStoreTest, AValueOfAnotherTypeIsReported) {
    TktRPLsyn h;
    ASSERT_TRUE(SaveAttributes(store, h, hkCurrentUser, kKey));
    // Appends a second asm section whose Foreground is a string instead of a dword.
    WriteBytes(store.FilePath(hkCurrentUser),
               ReadBytes(store.FilePath(hkCurrentUser)) +
                   "[HKEY_CURRENT_USER\\Software\\Fenmarch\\Colors\\asm]\n\"Foreground\"=\"255\"\n");
    try {
        LoadAttributes(store, h, hkCurrentUser, kKey);
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        // A wrong value type is thrown rather than turned into a false return, and the message
        // names the value.
        EXPECT_STREQ(e.what(), "Invalid data type for 'Foreground'");
    }
}

TEST_F(AttributeStoreTest, SavingStopsWithFalseWhenASubkeyCannotBeMade) {
    TktRPLsyn h;
    {
        TFileSizeLimit full(0);  // no write succeeds
        EXPECT_FALSE(SaveAttributes(store, h, hkCurrentUser, kKey));
    }
    // The failed save leaves no file behind once the limit is lifted.
    EXPECT_FALSE(std::filesystem::exists(store.FilePath(hkCurrentUser)));
}

}  // namespace
}  // namespace orbelin
