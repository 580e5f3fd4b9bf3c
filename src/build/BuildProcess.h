#pragma once
// TBuildProcess: runs one build command with /bin/sh -c in a working folder,
// standard input from /dev/null, in a session and process group of its own,
// with the program's environment and the placeholders' variables (their values
// the file system's bytes, exactly). Its output arrives in chunks through the
// callbacks as the event loop delivers it; nothing waits for the child.
//
// The program is its children's subreaper (PR_SET_CHILD_SUBREAPER): whatever a
// build starts stays below the program in the process tree, even when it
// leaves the build's group (setsid) or its parent ends, so the build's
// processes are the program's descendants. The program starts other processes
// too (a window of its own for another file, detached), which the subreaper
// hands back to it just the same: a build's processes are told apart by the
// session the shell makes, which they stay in unless they leave it, and by
// the variable ORBELIN_BUILD in their environment, which each build gets a
// value of its own for and which its processes inherit (the one tells at
// once, also during an exec; the other follows those that left). Stop() ends them all, in
// the group or not, and nothing else: SIGTERM at once,
// SIGKILL to whatever is left 2 s later. When the shell ends while processes
// it started still run, the build is not over: OnShellEnded says so, Running()
// stays true (Stop reaches them), and OnFinished comes when the last of them
// has ended. Orphans handed to the program are reaped as they end.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <QObject>
#include <QProcess>
#include <QTimer>

#include "build/BuildCommand.h"

namespace orbelin {

class TBuildProcess : public QObject {
public:
    static constexpr std::chrono::milliseconds kKillDelay{2000};
    // How often the processes a build left behind are looked at.
    static constexpr std::chrono::milliseconds kWatchInterval{200};

    struct TEnd {
        bool Started = true;   // false: could not start, Reason says why
        bool Stopped = false;  // ended by Stop()
        int ExitStatus = 0;    // the shell's exit status (128 + N for signal N)
        std::string Reason;
    };
    using TOutput = std::function<void(std::string_view bytes, bool standardError)>;
    using TFinished = std::function<void(const TEnd&)>;
    // The shell has ended (end.ExitStatus) while `running` processes it started still run.
    using TShellEnded = std::function<void(const TEnd& end, std::size_t running)>;

    TBuildProcess(TOutput onOutput, TFinished onFinished, QObject* parent = nullptr);
    ~TBuildProcess() override;

    void SetOnShellEnded(TShellEnded onShellEnded) { onShellEnded_ = std::move(onShellEnded); }

    // workingFolder and the environment's values are bytes, as the file system has them.
    void Start(const std::string& commandLine, const std::string& workingFolder, const TEnvironment& environment = {});
    // The shell runs, or processes it started do.
    bool Running() const;
    void Stop();
    // The process group's id while the shell runs (the shell's pid), else 0.
    qint64 GroupId() const;

    // The program's descendants that have not ended (zombies not counted).
    static std::vector<pid_t> LiveDescendants();
    // Those of them that belong to this process's builds: the shell and what
    // it started, and what was handed back to the program with the build's
    // variable.
    std::vector<pid_t> BuildProcesses() const;

    static constexpr const char* kBuildVariable = "ORBELIN_BUILD";

private:
    bool ShellRunning() const;
    void ReadOutput(bool standardError);
    void Finished(int exitCode, QProcess::ExitStatus status);
    void FailedToStart(const std::string& reason);
    // SIGTERM or SIGKILL to the build's group and to every descendant.
    void SignalAll(int signal);
    // Reaps ended orphans; ends a lingering build when nothing is left.
    void Watch();

    TOutput onOutput_;
    TFinished onFinished_;
    TShellEnded onShellEnded_;
    QProcess* process_ = nullptr;
    QTimer killTimer_;
    QTimer watchTimer_;
    qint64 group_ = 0;
    pid_t shell_ = 0;  // not reaped here: the shell is QProcess's to reap
    std::string tag_;  // the value of kBuildVariable that the build's processes carry
    unsigned builds_ = 0;
    pid_t session_ = 0;  // the build's session: the shell made it, its processes stay in it
    bool stopping_ = false;
    bool lingering_ = false;  // the shell ended, processes it started run on
    TEnd lingeringEnd_;
    // What the child executes, prepared before the fork: the child only reads it.
    std::string folder_;
    std::vector<std::string> argStrings_, envStrings_;
    std::vector<char*> argv_, envp_;
};

}  // namespace orbelin
