// Changes made together through one batch of the registry store: one write of
// the file, another copy's values kept, and a failure that leaves the file as
// it was and is reported once.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "settings/Registry.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsErrors.h"

namespace orbelin {
namespace {

using testing::ReadBytes;
using testing::TTempFolder;

const char kDataKey[] = "Software\\Fenmarch\\Orbelin 1.0\\Data";
const char kFormKey[] = "\\Software\\Fenmarch\\Orbelin 1.0\\Form1";

class RegistryBatchTest : public ::testing::Test {
protected:
    RegistryBatchTest() {
        store.SetBeforeRenameHook([this] { ++writes; });
    }
    std::filesystem::path UserFile() const { return store.FilePath(hkCurrentUser); }
    // What a window writes when it closes: its placement, a history and the
    // output panel, each through its own registry object and keys created on
    // the way.
    void WriteAsAClosingWindow() {
        TRegistry form(store);
        ASSERT_TRUE(form.OpenKey(kFormKey, true));
        form.WriteStringBatch({{"Flags", "0", false, std::nullopt}, {"NormPos", "1,2,3,4", false, std::nullopt}});
        TRegistry recent(store);
        ASSERT_TRUE(recent.OpenKey(std::string("\\") + kDataKey + "\\Recent Files", true));
        recent.UpdateList("MRU_", 8, [](std::vector<std::string> list) {
            list.insert(list.begin(), "/home/a/b.s");
            return list;
        });
        TRegistry panel(store);
        ASSERT_TRUE(panel.OpenKey(std::string("\\") + kDataKey + "\\Build", true));
        panel.WriteStrings({{"OutputVisible", "1"}, {"OutputHeight", "120"}});
    }

    TTempFolder folder;
    TRegistryStore store{folder.Path()};
    int writes = 0;
};

TEST_F(RegistryBatchTest, WritesTheFileOnceAtCommitAndReadsSeeItsChangesBefore) {
    {
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kDataKey, true));
        reg.WriteString("Before", "1");
    }
    const std::string before = ReadBytes(UserFile());
    writes = 0;

    TRegistryStore::TBatch batch(store);
    WriteAsAClosingWindow();
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(ReadBytes(UserFile()), before);
    TRegistry reader(store);
    ASSERT_TRUE(reader.OpenKey(kFormKey, false));
    EXPECT_EQ(reader.ReadString("NormPos"), "1,2,3,4");
    batch.Commit();
    EXPECT_EQ(writes, 1);

    TRegistryStore fresh(folder.Path());
    TRegistry check(fresh);
    ASSERT_TRUE(check.OpenKey(kFormKey, false));
    EXPECT_EQ(check.ReadString("Flags"), "0");
    EXPECT_EQ(check.ReadString("NormPos"), "1,2,3,4");
    ASSERT_TRUE(check.OpenKey(std::string("\\") + kDataKey + "\\Recent Files", false));
    EXPECT_EQ(check.ReadString("MRU_0"), "/home/a/b.s");
    ASSERT_TRUE(check.OpenKey(std::string("\\") + kDataKey + "\\Build", false));
    EXPECT_EQ(check.ReadString("OutputHeight"), "120");
    ASSERT_TRUE(check.OpenKey(std::string("\\") + kDataKey, false));
    EXPECT_EQ(check.ReadString("Before"), "1");

    // Writes after the batch go to the file at once again.
    TRegistry after(store);
    ASSERT_TRUE(after.OpenKey(kFormKey, false));
    after.WriteString("Flags", "2");
    EXPECT_EQ(writes, 2);
}

TEST_F(RegistryBatchTest, ABatchThatChangesNothingDoesNotWrite) {
    WriteAsAClosingWindow();
    const std::string before = ReadBytes(UserFile());
    writes = 0;
    {
        TRegistryStore::TBatch batch(store);
        TRegistry form(store);
        ASSERT_TRUE(form.OpenKey(kFormKey, true));
        form.WriteStrings({{"Flags", "0"}, {"NormPos", "1,2,3,4"}});
        batch.Commit();
    }
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(ReadBytes(UserFile()), before);
}

TEST_F(RegistryBatchTest, ABatchEndedWithoutCommitWritesNothing) {
    {
        TRegistryStore::TBatch batch(store);
        WriteAsAClosingWindow();
    }
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
    TRegistry reg(store);
    EXPECT_FALSE(reg.OpenKey(kFormKey, false));
}

// Another copy of the program writes while the batch holds the file: it waits
// for the batch's write and then adds its value to it; a value it wrote before
// the batch read the file stays too, and so does its choice of a value this
// copy only means to keep as it read it.
TEST_F(RegistryBatchTest, AnotherCopysValuesWrittenBeforeAndDuringTheBatchAreKept) {
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kDataKey, true));
    reg.WriteStrings({{"Shared", "old"}});
    const auto anotherCopy = [&](const std::string& name, const std::string& value) {
        TRegistryStore theirs(folder.Path());
        TRegistry other(theirs);
        if (!other.OpenKey(kDataKey, true)) throw std::runtime_error("not opened");
        other.WriteString(name, value);
    };
    anotherCopy("Shared", "theirs");  // after this copy read "old"

    TRegistryStore::TBatch batch(store);
    reg.WriteStringBatch({{"Shared", "old", true, std::string("old")}, {"Mine", "1", false, std::nullopt}});
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        int status = 0;
        try {
            ::close(pipeFds[1]);  // started: the parent may go on
            anotherCopy("During", "2");
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    ::close(pipeFds[1]);
    char c;
    while (::read(pipeFds[0], &c, 1) > 0) {}
    ::close(pipeFds[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the other copy waits for the lock
    batch.Commit();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    TRegistryStore fresh(folder.Path());
    TRegistry check(fresh);
    ASSERT_TRUE(check.OpenKey(kDataKey, false));
    EXPECT_EQ(check.ReadString("Shared"), "theirs");
    EXPECT_EQ(check.ReadString("Mine"), "1");
    EXPECT_EQ(check.ReadString("During"), "2");
}

// The file cannot be written: the writes inside the batch succeed (nothing is
// written yet), the commit throws once with the file and the reason, and the
// file stays as it was.
TEST_F(RegistryBatchTest, AFailedWriteIsReportedOnceAtCommitAndLeavesTheFile) {
    {
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kDataKey, true));
        reg.WriteString("Kept", "old");
    }
    const std::string before = ReadBytes(UserFile());
    TRegistryStore::TBatch batch(store);
    TFileSizeLimit full(0);
    WriteAsAClosingWindow();
    int failures = 0;
    try {
        batch.Commit();
    } catch (const ERegistryException& e) {
        ++failures;
        // The first value the batch set names the failure, as a single write would.
        EXPECT_EQ(std::string(e.what()), "Failed to set data for 'Flags'. Cannot write the settings file '" +
                                             UserFile().string() + "': File too large");
        EXPECT_THROW(std::rethrow_if_nested(e), ESettingsWriteError);
    }
    EXPECT_EQ(failures, 1);
    EXPECT_NO_THROW(batch.Commit());  // the batch is over
    EXPECT_EQ(ReadBytes(UserFile()), before);
    TRegistry reg(store);
    EXPECT_FALSE(reg.OpenKey(kFormKey, false));
}

// A change that fails half-way: none of the batch's changes to the file are
// written, later writes in the batch give the same error at once, and the
// commit does not report it a second time.
TEST_F(RegistryBatchTest, AChangeThatFailsKeepsTheWholeBatchOutOfTheFile) {
    {
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kDataKey, true));
        reg.WriteString("Kept", "old");
    }
    const std::string before = ReadBytes(UserFile());
    writes = 0;
    TRegistryStore::TBatch batch(store);
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kDataKey, false));
    reg.WriteString("Kept", "new");
    EXPECT_THROW(reg.UpdateList("MRU_", 8,
                                [](std::vector<std::string>) -> std::vector<std::string> {
                                    throw std::runtime_error("half-way");
                                }),
                 std::runtime_error);
    EXPECT_THROW(reg.WriteString("Later", "x"), std::runtime_error);
    EXPECT_EQ(reg.ReadString("Kept"), "old");  // the file as it is
    EXPECT_NO_THROW(batch.Commit());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(ReadBytes(UserFile()), before);
    reg.WriteString("Later", "x");  // the next write stands alone again
    EXPECT_EQ(writes, 1);
}

// A batch that only created keys has no value to name: the file's error itself.
TEST_F(RegistryBatchTest, AFailedWriteOfKeysAloneIsTheFilesError) {
    TRegistryStore::TBatch batch(store);
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kDataKey, true));
    TFileSizeLimit full(0);
    EXPECT_THROW(batch.Commit(), ESettingsWriteError);
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
}

TEST_F(RegistryBatchTest, BatchesDoNotNest) {
    TRegistryStore::TBatch batch(store);
    EXPECT_THROW(TRegistryStore::TBatch inner(store), std::logic_error);
    WriteAsAClosingWindow();
    batch.Commit();
    EXPECT_EQ(writes, 1);
}

}  // namespace
}  // namespace orbelin
