/*
 * Runs the server over two file descriptors with two threads. A reader thread frames and parses
 * input and pushes it into a bounded inbox, and the calling thread pops the items in order and
 * passes them to TLspServer. The reader also forwards each $/cancelRequest to the server at once,
 * so the flag is set while the handler thread is still busy. TFdOutput serializes writes from any
 * thread with a mutex.
 */
#include "lsp/LspConnection.h"

#include <errno.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <variant>

#include "lsp/MessageFraming.h"

namespace orbelin {

namespace {

// Bodies waiting to be handled may hold this much before the reader waits.
constexpr std::size_t kQueueBytes = 64u << 20;

// Bytes holds a body's size for the inbox limit; only qkMessage items carry a nonzero count.
struct TQueued {
    enum TKind { qkMessage, qkParseError, qkFramingProblem, qkEnd } Kind;
    nlohmann::json Message;
    std::string Problem;
    std::size_t Bytes = 0;
};

class TInbox {
public:
    void Push(TQueued item) {
        std::unique_lock lock(mutex_);
        // An empty queue always admits the item, so a single body larger than kQueueBytes still
        // gets through instead of waiting forever.
        room_.wait(lock, [&] { return items_.empty() || bytes_ + item.Bytes <= kQueueBytes; });
        bytes_ += item.Bytes;
        items_.push_back(std::move(item));
        ready_.notify_one();
    }
    TQueued Pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !items_.empty(); });
        TQueued item = std::move(items_.front());
        items_.pop_front();
        bytes_ -= item.Bytes;
        room_.notify_one();
        return item;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<TQueued> items_;
    std::size_t bytes_ = 0;
};

void ReadMessages(int in, TInbox& inbox, TLspServer& server) {
    TMessageFraming framing([&](TFramedMessage&& framed) {
        if (framed.Kind != TFramedMessage::fmBody) {
            inbox.Push({TQueued::qkFramingProblem, nullptr, framed.Problem, 0});
            return;
        }
        const std::size_t bytes = framed.Body.size();
        nlohmann::json message = nlohmann::json::parse(framed.Body, nullptr, false);
        // The raw body is released before the push, which may block, so only the parsed form is
        // held while the reader waits.
        framed.Body = std::string();
        if (message.is_discarded()) {
            inbox.Push({TQueued::qkParseError, nullptr, {}, 0});
            return;
        }
        // Seen here, while the request it names may be running.
        if (message.is_object() && message.value("method", nlohmann::json()) == "$/cancelRequest") {
            const auto params = message.find("params");
            if (params != message.end() && params->is_object() && params->contains("id")) server.Cancel((*params)["id"]);
        }
        // The cancellation is still queued, so the handler thread sees it as a notification too.
        inbox.Push({TQueued::qkMessage, std::move(message), {}, bytes});
    });
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error ends the loop; the qkEnd item pushed after it stops the
        // handler loop.
        if (n <= 0) break;
        framing.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    inbox.Push({TQueued::qkEnd, nullptr, {}, 0});
}

}  // namespace

void TFdOutput::Send(const nlohmann::json& message) {
    // The replace handler turns invalid UTF-8 in strings into replacement characters instead of
    // throwing.
    SendText(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void TFdOutput::SendText(const std::string& body) {
    const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    // Header and body go out under one lock, so answers sent from different threads never
    // interleave. Short writes are continued from where they stopped.
    std::lock_guard lock(mutex_);
    for (const std::string* part : {&header, &body}) {
        std::size_t done = 0;
        while (!broken_ && done < part->size()) {
            const ssize_t n = ::write(fd_, part->data() + done, part->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The client is gone; what it would have read is dropped.
                std::cerr << "orbelin-lsp: cannot write to the client\n";
                broken_ = true;
            } else {
                done += static_cast<std::size_t>(n);
            }
        }
    }
}

int ServeLsp(int in, int out, TLspOptions options) {
    TFdOutput output(out);
    TLspServer server(output, std::move(options));
    TInbox inbox;
    std::thread reader([&] { ReadMessages(in, inbox, server); });
    for (;;) {
        TQueued item = inbox.Pop();
        if (item.Kind == TQueued::qkEnd) break;
        try {
            // An empty body fails to parse, so Receive answers it with the server's parse error.
            if (item.Kind == TQueued::qkParseError)
                server.Receive("");
            else if (item.Kind == TQueued::qkFramingProblem)
                server.FramingProblem(item.Problem);
            else
                server.Handle(item.Message);
        } catch (const std::exception& error) {
            std::cerr << "orbelin-lsp: " << error.what() << '\n';
        }
        if (server.Ended()) {
            // Every answer is written; the reader may be waiting for input
            // that never comes, so the program ends without it.
            std::cerr.flush();
            // _Exit does not flush streams, hence the explicit flush of cerr just before it.
            std::_Exit(server.ExitCode());
        }
    }
    reader.join();
    return server.ExitCode();
}

}  // namespace orbelin
