// The command line a build runs: placeholders quoted so that every file name
// reaches the program as the one argument it is, and nothing in a name runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "TempFolder.h"
#include "build/BuildCommand.h"

namespace orbelin {
namespace {

using testing::TTempFolder;

// What /bin/sh does with the command: its standard output.
std::string RunShell(const std::string& command, const std::filesystem::path& folder) {
    const std::string line = "cd " + ShellQuote(folder.string()) + " && " + command;
    FILE* pipe = ::popen(("/bin/sh -c " + ShellQuote(line)).c_str(), "r");
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

TEST(BuildCommandTest, PlaceholdersReachTheProgramAsOneArgumentEach) {
    TTempFolder folder("orbelin-build-command");
    // printf prints each argument between brackets: one pair per argument.
    const struct {
        const char* name;
        const char* command;
        std::string expected;  // with {f} {d} {n} standing for the names
    } cases[] = {
        {"plain.s", "printf '[%%s]' %f %d %n", "[{f}][{d}][plain]"},
        {"a b.s", "printf '[%%s]' %f", "[{f}]"},
        {"a b'$(touch x)'.s", "printf '[%%s]' %f %n", "[{f}][a b'$(touch x)']"},
        {"back`touch x`tick.s", "printf '[%%s]' %n", "[back`touch x`tick]"},
        {"dollar $HOME.s", "printf '[%%s]' %f", "[{f}]"},
        {"new\nline.s", "printf '[%%s]' %n", "[new\nline]"},
        {"100%.s", "printf '[%%s]' %n", "[100%]"},
        {"quote\".s", "printf '[%%s]' \"%f\"", "[{f}]"},
        {"quote\".s", "printf '[%%s]' \"x=%n;\"", "[x=quote\";]"},
        {"it's.s", "printf '[%%s]' 'name: %n!'", "[name: it's!]"},
        {"back\\slash.s", "printf '[%%s]' \"%n\" %n", "[back\\slash][back\\slash]"},
        {"noext", "printf '[%%s]' %n", "[noext]"},
        {".hidden", "printf '[%%s]' %n", "[.hidden]"},
        {"two.dots.s", "printf '[%%s]' %n", "[two.dots]"},
        {"p.s", "printf '[%%s]' 50%% %x %", "[50%][%x][%]"},
        {"p.s", "printf '[%%s]' \\%f", "[%f]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path sub = folder.Path() / "dir with 'quote' and $x";
        std::filesystem::create_directories(sub);
        const std::string file = (sub / c.name).string();
        std::string expected = c.expected;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{f}", file}, {"{d}", sub.string()}}) {
            for (std::size_t at; (at = expected.find(key)) != std::string::npos;) expected.replace(at, key.size(), value);
        }
        EXPECT_EQ(RunShell(ExpandPlaceholders(c.command, file), folder.Path()), expected);
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "x")) << "a file name ran a command";
    }
}

TEST(BuildCommandTest, CheckerBesideTheProgramIsPreferred) {
    TTempFolder folder("orbelin-build-checker");
    const std::filesystem::path bin = folder.Path() / "my bin";
    std::filesystem::create_directories(bin);
    const std::string beside = ShellQuote((bin / "orbelin-check").string());
    // Not there yet: the shell finds it on PATH.
    EXPECT_EQ(ResolveChecker("orbelin-check 'a.s'", bin), "orbelin-check 'a.s'");
    testing::WriteBytes(bin / "orbelin-check", "#!/bin/sh\n");
    // There but not executable: still PATH.
    EXPECT_EQ(ResolveChecker("orbelin-check 'a.s'", bin), "orbelin-check 'a.s'");
    ::chmod((bin / "orbelin-check").c_str(), 0755);
    const struct {
        const char* command;
        std::string expected;
    } cases[] = {
        {"orbelin-check 'a.s'", beside + " 'a.s'"},
        {"  orbelin-check", "  " + beside},
        {"orbelin-checker a.s", "orbelin-checker a.s"},
        {"make && orbelin-check a.s", "make && orbelin-check a.s"},
        {"/usr/bin/orbelin-check a.s", "/usr/bin/orbelin-check a.s"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveChecker(c.command, bin), c.expected) << c.command;
}

}  // namespace
}  // namespace orbelin
