// Builds run as processes of their own: output of both streams, the exit
// status, Stop reaching everything a build started, and output without end
// costing bounded memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "TempFolder.h"
#include "build/BuildCommand.h"
#include "build/BuildOutput.h"
#include "build/BuildProcess.h"

namespace orbelin {
namespace {

using testing::TTempFolder;

// A process runner feeding a TBuildOutput, as the main window does.
class BuildProcessTest : public ::testing::Test {
protected:
    BuildProcessTest()
        : process([this](std::string_view bytes, bool error) { output.Append(bytes, error); },
                  [this](const TBuildProcess::TEnd& e) {
                      end = e;
                      output.End(e.Started ? (e.Stopped ? "Stopped" : "Finished") : "Could not start: " + e.Reason);
                  }) {
        process.SetOnShellEnded([this](const TBuildProcess::TEnd& e, std::size_t running) {
            shellEnd = e;
            left = running;
        });
    }

    std::filesystem::path Script(const std::string& name, const std::string& body) {
        const auto path = folder.Path() / name;
        testing::WriteBytes(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path;
    }
    void Run(const std::string& command, const std::filesystem::path& working, const TEnvironment& environment = {}) {
        output.Begin(command, TErrorPattern(), working);
        process.Start(command, working.string(), environment);
    }
    template <class TCondition>
    bool WaitFor(TCondition condition, int ms = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }
    std::string AllText() const {
        std::string text;
        for (std::size_t i = 0; i < output.LineCount(); ++i) text += output.Line(i).Text + '\n';
        return text;
    }
    bool WaitForEnd(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (!end && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return end.has_value();
    }
    std::string LastLine() const { return output.Line(output.LineCount() - 1).Text; }

    TTempFolder folder{"orbelin-build-process"};
    TBuildOutput output;
    std::optional<TBuildProcess::TEnd> end;
    std::optional<TBuildProcess::TEnd> shellEnd;
    std::size_t left = 0;
    TBuildProcess process;
};

// The program's children, ended ones too: what is left to reap.
std::vector<pid_t> Children() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end while its file is read: the read then fails.
        std::string text;
        try {
            std::ifstream stat(entry.path() / "stat");
            text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            continue;
        }
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos || close + 4 > text.size()) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        long parent = 0;
        if (rest >> state >> parent && parent == ::getpid()) children.push_back(std::stoi(name));
    }
    return children;
}

// Running, not merely waiting to be reaped (a zombie keeps its pid).
bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    if (!(stat >> pidText >> name >> state)) return false;
    return state != "Z" && state != "X";
}

TEST_F(BuildProcessTest, BothStreamsTheErrorsAndTheExitStatus) {
    Script("build.sh",
           "echo \"compiling in $(pwd)\"\n"
           "echo 'a.s:3: missing ;' >&2\n"
           "echo 'sub/b.s:7:2: missing }'\n"
           "read line && echo \"stdin gave $line\"\n"
           "exit 3\n");
    Run("./build.sh", folder.Path());
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_TRUE(end->Started);
    EXPECT_FALSE(end->Stopped);
    EXPECT_EQ(end->ExitStatus, 3);
    // The two streams are two pipes: which comes first is the system's choice.
    ASSERT_EQ(output.Errors().size(), 2u);
    std::map<std::filesystem::path, const TErrorEntry*> errors;
    for (const TErrorEntry& e : output.Errors()) errors[e.Path] = &e;
    const TErrorEntry* a = errors[folder.Path() / "a.s"];
    const TErrorEntry* b = errors[folder.Path() / "sub/b.s"];
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Error.Message, "missing ;");
    EXPECT_EQ(output.Line(a->OutputLine).Kind, TOutputKind::ErrorStream);
    EXPECT_EQ(b->Error.Line, 7);
    EXPECT_EQ(b->Error.Column, 2);
    EXPECT_EQ(output.Line(b->OutputLine).Kind, TOutputKind::Output);
    bool sawFolder = false;
    for (std::size_t i = 0; i < output.LineCount(); ++i) {
        EXPECT_EQ(output.Line(i).Text.find("stdin gave"), std::string::npos) << "standard input is /dev/null";
        sawFolder |= output.Line(i).Text == "compiling in " + folder.Path().string();
    }
    EXPECT_TRUE(sawFolder) << "runs in the working folder";
}

TEST_F(BuildProcessTest, StopEndsTheBuildAndWhatItStarted) {
    const auto pidFile = folder.Path() / "grandchild.pid";
    Script("slow.sh", "sleep 1000 &\necho $! > grandchild.pid\necho started\nwait\n");
    Run("./slow.sh", folder.Path());
    QElapsedTimer timer;
    timer.start();
    while (!std::filesystem::exists(pidFile) || testing::ReadBytes(pidFile).empty()) {
        ASSERT_LT(timer.elapsed(), 10000) << "the script did not start its child";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const pid_t grandchild = std::stoi(testing::ReadBytes(pidFile));
    const qint64 group = process.GroupId();
    ASSERT_GT(group, 0);
    EXPECT_EQ(::getpgid(grandchild), group) << "the grandchild is in the build's group";
    EXPECT_NE(::getpgid(0), group) << "the editor is not";
    process.Stop();
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_TRUE(end->Stopped);
    EXPECT_EQ(LastLine(), "Stopped");
    timer.restart();
    while (Alive(grandchild) && timer.elapsed() < 5000) QTest::qWait(20);
    EXPECT_FALSE(Alive(grandchild));
}

TEST_F(BuildProcessTest, WhatIgnoresSigtermGetsSigkill) {
    const auto pidFile = folder.Path() / "stubborn.pid";
    Script("stubborn.sh", "trap '' TERM\nsleep 1000 &\necho $! > stubborn.pid\nwhile :; do sleep 1; done\n");
    Run("./stubborn.sh", folder.Path());
    QElapsedTimer timer;
    timer.start();
    while (!std::filesystem::exists(pidFile) || testing::ReadBytes(pidFile).empty()) {
        ASSERT_LT(timer.elapsed(), 10000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const pid_t grandchild = std::stoi(testing::ReadBytes(pidFile));
    timer.restart();
    process.Stop();
    // The shell that ran the command ends on SIGTERM; what ignores it lives
    // on until SIGKILL reaches the group after the grace.
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_TRUE(end->Stopped);
    EXPECT_TRUE(Alive(grandchild));
    while (Alive(grandchild) && timer.elapsed() < 8000) QTest::qWait(20);
    EXPECT_FALSE(Alive(grandchild));
    EXPECT_GE(timer.elapsed(), 1500) << "SIGKILL only after the grace";
}

TEST_F(BuildProcessTest, AMissingWorkingFolderCannotStart) {
    Run("true", folder.Path() / "not there");
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_FALSE(end->Started);
    EXPECT_FALSE(end->Reason.empty());
    EXPECT_EQ(LastLine(), "Could not start: chdir: " + (folder.Path() / "not there").string() +
                              ": No such file or directory");
}

// A build whose shell ends while what it started runs on is not over: it says
// so, Stop reaches what is left, and what ends is reaped.
TEST_F(BuildProcessTest, WhatTheShellLeftBehindKeepsTheBuildRunningUntilStopped) {
    ASSERT_TRUE(TBuildProcess::LiveDescendants().empty()) << "an earlier test left processes";
    Run("sleep 1011 & echo hi", folder.Path());
    ASSERT_TRUE(WaitFor([&] { return shellEnd.has_value(); }));
    EXPECT_EQ(shellEnd->ExitStatus, 0);
    EXPECT_EQ(left, 1u);
    EXPECT_FALSE(end.has_value()) << "not finished while sleep runs";
    EXPECT_TRUE(process.Running()) << "Stop stays available";
    EXPECT_EQ(TBuildProcess::LiveDescendants().size(), 1u);
    EXPECT_NE(AllText().find("hi\n"), std::string::npos);
    process.Stop();
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_TRUE(end->Stopped);
    EXPECT_FALSE(process.Running());
    EXPECT_TRUE(WaitFor([] { return TBuildProcess::LiveDescendants().empty() && Children().empty(); }))
        << "sleep ended and was reaped";
}

TEST_F(BuildProcessTest, StopReachesProcessesOutsideTheBuildsGroup) {
    const auto pidFile = folder.Path() / "detached.pid";
    // setsid: a session and a group of its own, where no signal to the
    // build's group reaches.
    Script("detach.sh", "setsid sleep 1012 &\necho $! > detached.pid\nsetsid sh -c 'sleep 1013 & exit 0'\nwait\n");
    Run("./detach.sh", folder.Path());
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(pidFile) && !testing::ReadBytes(pidFile).empty(); }));
    const pid_t detached = std::stoi(testing::ReadBytes(pidFile));
    ASSERT_TRUE(WaitFor([&] { return ::getpgid(detached) == detached; })) << "in a group of its own";
    EXPECT_NE(::getpgid(detached), process.GroupId());
    ASSERT_TRUE(WaitFor([] { return TBuildProcess::LiveDescendants().size() >= 3; }))
        << "the script and two detached sleeps";
    process.Stop();
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_TRUE(end->Stopped);
    EXPECT_TRUE(WaitFor([] { return TBuildProcess::LiveDescendants().empty() && Children().empty(); }));
    EXPECT_FALSE(Alive(detached));
}

// The program starts processes of its own too (a window for another file,
// detached, so handed back to the program like a build's orphans): a build
// neither waits for them nor stops them.
TEST_F(BuildProcessTest, ProcessesTheProgramStartedOutsideABuildAreLeftAlone) {
    qint64 own = 0;
    ASSERT_TRUE(QProcess::startDetached("/bin/sleep", {"1014"}, QString(), &own));
    ASSERT_TRUE(WaitFor([&] {
        const auto live = TBuildProcess::LiveDescendants();
        return std::find(live.begin(), live.end(), static_cast<pid_t>(own)) != live.end();
    })) << "handed back to the program";
    Run("sleep 1015 & echo started", folder.Path());
    ASSERT_TRUE(WaitFor([&] { return shellEnd.has_value(); }));
    EXPECT_EQ(left, 1u) << "the build's sleep alone";
    process.Stop();
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_TRUE(WaitFor([&] { return TBuildProcess::LiveDescendants().size() == 1; }));
    EXPECT_TRUE(Alive(static_cast<pid_t>(own))) << "Stop left the program's own process alone";
    end.reset();
    shellEnd.reset();
    Run("echo quick", folder.Path());
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_FALSE(shellEnd.has_value()) << "finished at once though the program's own process runs";
    ::kill(static_cast<pid_t>(own), SIGKILL);
    EXPECT_TRUE(WaitFor([] { return TBuildProcess::LiveDescendants().empty() && Children().empty(); }));
}

TEST_F(BuildProcessTest, WhatTheShellLeftEndsTheBuildWhenItEnds) {
    Run("sleep 0.3 & exit 4", folder.Path());
    ASSERT_TRUE(WaitForEnd(10000));
    ASSERT_TRUE(shellEnd.has_value()) << "the shell ended first";
    EXPECT_FALSE(end->Stopped);
    EXPECT_EQ(end->ExitStatus, 4);
    EXPECT_TRUE(WaitFor([] { return Children().empty(); })) << "reaped";
}

// The folder, the command and the variables reach the shell as bytes, also
// those that are not UTF-8.
TEST_F(BuildProcessTest, FolderAndVariablesAreBytes) {
    const auto odd = folder.Path() / "caf\xE9 'x' $(y)";
    std::filesystem::create_directories(odd);
    const std::string file = (odd / "n\xFF;1.s").string();
    Run(R"(pwd; printf '[%s]' "$ORBELIN_FILE" "$ORBELIN_DIR" "$ORBELIN_NAME"; echo)", odd, PlaceholderEnvironment(file));
    ASSERT_TRUE(WaitForEnd(10000));
    EXPECT_EQ(end->ExitStatus, 0);
    EXPECT_EQ(output.Line(1).Text, odd.string());
    EXPECT_EQ(output.Line(2).Text, "[" + file + "][" + odd.string() + "][n\xFF;1]");
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long value;
        if (key == "VmRSS:" && status >> value) return value;
    }
    return 0;
}

TEST_F(BuildProcessTest, TwoHundredMegabytesOfOutputKeepTheLastLines) {
    // Numbered lines of 100 bytes, 2,000,000 of them.
    Script("flood.sh",
           "awk 'BEGIN { p = sprintf(\"%89s\", \"\"); for (i = 1; i <= 2000000; i++) printf \"%09d %s\\n\", i, p }'\n");
    const long before = ResidentKiB();
    Run("./flood.sh", folder.Path());
    ASSERT_TRUE(WaitForEnd(300000));
    EXPECT_EQ(end->ExitStatus, 0);
    EXPECT_EQ(output.LineCount(), TBuildOutput::kMaxLines);
    EXPECT_EQ(output.Dropped() + output.LineCount(), 2000000u + 2);
    EXPECT_EQ(output.Line(output.LineCount() - 2).Text.substr(0, 9), "002000000");
    // Line numbers from 1 stand at the same index, after the command line.
    EXPECT_EQ(output.Line(0).Text.substr(0, 9), "001900002");
    EXPECT_LE(output.Bytes(), TBuildOutput::kMaxBytes);
#if !defined(__SANITIZE_ADDRESS__)
    // What the run holds grew by about what the output keeps, never by what
    // was printed (AddressSanitizer holds freed memory back for a while).
    EXPECT_LT(ResidentKiB() - before, 120 * 1024);
#else
    (void)before;
#endif
}

}  // namespace
}  // namespace orbelin
