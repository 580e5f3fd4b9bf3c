// Fuzz target for the language server's framing and message layer: a client
// may send anything.
//
// Input: the bytes of the client's stream (after an initialize of our own when
// the first byte is even, so that the documents' requests are reached).
// Whatever they are, the framing holds no more than it must, and the server
// answers each message with well-formed JSON-RPC (a result or an error for a
// request, nothing but diagnostics on its own), never a crash or a hang.
//
// Built with clang, libFuzzer drives it. Otherwise main() below replays the
// files named on the command line, or with --smoke N runs N generated inputs.
// Saved inputs live in fuzz/corpus/lsp/ and are replayed by ctest.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "lsp/LspServer.h"
#include "lsp/MessageFraming.h"

namespace {

class TCheckedOutput final : public orbelin::TLspOutput {
public:
    void Send(const nlohmann::json& m) override {
        FUZZ_CHECK(m.is_object() && m.value("jsonrpc", "") == "2.0");
        const bool notification = m.contains("method");
        if (notification) {
            FUZZ_CHECK(m["method"] == "textDocument/publishDiagnostics");
            FUZZ_CHECK(m["params"]["diagnostics"].is_array());
        } else {
            FUZZ_CHECK(m.contains("id") && (m.contains("result") != m.contains("error")));
        }
        // Every message goes out as valid UTF-8 JSON that reads back the same.
        const std::string body = m.dump();
        FUZZ_CHECK(nlohmann::json::parse(body) == m);
    }
    void SendText(const std::string& body) override {
        const nlohmann::json m = nlohmann::json::parse(body, nullptr, false);
        FUZZ_CHECK(!m.is_discarded());
        Send(m);
    }
};

constexpr std::string_view kInitialize =
    "Content-Length: 58\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":0,\"method\":\"initialize\",\"params\":{}}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbelin;
    TCheckedOutput output;
    TLspOptions options;
    options.CheckThread = false;
    options.ReadFiles = false;
    options.Log = nullptr;
    TLspServer server(output, options);
    TMessageFraming framing([&](TFramedMessage&& m) {
        if (server.Ended()) return;
        if (m.Kind == TFramedMessage::fmBody)
            server.Receive(m.Body);
        else
            server.FramingProblem(m.Problem);
    });
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] % 2 == 0) framing.Feed(kInitialize);
    framing.Feed(bytes);
    FUZZ_CHECK(framing.Pending() <= bytes.size() + kInitialize.size());
    return 0;
}

#ifndef ORBELIN_LIBFUZZER

#include "ReplayMain.h"

namespace {

// Streams of messages as clients send them (initialize, a document opened
// and changed, requests on it), with headers and bodies cut, changed and
// repeated.
std::string Generate(std::mt19937& rng) {
    const std::string messages[] = {
        R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a.s","version":1,"text":":: { 1 \"s\" ( c\n ) é😀 ;\nCODE\n GOSUB x\nENDCODE ; xNAME A"}}})",
        R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///a.s","version":2},"contentChanges":[{"range":{"start":{"line":0,"character":3},"end":{"line":2,"character":1}},"text":"x\n€\r\n"}]}})",
        R"({"jsonrpc":"2.0","id":1,"method":"textDocument/semanticTokens/full","params":{"textDocument":{"uri":"file:///a.s"}}})",
        R"({"jsonrpc":"2.0","id":2,"method":"textDocument/foldingRange","params":{"textDocument":{"uri":"file:///a.s"}}})",
        R"({"jsonrpc":"2.0","id":3,"method":"textDocument/definition","params":{"textDocument":{"uri":"file:///a.s"},"position":{"line":4,"character":9}}})",
        R"({"jsonrpc":"2.0","id":4,"method":"textDocument/completion","params":{"textDocument":{"uri":"file:///a.s"},"position":{"line":0,"character":-1}}})",
        R"({"jsonrpc":"2.0","id":"h","method":"textDocument/hover","params":{"textDocument":{"uri":"file:///a.s"},"position":{"line":99,"character":99}}})",
        R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":5}})",
        R"({"jsonrpc":"2.0","id":5,"method":"textDocument/references","params":{"textDocument":{"uri":"file:///a.s"},"position":{"line":4,"character":9}}})",
        R"({"jsonrpc":"2.0","id":6,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"file:///a.s"}}})",
        R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":"file:///a.s"}}})",
        R"({"jsonrpc":"2.0","id":7,"method":"shutdown"})",
    };
    std::string out(kInitialize);
    const int count = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < count; ++i) {
        std::string body = messages[rng() % std::size(messages)];
        if (rng() % 3 == 0 && !body.empty()) body[rng() % body.size()] = static_cast<char>(rng());
        if (rng() % 5 == 0) body.resize(rng() % (body.size() + 1));
        std::size_t length = body.size();
        if (rng() % 7 == 0) length += static_cast<std::size_t>(rng() % 5) - 2;
        out += "Content-Length: " + std::to_string(length) + "\r\n\r\n" + body;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) { return orbelin::fuzz::ReplayMain(argc, argv, "fuzz_lsp", Generate); }

#endif
