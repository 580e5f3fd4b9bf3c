// The pieces of a desktop program that need no window: the command line, the
// Go to Line field's rules and the recent files list.
#include <gtest/gtest.h>

#include <sstream>

#include <QTemporaryDir>

#include "app/CommandLine.h"
#include "app/GoToLine.h"
#include "app/TRecentFiles.h"

namespace orbelin {
namespace {

using TAction = TCommandLine::TAction;

// Each case lists the arguments, then the expected action, file and problem. The cases show the
// rules: "--" makes "-odd.s" a file, and a lone "-" is a file. The first of --version and --help
// wins, and --help keeps a file that follows it. Any unknown option, even after --help or a file,
// gives Error with an empty file, and so does a second file.
TEST(CommandLine, ParsesOptionsAndOneFile) {
    const struct {
        std::vector<std::string> args;
        TAction action;
        const char* file;
        const char* problem;
    } cases[] = {
        {{}, TAction::Run, "", ""},
        {{"prog.s"}, TAction::Run, "prog.s", ""},
        {{"--", "-odd.s"}, TAction::Run, "-odd.s", ""},
        {{"-"}, TAction::Run, "-", ""},
        {{"--help"}, TAction::Help, "", ""},
        {{"-h", "x.s"}, TAction::Help, "x.s", ""},
        {{"--version"}, TAction::Version, "", ""},
        {{"--version", "--help"}, TAction::Version, "", ""},
        {{"--bogus"}, TAction::Error, "", "unknown option '--bogus'"},
        {{"x.s", "-v"}, TAction::Error, "", "unknown option '-v'"},
        {{"--help", "--bogus"}, TAction::Error, "", "unknown option '--bogus'"},
        {{"a.s", "b.s"}, TAction::Error, "", "only one file, please"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        // The trace shows the joined arguments in a failure message, so each failure names its
        // case; the empty case traces an empty string.
        SCOPED_TRACE(joined);
        const TCommandLine line = TCommandLine::Parse(c.args);
        EXPECT_EQ(line.Action, c.action);
        EXPECT_EQ(line.FileName, TFileName(c.file));
        EXPECT_EQ(line.Problem, c.problem);
    }
}

// A file (Run) returns -1 and prints nothing. --version and --help return 0 with text on stdout,
// and an unknown option returns 2 with the problem and the usage line on stderr.
TEST(CommandLine, OutputAndExitCodeOfEachAction) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* out;  // start of stdout
        const char* err;  // all of stderr
    } cases[] = {
        {{"--version"}, 0, "Orbelin 1.0\n", ""},
        {{"--help"}, 0, "usage: orbelin [--help] [--version] [FILE]\n", ""},
        {{"--nope"}, 2, "", "orbelin: unknown option '--nope'\nusage: orbelin [--help] [--version] [FILE]\n"},
        {{"x.s"}, -1, "", ""},
    };
    for (const auto& c : cases) {
        // Every case has at least one argument, so front() is defined here.
        SCOPED_TRACE(c.args.front());
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(TCommandLine::Parse(c.args), out, err), c.exitCode);
        // rfind from position 0 can only match at 0, so this tests that stdout starts with c.out.
        EXPECT_EQ(out.str().rfind(c.out, 0), 0u) << out.str();
        // An empty prefix matches any output, so in that case stdout is checked to be empty as a
        // whole.
        if (c.out[0] == '\0') {
            EXPECT_EQ(out.str(), "");
        }
        EXPECT_EQ(err.str(), c.err);
    }
}

TEST(CommandLine, NoDisplayIsOneLineWithTheReason) {
    // Only the text before the blank line appears in the message, as the last case shows.
    const std::string fatal =
        "This application failed to start because no Qt platform plugin could be initialized.\n\nAvailable ...";
    const struct {
        std::string display;
        std::vector<std::string> warnings;
        const char* said;
    } cases[] = {
        {"", {"could not connect to display ", "Could not load the Qt platform plugin \"xcb\""},
         "orbelin: cannot open the display: DISPLAY is not set"},
        {":99", {"could not connect to display :99"}, "orbelin: cannot open the display: could not connect to display :99"},
        {"", {"Could not find the Qt platform plugin \"wayland\" in \"\""},
         "orbelin: cannot open the display: Could not find the Qt platform plugin \"wayland\" in \"\""},
        {":0", {}, "orbelin: cannot open the display: This application failed to start because no Qt platform plugin "
                   "could be initialized."},
    };
    // An empty display with the connect warning gives "DISPLAY is not set". An empty display with
    // a plugin warning gives that warning, and a set display gives its connect warning. With no
    // warnings, the first part of the fatal text is used.
    for (const auto& c : cases) EXPECT_EQ(CannotOpenDisplayText(c.display, c.warnings, fatal), c.said) << c.display;
}

TEST(GoToLine, TakesOnlyALineOfTheText) {
    const struct {
        const char* text;
        std::optional<int> line;
    } cases[] = {
        {"1", 1},        {"12", 12},  {" 3 ", 3},   {"007", 7},  {"13", std::nullopt},
        {"0", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"-1", std::nullopt},
        {"+2", std::nullopt}, {"2a", std::nullopt}, {"1 2", std::nullopt}, {"3.0", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // With 12 lines, surrounding spaces and leading zeros are accepted. Zero, 13, signs, inner
        // spaces, decimals, letters and a 20-digit number too large for an int all give no line.
        EXPECT_EQ(TGoToLine::Parse(c.text, 12), c.line);
    }
    EXPECT_EQ(TGoToLine::RangeMessage(12), "Enter a line number from 1 to 12.");
}

// The list keeps the last eight, newest first, once each, between runs (a new
// object reads what an earlier one wrote).
TEST(RecentFiles, KeepsTheLastEightNewestFirst) {
    // Each test gets a fresh folder for its settings, which is removed when the test ends.
    QTemporaryDir folder;
    const std::filesystem::path settings = folder.path().toStdString();
    {
        // The block ends this object's life before `again` reads, so `again` can only see what
        // went through the settings folder.
        TRecentFiles recent(settings);
        EXPECT_TRUE(recent.Files().empty());
        for (int i = 1; i <= 9; ++i) recent.Add(TFileName("/f" + std::to_string(i)));
        // After /f1../f9 the list is f9..f2, because f1 falls off as the ninth. Adding f5 again
        // moves it to the front and keeps one copy, so the list stays at eight.
        recent.Add(TFileName("/f5"));
    }
    TRecentFiles again(settings);
    EXPECT_EQ(again.Files(), (std::vector<TFileName>{TFileName("/f5"), TFileName("/f9"), TFileName("/f8"),
                                                     TFileName("/f7"), TFileName("/f6"), TFileName("/f4"),
                                                     TFileName("/f3"), TFileName("/f2")}));
}

// Two running copies add to one list.
TEST(RecentFiles, CopiesAddToOneList) {
    QTemporaryDir folder;
    const std::filesystem::path settings = folder.path().toStdString();
    TRecentFiles first(settings), second(settings);
    first.Add(TFileName("/a"));
    second.Add(TFileName("/b"));
    first.Add(TFileName("/c"));
    // `second` never added /c, yet it sees /c first, so Files() shows what `first` added after
    // `second` was made.
    EXPECT_EQ(second.Files(), (std::vector<TFileName>{TFileName("/c"), TFileName("/b"), TFileName("/a")}));
}

}  // namespace
}  // namespace orbelin
