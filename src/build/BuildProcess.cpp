#include "build/BuildProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace orbelin {

namespace {

// What the child runs, as bytes. QProcess takes its arguments and working
// folder as text, which carries only UTF-8, while a file name in the command
// or the folder may be any bytes: the child enters the folder and starts the
// shell itself, where QProcess would have. Made before the fork, so that the
// child calls nothing but chdir and execv.
struct TShellCall {
    TShellCall(const std::string& commandLine, const std::string& workingFolder)
        : command(commandLine), folder(workingFolder) {}
    TShellCall(const TShellCall&) = delete;
    TShellCall& operator=(const TShellCall&) = delete;
    std::string command;
    std::string folder;
    char shell[3] = "sh";
    char dashC[3] = "-c";
    char* argv[4] = {shell, dashC, command.data(), nullptr};
};

// Why the build cannot start in folder, or nothing.
std::string CannotEnter(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return "chdir: " + std::string(std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return "chdir: " + std::string(std::strerror(ENOTDIR));
    if (::access(folder.c_str(), X_OK) != 0) return "chdir: " + std::string(std::strerror(errno));
    return {};
}

}  // namespace

TBuildProcess::TBuildProcess(TOutput onOutput, TFinished onFinished, QObject* parent)
    : QObject(parent), onOutput_(std::move(onOutput)), onFinished_(std::move(onFinished)) {
    killTimer_.setSingleShot(true);
    killTimer_.setInterval(kKillDelay);
    connect(&killTimer_, &QTimer::timeout, this, [this] {
        SignalGroup(SIGKILL);
        group_ = 0;
    });
}

TBuildProcess::~TBuildProcess() {
    // A window that goes away leaves no build behind: the group has what is
    // left of its grace after SIGTERM, then SIGKILL.
    if (process_ == nullptr) return;
    process_->disconnect(this);
    const bool running = process_->state() != QProcess::NotRunning;
    if (running && !stopping_) SignalGroup(SIGTERM);
    if (running) process_->waitForFinished(static_cast<int>(kKillDelay.count()));
    if (running || killTimer_.isActive()) SignalGroup(SIGKILL);
}

void TBuildProcess::Start(const std::string& commandLine, const std::string& workingFolder) {
    if (process_ != nullptr) {
        process_->disconnect(this);
        process_->deleteLater();
    }
    // What the last build left after its SIGTERM gets its SIGKILL now.
    if (killTimer_.isActive()) SignalGroup(SIGKILL);
    killTimer_.stop();
    group_ = 0;
    stopping_ = false;
    process_ = new QProcess(this);
    if (const std::string reason = CannotEnter(workingFolder); !reason.empty()) {
        TEnd end;
        end.Started = false;
        end.Reason = reason;
        if (onFinished_) onFinished_(end);
        return;
    }
    // QProcess's own start is what happens only when /bin/sh cannot be run,
    // and then says why.
    process_->setProgram("/bin/sh");
    process_->setArguments({"-c", QString::fromLocal8Bit(commandLine.data(), static_cast<qsizetype>(commandLine.size()))});
    process_->setStandardInputFile(QProcess::nullDevice());
    const auto call = std::make_shared<TShellCall>(commandLine, workingFolder);
    process_->setChildProcessModifier([call] {
        // Its own session and process group, so that Stop reaches everything it starts.
        ::setsid();
        if (::chdir(call->folder.c_str()) != 0) ::_exit(127);
        ::execv("/bin/sh", call->argv);
    });
    connect(process_, &QProcess::readyReadStandardOutput, this, [this] { ReadOutput(false); });
    connect(process_, &QProcess::readyReadStandardError, this, [this] { ReadOutput(true); });
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) { Finished(code, status); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        TEnd end;
        end.Started = false;
        end.Reason = process_->errorString().toStdString();
        if (onFinished_) onFinished_(end);
    });
    process_->start();
    if (process_->state() != QProcess::NotRunning) group_ = process_->processId();
}

bool TBuildProcess::Running() const { return process_ != nullptr && process_->state() != QProcess::NotRunning; }

qint64 TBuildProcess::GroupId() const { return Running() ? group_ : 0; }

void TBuildProcess::Stop() {
    if (!Running()) return;
    stopping_ = true;
    SignalGroup(SIGTERM);
    killTimer_.start();
}

void TBuildProcess::SignalGroup(int signal) {
    if (group_ > 0) ::kill(-static_cast<pid_t>(group_), signal);
}

void TBuildProcess::ReadOutput(bool standardError) {
    const QByteArray bytes = standardError ? process_->readAllStandardError() : process_->readAllStandardOutput();
    if (!bytes.isEmpty() && onOutput_) onOutput_(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), standardError);
}

void TBuildProcess::Finished(int exitCode, QProcess::ExitStatus status) {
    ReadOutput(false);
    ReadOutput(true);
    TEnd end;
    end.Stopped = stopping_;
    end.ExitStatus = status == QProcess::CrashExit ? 128 + exitCode : exitCode;
    // The group's SIGKILL still comes for what ignored SIGTERM; otherwise the
    // group is done with.
    if (!stopping_) group_ = 0;
    if (onFinished_) onFinished_(end);
}

}  // namespace orbelin
