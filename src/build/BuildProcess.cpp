#include "build/BuildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <QElapsedTimer>
#include <QThread>

extern char** environ;

namespace orbelin {

namespace {

struct TProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t session = 0;
    char state = '?';
};

// Every process of the system as /proc lists it: its parent and its state.
std::vector<TProcessEntry> ReadProcesses() {
    std::vector<TProcessEntry> processes;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return processes;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (n <= 0) continue;
        buffer[n] = '\0';
        // "pid (name) state parent ...": the name may hold anything, up to the last ')'.
        const char* close = std::strrchr(buffer, ')');
        if (close == nullptr || close[1] != ' ' || close[2] == '\0') continue;
        TProcessEntry process;
        process.pid = static_cast<pid_t>(pid);
        process.state = close[2];
        // ... parent group session ...
        char* next = nullptr;
        process.parent = static_cast<pid_t>(std::strtol(close + 3, &next, 10));
        std::strtol(next, &next, 10);
        process.session = static_cast<pid_t>(std::strtol(next, nullptr, 10));
        processes.push_back(process);
    }
    ::closedir(proc);
    return processes;
}

bool HasEnded(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

// Ended children handed to the program, but not `keep` (QProcess reaps its own).
void ReapOrphans(const std::vector<TProcessEntry>& processes, pid_t keep) {
    const pid_t self = ::getpid();
    for (const TProcessEntry& p : processes) {
        if (p.parent == self && p.pid != keep && HasEnded(p.state)) ::waitpid(p.pid, nullptr, WNOHANG);
    }
}

// Whether the environment a process started with holds entry ("NAME=value")
// exactly. A process of another user, or one that has ended, holds none.
bool HasEnvironmentEntry(pid_t pid, const std::string& entry) {
    const std::string path = "/proc/" + std::to_string(pid) + "/environ";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string environment;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) environment.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    std::string wanted = entry;
    wanted += '\0';
    return environment.starts_with(wanted) || environment.find('\0' + wanted) != std::string::npos;
}

std::vector<pid_t> LiveBelow(const std::vector<TProcessEntry>& processes, pid_t root) {
    std::unordered_multimap<pid_t, const TProcessEntry*> children;
    for (const TProcessEntry& p : processes) children.emplace(p.parent, &p);
    std::vector<pid_t> live;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t parent = todo.back();
        todo.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (!HasEnded(it->second->state)) live.push_back(it->second->pid);
            todo.push_back(it->second->pid);
        }
    }
    return live;
}

// Why the build cannot run in folder, or "" when it can.
std::string FolderProblem(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    if (::access(folder.c_str(), X_OK) != 0) return std::strerror(errno);
    return {};
}

}  // namespace

TBuildProcess::TBuildProcess(TOutput onOutput, TFinished onFinished, QObject* parent)
    : QObject(parent), onOutput_(std::move(onOutput)), onFinished_(std::move(onFinished)) {
    // What a build leaves behind comes back to the program, not to init.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    killTimer_.setSingleShot(true);
    killTimer_.setInterval(kKillDelay);
    connect(&killTimer_, &QTimer::timeout, this, [this] {
        SignalAll(SIGKILL);
        if (!ShellRunning() && !lingering_) group_ = 0;
    });
    watchTimer_.setInterval(kWatchInterval);
    connect(&watchTimer_, &QTimer::timeout, this, [this] { Watch(); });
}

TBuildProcess::~TBuildProcess() {
    // A window that goes away leaves no build behind: what runs has what is
    // left of its grace after SIGTERM, then SIGKILL.
    if (process_ != nullptr) process_->disconnect(this);
    const bool running = ShellRunning();
    if ((running || lingering_) && !stopping_) SignalAll(SIGTERM);
    if (running) process_->waitForFinished(static_cast<int>(kKillDelay.count()));
    if (lingering_) {
        QElapsedTimer waited;
        waited.start();
        while (!BuildProcesses().empty() && waited.elapsed() < kKillDelay.count()) QThread::msleep(20);
    }
    if (running || lingering_ || killTimer_.isActive()) SignalAll(SIGKILL);
    ReapOrphans(ReadProcesses(), ShellRunning() ? shell_ : 0);
}

std::vector<pid_t> TBuildProcess::LiveDescendants() { return LiveBelow(ReadProcesses(), ::getpid()); }

std::vector<pid_t> TBuildProcess::BuildProcesses() const {
    if (tag_.empty()) return {};
    const std::vector<TProcessEntry> processes = ReadProcesses();
    const pid_t self = ::getpid();
    const std::string entry = std::string(kBuildVariable) + '=' + tag_;
    std::vector<pid_t> found;
    for (const TProcessEntry& p : processes) {
        if (p.parent != self || HasEnded(p.state)) continue;
        // The build's own session, which its processes keep unless they
        // leave it (setsid); those that left still carry the variable.
        if (p.pid != shell_ && p.session != session_ && !HasEnvironmentEntry(p.pid, entry)) continue;
        found.push_back(p.pid);
        const std::vector<pid_t> below = LiveBelow(processes, p.pid);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

void TBuildProcess::Start(const std::string& commandLine, const std::string& workingFolder,
                          const TEnvironment& environment) {
    if (process_ != nullptr) {
        process_->disconnect(this);
        process_->deleteLater();
        process_ = nullptr;
    }
    // What the last build left after its SIGTERM gets its SIGKILL now.
    if (killTimer_.isActive()) SignalAll(SIGKILL);
    killTimer_.stop();
    group_ = 0;
    shell_ = 0;
    session_ = 0;
    stopping_ = false;
    lingering_ = false;

    if (const std::string problem = FolderProblem(workingFolder); !problem.empty()) {
        FailedToStart("chdir: " + workingFolder + ": " + problem);
        return;
    }
    // The child runs /bin/sh itself, with these bytes: QProcess would pass
    // the folder, the command and the environment through QString, which
    // cannot hold every byte a file name can.
    folder_ = workingFolder;
    argStrings_ = {"/bin/sh", "-c", commandLine};
    envStrings_.clear();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // A build started from a build gets a variable of its own.
        bool replaced = text.starts_with(std::string(kBuildVariable) + '=');
        for (const auto& [name, value] : environment)
            replaced |= text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=';
        if (!replaced) envStrings_.emplace_back(text);
    }
    for (const auto& [name, value] : environment) envStrings_.push_back(name + '=' + value);
    // Unique among the builds of every process object of every program.
    tag_ = std::to_string(::getpid()) + '.' + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + '.' +
           std::to_string(++builds_);
    envStrings_.push_back(std::string(kBuildVariable) + '=' + tag_);
    argv_.clear();
    for (std::string& arg : argStrings_) argv_.push_back(arg.data());
    argv_.push_back(nullptr);
    envp_.clear();
    for (std::string& entry : envStrings_) envp_.push_back(entry.data());
    envp_.push_back(nullptr);

    process_ = new QProcess(this);
    process_->setProgram("/bin/sh");
    process_->setArguments({"-c", "exit 127"});  // not reached: the modifier executes the command
    process_->setStandardInputFile(QProcess::nullDevice());
    // In the child, between fork and exec (only calls safe there): a session
    // and process group of its own, so that Stop reaches everything in it;
    // the folder; the command.
    process_->setChildProcessModifier([this] {
        ::setsid();
        if (::chdir(folder_.c_str()) != 0) ::_exit(127);
        ::execve(argv_[0], argv_.data(), envp_.data());
        ::_exit(127);
    });
    connect(process_, &QProcess::readyReadStandardOutput, this, [this] { ReadOutput(false); });
    connect(process_, &QProcess::readyReadStandardError, this, [this] { ReadOutput(true); });
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) { Finished(code, status); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) FailedToStart(process_->errorString().toStdString());
    });
    process_->start();
    if (process_->state() != QProcess::NotRunning) {
        group_ = process_->processId();
        shell_ = static_cast<pid_t>(group_);
        session_ = shell_;
    }
}

void TBuildProcess::FailedToStart(const std::string& reason) {
    TEnd end;
    end.Started = false;
    end.Reason = reason;
    if (onFinished_) onFinished_(end);
}

bool TBuildProcess::ShellRunning() const { return process_ != nullptr && process_->state() != QProcess::NotRunning; }

bool TBuildProcess::Running() const { return ShellRunning() || lingering_; }

qint64 TBuildProcess::GroupId() const { return ShellRunning() ? group_ : 0; }

void TBuildProcess::Stop() {
    if (!Running()) return;
    stopping_ = true;
    SignalAll(SIGTERM);
    killTimer_.start();
    watchTimer_.start();
    if (lingering_) {
        // The shell has ended already: the build is over as Stop says.
        lingering_ = false;
        TEnd end = lingeringEnd_;
        end.Stopped = true;
        if (onFinished_) onFinished_(end);
    }
}

void TBuildProcess::SignalAll(int signal) {
    if (group_ > 0) ::kill(-static_cast<pid_t>(group_), signal);
    for (const pid_t pid : BuildProcesses()) ::kill(pid, signal);
}

void TBuildProcess::Watch() {
    const std::vector<TProcessEntry> processes = ReadProcesses();
    ReapOrphans(processes, shell_);
    if (!BuildProcesses().empty()) return;
    watchTimer_.stop();
    if (!lingering_) return;
    lingering_ = false;
    group_ = 0;
    if (onFinished_) onFinished_(lingeringEnd_);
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
    shell_ = 0;
    if (!stopping_) {
        const std::size_t running = BuildProcesses().size();
        if (running > 0) {
            lingering_ = true;
            lingeringEnd_ = end;
            watchTimer_.start();
            if (onShellEnded_) onShellEnded_(end, running);
            return;
        }
        // The group's SIGKILL still comes for what ignored SIGTERM; otherwise
        // the group is done with.
        group_ = 0;
    }
    watchTimer_.start();  // to reap what the stopped build leaves as it ends
    if (onFinished_) onFinished_(end);
}

}  // namespace orbelin
