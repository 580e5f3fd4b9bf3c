// The command line a build runs: placeholders are references to variables
// that hold the names, so every file name reaches the program exactly and
// nothing in a name runs, in every context a placeholder can stand in.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "TempFolder.h"
#include "build/BuildCommand.h"

namespace orbelin {
namespace {

using testing::TTempFolder;

// What the real /bin/sh prints for the command, run in folder with the
// placeholders' variables for file.
std::string RunShell(const std::string& command, const std::filesystem::path& folder, const std::string& file) {
    for (const auto& [name, value] : PlaceholderEnvironment(file)) ::setenv(name.c_str(), value.c_str(), 1);
    const std::string line = "cd " + ShellQuote(folder.string()) + " && " + command;
    FILE* pipe = ::popen(("/bin/sh -c " + ShellQuote(line)).c_str(), "r");
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
    for (const auto& [name, value] : PlaceholderEnvironment(file)) ::unsetenv(name.c_str());
    return output;
}

void ReplaceAll(std::string& text, const std::string& key, const std::string& value) {
    for (std::size_t at = 0; (at = text.find(key, at)) != std::string::npos; at += value.size())
        text.replace(at, key.size(), value);
}

TEST(BuildCommandTest, HostileNamesInEveryContextRunNothingAndArriveExactly) {
    TTempFolder folder("orbelin-build-command");
    // Names that would run a command, split into words, expand or glob if
    // their bytes were ever read as shell text.
    const std::string names[] = {
        "plain.s",
        "a b.s",
        "q'uote\"s.s",
        ";touch PWNED;.s",
        "x;touch PWNED;y.s",
        "$(touch PWNED).s",
        "`touch PWNED`.s",
        "it's $(touch PWNED) `touch PWNED` \"q\" ${HOME}.s",
        "new\nline.s",
        "-leading.s",
        "back\\slash.s",
        "star*.s",
        "100%.s",
        "caf\xE9 \xFF.s",
        "noext",
        ".hidden",
        "two.dots.s",
    };
    // Each form of the command, and what printf prints ({f} {d} {n} standing
    // for the full path, the folder and the name without extension). printf
    // prints each of its arguments between brackets: one pair per argument.
    const struct {
        const char* command;
        const char* expected;
    } forms[] = {
        // Outside quotes: one word each, whatever the name holds.
        {"printf '[%%s]' %f %d %n", "[{f}][{d}][{n}]"},
        {"printf '[%%s]' x%n.o", "[x{n}.o]"},
        // Inside double quotes.
        {"printf '[%%s]' \"%f\"", "[{f}]"},
        {"printf '[%%s]' \"name=%n; folder=%d\"", "[name={n}; folder={d}]"},
        // Inside single quotes the reference stays as text, for a shell the
        // command runs; this shell prints it as it stands.
        {"printf '[%%s]' 'name: %n!'", "[name: \"${ORBELIN_NAME}\"!]"},
        // In a command substitution, quoted or not, and in backquotes.
        {"printf '[%%s]' \"$(basename %f)\"", "[{base}]"},
        {"printf '[%%s]' \"$(printf %%s %n)\"", "[{n}]"},
        {"printf '[%%s]' \"`printf %%s %n`\"", "[{n}]"},
        {"printf '[%%s]' \"$(printf %%s \"$(printf %%s %n)\")\"", "[{n}]"},
        {"n=$(printf %%s %n); printf '[%%s]' \"$n\"", "[{n}]"},
        {"n=`printf %%s %n`; printf '[%%s]' \"$n\"", "[{n}]"},
        // In a ${ } expansion.
        {"printf '[%%s]' ${ORBELIN_UNSET_VARIABLE:-%n}", "[{n}]"},
        // A nested shell in single quotes expands the reference itself.
        {"sh -c 'printf \"[%%s]\" %f %n'", "[{f}][{n}]"},
        {"sh -c 'printf \"[%%s]\" \"$(basename %f)\"'", "[{base}]"},
        // Percent signs and escapes.
        {"printf '[%%s]' 50%% %x %", "[50%][%x][%]"},
        {"printf '[%%s]' \\%f", "[%f]"},
        // A comment is passed over, quotes and all.
        {"printf '[%%s]' %n # it's %f", "[{n}]"},
    };
    const std::filesystem::path sub = folder.Path() / "dir with 'quote' and $x";
    std::filesystem::create_directories(sub);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string file = (sub / name).string();
        const std::filesystem::path path(file);
        std::string base = name;
        for (const auto& form : forms) {
            SCOPED_TRACE(form.command);
            std::string expected = form.expected;
            ReplaceAll(expected, "{f}", file);
            ReplaceAll(expected, "{d}", sub.string());
            ReplaceAll(expected, "{n}", path.stem().string());
            ReplaceAll(expected, "{base}", name);
            const std::string line = ExpandPlaceholders(form.command);
            EXPECT_EQ(line.find(name), std::string::npos) << "the name is never in the command";
            EXPECT_EQ(RunShell(line, folder.Path(), file), expected);
            EXPECT_FALSE(std::filesystem::exists(folder.Path() / "PWNED")) << "a file name ran a command";
            EXPECT_FALSE(std::filesystem::exists(sub / "PWNED")) << "a file name ran a command";
        }
    }
}

TEST(BuildCommandTest, PlaceholderValuesAreTheNamesBytes) {
    const TEnvironment environment = PlaceholderEnvironment("/a/caf\xE9 x/-n;1.tar.gz");
    ASSERT_EQ(environment.size(), 3u);
    EXPECT_EQ(environment[0], (std::pair<std::string, std::string>{"ORBELIN_FILE", "/a/caf\xE9 x/-n;1.tar.gz"}));
    EXPECT_EQ(environment[1], (std::pair<std::string, std::string>{"ORBELIN_DIR", "/a/caf\xE9 x"}));
    EXPECT_EQ(environment[2], (std::pair<std::string, std::string>{"ORBELIN_NAME", "-n;1.tar"}));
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
