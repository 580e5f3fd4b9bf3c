// WriteFileSafely on real file systems: full disks, size limits, kills in the
// middle, and files whose owner, mode, attributes and links must survive.

#include "common/FileWrite.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <set>

#include "FileSizeLimit.h"
#include "common/ProgramSignals.h"
#include "SmallTmpfs.h"
#include "TempFolder.h"

namespace orbelin {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TSmallTmpfs;
using testing::TTempFolder;
using testing::WriteBytes;
using TStage = EFileWriteFailure::TStage;

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

struct stat StatOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st;
}

// The failure WriteFileSafely throws, or nothing when it wrote.
std::optional<EFileWriteFailure> FailureOf(const fs::path& file, const std::string& bytes) {
    try {
        WriteFileSafely(file, bytes);
    } catch (const EFileWriteFailure& e) {
        return e;
    }
    return std::nullopt;
}

const std::size_t kSmallSizes[] = {5, 4095, 4097, 16383, 16385};

class FullDisk : public ::testing::TestWithParam<std::size_t> {};

// No room left at all: a file of any size, old or new, stays as it was and
// the failure says so.
TEST_P(FullDisk, OnATinyTmpfsTheOldFileStaysAndNoNewOneAppears) {
    TSmallTmpfs disk("size=64k");
    if (!disk.Usable()) GTEST_SKIP() << disk.Why();
    const std::string old(6600, 'o');
    WriteBytes(disk.Path() / "a.s", old);
    ASSERT_TRUE(disk.FillLeaving(0));

    auto failure = FailureOf(disk.Path() / "a.s", std::string(GetParam(), 'n'));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Stage(), TStage::Write);
    EXPECT_EQ(failure->Error(), ENOSPC);
    EXPECT_EQ(std::string(failure->what()), (disk.Path() / "a.s").string() + ": No space left on device");
    EXPECT_EQ(ReadBytes(disk.Path() / "a.s"), old);

    EXPECT_TRUE(FailureOf(disk.Path() / "new.s", std::string(GetParam(), 'n')));
    EXPECT_EQ(Names(disk.Path()), (std::set<std::string>{"a.s", "filler"}));
}

TEST_P(FullDisk, UnderAFileSizeLimitTheOldFileStays) {
    TTempFolder folder;
    const std::string old(6600, 'o');
    WriteBytes(folder.Path() / "a.s", old);
    std::optional<EFileWriteFailure> failure;
    {
        TFileSizeLimit limit(GetParam() - 1);
        failure = FailureOf(folder.Path() / "a.s", std::string(GetParam(), 'n'));
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Stage(), TStage::Write);
    EXPECT_EQ(failure->Error(), EFBIG);
    EXPECT_EQ(ReadBytes(folder.Path() / "a.s"), old);
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"a.s"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullDisk, ::testing::ValuesIn(kSmallSizes));

TEST(FileWrite, AFileThatCannotBeStartedIsAStartFailure) {
    TTempFolder folder;
    auto missing = FailureOf(folder.Path() / "no-folder" / "a.s", "x");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->Stage(), TStage::Start);
    EXPECT_EQ(missing->Reason(), "No such file or directory");
    auto folderItself = FailureOf(folder.Path(), "x");
    ASSERT_TRUE(folderItself);
    EXPECT_EQ(folderItself->Stage(), TStage::Start);
    EXPECT_EQ(folderItself->Error(), EISDIR);
}

TEST(FileWrite, AReadOnlyFileIsNotReplacedThoughItsFolderIsWritable) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    TTempFolder folder;
    WriteBytes(folder.Path() / "a.s", "old");
    ASSERT_EQ(::chmod((folder.Path() / "a.s").c_str(), 0444), 0);
    auto failure = FailureOf(folder.Path() / "a.s", "new");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Stage(), TStage::Start);
    EXPECT_EQ(failure->Error(), EACCES);
    EXPECT_EQ(ReadBytes(folder.Path() / "a.s"), "old");
}

TEST(FileWrite, ANewFileGetsTheRequestedModeLessTheUmask) {
    TTempFolder folder;
    const mode_t mask = ::umask(022);
    WriteFileSafely(folder.Path() / "doc.s", "x");
    TFileWriteOptions privateFile;
    privateFile.newFileMode = 0600;
    WriteFileSafely(folder.Path() / "settings.reg", "y", privateFile);
    ::umask(mask);
    EXPECT_EQ(StatOf(folder.Path() / "doc.s").st_mode & 07777, 0644u);
    EXPECT_EQ(StatOf(folder.Path() / "settings.reg").st_mode & 07777, 0600u);
    EXPECT_EQ(ReadBytes(folder.Path() / "doc.s"), "x");
}

// A symbolic link stays a link, also a relative one and one whose file does
// not exist yet; the file it names gets the text.
TEST(FileWrite, SymbolicLinksStayAndTheirTargetIsWritten) {
    TTempFolder folder;
    WriteBytes(folder.Path() / "real" / "a.s", "old");
    fs::create_directory(folder.Path() / "links");
    fs::create_symlink("../real/a.s", folder.Path() / "links" / "a.s");
    fs::create_symlink(folder.Path() / "links" / "a.s", folder.Path() / "twice.s");
    fs::create_symlink("later.s", folder.Path() / "dangling.s");

    // ".." in a link inside a folder that is itself a link: the kernel's way.
    WriteBytes(folder.Path() / "deep" / "inner" / "x", "");
    fs::create_symlink(folder.Path() / "deep" / "inner", folder.Path() / "alias");
    fs::create_symlink("../up.s", folder.Path() / "deep" / "inner" / "up-link.s");

    WriteFileSafely(folder.Path() / "twice.s", "new");
    WriteFileSafely(folder.Path() / "dangling.s", "born");
    WriteFileSafely(folder.Path() / "alias" / "up-link.s", "up");
    EXPECT_EQ(ReadBytes(folder.Path() / "deep" / "up.s"), "up");

    EXPECT_TRUE(fs::is_symlink(folder.Path() / "twice.s"));
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "links" / "a.s"));
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "dangling.s"));
    EXPECT_EQ(ReadBytes(folder.Path() / "real" / "a.s"), "new");
    EXPECT_EQ(ReadBytes(folder.Path() / "later.s"), "born");
    EXPECT_EQ(Names(folder.Path() / "real"), std::set<std::string>{"a.s"});
}

TEST(FileWrite, EveryModeBitIsKept) {
    TTempFolder folder;
    const fs::path file = folder.Path() / "a.s";
    WriteBytes(file, "old");
    // setgid for the writer's own group, which anybody may set.
    ASSERT_EQ(::chmod(file.c_str(), 02751), 0);
    WriteFileSafely(file, "new");
    EXPECT_EQ(StatOf(file).st_mode & 07777, 02751u);
    EXPECT_EQ(ReadBytes(file), "new");
}

TEST(FileWrite, AnotherUsersFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    TTempFolder folder;
    const fs::path file = folder.Path() / "a.s";
    WriteBytes(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(file.c_str(), 06640), 0);  // after chown, which clears setuid and setgid
    WriteFileSafely(file, "new");
    const struct stat st = StatOf(file);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 06640u);
    EXPECT_EQ(ReadBytes(file), "new");
}

// Extended attributes on a file system that has them: a user attribute and
// an access ACL naming another user.
TEST(FileWrite, ExtendedAttributesAndACLsAreKept) {
    TSmallTmpfs disk("size=256k");
    TTempFolder fallback;
    const fs::path folder = disk.Usable() ? disk.Path() : fallback.Path();
    const fs::path file = folder / "a.s";
    WriteBytes(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    if (::setxattr(file.c_str(), "user.orbelin.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);

    // POSIX ACL in its attribute form: version 2, then (tag, permissions, id).
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    struct {
        std::uint32_t version = 2;
        Entry entries[5] = {{0x01, 6, ~0u}, {0x02, 6, 1234}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    } acl;
    const bool haveAcl = ::setxattr(file.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
    const mode_t mode = StatOf(file).st_mode & 07777;

    WriteFileSafely(file, "new");

    char value[16] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.orbelin.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    if (haveAcl) {
        char stored[sizeof acl] = {};
        EXPECT_EQ(::getxattr(file.c_str(), "system.posix_acl_access", stored, sizeof stored), ssize_t(sizeof acl));
        EXPECT_EQ(std::memcmp(stored, &acl, sizeof acl), 0);
    }
    EXPECT_EQ(StatOf(file).st_mode & 07777, mode);
    EXPECT_EQ(ReadBytes(file), "new");
}

// A rename would leave the old text under the other name: the file is written
// in place and stays one file with two names.
TEST(FileWrite, AHardLinkSeesTheNewText) {
    TTempFolder folder;
    WriteBytes(folder.Path() / "a.s", std::string(5000, 'o'));
    ASSERT_EQ(::link((folder.Path() / "a.s").c_str(), (folder.Path() / "b.s").c_str()), 0);
    const ino_t inode = StatOf(folder.Path() / "a.s").st_ino;

    WriteFileSafely(folder.Path() / "a.s", "shorter");
    EXPECT_EQ(ReadBytes(folder.Path() / "b.s"), "shorter");
    WriteFileSafely(folder.Path() / "b.s", std::string(9000, 'l'));
    EXPECT_EQ(ReadBytes(folder.Path() / "a.s"), std::string(9000, 'l'));

    EXPECT_EQ(StatOf(folder.Path() / "a.s").st_ino, inode);
    EXPECT_EQ(StatOf(folder.Path() / "a.s").st_nlink, 2u);
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"a.s", "b.s"}));
}

// Written in place, a failure part-way puts the old bytes back.
TEST(FileWrite, AHardLinkedFileGetsItsOldBytesBackWhenTheWriteFails) {
    TTempFolder folder;
    const std::string old(6600, 'o');
    WriteBytes(folder.Path() / "a.s", old);
    ASSERT_EQ(::link((folder.Path() / "a.s").c_str(), (folder.Path() / "b.s").c_str()), 0);
    std::optional<EFileWriteFailure> failure;
    {
        TFileSizeLimit limit(10000);
        failure = FailureOf(folder.Path() / "a.s", std::string(20000, 'n'));
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Stage(), TStage::Write);
    EXPECT_EQ(ReadBytes(folder.Path() / "b.s"), old);
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"a.s", "b.s"}));
}

// A writable file in a folder where no file can be created: for root only a
// file system out of inodes really is such a place; for anybody else a folder
// without write permission.
TEST(FileWrite, AFileWhereNothingCanBeCreatedIsWrittenInPlace) {
    TSmallTmpfs disk("size=256k,nr_inodes=8");
    TTempFolder fallback;
    fs::path folder;
    if (::geteuid() == 0) {
        if (!disk.Usable()) GTEST_SKIP() << disk.Why();
        folder = disk.Path();
    } else {
        folder = fallback.Path();
    }
    const fs::path file = folder / "a.s";
    WriteBytes(file, "old text");
    if (::geteuid() == 0) {
        for (int n = 0;; ++n) {
            const fs::path extra = folder / ("f" + std::to_string(n));
            int fd = ::open(extra.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) {
                ASSERT_EQ(errno, ENOSPC);
                break;
            }
            ::close(fd);
        }
    } else {
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    }
    WriteFileSafely(file, std::string(20000, 'n'));
    EXPECT_EQ(ReadBytes(file), std::string(20000, 'n'));
    if (::geteuid() == 0) {
        // And when the room runs out as well, the old bytes come back.
        fs::remove(folder / "f0");  // one inode for the filler
        ASSERT_TRUE(disk.FillLeaving(0));
        auto failure = FailureOf(file, std::string(100000, 'm'));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->Error(), ENOSPC);
        EXPECT_EQ(ReadBytes(file), std::string(20000, 'n'));
    }
    ::chmod(folder.c_str(), 0755);
}

// The hidden temporaries and kept copies beside a file: every name but the
// ones given.
std::set<std::string> Leftovers(const fs::path& folder, const std::set<std::string>& expected) {
    std::set<std::string> rest;
    for (const std::string& name : Names(folder))
        if (!expected.count(name)) rest.insert(name);
    return rest;
}

// The copy of the old bytes an in-place save keeps beside the file: the one
// name ending in "~save".
std::optional<fs::path> KeptCopy(const fs::path& folder) {
    std::optional<fs::path> found;
    for (const std::string& name : Names(folder))
        if (name.size() >= 5 && name.compare(name.size() - 5, 5, "~save") == 0) {
            EXPECT_FALSE(found) << "two copies: " << found->filename() << " and " << name;
            found = folder / name;
        }
    return found;
}

// A name of `length` bytes (UTF-8, two-byte letters where the length allows),
// ending in ".s".
std::string NameOfLength(std::size_t length, const std::string& fill = "\xc3\xa9") {
    std::string name;
    while (name.size() + fill.size() + 2 <= length) name += fill;
    while (name.size() + 2 < length) name += 'x';
    return name + ".s";
}

struct TKillCase {
    const char* label;
    bool hardLinked;
    std::size_t nameLength;
};

void PrintTo(const TKillCase& c, std::ostream* os) { *os << c.label; }

// A writer killed at random moments of saving a large file, repeated: the file
// is always the old one or the new one, whole. Written in place (a hard link),
// the old bytes are kept whole beside it until the new ones are all there,
// also where a copy from an earlier, interrupted save was already there and
// for names so long that "<name>~save" would not be a legal name. What the
// killed writers leave behind goes with the next save, but for that copy.
class KilledWriter : public ::testing::TestWithParam<TKillCase> {};

TEST_P(KilledWriter, LeavesTheOldFileOrTheNewOneWhole) {
    const bool hardLinked = GetParam().hardLinked;
    TTempFolder folder;
    const std::string name = NameOfLength(GetParam().nameLength);
    const fs::path file = folder.Path() / name;
    const std::string old(1 << 20, 'o');
    const std::string fresh((1 << 20) + 4321, 'n');
    WriteBytes(file, old);
    std::set<std::string> expected = {name};
    if (hardLinked) {
        ASSERT_EQ(::link(file.c_str(), (folder.Path() / "other.s").c_str()), 0);
        expected.insert("other.s");
        // A copy an interrupted save left: it holds the old text, and no
        // later save replaces or removes it.
        if (name.size() + 5 <= 255) WriteBytes(folder.Path() / (name + "~save"), old);
    }

    // How long one save takes here, to spread the kills over it.
    const auto start = std::chrono::steady_clock::now();
    WriteFileSafely(file, old);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

    std::mt19937 random(4711);
    std::uniform_int_distribution<long> when(0, 2 * took.count() + 1000);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 20; ++round) {
        WriteFileSafely(file, old);
        // The save just made took away what the killed one before it left,
        // but for the copy of the old text, which stays for the user.
        std::set<std::string> rest = Leftovers(folder.Path(), expected);
        if (const auto copy = KeptCopy(folder.Path())) {
            EXPECT_EQ(ReadBytes(*copy), old) << "round " << round;
            rest.erase(copy->filename().string());
        }
        EXPECT_EQ(rest, std::set<std::string>{}) << "round " << round;
        pid_t child = ::fork();
        if (child == 0) {
            try {
                WriteFileSafely(file, fresh);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::usleep(useconds_t(when(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const std::string now = ReadBytes(file);
        if (now == old) {
            ++sawOld;
        } else if (now == fresh) {
            ++sawNew;
        } else {
            ASSERT_TRUE(hardLinked) << "round " << round << ": a file of " << now.size() << " bytes";
            const auto copy = KeptCopy(folder.Path());
            ASSERT_TRUE(copy) << "round " << round;
            EXPECT_EQ(ReadBytes(*copy), old) << "round " << round;
        }
    }
    RecordProperty("old", sawOld);
    RecordProperty("new", sawNew);
}

INSTANTIATE_TEST_SUITE_P(Ways, KilledWriter,
                         ::testing::Values(TKillCase{"ByRename", false, 8}, TKillCase{"InPlace", true, 8},
                                           TKillCase{"ByRenameLongestName", false, 255},
                                           TKillCase{"InPlaceLongestName", true, 255}),
                         [](const auto& info) { return std::string(info.param.label); });

// A copy that an interrupted save left beside the file may be the only whole
// one: a later save, in place or by rename, neither replaces nor removes it,
// and it is found by its file's name.
TEST(FileWrite, ACopyAnInterruptedSaveLeftIsNeverReplacedOrRemoved) {
    for (const bool hardLinked : {true, false}) {
        SCOPED_TRACE(hardLinked ? "in place" : "by rename");
        TTempFolder folder;
        const fs::path file = folder.Path() / "a.s";
        WriteBytes(file, std::string(3000, 't'));  // torn
        if (hardLinked) ASSERT_EQ(::link(file.c_str(), (folder.Path() / "b.s").c_str()), 0);
        const fs::path copy = folder.Path() / "a.s~save";
        WriteBytes(copy, "the only whole text");
        EXPECT_EQ(InterruptedSaveCopy(file), copy);
        WriteFileSafely(file, "new text");
        EXPECT_EQ(ReadBytes(file), "new text");
        EXPECT_EQ(ReadBytes(copy), "the only whole text");
        fs::remove(copy);
        EXPECT_EQ(InterruptedSaveCopy(file), fs::path());
    }
}

// Another program changes the file while it is being saved (between the
// start and the moment the new text would take its place): with
// keepChangesMeanwhile the other program's file stays as it made it, and the
// new text goes beside it as "<name>.orbelin-<time>", whole.
TEST(FileWrite, AChangeMadeDuringTheSaveKeepsBothTexts) {
    struct TCase {
        const char* what;
        bool exists, hardLinked;
        // What the other program does.
        std::function<void(const fs::path& file)> change;
    };
    const TCase cases[] = {
        {"replaced by rename", true, false,
         [](const fs::path& file) {
             WriteBytes(file.string() + ".tmp", "theirs");
             fs::rename(file.string() + ".tmp", file);
         }},
        {"written in place, hard linked", true, true, [](const fs::path& file) { WriteBytes(file, "theirs"); }},
        {"the same size, the old time put back", true, true,
         [](const fs::path& file) {
             const struct stat before = StatOf(file);
             const int fd = ::open(file.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "THEIRS", 6, 0), 6);
             ::close(fd);
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, file.c_str(), times, 0);
         }},
        {"created meanwhile", false, false, [](const fs::path& file) { WriteBytes(file, "theirs"); }},
    };
    const std::string fresh(3 << 20, 'n');
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTempFolder folder;
        const fs::path file = folder.Path() / "a.s";
        std::set<std::string> names = {"a.s"};
        if (c.exists) WriteBytes(file, "oldold and more");
        if (c.hardLinked) {
            ASSERT_EQ(::link(file.c_str(), (folder.Path() / "b.s").c_str()), 0);
            names.insert("b.s");
        }
        TFileWriteOptions options;
        options.keepChangesMeanwhile = true;
        bool changed = false;
        options.progress = [&](std::uint64_t, std::uint64_t, bool) {
            if (!changed) {
                changed = true;
                ::usleep(20000);  // the change time moves on from the file's own
                c.change(file);
            }
            return true;
        };
        std::string theirs;
        try {
            WriteFileSafely(file, fresh, options);
            ADD_FAILURE() << "no change seen";
        } catch (const EFileChangedMeanwhile& e) {
            theirs = ReadBytes(file);
            EXPECT_EQ(e.Kept().parent_path(), folder.Path());
            EXPECT_EQ(e.Kept().filename().string().rfind("a.s.orbelin-", 0), 0u) << e.Kept();
            EXPECT_TRUE(ReadBytes(e.Kept()) == fresh);
            names.insert(e.Kept().filename().string());
        }
        EXPECT_TRUE(changed);
        EXPECT_TRUE(theirs.rfind("theirs", 0) == 0 || theirs.rfind("THEIRS", 0) == 0) << theirs.substr(0, 20);
        EXPECT_EQ(Names(folder.Path()), names) << "no copy or temporary left";
    }
}

// Names up to the folder's limit get the safe path as short ones do: the new
// text comes by rename (a new inode), nothing is left beside it, and a new
// file of a legal long name can be made.
class LongName : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongName, IsSavedByRenameAndCanBeCreated) {
    TTempFolder folder;
    const fs::path file = folder.Path() / NameOfLength(GetParam(), "x");
    WriteFileSafely(file, "first");
    const ino_t inode = StatOf(file).st_ino;
    WriteFileSafely(file, "second");
    EXPECT_EQ(ReadBytes(file), "second");
    EXPECT_NE(StatOf(file).st_ino, inode);
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{file.filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongName, ::testing::Values(200, 236, 246, 251, 254, 255));

// Temporaries of our pattern whose maker is gone are removed when the file is
// saved; a live process's, another file's and names of another pattern stay.
TEST(FileWrite, SavingRemovesOnlyTheStaleTemporariesOfThatFile) {
    TTempFolder folder;
    pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string deadPid = std::to_string(dead), livePid = std::to_string(::getppid());
    const std::set<std::string> stale = {".a.s." + deadPid + "-abcd1234"};
    const std::set<std::string> kept = {
        "a.s",
        ".a.s." + livePid + "-abcd1234",   // a save going on now in another process
        ".b.s." + deadPid + "-abcd1234",   // another file's
        ".a.s." + deadPid + "-ABCD1234",   // not our pattern
        ".a.s." + deadPid + "-abcd123",    // nor this
        ".a.s.abcd1234",                   // nor this
        "a.s." + deadPid + "-abcd1234",    // nor this
    };
    for (const auto& name : stale) WriteBytes(folder.Path() / name, "left");
    for (const auto& name : kept) WriteBytes(folder.Path() / name, "keep");
    WriteFileSafely(folder.Path() / "a.s", "new");
    EXPECT_EQ(Names(folder.Path()), kept);
}

// The program as it runs: its signals set by SetProgramSignals, the limit set
// from outside (prlimit --fsize). A save past the limit fails with EFBIG and
// both names of a hard-linked file keep their old bytes whole; without the
// program's signal setting the process would die of SIGXFSZ mid-write.
TEST(FileWrite, UnderTheProgramsSignalsASizeLimitFailsTheSaveAndKillsNothing) {
    for (const bool hardLinked : {false, true}) {
        TTempFolder folder;
        const fs::path file = folder.Path() / "doc.s";
        const std::string old(5000, 'o');
        WriteBytes(file, old);
        if (hardLinked) {
            ASSERT_EQ(::link(file.c_str(), (folder.Path() / "other.s").c_str()), 0);
        }
        pid_t child = ::fork();
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_DFL);  // as a fresh process starts
            SetProgramSignals();
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = hardLinked ? 4800 : 4096;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                WriteFileSafely(file, old + "typed");
            } catch (const EFileWriteFailure& e) {
                ::_exit(e.Error() == EFBIG ? 0 : 2);
            }
            ::_exit(3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadBytes(file), old);
        if (hardLinked) {
            EXPECT_EQ(ReadBytes(folder.Path() / "other.s"), old);
        }
        std::set<std::string> expected = {"doc.s"};
        if (hardLinked) expected.insert("other.s");
        EXPECT_EQ(Names(folder.Path()), expected);
    }
}

// Pipes, devices and sockets are refused at once, never opened for writing:
// a FIFO nobody reads would block the program for ever.
TEST(FileWrite, APipeOrDeviceIsRefusedWithoutBlocking) {
    TTempFolder folder;
    const fs::path fifo = folder.Path() / "pipe.s";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);  // a write that blocks ends here, killed
        for (const char* target : {fifo.c_str(), "/dev/null"}) {
            try {
                WriteFileSafely(target, "text");
                ::_exit(2);
            } catch (const EFileWriteFailure& e) {
                if (e.Stage() != TStage::Start) ::_exit(3);
                const std::string why = e.what();
                if (why.find("not a regular file") == std::string::npos) ::_exit(4);
            }
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto failure = FailureOf(fifo, "x");
    ASSERT_TRUE(failure);
    EXPECT_EQ(std::string(failure->what()), fifo.string() + ": It is a pipe (FIFO), not a regular file");
}

// A file another program deleted is made again as it was: its mode, not the
// umask's default, and for root its owner and group.
TEST(FileWrite, ARecreatedFileGetsItsModeAndOwnerBack) {
    TTempFolder folder;
    const mode_t mask = ::umask(022);
    struct TCase {
        mode_t mode;
        uid_t owner;
        gid_t group;
    };
    std::vector<TCase> cases = {{0600, ::getuid(), ::getgid()}, {0640, ::getuid(), ::getgid()},
                                {0755, ::getuid(), ::getgid()}};
    if (::geteuid() == 0) cases.push_back({0604, 65534, 65534});
    for (const TCase& c : cases) {
        const fs::path file = folder.Path() / "gone.s";
        TFileWriteOptions options;
        options.recreate = TFileIdentity{c.mode, c.owner, c.group};
        WriteFileSafely(file, "back", options);
        const struct stat st = StatOf(file);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(ReadBytes(file), "back");
        fs::remove(file);
    }
    ::umask(mask);
}


// ---- Bytes in pieces, progress and Cancel ---------------------------------------

// Bytes handed out in small, uneven pieces, each from the writer's buffer.
class TPiecesSource : public TByteSource {
public:
    explicit TPiecesSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Rewind() override {
        at_ = 0;
        ++rewinds;
    }
    std::string_view Next(char* buffer, std::size_t room) override {
        const std::size_t n = std::min({room, bytes_.size() - at_, std::size_t(1 + at_ % 7777)});
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return {buffer, n};
    }
    int rewinds = 0;

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

struct TStep {
    std::uint64_t done, total;
    bool mayCancel;
};

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char('a' + (i * 7 + i / 4096) % 26);
    return bytes;
}

// Cancelled while the new file is written beside the old one: the old file is
// as it was and nothing else is left; not cancelled, the bytes arrive whole
// and the progress ends at the total.
TEST(FileWrite, ACancelledSaveLeavesTheOldFileAndNothingElse) {
    TTempFolder folder;
    const fs::path file = folder.Path() / "a.s";
    const std::string old = Pattern(100000);
    WriteBytes(file, old);
    const std::string fresh = Pattern(9u << 20);  // a few blocks
    for (int cancelAt : {1, 2, 3}) {
        SCOPED_TRACE(cancelAt);
        TPiecesSource source(fresh);
        std::vector<TStep> steps;
        TFileWriteOptions options;
        options.progress = [&](std::uint64_t done, std::uint64_t total, bool mayCancel) {
            steps.push_back({done, total, mayCancel});
            return int(steps.size()) < cancelAt;
        };
        EXPECT_FALSE(WriteFileSafely(file, source, options));
        EXPECT_EQ(int(steps.size()), cancelAt);
        for (const TStep& s : steps) {
            EXPECT_TRUE(s.mayCancel);
            EXPECT_EQ(s.total, fresh.size());
        }
        EXPECT_EQ(ReadBytes(file), old);
        EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"a.s"});
    }
    TPiecesSource source(fresh);
    std::vector<TStep> steps;
    TFileWriteOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t total, bool mayCancel) {
        steps.push_back({done, total, mayCancel});
        return true;
    };
    EXPECT_TRUE(WriteFileSafely(file, source, options));
    EXPECT_EQ(ReadBytes(file), fresh);
    ASSERT_GE(steps.size(), 3u);
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i].done, steps[i - 1].done);
    EXPECT_EQ(steps.back().done, fresh.size());
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"a.s"});
}

// Written in place (a hard link), a save cannot stop half-way: its progress
// is told so, a Cancel is not heard, and the bytes are written and checked
// from the source (read twice) all the same.
TEST(FileWrite, AnInPlaceSaveOffersNoCancelAndGoesToItsEnd) {
    TTempFolder folder;
    const fs::path file = folder.Path() / "a.s";
    const std::string old = Pattern(5u << 20);
    WriteBytes(file, old);
    ASSERT_EQ(::link(file.c_str(), (folder.Path() / "b.s").c_str()), 0);
    const std::string fresh = Pattern(7u << 20).substr(3);
    TPiecesSource source(fresh);
    std::vector<TStep> steps;
    TFileWriteOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t total, bool mayCancel) {
        steps.push_back({done, total, mayCancel});
        return false;
    };
    EXPECT_TRUE(WriteFileSafely(file, source, options));
    EXPECT_EQ(ReadBytes(folder.Path() / "b.s"), fresh);
    EXPECT_EQ(source.rewinds, 2);  // written, then read back against it
    ASSERT_FALSE(steps.empty());
    for (const TStep& s : steps) EXPECT_FALSE(s.mayCancel);
    // The old bytes read and copied, the new ones written and read back.
    EXPECT_EQ(steps.back().total, 2 * old.size() + 2 * fresh.size());
    EXPECT_EQ(steps.back().done, steps.back().total);
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"a.s", "b.s"}));
}

// A source that ends before its promised size is a failed write, never a
// shorter file passed off as the text.
TEST(FileWrite, ASourceShorterThanItsSizeFailsTheSave) {
    class TShort : public TPiecesSource {
    public:
        using TPiecesSource::TPiecesSource;
        std::uint64_t Size() const override { return TPiecesSource::Size() + 1; }
    };
    TTempFolder folder;
    WriteBytes(folder.Path() / "a.s", "old");
    TShort source(Pattern(10000));
    EXPECT_THROW(WriteFileSafely(folder.Path() / "a.s", source), EFileWriteFailure);
    EXPECT_EQ(ReadBytes(folder.Path() / "a.s"), "old");
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"a.s"});
}

}  // namespace
}  // namespace orbelin
