// Several copies of the program sharing one settings folder, and copies that die
// in the middle of a write: no value may be lost and no file left half written.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "TempFolder.h"
#include "settings/IniFile.h"
#include "settings/Registry.h"
#include "settings/RegistryStore.h"

namespace orbelin {
namespace {

using testing::ReadBytes;
using testing::TTempFolder;

// Runs `body` in a child process; its exit status is 0 when the body returned.
pid_t Spawn(const std::function<void()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        try {
            body();
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Holds children at the start line until Release(), so that they really write at once.
class TStartLine {
public:
    TStartLine() { EXPECT_EQ(::pipe(fds_), 0); }
    ~TStartLine() {
        ::close(fds_[0]);
        if (fds_[1] >= 0) ::close(fds_[1]);
    }
    void Wait() {  // in a child
        ::close(fds_[1]);
        char c;
        while (::read(fds_[0], &c, 1) > 0) {}
    }
    void Release() {  // in the parent
        ::close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
};

const char kKey[] = "Software\\Fenmarch\\Orbelin 1.0\\Data";
constexpr int kWriters = 3;
constexpr int kValuesEach = 15;

// A settings file several processes write at once: each writer puts its
// values in through a store of its own; afterwards every value is there.
struct TSharedFileCase {
    const char* name;
    // In a child: opens the store, waits at the start line, writes value i of
    // writer w for every i.
    std::function<void(const std::filesystem::path& folder, TStartLine& start, int w)> write;
    // The values found afterwards: name and text.
    std::function<std::vector<std::pair<std::string, std::string>>(const std::filesystem::path& folder)> read;
};

std::string ValueName(int w, int i) { return "W" + std::to_string(w) + "_" + std::to_string(i); }

const TSharedFileCase kSharedFileCases[] = {
    {"Registry",
     [](const std::filesystem::path& folder, TStartLine& start, int w) {
         TRegistryStore store(folder);
         TRegistry reg(store);
         start.Wait();
         if (!reg.OpenKey(kKey, true)) throw 1;
         for (int i = 0; i < kValuesEach; ++i) {
             reg.WriteString(ValueName(w, i), "text");
             reg.WriteInteger("Shared", w);  // everybody also changes this one
         }
     },
     [](const std::filesystem::path& folder) {
         TRegistryStore store(folder);
         TRegistry reg(store);
         std::vector<std::pair<std::string, std::string>> values;
         if (!reg.OpenKey(kKey, false)) return values;
         bool shared = false;
         for (const std::string& name : reg.GetValueNames()) {
             if (name == "Shared")
                 shared = true;
             else
                 values.emplace_back(name, reg.ReadString(name));
         }
         if (!shared) values.emplace_back("Shared", "(missing)");
         return values;
     }},
    {"IniFile",
     [](const std::filesystem::path& folder, TStartLine& start, int w) {
         TIniFile ini("history.ini", folder);
         start.Wait();
         for (int i = 0; i < kValuesEach; ++i) ini.WriteString(i % 2 ? "ODD" : "EVEN", ValueName(w, i), "text");
     },
     [](const std::filesystem::path& folder) {
         TIniFile ini("history.ini", folder);
         std::vector<std::pair<std::string, std::string>> values = ini.ReadSectionValues("ODD");
         for (auto& value : ini.ReadSectionValues("EVEN")) values.push_back(std::move(value));
         return values;
     }},
};

class SharedFile : public ::testing::TestWithParam<TSharedFileCase> {};

TEST_P(SharedFile, ProcessesWritingItAtOnceLoseNoValue) {
    const TSharedFileCase& c = GetParam();
    TTempFolder folder;
    TStartLine start;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) children.push_back(Spawn([&, w] { c.write(folder.Path(), start, w); }));
    start.Release();
    for (pid_t pid : children) EXPECT_EQ(WaitFor(pid), 0);

    std::vector<std::pair<std::string, std::string>> found = c.read(folder.Path());
    std::vector<std::pair<std::string, std::string>> expected;
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValuesEach; ++i) expected.emplace_back(ValueName(w, i), "text");
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedFile, ::testing::ValuesIn(kSharedFileCases),
                         [](const ::testing::TestParamInfo<TSharedFileCase>& info) { return std::string(info.param.name); });

// A child that writes "new" and is killed after the new text is on disk under the
// temporary name, before it takes the file's name.
TEST(Reliability, AProcessKilledBeforeTheRenameLeavesTheOldFile) {
    TTempFolder folder;
    {
        TRegistryStore store(folder.Path());
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString("Value", "old");
    }
    TRegistryStore store(folder.Path());
    const std::string before = ReadBytes(store.FilePath(hkCurrentUser));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = Spawn([&] {
        TRegistryStore childStore(folder.Path());
        childStore.SetBeforeRenameHook([&] {
            char c = 'r';
            (void)::write(ready[1], &c, 1);
            for (;;) ::pause();
        });
        TRegistry reg(childStore);
        if (!reg.OpenKey(kKey, false)) throw 1;
        reg.WriteString("Value", "new");
    });
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(child, SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(WaitFor(child)));
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_EQ(ReadBytes(store.FilePath(hkCurrentUser)), before);
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.ReadString("Value"), "old");
    reg.WriteString("Value", "later");  // the dead writer's lock and leftovers are no obstacle
    EXPECT_EQ(reg.ReadString("Value"), "later");
}

// Kills a busy writer at random moments; each write changes two values in one
// go, so a file that mixes two writes would show them out of step.
TEST(Reliability, AProcessKilledAtAnyMomentLeavesAWholeFile) {
    TTempFolder folder;
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        pid_t child = Spawn([&] {
            TRegistryStore store(folder.Path());
            for (std::uint32_t n = 0;; ++n) {
                store.Update(hkCurrentUser, [&](TRegistryHive& hive) {
                    TRegistryKey& key = hive.Create({"Software", "Counter"});
                    key.SetValue("Number", TRegistryValue::Integer(n));
                    key.SetValue("Text", TRegistryValue::String(std::string(200 + n % 300, 'x') + std::to_string(n)));
                    return true;
                });
            }
        });
        ::usleep(std::uniform_int_distribution<int>(0, 40000)(random));
        ::kill(child, SIGKILL);
        WaitFor(child);

        TRegistryStore store(folder.Path());
        TRegistry reg(store);
        if (!reg.OpenKey("Software\\Counter", false)) continue;  // killed before its first write
        const auto n = static_cast<std::uint32_t>(reg.ReadInteger("Number"));
        EXPECT_EQ(reg.ReadString("Text"), std::string(200 + n % 300, 'x') + std::to_string(n)) << round;
    }
}

}  // namespace
}  // namespace orbelin
