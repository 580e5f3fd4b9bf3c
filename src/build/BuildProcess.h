#pragma once
// TBuildProcess: runs one build command with /bin/sh -c in a working folder,
// standard input from /dev/null, in a process group of its own, with the
// program's environment. Its output arrives in chunks through the callbacks as
// the event loop delivers it; nothing waits for the child. Stop() ends the
// whole group: SIGTERM at once, SIGKILL to whatever is left 2 s later.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <QObject>
#include <QProcess>
#include <QTimer>

namespace orbelin {

class TBuildProcess : public QObject {
public:
    static constexpr std::chrono::milliseconds kKillDelay{2000};

    struct TEnd {
        bool Started = true;   // false: could not start, Reason says why
        bool Stopped = false;  // ended by Stop()
        int ExitStatus = 0;    // the shell's exit status (128 + N for signal N)
        std::string Reason;
    };
    using TOutput = std::function<void(std::string_view bytes, bool standardError)>;
    using TFinished = std::function<void(const TEnd&)>;

    TBuildProcess(TOutput onOutput, TFinished onFinished, QObject* parent = nullptr);
    ~TBuildProcess() override;

    void Start(const std::string& commandLine, const std::string& workingFolder);
    bool Running() const;
    void Stop();
    // The process group's id while running (the shell's pid), else 0.
    qint64 GroupId() const;

private:
    void ReadOutput(bool standardError);
    void Finished(int exitCode, QProcess::ExitStatus status);
    void SignalGroup(int signal);

    TOutput onOutput_;
    TFinished onFinished_;
    QProcess* process_ = nullptr;
    QTimer killTimer_;
    qint64 group_ = 0;
    bool stopping_ = false;
};

}  // namespace orbelin
