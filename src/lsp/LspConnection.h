#pragma once
// The server's connection to its client: messages read from one file
// descriptor and answers written to another (standard input and output).
//
// A thread of its own reads and frames the client's messages and parses them,
// so that a $/cancelRequest is seen while a request runs; the messages wait in
// a queue of bounded size (the reader stops reading while it is full), and the
// calling thread handles them in order. Answers are written whole, one at a
// time, by whichever thread sends them; a client that stops reading holds the
// writer up, never memory. When the client closes its end the server ends.

#include <string>

#include <nlohmann/json.hpp>

#include "lsp/LspServer.h"

namespace orbelin {

// Writes each message with its header to a file descriptor.
class TFdOutput final : public TLspOutput {
public:
    explicit TFdOutput(int fd) : fd_(fd) {}
    void Send(const nlohmann::json& message) override;
    void SendText(const std::string& body) override;

private:
    int fd_;
    std::mutex mutex_;
    bool broken_ = false;
};

// Serves the client on fds in and out until "exit" or the end of the input;
// returns the program's exit status.
int ServeLsp(int in, int out, TLspOptions options);

}  // namespace orbelin
