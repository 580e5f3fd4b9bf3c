#include "build/BuildProcess.h"

#include <csignal>
#include <unistd.h>

namespace orbelin {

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
    process_->setProgram("/bin/sh");
    process_->setArguments({"-c", QString::fromLocal8Bit(commandLine.data(), static_cast<qsizetype>(commandLine.size()))});
    process_->setWorkingDirectory(QString::fromLocal8Bit(workingFolder.data(), static_cast<qsizetype>(workingFolder.size())));
    process_->setStandardInputFile(QProcess::nullDevice());
    // Its own session and process group, so that Stop reaches everything it starts.
    process_->setChildProcessModifier([] { ::setsid(); });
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
