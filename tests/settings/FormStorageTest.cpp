// The form storage: text forms of its values, when it reads and writes, and the
// forgiving rules for values that people edited by hand.

#include "settings/FormStorage.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "FileSizeLimit.h"
#include "SmallTmpfs.h"
#include "TempFolder.h"
#include "highlighter/TktRPLsyn.h"
#include "settings/FormStorageValues.h"
#include "settings/Registry.h"
#include "settings/SettingsErrors.h"

namespace orbelin {
namespace {

using testing::ReadBytes;
using testing::TTempFolder;
using testing::WriteBytes;

// Colours are written as signed 32-bit decimals, so values with the top bit set, such as clWindow,
// come out negative.
TEST(FormStorageValues, ColoursAreSignedDecimalsAndAnythingElseReadsAsBlack) {
    const std::pair<TColor, const char*> written[] = {
        {clWindow, "-2147483643"}, {clWindowText, "-2147483640"}, {clBlue, "16711680"},
        {clGreen, "32768"},        {clMaroon, "128"},             {clBlack, "0"}};
    for (auto [color, text] : written) {
        EXPECT_EQ(ColorToText(color), text);
        EXPECT_EQ(ColorFromText(text), color);
    }
    // Reading trims blanks, accepts a leading plus and takes -2147483648 back as the bits
    // 0x80000000; names, hex, trailing junk, two numbers, a doubled sign and anything beyond the
    // signed 32-bit range all read as 0.
    const std::pair<const char*, TColor> read[] = {
        {" 255 ", 255},        {"\t+16711680\r\n", clBlue}, {"-2147483648", 0x80000000u},
        {"clRed", 0},          {"12abc", 0},                {"", 0},
        {"2147483648", 0},     {"1 2", 0},                  {"0x10", 0},
        {"+-5", 0}};
    for (auto [text, color] : read) EXPECT_EQ(ColorFromText(text), color) << text;
}

TEST(FormStorageValues, StylesAreBracketedListsReadWithoutRegardToCase) {
    EXPECT_EQ(StyleToText(0), "[]");
    EXPECT_EQ(StyleToText(fsBold), "[fsBold]");
    EXPECT_EQ(StyleToText(fsItalic | fsBold), "[fsBold,fsItalic]");
    // Names are written in the order Bold, Italic, Underline, StrikeOut, whatever order the flags
    // were combined in.
    EXPECT_EQ(StyleToText(fsStrikeOut | fsUnderline | fsItalic | fsBold), "[fsBold,fsItalic,fsUnderline,fsStrikeOut]");
    // Reading ignores case and brackets, splits on commas or blanks, skips unknown words and
    // matches whole names only, so fsBoldx gives nothing.
    const std::pair<const char*, TFontStyles> read[] = {
        {"[fsitalic, fsBold,whatever]", fsBold | fsItalic},
        {"FSUNDERLINE fsStrikeOut", fsUnderline | fsStrikeOut},
        {"[fsBoldx]", 0},
        {"", 0},
        {"[[fsItalic]]", fsItalic}};
    for (auto [text, style] : read) EXPECT_EQ(StyleFromText(text), style) << text;
}

TEST(FormStorageValues, PositionsAndShowCodes) {
    EXPECT_EQ(ScreenSizeSuffix(1024, 768), "(1024x768)");
    EXPECT_EQ(PositionsToText({110, 113, -765, 558}), "110,113,-765,558");
    EXPECT_EQ(PositionsFromText("110,113,-765,558"), (std::array<int, 4>{110, 113, -765, 558}));
    // Parts may be split by commas or blanks, and absent trailing parts are 0.
    EXPECT_EQ(PositionsFromText(" 1 2,3"), (std::array<int, 4>{1, 2, 3, 0}));
    // An unreadable part still takes its slot as 0, but an empty field between two commas takes
    // none, so 6 lands third.
    EXPECT_EQ(PositionsFromText("x, 5,,6"), (std::array<int, 4>{0, 5, 6, 0}));
    // Only 3 maximizes and only 2, 6 and 7 minimize; the other codes listed, 0 and 4 included,
    // show the window normally.
    const std::pair<int, TWindowShowState> codes[] = {
        {1, TWindowShowState::Normal},    {5, TWindowShowState::Normal},    {9, TWindowShowState::Normal},
        {2, TWindowShowState::Minimized}, {6, TWindowShowState::Minimized}, {7, TWindowShowState::Minimized},
        {3, TWindowShowState::Maximized}, {0, TWindowShowState::Normal},    {4, TWindowShowState::Normal}};
    for (auto [code, state] : codes) EXPECT_EQ(ShowStateFromCode(code), state) << code;
}

// Records what the storage does to the window instead of touching a real one; placement starts as
// the design rectangle on a 1024x768 screen at 96 pixels per inch.
class TFakeWindow : public TStoredWindow {
public:
    TWindowPlacement Placement() const override { return placement; }
    // Copies flags and the three positions but not the show code, which reaches the window only
    // through SetShowState; placements counts how often a stored placement was applied.
    void SetPlacement(const TWindowPlacement& p) override {
        placement.flags = p.flags;
        placement.minPosition = p.minPosition;
        placement.maxPosition = p.maxPosition;
        placement.normalPosition = p.normalPosition;
        ++placements;
    }
    void SetShowState(TWindowShowState s) override { state = s; }
    bool CanResize() const override { return resizable; }
    TScreenMetrics Screen() const override { return screen; }

    TWindowPlacement placement{0, kShowNormal, {-1, -1}, {-1, -1}, {110, 113, 765, 558}};
    TScreenMetrics screen{1024, 768, 96};
    bool resizable = true;
    int placements = 0;
    std::optional<TWindowShowState> state;
};

const char kKey[] = "Software\\Fenmarch\\Orbelin 1.0";
// kData starts with a backslash and names the Data subkey from the root; kKey is what the storage
// is given as its file name.
const char kData[] = "\\Software\\Fenmarch\\Orbelin 1.0\\Data";

// The main window: its highlighter with the design's colours, its storage.
struct TMainWindow {
    // Members are built in declaration order, so rplsyn and window exist before storage takes
    // window here; storage must stay declared last.
    explicit TMainWindow(TRegistryStore& store) : storage(store, window) {
        // The design's colours are set before any read, so a test can tell a restored value from
        // one left as designed.
        rplsyn.AsmKey().SetForeground(clGreen);
        rplsyn.AsmKey().SetStyle(fsBold);
        rplsyn.StringTxt().SetForeground(clMaroon);
        storage.SetIniFileName(kKey);
        storage.SetIniSection("Data");
        std::vector<TStoredProp> props;
        // Eight attributes under names like rplsyn.AsmKey; each is stored as three values, so
        // rplsyn.AsmKey becomes rplsyn_AsmKeyBackground, rplsyn_AsmKeyForeground and
        // rplsyn_AsmKeyStyle.
        for (const char* name : {"AsmComment", "AsmKey", "AsmTxt", "RplComment", "RplKey", "RplTxt", "StringTxt", "Space"})
            props.push_back({std::string("rplsyn.") + name, rplsyn.PublishedAttribute(name)});
        storage.SetStoredProps(props);
    }
    TktRPLsyn rplsyn;
    TFakeWindow window;
    TFormStorage storage;
};

class FormStorageTest : public ::testing::Test {
protected:
    // Writes values under the key as a person or an earlier run would have.
    void Store(const std::vector<std::pair<std::string, std::string>>& values) {
        TRegistry reg(store);
        // Creates the Data key if needed, as an earlier run's close would have.
        ASSERT_TRUE(reg.OpenKey(kData, true));
        reg.WriteStrings(values);
    }
    std::string Stored(const std::string& name) {
        TRegistry reg(store);
        // Returns a marker text when the key is absent, so a missing key can be told apart from an
        // empty value.
        return reg.OpenKey(kData, false) ? reg.ReadString(name) : "(no key)";
    }

    TTempFolder folder;
    TRegistryStore store{folder.Path()};
};

TEST_F(FormStorageTest, FirstRunLeavesTheKeyAndClosingWritesEveryValue) {
    TMainWindow main(store);
    // With nothing stored, showing applies no placement but still sets the normal state and
    // creates the outer key.
    main.storage.FormShow();
    EXPECT_EQ(main.window.placements, 0);
    EXPECT_EQ(main.window.state, TWindowShowState::Normal);
    TRegistry reg(store);
    EXPECT_TRUE(reg.KeyExists(kKey));
    EXPECT_FALSE(reg.KeyExists(kData));

    main.storage.FormCloseQuery(true);
    ASSERT_TRUE(reg.OpenKey(kData, false));
    const auto names = reg.GetValueNames();
    // Eight window values plus eight attributes times three token values.
    ASSERT_EQ(names.size(), 8u + 24u);
    // Window values come first, each position written both with the screen-size suffix and under
    // its plain name.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 9),
              (std::vector<std::string>{"Flags", "ShowCmd", "PixelsPerInch", "MinMaxPos(1024x768)", "MinMaxPos",
                                        "NormPos(1024x768)", "NormPos", "Visible", "rplsyn_AsmCommentBackground"}));
    EXPECT_EQ(reg.ReadString("NormPos"), "110,113,765,558");
    EXPECT_EQ(reg.ReadString("MinMaxPos(1024x768)"), "-1,-1,-1,-1");
    EXPECT_EQ(reg.ReadString("ShowCmd"), "1");
    EXPECT_EQ(reg.ReadString("PixelsPerInch"), "96");
    // Visible is 0 when the close query writes; a destroy without one writes 1.
    EXPECT_EQ(reg.ReadString("Visible"), "0");
    EXPECT_EQ(reg.ReadString("rplsyn_AsmCommentBackground"), "-2147483643");
    EXPECT_EQ(reg.ReadString("rplsyn_AsmKeyForeground"), "32768");
    EXPECT_EQ(reg.ReadString("rplsyn_AsmKeyStyle"), "[fsBold]");
    EXPECT_EQ(reg.ReadString("rplsyn_SpaceStyle"), "[]");
    // Token values follow the order of the stored properties, so Space, listed last, ends the
    // list.
    EXPECT_EQ(names.back(), "rplsyn_SpaceStyle");
}

TEST_F(FormStorageTest, ChoicesSurviveARestart) {
    {
        TMainWindow main(store);
        main.storage.FormShow();
        main.rplsyn.StringTxt().SetForeground(0x0000FF);
        main.rplsyn.RplKey().SetStyle(fsBold | fsItalic);
        // Stored as maximized with restore-to-maximized flags, to check that both come back.
        main.window.placement = {kPlacementRestoreToMaximized, kShowMaximized, {-1, -1}, {0, 0}, {40, 50, 640, 530}};
        main.storage.FormCloseQuery(true);
    }
    EXPECT_EQ(Stored("rplsyn_StringTxtForeground"), "255");
    EXPECT_EQ(Stored("rplsyn_RplKeyStyle"), "[fsBold,fsItalic]");

    TMainWindow next(store);
    int notices = 0;
    // The host is added before FormShow so notices from the restore are counted; two are expected,
    // matching the two values that differ from the design.
    next.rplsyn.AddHost([&](TmwCustomHighLighter&) { ++notices; });
    next.storage.FormShow();
    EXPECT_EQ(next.rplsyn.StringTxt().Foreground(), 0x0000FFu);
    EXPECT_EQ(next.rplsyn.RplKey().Style(), fsBold | fsItalic);
    EXPECT_EQ(notices, 2);  // through the setters, so the editor repaints
    EXPECT_EQ(next.window.placement.normalPosition, (TRect{40, 50, 640, 530}));
    EXPECT_EQ(next.window.placement.flags, kPlacementRestoreToMaximized);
    // The stored maximized show code comes back through SetShowState.
    EXPECT_EQ(next.window.state, TWindowShowState::Maximized);
}

TEST_F(FormStorageTest, HandEditedTokenValuesFollowTheReadingRules) {
    Store({{"rplsyn_RplKeyStyle", "[fsitalic, fsBold,whatever]"},
           {"rplsyn_AsmKeyForeground", "green"},
           {"rplsyn_AsmTxtForeground", " 255 "},
           {"rplsyn_StringTxtForeground", ""}});  // empty: as if missing
    {
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kData, false));
        reg.WriteInteger("rplsyn_RplTxtForeground", 255);  // another type: skipped
    }
    TMainWindow main(store);
    main.storage.FormShow();
    EXPECT_EQ(main.rplsyn.RplKey().Style(), fsBold | fsItalic);
    // green is not a number, so it reads as black instead of keeping the design's green.
    EXPECT_EQ(main.rplsyn.AsmKey().Foreground(), clBlack);
    EXPECT_EQ(main.rplsyn.AsmKey().Style(), fsBold);  // missing: the design's value stays
    EXPECT_EQ(main.rplsyn.AsmTxt().Foreground(), 255u);
    EXPECT_EQ(main.rplsyn.StringTxt().Foreground(), clMaroon);
    // A token value of the wrong type is skipped quietly, unlike a window value of the wrong type,
    // which throws.
    EXPECT_EQ(main.rplsyn.RplTxt().Foreground(), clWindowText);
    // Restored is true even though some values could not be read.
    EXPECT_TRUE(main.storage.Restored());
}

// One stored set of window values, the screen and resizability it is shown with, and the normal
// rectangle and show state expected afterwards.
struct TPlacementCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> stored;
    TScreenMetrics screen;
    bool resizable;
    TRect expected;  // the window's normal rectangle afterwards
    TWindowShowState state;
};

// Lets gtest name a failing case by its description instead of dumping its bytes.
void PrintTo(const TPlacementCase& c, std::ostream* os) { *os << c.what; }

class FormStoragePlacement : public FormStorageTest, public ::testing::WithParamInterface<TPlacementCase> {};

TEST_P(FormStoragePlacement, IsRestoredByTheRules) {
    const TPlacementCase& c = GetParam();
    Store(c.stored);
    TMainWindow main(store);
    // Screen and resizability are set after construction but before FormShow, which reads them.
    main.window.screen = c.screen;
    main.window.resizable = c.resizable;
    main.storage.FormShow();
    EXPECT_EQ(main.window.placement.normalPosition, c.expected) << c.what;
    EXPECT_EQ(main.window.state, c.state) << c.what;
}

// The fake window's starting rectangle, expected wherever the stored position is refused.
const TRect kDesign{110, 113, 765, 558};
// A suffix for another screen size is ignored in favour of the plain name; another pixels-per-inch
// value drops the position but keeps the show code. Fixed size: the design is 655 wide and 445
// tall, so a stored left and top of 20 and 30 give 20,30,675,475. The last case applies 0,30,400,0
// as read.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormStoragePlacement,
    ::testing::Values(
        TPlacementCase{"this screen's own", {{"NormPos(1024x768)", "1,2,301,202"}, {"NormPos", "5,5,9,9"}, {"ShowCmd", "1"}},
                       {1024, 768, 96}, true, {1, 2, 301, 202}, TWindowShowState::Normal},
        TPlacementCase{"another screen's: the plain name", {{"NormPos(1280x1024)", "1,2,301,202"}, {"NormPos", "20,30,420,330"}},
                       {1024, 768, 96}, true, {20, 30, 420, 330}, TWindowShowState::Normal},
        TPlacementCase{"other pixels per inch: position kept, state applied",
                       {{"NormPos", "20,30,420,330"}, {"PixelsPerInch", "120"}, {"ShowCmd", "3"}},
                       {1024, 768, 96}, true, kDesign, TWindowShowState::Maximized},
        TPlacementCase{"fixed size: only left and top", {{"NormPos", "20,30,420,330"}, {"ShowCmd", "6"}},
                       {1024, 768, 96}, false, {20, 30, 675, 475}, TWindowShowState::Minimized},
        TPlacementCase{"left not less than right", {{"NormPos", "300,30,300,330"}}, {1024, 768, 96}, true, kDesign,
                       TWindowShowState::Normal},
        TPlacementCase{"unreadable parts are 0", {{"NormPos", "x 30 400"}, {"ShowCmd", "junk"}}, {1024, 768, 96}, true,
                       {0, 30, 400, 0}, TWindowShowState::Normal}));

TEST_F(FormStorageTest, CancelOnExitWritesNothingAndTheClosingExitWritesOnce) {
    Store({{"NormPos", "1,2,3,4"}, {"MRU_0", "a search"}});
    TMainWindow main(store);
    main.storage.FormShow();
    const std::string before = ReadBytes(store.FilePath(hkCurrentUser));
    main.window.placement.normalPosition = {7, 8, 300, 400};
    // A cancelled close query writes nothing; the file bytes stay identical.
    main.storage.FormCloseQuery(false);
    EXPECT_EQ(ReadBytes(store.FilePath(hkCurrentUser)), before);

    main.storage.FormCloseQuery(true);
    EXPECT_EQ(Stored("NormPos"), "7,8,300,400");
    EXPECT_EQ(Stored("MRU_0"), "a search");  // the search histories are left alone
    // Stands in for another copy writing after this one's close.
    Store({{"NormPos", "changed by another copy"}});
    main.storage.FormDestroy();
    // The destroy writes nothing once a close query has written, so the other copy's value stays.
    EXPECT_EQ(Stored("NormPos"), "changed by another copy");
}

TEST_F(FormStorageTest, DestroyedWithoutACloseQueryWritesVisible) {
    TMainWindow main(store);
    main.storage.FormShow();
    // Without an earlier close query the destroy does the writing, with Visible as 1.
    main.storage.FormDestroy();
    EXPECT_EQ(Stored("Visible"), "1");
}

TEST_F(FormStorageTest, AWindowValueOfAnotherTypeStopsReadingAndWriting) {
    // Flags and the token value are readable; only ShowCmd, written below as an integer, has the
    // wrong type.
    Store({{"Flags", "2"}, {"rplsyn_AsmKeyForeground", "255"}});
    {
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kData, false));
        reg.WriteInteger("ShowCmd", 3);
    }
    TMainWindow main(store);
    try {
        main.storage.FormShow();
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'ShowCmd'");
    }
    // The throw comes before any show state is applied.
    EXPECT_FALSE(main.window.state.has_value());
    EXPECT_EQ(main.rplsyn.AsmKey().Foreground(), clGreen);  // token values not read
    const std::string before = ReadBytes(store.FilePath(hkCurrentUser));
    // After the failed read the storage neither reads again nor writes: show, close and destroy
    // leave the file byte for byte.
    main.storage.FormShow();  // read once per run
    main.storage.FormCloseQuery(true);
    main.storage.FormDestroy();
    EXPECT_EQ(ReadBytes(store.FilePath(hkCurrentUser)), before);
}

TEST_F(FormStorageTest, AFailedWriteIsReportedOnce) {
    TMainWindow main(store);
    main.storage.FormShow();
    {
        TFileSizeLimit full(0);  // no write succeeds
        EXPECT_THROW(main.storage.FormCloseQuery(true), ERegistryException);
    }
    main.storage.FormDestroy();  // no second error box
}

// Two running copies with one settings folder, as two processes: the first
// starts, the second starts, changes RPL keywords to italic + underline and
// exits; the first exits last without having touched the colours. The second
// copy's choice stays; the window values are the last copy's.
TEST_F(FormStorageTest, TwoRunningCopiesKeepEachOthersColourChoices) {
    // Both copies start from these stored values; the first copy never changes them.
    Store({{"rplsyn_RplKeyStyle", "[fsBold]"}, {"rplsyn_AsmKeyForeground", "32768"}});
    // Each step waits for a byte from the other process.
    int toFirst[2], toSecond[2];
    ASSERT_EQ(::pipe(toFirst), 0);
    ASSERT_EQ(::pipe(toSecond), 0);
    // Each side blocks until one byte arrives from the other, which fixes the order: first shows,
    // second shows and closes, first closes.
    auto signal = [](int fd) { return ::write(fd, "x", 1) == 1; };
    auto await = [](int fd) {
        char c;
        return ::read(fd, &c, 1) == 1;
    };
    // Runs one copy in a forked child with its own store on the same folder; the child reports
    // success through its exit code and leaves with _exit, skipping destructors and exit handlers
    // inherited from the parent's test run.
    auto copy = [&](const std::function<bool(TMainWindow&)>& run) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = false;
            try {
                TRegistryStore own(folder.Path());
                TMainWindow main(own);
                ok = run(main);
            } catch (...) {
            }
            ::_exit(ok ? 0 : 1);
        }
        return pid;
    };
    const pid_t first = copy([&](TMainWindow& main) {
        main.storage.FormShow();
        if (!signal(toSecond[1]) || !await(toFirst[0])) return false;  // the second runs and exits
        main.window.placement.normalPosition = {1, 2, 301, 202};
        // This close comes after the second copy's; it writes its own position but leaves the
        // second copy's style, which it read as [fsBold] and never changed.
        main.storage.FormCloseQuery(true);
        return true;
    });
    const pid_t second = copy([&](TMainWindow& main) {
        if (!await(toSecond[0])) return false;
        main.storage.FormShow();
        main.rplsyn.RplKey().SetStyle(fsItalic | fsUnderline);
        main.storage.FormCloseQuery(true);
        return signal(toFirst[1]);
    });
    int status = 0;
    // The second copy finishes first and is reaped first; both must exit with 0.
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toFirst[0], toFirst[1], toSecond[0], toSecond[1]}) ::close(fd);

    EXPECT_EQ(Stored("rplsyn_RplKeyStyle"), "[fsItalic,fsUnderline]");
    EXPECT_EQ(Stored("rplsyn_AsmKeyForeground"), "32768");
    EXPECT_EQ(Stored("NormPos"), "1,2,301,202");
}

// A single copy still writes every value, hand-edited ones in their own form.
TEST_F(FormStorageTest, ASingleCopyWritesEveryTokenValueInItsOwnForm) {
    Store({{"rplsyn_RplKeyStyle", "[fsitalic, fsBold,whatever]"}, {"rplsyn_AsmKeyForeground", "green"}});
    TMainWindow main(store);
    main.storage.FormShow();
    main.storage.FormCloseQuery(true);
    // Hand-edited values are rewritten in the writer's own form: the style list cleaned and
    // ordered, green as 0.
    EXPECT_EQ(Stored("rplsyn_RplKeyStyle"), "[fsBold,fsItalic]");
    EXPECT_EQ(Stored("rplsyn_AsmKeyForeground"), "0");
    EXPECT_EQ(Stored("rplsyn_SpaceStyle"), "[]");
}

// A damaged file is set aside and reported; the run goes on as a first run and
// its choices are saved in a fresh file when it closes.
TEST_F(FormStorageTest, AfterADamagedFileWasSetAsideTheCloseWritesAFreshFile) {
    // A value line with no key line above it makes the file damaged.
    WriteBytes(store.FilePath(hkCurrentUser), "Windows Registry Editor Version 5.00\n\"no key\"=\"x\"\n");
    TMainWindow main(store);
    // FormShow reports the damage by throwing, yet the run counts as restored and the normal state
    // is still applied.
    EXPECT_THROW(main.storage.FormShow(), ESettingsFileDamaged);
    EXPECT_TRUE(main.storage.Restored());
    EXPECT_EQ(main.window.state, TWindowShowState::Normal);
    main.rplsyn.StringTxt().SetForeground(0x0000FF);
    main.window.placement.normalPosition = {7, 8, 300, 400};
    main.storage.FormCloseQuery(true);

    EXPECT_EQ(Stored("rplsyn_StringTxtForeground"), "255");
    EXPECT_EQ(Stored("NormPos"), "7,8,300,400");
    // Values never changed in this run are written with the design's values, since nothing was
    // read.
    EXPECT_EQ(Stored("rplsyn_AsmKeyStyle"), "[fsBold]");
    int keptAside = 0;
    // The damaged file was renamed aside under this prefix, and exactly one such file exists.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        keptAside += entry.path().filename().string().starts_with("HKEY_CURRENT_USER.reg.damaged-");
    EXPECT_EQ(keptAside, 1);
}

// A settings folder nobody may write in (a read-only file system, so that it
// holds for root too): the close reports the store's own text, the file and why.
TEST(FormStorageReadOnly, TheCloseNamesTheFileAndTheReason) {
    // A read-only tmpfs refuses writes even to root; where it cannot be mounted the test is
    // skipped.
    testing::TSmallTmpfs disk("size=64k", MS_RDONLY);
    if (!disk.Usable()) GTEST_SKIP() << disk.Why();
    const std::filesystem::path& settings = disk.Path();
    std::string message;
    {
        TRegistryStore store(settings);
        TMainWindow main(store);
        main.storage.FormShow();
        try {
            main.storage.FormCloseQuery(true);
        } catch (const ERegistryException& e) {
            message = e.what();
        }
        // Flags is the first value written, so the error names it, then the file and the system's
        // reason text.
        EXPECT_EQ(message, "Failed to set data for 'Flags'. Cannot write the settings file '" +
                               store.FilePath(hkCurrentUser).string() + "': Read-only file system");
    }
}

}  // namespace
}  // namespace orbelin
