// The registry store: keys, values, the text form of its files, and damaged files.

#include "settings/Registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <ostream>
#include <string>

#include "FileSizeLimit.h"
#include "SmallTmpfs.h"
#include "TempFolder.h"
#include "settings/IniFile.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsErrors.h"

namespace orbelin {
namespace {

using testing::ReadBytes;
using testing::TTempFolder;
using testing::WriteBytes;

const char kDataKey[] = "Software\\Fenmarch\\Orbelin 1.0\\Data";

// Each test gets its own temporary folder, a store rooted there and a TRegistry over that store;
// members are built in declaration order, so folder must stay above store and store above reg.
class RegistryTest : public ::testing::Test {
protected:
    // The current-user file inside the test folder; tests compare its bytes or plant their own
    // text there before the first read.
    std::filesystem::path UserFile() const { return store.FilePath(hkCurrentUser); }

    TTempFolder folder;
    TRegistryStore store{folder.Path()};
    TRegistry reg{store};
};

// Runs f and returns the what() text of any std::exception it throws, so a test can compare the
// whole message in one expectation; anything not derived from std::exception passes through.
template <typename F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    // Returned when f completes normally, so a comparison with an expected message fails visibly
    // instead of passing on no error.
    return "(no exception)";
}

// Writes values, then checks the exact file text and reads everything back through a second store
// over the same folder.
TEST_F(RegistryTest, ValuesSurviveANewStoreInTheFormOfARegistryExport) {
    ASSERT_TRUE(reg.OpenKey(kDataKey, true));
    reg.WriteString("NormPos", "110,113,765,558");
    reg.WriteInteger("Count", 10);
    // Stored as its 32-bit two's complement: 4294967296 − 2147483643 = 2147483653 = 0x80000005,
    // the dword shown below; the read at the second store must give the negative number back.
    reg.WriteInteger("Negative", -2147483643);
    ASSERT_TRUE(reg.OpenKey("asm key", true));  // relative to the open key
    // The empty name is the key's unnamed value, which the file spells as @= rather than a quoted
    // name.
    reg.WriteString("", "unnamed");
    reg.CloseKey();

    // Every ancestor key gets its own section even with no values, each section ends with a blank
    // line, values keep their write order, and dwords are eight lowercase hex digits (10 becomes
    // 0000000a).
    EXPECT_EQ(ReadBytes(UserFile()),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Fenmarch]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Fenmarch\\Orbelin 1.0]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Fenmarch\\Orbelin 1.0\\Data]\n"
              "\"NormPos\"=\"110,113,765,558\"\n"
              "\"Count\"=dword:0000000a\n"
              "\"Negative\"=dword:80000005\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Fenmarch\\Orbelin 1.0\\Data\\asm key]\n"
              "@=\"unnamed\"\n"
              "\n");

    // The second store can only know these values from the files in the folder, so the reads below
    // check what was written rather than the first store's copy.
    TRegistryStore other(folder.Path());
    TRegistry again(other);
    ASSERT_TRUE(again.OpenKey(kDataKey, false));
    EXPECT_EQ(again.ReadString("NormPos"), "110,113,765,558");
    EXPECT_EQ(again.ReadInteger("Count"), 10);
    EXPECT_EQ(again.ReadInteger("Negative"), -2147483643);
    // Only the direct subkey of Data is listed, not deeper keys or Data itself.
    EXPECT_EQ(again.GetKeyNames(), std::vector<std::string>{"asm key"});
    // The leading backslash makes the path start at the hive's root, whatever key is open.
    ASSERT_TRUE(again.OpenKey("\\Software\\Fenmarch\\Orbelin 1.0\\Data\\asm key", false));
    EXPECT_EQ(again.ReadString(""), "unnamed");
}

TEST_F(RegistryTest, EveryByteOfATextSurvivesAndTheFileIsUtf8) {
    std::string allBytes;
    // Built by appending, since the set includes byte 0 and a string literal would end there.
    for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
    const std::vector<std::string> texts = {
        "", "back\\slash", "\"quoted\"", "\\\"", "caf\xE9 \xFF\x80", "tab\there", "line\nbreak\r", allBytes,
    };
    ASSERT_TRUE(reg.OpenKey(kDataKey, true));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The "#i" suffix keeps every name distinct, and keeps the empty text from naming the
        // key's unnamed value.
        reg.WriteString(texts[i] + "#" + std::to_string(i), texts[i]);  // names too
    }
    TRegistryStore other(folder.Path());
    TRegistry again(other);
    ASSERT_TRUE(again.OpenKey(kDataKey, false));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(again.ReadString(texts[i] + "#" + std::to_string(i)), texts[i]) << i;

    const std::string file = ReadBytes(UserFile());
    // A backslash in the text is written doubled inside the quotes.
    EXPECT_NE(file.find("\"back\\\\slash\""), std::string::npos);
    EXPECT_NE(file.find("\"\\\"quoted\\\"\""), std::string::npos);
    // Bytes 0x80 and above are written as two-byte UTF-8 sequences: E9 becomes C3 A9, FF becomes
    // C3 BF, 80 becomes C2 80.
    EXPECT_NE(file.find("caf\xC3\xA9 \xC3\xBF\xC2\x80"), std::string::npos);
    // Line breaks inside a value are written as \x0A and \x0D escapes, so each value stays on one
    // line of the file.
    EXPECT_NE(file.find("line\\x0Abreak\\x0D"), std::string::npos);
}

TEST_F(RegistryTest, NamesAreFoundRegardlessOfCaseAndKeepTheirFirstSpelling) {
    ASSERT_TRUE(reg.OpenKey("Software\\Fenmarch", true));
    reg.WriteString("Name", "first");
    reg.CloseKey();

    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\fenmarch", true));
    // CurrentPath gives the spelling the keys were created with, not the one asked for.
    EXPECT_EQ(reg.CurrentPath(), "Software\\Fenmarch");
    EXPECT_EQ(reg.ReadString("NAME"), "first");
    reg.WriteString("nAmE", "second");
    // The second write replaced the value under its existing name, so only one name is listed and
    // it keeps the first spelling.
    EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"Name"});
    EXPECT_EQ(reg.ReadString("name"), "second");
    // The key created here is spelled with bytes C9, t, E9; the check below finds it with each of
    // those letters in the other case.
    EXPECT_TRUE(reg.OpenKey("\\software\\FENMARCH\\\xC9t\xE9", true));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Fenmarch\\\xE9T\xC9"));  // Latin-1 capitals fold too
}

TEST_F(RegistryTest, OpeningWithoutCreatingFailsOnAMissingKey) {
    EXPECT_FALSE(reg.OpenKey(kDataKey, false));
    // A failed open with no key open before leaves no key open.
    EXPECT_FALSE(reg.HasCurrentKey());
    EXPECT_FALSE(std::filesystem::exists(UserFile()));  // looking creates nothing

    ASSERT_TRUE(reg.OpenKey("Software", true));
    EXPECT_FALSE(reg.OpenKey("Fenmarch", false));
    EXPECT_EQ(reg.CurrentPath(), "Software");  // a failed open leaves the open key alone
    // Rejected even with create set: an empty segment from a doubled backslash, and segments
    // holding a line break or a control byte.
    for (const char* bad : {"a\\\\b", "a\\\nb", "a\\\x01"}) EXPECT_FALSE(reg.OpenKey(bad, true)) << bad;
}

// A value stored as empty and a missing value both read as "", so ValueExists is the only way to
// tell them apart.
TEST_F(RegistryTest, MissingAndEmptyValuesReadAsEmpty) {
    ASSERT_TRUE(reg.OpenKey(kDataKey, true));
    reg.WriteString("Empty", "");
    EXPECT_EQ(reg.ReadString("Empty"), "");
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_TRUE(reg.ValueExists("Empty"));
    EXPECT_FALSE(reg.ValueExists("Missing"));
}

TEST_F(RegistryTest, AValueOfAnotherTypeIsReportedByName) {
    // Planted by hand so that each of the three value types exists before any read.
    WriteBytes(UserFile(),
               "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software]\n"
               "\"Text\"=\"12\"\n"
               "\"Number\"=dword:0000000c\n"
               "\"Binary\"=hex:01,02\n");
    ASSERT_TRUE(reg.OpenKey("Software", false));
    EXPECT_EQ(MessageOf([&] { reg.ReadString("Number"); }), "Invalid data type for 'Number'");
    EXPECT_EQ(MessageOf([&] { reg.ReadString("Binary"); }), "Invalid data type for 'Binary'");
    EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Text"); }), "Invalid data type for 'Text'");
    // Unlike ReadString, which gives "" for a missing value, ReadInteger reports a missing value
    // as the wrong type.
    EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Missing"); }), "Invalid data type for 'Missing'");
    EXPECT_THROW(reg.ReadString("Number"), ERegistryException);
}

TEST_F(RegistryTest, AFailedWriteIsReportedByNameAndLeavesTheFileAsItWas) {
    ASSERT_TRUE(reg.OpenKey(kDataKey, true));
    reg.WriteString("Kept", "old");
    const std::string before = ReadBytes(UserFile());

    TFileSizeLimit full(0);  // no write succeeds
    // The message is "Failed to set data for" the value's name, then the text of the file error:
    // the file path and the system's reason.
    EXPECT_EQ(MessageOf([&] { reg.WriteString("MRU_0", "new"); }), "Failed to set data for 'MRU_0'. Cannot write the settings file '" + UserFile().string() + "': File too large");
    try {
        reg.WriteInteger("Count", 1);
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_THROW(std::rethrow_if_nested(e), ESettingsWriteError);  // the reason travels along
    }
    // After both failures the file still holds its earlier bytes.
    EXPECT_EQ(ReadBytes(UserFile()), before);

    EXPECT_FALSE(reg.OpenKey("New", true));  // creating is not reported, only refused
    // No key is open from here on.
    reg.CloseKey();
    // Without an open key the message carries only the value's name, with no file part after it.
    EXPECT_EQ(MessageOf([&] { reg.WriteString("Loose", "x"); }), "Failed to set data for 'Loose'");
}

// The settings store on a disk with no room left: the file stays whole and
// the failure carries the file and the system's reason.
TEST(RegistryOnAFullDisk, TheFileStaysWholeAndTheErrorIsReported) {
    // Needs a small file system of its own; when one cannot be set up, the test is skipped with
    // the reason given.
    testing::TSmallTmpfs disk("size=64k");
    if (!disk.Usable()) GTEST_SKIP() << disk.Why();
    TRegistryStore store(disk.Path());
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kDataKey, true));
    reg.WriteString("Kept", "old");
    const std::string before = ReadBytes(store.FilePath(hkCurrentUser));
    // Kept is already on disk; after this no byte is left free, so a larger file cannot be
    // written.
    ASSERT_TRUE(disk.FillLeaving(0));

    std::vector<std::pair<std::string, std::string>> values;
    // Ten values of 900 bytes each, sent in one WriteStrings call below.
    for (int i = 0; i < 10; ++i) values.emplace_back("MRU_" + std::to_string(i), std::string(900, 'v'));
    try {
        reg.WriteStrings(values);
        ADD_FAILURE() << "written on a full disk";
    } catch (const ERegistryException& e) {
        try {
            std::rethrow_if_nested(e);
            ADD_FAILURE() << "no reason given";
        } catch (const ESettingsWriteError& reason) {
            // Reason() holds the system's text alone, while what() also names the file.
            EXPECT_EQ(reason.Reason(), "No space left on device");
            EXPECT_NE(std::string(reason.what()).find(store.FilePath(hkCurrentUser).string()), std::string::npos);
        }
    }
    EXPECT_EQ(ReadBytes(store.FilePath(hkCurrentUser)), before);
    // The store's own view still reads the old value after the failed write.
    EXPECT_EQ(reg.ReadString("Kept"), "old");
}

TEST_F(RegistryTest, AFileLinkedFromElsewhereStaysThereAndKeepsItsPermissions) {
    const auto dotfiles = folder.Path() / "dotfiles";
    WriteBytes(dotfiles / "user.reg", "Windows Registry Editor Version 5.00\n");
    std::filesystem::permissions(dotfiles / "user.reg", std::filesystem::perms(0640));
    std::filesystem::create_directories(UserFile().parent_path());
    // The settings path is now a symbolic link to a file in another folder, created with mode
    // 0640.
    std::filesystem::create_symlink(dotfiles / "user.reg", UserFile());

    ASSERT_TRUE(reg.OpenKey("Software", true));
    reg.WriteString("V", "x");
    // The write went through the link: the link is still a link, its target holds the new value,
    // and the target keeps mode 0640.
    EXPECT_TRUE(std::filesystem::is_symlink(UserFile()));
    EXPECT_NE(ReadBytes(dotfiles / "user.reg").find("\"V\"=\"x\""), std::string::npos);
    EXPECT_EQ(std::filesystem::status(dotfiles / "user.reg").permissions(), std::filesystem::perms(0640));
}

// A file in a form the store itself does not write: a UTF-8 byte-order mark, CRLF line ends, a
// comment line, a one-digit dword, a hex(2) value continued over two lines, and spaces around the
// name and the equals sign.
TEST_F(RegistryTest, AHandWrittenFileIsReadAndItsOtherValuesKept) {
    WriteBytes(UserFile(),
               "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
               "\r\n"
               "; written by hand\r\n"
               "[HKEY_CURRENT_USER\\Software\\Fenmarch]\r\n"
               "@=\"default\"\r\n"
               "\"Small\"=dword:A\r\n"
               "\"Path\"=hex(2):25,00,48,00,\\\r\n"
               "  4f,00,00,00\r\n"
               "  \"Spaced\" = \"x\"  \r\n");
    ASSERT_TRUE(reg.OpenKey("Software\\Fenmarch", false));
    EXPECT_EQ(reg.ReadString(""), "default");
    // "dword:A" has a single hex digit and reads as 10.
    EXPECT_EQ(reg.ReadInteger("Small"), 10);
    EXPECT_EQ(reg.ReadString("Spaced"), "x");
    reg.WriteString("Added", "y");
    const std::string file = ReadBytes(UserFile());
    // The hex(2) value the store has no reader for is written back with its continuation layout as
    // it was, only with LF in place of CRLF.
    EXPECT_NE(file.find("\"Path\"=hex(2):25,00,48,00,\\\n  4f,00,00,00\n"), std::string::npos) << file;
}

// A settings or INI file that is a FIFO or names a device is refused at once,
// with the file and the reason, never waited on or read without end. Each read
// runs in a child process that an alarm ends should it block.
TEST(SettingsFileKinds, APipeOrADeviceIsRefusedWithoutBlocking) {
    // label names the case in failure output, make puts the special file at the path, and reason
    // is the expected end of the message.
    struct TCase {
        const char* label;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    };
    // Three kinds of file, each tried through the registry store and through an INI file: six
    // child processes in all.
    const TCase cases[] = {
        {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "It is a pipe (FIFO), not a regular file"},
        {"link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "It is a device, not a regular file"},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "It is a folder, not a regular file"},
    };
    for (const TCase& c : cases) {
        for (const bool ini : {false, true}) {
            TTempFolder folder;
            TRegistryStore store(folder.Path());
            // The INI case uses history.ini in the same folder, the name TIniFile is given in the
            // child.
            const std::filesystem::path file = ini ? folder.Path() / "history.ini" : store.FilePath(hkCurrentUser);
            c.make(file);
            // The same message is expected from both readers: the file path, then the kind of file
            // it turned out to be.
            const std::string expected = "The settings file '" + file.string() + "' cannot be read: " + c.reason;
            int pipeFds[2];
            ASSERT_EQ(::pipe(pipeFds), 0);
            // Each attempt runs in a child so that an open or read that blocks hangs only the
            // child; the five-second alarm ends it, and WIFEXITED is then false.
            pid_t child = ::fork();
            if (child == 0) {
                ::alarm(5);
                std::string message;
                if (ini) {
                    TIniFile iniFile("history.ini", folder.Path());
                    message = MessageOf([&] { iniFile.ReadSectionValues("S"); });
                } else {
                    TRegistry reg(store);
                    message = MessageOf([&] { reg.OpenKey("Software", false); });
                }
                (void)!::write(pipeFds[1], message.data(), message.size());
                ::_exit(0);
            }
            ::close(pipeFds[1]);
            std::string message;
            char buffer[512];
            // Reads until end of file, which comes only when the child's write end closes at
            // _exit; the parent closed its own copy just before, or this loop would never end.
            for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, std::size_t(n));
            ::close(pipeFds[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status)) << c.label << (ini ? " (INI)" : "") << ": blocked";
            EXPECT_EQ(message, expected) << c.label << (ini ? " (INI)" : "");
        }
    }
}

// A continuation backslash on the file's last line has nothing to continue:
// it is dropped, so that a value written after it stays a value of its own.
TEST_F(RegistryTest, AContinuationAtTheEndOfTheFileDoesNotTakeInTheNextValue) {
    // The file ends in a continuation backslash with no line break after it.
    WriteBytes(UserFile(), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\S]\n\"Z\"=hex(2):41,\\");
    ASSERT_TRUE(reg.OpenKey("S", false));
    reg.WriteString("Later", "y");
    EXPECT_EQ(reg.ReadString("Later"), "y");
    const std::string file = ReadBytes(UserFile());
    // Written back, the Z line loses its trailing backslash and gains a line break, and Later
    // follows as a line of its own.
    EXPECT_NE(file.find("\"Z\"=hex(2):41,\n\"Later\"=\"y\"\n"), std::string::npos) << file;
}

// The value holds byte E9, which is not valid UTF-8 on its own.
TEST_F(RegistryTest, AnEightBitFileIsReadAsLatin1AndWrittenBackAsUtf8) {
    WriteBytes(UserFile(),
               "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\S]\n\"V\"=\"caf\xE9\"\n");
    ASSERT_TRUE(reg.OpenKey("S", false));
    // Read back as the single byte E9.
    EXPECT_EQ(reg.ReadString("V"), "caf\xE9");
    reg.WriteString("W", "x");
    // The rewrite turns that byte into the two bytes C3 A9.
    EXPECT_NE(ReadBytes(UserFile()).find("\"V\"=\"caf\xC3\xA9\""), std::string::npos);
}

// A damaged file's whole text and the line number its error must name.
struct TDamage {
    const char* text;
    int line;
};

// The damaged text on one line (line breaks shown as \n), and the line reported.
void PrintTo(const TDamage& d, std::ostream* os) {
    *os << "line " << d.line << ": \"";
    // Found by gtest to print each parameter; line breaks are shown as \n so each case stays on
    // one line of output.
    for (const char* p = d.text; *p != '\0'; ++p) *os << (*p == '\n' ? std::string("\\n") : std::string(1, *p));
    *os << '"';
}

// The RegistryTest fixture run once for each TDamage value.
class DamagedRegistryFile : public RegistryTest, public ::testing::WithParamInterface<TDamage> {};

TEST_P(DamagedRegistryFile, IsReportedWithItsLineAndKeptAside) {
    const std::string text = GetParam().text;
    WriteBytes(UserFile(), text);
    try {
        // Any OpenKey reads the file, so the damage is reported here even without create.
        reg.OpenKey("Software", false);
        ADD_FAILURE() << "not reported";
    } catch (const ESettingsFileDamaged& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(UserFile().string()), std::string::npos) << message;
        // The line appears in the message as "(line N:".
        EXPECT_NE(message.find("(line " + std::to_string(GetParam().line) + ":"), std::string::npos) << message;
        EXPECT_NE(message.find(e.KeptAs().string()), std::string::npos) << message;  // where to find it
        // The damaged text is kept byte for byte in the same folder under a name starting with
        // HKEY_CURRENT_USER.reg.damaged-.
        EXPECT_EQ(ReadBytes(e.KeptAs()), text);
        EXPECT_EQ(e.KeptAs().parent_path(), UserFile().parent_path());
        EXPECT_TRUE(e.KeptAs().filename().string().starts_with("HKEY_CURRENT_USER.reg.damaged-"));
    }
    // Once the damaged text is moved aside, nothing is left at the settings path.
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
    ASSERT_TRUE(reg.OpenKey("Software", true));  // the program goes on with a fresh file
    reg.WriteString("After", "1");
    EXPECT_EQ(reg.ReadString("After"), "1");
}

// Cases: an empty file, a short header, a REGEDIT4 header, a value before any key, another hive,
// an unclosed bracket, an empty path segment, an unclosed string, text after a string, the unknown
// escape \q, a nine-digit dword (more than 32 bits), a non-hex digit, a "-" value, an unquoted
// name, a bare number, and a "[-" key line.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedRegistryFile,
    ::testing::Values(TDamage{"", 1}, TDamage{"Windows Registry Editor Version 5.0", 1},
                      TDamage{"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n", 1},
                      TDamage{"Windows Registry Editor Version 5.00\n\"A\"=\"before any key\"\n", 2},
                      TDamage{"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n", 3},
                      TDamage{"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\n", 2},
                      TDamage{"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\a\\\\b]\n", 2},
                      TDamage{"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"A\"=\"open\n", 3},
                      TDamage{"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"A\"=\"x\" y\n", 3},
                      TDamage{"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"A\"=\"a\\qb\"\n", 3},
                      TDamage{"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"A\"=dword:123456789\n", 3},
                      TDamage{"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"A\"=dword:12g4\n", 3},
                      TDamage{"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"A\"=-\n", 3},
                      TDamage{"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\nA=\"x\"\n", 3},
                      TDamage{"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\n\"A\"=12\n", 3},
                      TDamage{"Windows Registry Editor Version 5.00\n[-HKEY_CURRENT_USER\\S]\n", 2}));

TEST_F(RegistryTest, ADamagedFileThatCannotBeMovedIsReportedAndBlocksWrites) {
    WriteBytes(UserFile(), "damaged\n");
    // A folder at the lock file's path keeps any writer from locking, and with it the damaged file
    // from being moved aside.
    std::filesystem::create_directories(UserFile().string() + ".lock");  // no writer can lock
    // Two tries: the failure is reported each time, not only on the first read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            reg.OpenKey("Software", true);
            ADD_FAILURE() << "not reported";
        } catch (const ESettingsError& e) {
            EXPECT_NE(std::string(e.what()).find("is damaged (line 1:"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("could not be moved aside"), std::string::npos) << e.what();
        }
    }
    // The damaged file stays in place, unchanged.
    EXPECT_EQ(ReadBytes(UserFile()), "damaged\n");
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsReportedAndLeftAlone) {
    // The settings path names a folder, so the file cannot be read as a file.
    std::filesystem::create_directories(UserFile());  // a folder where the file should be
    try {
        reg.OpenKey("Software", false);
        ADD_FAILURE() << "not reported";
    } catch (const ESettingsFileUnreadable& e) {
        EXPECT_NE(std::string(e.what()).find(UserFile().string()), std::string::npos);
    }
    // The folder is left where it was.
    EXPECT_TRUE(std::filesystem::is_directory(UserFile()));
}

}  // namespace
}  // namespace orbelin

namespace orbelin {
namespace {

// A file of a hundred thousand values under one key (and many keys) reads in
// file order, finds every value by any spelling, keeps the first spelling of a
// name given twice with the later text, and writes back unchanged.
TEST_F(RegistryTest, AFileOfManyValuesAndKeysReadsAndWritesBackWhole) {
    // 100000 values under one key, and 2000 keys under another.
    constexpr int kValues = 100000;
    constexpr int kKeys = 2000;
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Fenmarch\\Orbelin 1.0\\Data]\n";
    for (int i = 0; i < kValues; ++i) text += "\"MRU_" + std::to_string(i) + "\"=\"text " + std::to_string(i) + "\"\n";
    // The same name as MRU_7 in another case, and appearing later in the file.
    text += "\"mru_7\"=\"seven again\"\n\n";
    for (int k = 0; k < kKeys; ++k)
        text += "[HKEY_CURRENT_USER\\Software\\Many\\Key" + std::to_string(k) + "]\n\"V\"=\"" + std::to_string(k) + "\"\n\n";
    WriteBytes(UserFile(), text);

    ASSERT_TRUE(reg.OpenKey(kDataKey, false));
    const auto names = reg.GetValueNames();
    // Exactly kValues names: the two spellings of MRU_7 make one value.
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kValues));
    // The merged name keeps its first spelling and its first place in file order.
    EXPECT_EQ(names[7], "MRU_7");
    EXPECT_EQ(names.back(), "MRU_99999");
    // The later text wins.
    EXPECT_EQ(reg.ReadString("MRU_7"), "seven again");
    EXPECT_EQ(reg.ReadString("mru_99999"), "text 99999");
    EXPECT_EQ(reg.ReadString("MRU_100000"), "");
    EXPECT_TRUE(reg.OpenKey("\\Software\\Many\\KEY1999", false));
    EXPECT_EQ(reg.ReadString("v"), "1999");
    // Each of the many keys has no subkeys of its own.
    EXPECT_EQ(reg.GetKeyNames().size(), 0u);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Many", false));
    EXPECT_EQ(reg.GetKeyNames().size(), static_cast<std::size_t>(kKeys));

    // One more value: every other line stays, the new one comes last in its key.
    ASSERT_TRUE(reg.OpenKey(std::string("\\") + kDataKey, false));
    reg.WriteString("Added", "x");
    const std::string written = ReadBytes(UserFile());
    // The new value follows the last value of its key.
    EXPECT_NE(written.find("\"MRU_99999\"=\"text 99999\"\n\"Added\"=\"x\"\n"), std::string::npos);
    // The merged value sits in MRU_7's place with the later text, and the line with the other
    // spelling is gone from the file.
    EXPECT_NE(written.find("\"MRU_7\"=\"seven again\"\n\"MRU_8\""), std::string::npos);
    EXPECT_EQ(written.find("mru_7"), std::string::npos);
    TRegistryStore fresh(folder.Path());
    // A fresh store's hive turns back into exactly the written text, so reading and writing this
    // file leave it unchanged.
    EXPECT_EQ(fresh.Current(hkCurrentUser)->ToText(), written);
}

TEST(RegistryHive, DeletingAValueKeepsTheOthersFoundInTheirOrder) {
    // A hive used on its own, without a store or a file.
    TRegistryHive hive(hkCurrentUser);
    // Create takes the key path as a list of segments.
    TRegistryKey& key = hive.Create({"K"});
    for (const char* name : {"a", "B", "c", "D"}) key.SetValue(name, TRegistryValue::String(name));
    // DeleteValue matches names in any case and returns true only when it removed a value; the
    // second call finds nothing.
    EXPECT_TRUE(key.DeleteValue("b"));
    EXPECT_FALSE(key.DeleteValue("b"));
    // Values after the deleted one are still found by name in any case.
    ASSERT_NE(key.FindValue("d"), nullptr);
    EXPECT_EQ(key.FindValue("d")->text, "D");
    EXPECT_EQ(key.FindValue("C")->text, "c");
    // A value added again after deletion comes last, and the names keep the spelling they were set
    // with.
    key.SetValue("b", TRegistryValue::String("new"));
    std::vector<std::string> names;
    for (const auto& [name, value] : key.Values()) names.push_back(name);
    // Expected order: a, c and D in their first order, with b last.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "D", "b"}));
}

// A guarded value is written only where the store still holds what was read
// before (or, if nothing was read, still nothing).
TEST_F(RegistryTest, AGuardedValueKeepsWhatAnotherCopyStoredMeanwhile) {
    // Values as another copy would have left them before the guarded write.
    ASSERT_TRUE(reg.OpenKey(kDataKey, true));
    reg.WriteStrings({{"Unchanged", "old"}, {"ChangedElsewhere", "theirs"}, {"AddedElsewhere", "theirs"}});
    // Each entry is a name, the text, whether the write is guarded, and the value read earlier
    // (nullopt meaning none was there).
    reg.WriteStringBatch({
        {"Unchanged", "mine", true, "old"},
        {"ChangedElsewhere", "mine", true, "old"},
        {"AddedElsewhere", "mine", true, std::nullopt},
        {"Missing", "mine", true, std::nullopt},
        {"Plain", "mine", false, std::nullopt},
    });
    // Only Unchanged still held the "old" it expected, so only it takes the new text among the
    // guarded values already present.
    EXPECT_EQ(reg.ReadString("Unchanged"), "mine");
    // ChangedElsewhere expected "old" but holds "theirs", so it is kept.
    EXPECT_EQ(reg.ReadString("ChangedElsewhere"), "theirs");
    // AddedElsewhere expected no value but one exists, so it is kept.
    EXPECT_EQ(reg.ReadString("AddedElsewhere"), "theirs");
    // Missing expected no value and there is none, so it is written.
    EXPECT_EQ(reg.ReadString("Missing"), "mine");
    EXPECT_EQ(reg.ReadString("Plain"), "mine");
}

// Another program holding the store's lock: the write fails after one bounded
// wait, naming the file and the reason; the writes that follow at once (the
// rest of the same batch) fail at once instead of each waiting again.
TEST_F(RegistryTest, AHeldLockIsWaitedForOncePerBatchAndNamed) {
    ASSERT_TRUE(reg.OpenKey(kDataKey, true));
    constexpr auto kWait = std::chrono::milliseconds(400);
    // Bounds the wait for the lock to 400 ms, so the timing checks below stay short.
    store.SetLockWait(kWait);
    std::filesystem::path lockPath = UserFile();
    lockPath += ".lock";
    // Opened before the fork: the child takes the flock on this inherited descriptor, while the
    // parent's probes open the file anew and so contend with it.
    const int held = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    const pid_t holder = ::fork();  // another program
    // The child holds the lock until it is killed below.
    if (holder == 0) {
        ::flock(held, LOCK_EX);
        ::pause();
        ::_exit(0);
    }
    // Wait until the other program has taken it.
    for (int i = 0; i < 2000; ++i) {
        const int probe = ::open(lockPath.c_str(), O_RDWR);
        const bool taken = ::flock(probe, LOCK_EX | LOCK_NB) != 0;
        if (!taken) ::flock(probe, LOCK_UN);
        ::close(probe);
        if (taken) break;
        ::usleep(1000);
    }
    // A try without waiting (as at start-up) fails at once and leaves the
    // one wait for later.
    {
        // Within this scope the store does not wait for the lock.
        TRegistryStore::TNoWait noWait(store);
        const auto tried = std::chrono::steady_clock::now();
        EXPECT_THROW(reg.WriteString("Early", "1"), ERegistryException);
        // The failure came sooner than one lock wait.
        EXPECT_LT(std::chrono::steady_clock::now() - tried, kWait);
    }
    const auto start = std::chrono::steady_clock::now();
    // The lock error names the settings file and the lock file.
    EXPECT_EQ(MessageOf([&] { reg.WriteString("Flags", "0"); }),
              "Failed to set data for 'Flags'. Cannot write the settings file '" + UserFile().string() +
                  "': another program keeps it locked (" + lockPath.string() + ")");
    const auto afterFirst = std::chrono::steady_clock::now();
    // The first ordinary write waited the whole bounded period before failing.
    EXPECT_GE(afterFirst - start, kWait);
    for (int i = 0; i < 24; ++i) EXPECT_THROW(reg.WriteString("rplsyn_Value" + std::to_string(i), "1"), ERegistryException);
    // Another store of the same program writing the same file (the search
    // histories, the recent files) does not wait again either.
    TRegistryStore other(folder.Path());
    other.SetLockWait(kWait);
    TRegistry otherReg(other);
    ASSERT_TRUE(otherReg.OpenKey(kDataKey, false));
    EXPECT_THROW(otherReg.WriteString("MRU_0", "x"), ERegistryException);
    // The 24 writes above and this store's write together took less than one wait, so none of them
    // waited again.
    EXPECT_LT(std::chrono::steady_clock::now() - afterFirst, kWait);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(held);
    // With the holder killed and the parent's descriptor closed, the lock is free.
    reg.WriteString("Flags", "0");  // free again: written
    EXPECT_EQ(reg.ReadString("Flags"), "0");
}

// A folder nobody may write in (a read-only file system, so that it holds for
// root too): the store's own text, then the file and the system's reason.
TEST(RegistryReadOnly, AReadOnlyFolderIsNamedWithTheReason) {
    // A small file system mounted read-only, so no process can write there.
    testing::TSmallTmpfs disk("size=64k", MS_RDONLY);
    if (!disk.Usable()) GTEST_SKIP() << disk.Why();
    const std::filesystem::path& settings = disk.Path();
    {
        TRegistryStore store(settings);
        TRegistry reg(store);
        // Creating the key fails with false rather than an exception.
        EXPECT_FALSE(reg.OpenKey(kDataKey, true));
        // OpenFailure keeps the error behind the failed open for the caller to show.
        ASSERT_NE(reg.OpenFailure(), nullptr);
        EXPECT_EQ(std::string(reg.OpenFailure()->what()),
                  "Cannot write the settings file '" + store.FilePath(hkCurrentUser).string() +
                      "': Read-only file system");
    }
}

}  // namespace
}  // namespace orbelin
