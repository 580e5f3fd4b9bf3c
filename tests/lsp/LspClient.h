#pragma once
// A language client for tests: starts the built orbelin-lsp with pipes on its
// standard input and output (its standard error goes to a file), sends
// messages and raw bytes, and reads the server's messages with a generous
// deadline, so that a server that hangs fails the test rather than the run.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orbelin::testing {

using TJson = nlohmann::json;

class TLspClient {
public:
    static constexpr std::chrono::seconds kDeadline{60};

    // Starts program in folder; its standard error goes to errFile.
    TLspClient(const std::string& program, const std::filesystem::path& folder, const std::filesystem::path& errFile,
               std::vector<std::string> args = {}) {
        ::signal(SIGPIPE, SIG_IGN);
        int toServer[2];
        int fromServer[2];
        if (::pipe(toServer) != 0 || ::pipe(fromServer) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toServer[0], 0);
            ::dup2(fromServer[1], 1);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err >= 0) ::dup2(err, 2);
            ::close(toServer[1]);
            ::close(fromServer[0]);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            // Keyword files and data folders of the test's own.
            ::setenv("XDG_DATA_HOME", (folder / "xdg-home").c_str(), 1);
            ::setenv("XDG_DATA_DIRS", (folder / "xdg-dirs").c_str(), 1);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(toServer[0]);
        ::close(fromServer[1]);
        in_ = toServer[1];
        out_ = fromServer[0];
    }
    ~TLspClient() {
        CloseInput();
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TLspClient(const TLspClient&) = delete;
    TLspClient& operator=(const TLspClient&) = delete;

    void SendRaw(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) throw std::runtime_error("the server does not read");
            done += static_cast<std::size_t>(n);
        }
    }
    void Send(const TJson& message) {
        const std::string body = message.dump();
        SendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    void Notify(const std::string& method, const TJson& params) {
        Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    // Sends a request and returns its id.
    int Request(const std::string& method, const TJson& params) {
        const int id = nextId_++;
        Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
        return id;
    }
    // The answer to request id (messages met on the way are kept).
    TJson Answer(int id) {
        return WaitFor([&](const TJson& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); });
    }
    // Sends a request and waits for its answer.
    TJson Call(const std::string& method, const TJson& params) { return Answer(Request(method, params)); }

    // The first message, kept or arriving, for which match holds; it is taken
    // from the kept ones. Fails (throws) when the deadline passes first.
    TJson WaitFor(const std::function<bool(const TJson&)>& match) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        for (;;) {
            for (auto it = kept_.begin(); it != kept_.end(); ++it) {
                if (match(*it)) {
                    TJson m = std::move(*it);
                    kept_.erase(it);
                    return m;
                }
            }
            auto next = ReadMessage(deadline);
            if (!next) throw std::runtime_error("no such message from the server before the deadline");
            kept_.push_back(std::move(*next));
        }
    }
    // The next publishDiagnostics for uri.
    TJson Diagnostics(const std::string& uri) {
        return WaitFor([&](const TJson& m) {
            return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
        })["params"];
    }
    // The latest diagnostics of uri for version (older publications are passed over).
    TJson DiagnosticsOf(const std::string& uri, int version) {
        return WaitFor([&](const TJson& m) {
            return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri &&
                   m["params"].value("version", -1) == version;
        })["params"];
    }

    void CloseInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    // The exit status, once the server has ended (-1 when it did not end
    // before the deadline, or ended by a signal).
    int ExitStatus() {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }
    pid_t Pid() const { return pid_; }

    // The body of the next message, unparsed (kept messages aside); none when
    // the deadline passes or the server ends first.
    std::optional<std::string> ReadBody(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const std::size_t headerEnd = buffer_.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const std::string header = buffer_.substr(0, headerEnd);
                const std::size_t at = header.find("Content-Length: ");
                if (at == std::string::npos) throw std::runtime_error("a header without Content-Length: " + header);
                const std::size_t length = std::stoul(header.substr(at + 16));
                if (buffer_.size() >= headerEnd + 4 + length) {
                    std::string body = buffer_.substr(headerEnd + 4, length);
                    buffer_.erase(0, headerEnd + 4 + length);
                    return body;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[65536];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    std::optional<TJson> ReadMessage(std::chrono::steady_clock::time_point deadline) {
        auto body = ReadBody(deadline);
        if (!body) return std::nullopt;
        return TJson::parse(*body);
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool exited_ = false;
    int nextId_ = 1;
    std::string buffer_;
    std::deque<TJson> kept_;
};

}  // namespace orbelin::testing
