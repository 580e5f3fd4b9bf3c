#pragma once
// TLspServer: the Language Server Protocol (3.17) over the analysis the window
// uses: the structure check as diagnostics, the definitions as symbols, the
// fold blocks as folding ranges, the highlighter's tokens as semantic tokens,
// and definitions and uses across the files the client has open and those they
// INCLUDE. It takes messages (JSON bodies, already cut from the stream) and
// sends its answers through a TLspOutput; it reads and writes nothing else,
// and what goes wrong in a message is answered with a JSON-RPC error, never
// more.
//
// Positions are converted once, where a message comes in or goes out: the
// client's columns (UTF-16 code units, or UTF-8 bytes when the client offers
// that) to the text's own bytes, and back.

#include <atomic>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "highlighter/TktRPLsyn.h"
#include "lsp/DiagnosticsChecker.h"
#include "lsp/DocumentText.h"
#include "lsp/OpenLibraries.h"

namespace orbelin {

// JSON-RPC and LSP error codes.
enum TRpcErrorCode : int {
    ecParseError = -32700,
    ecInvalidRequest = -32600,
    ecMethodNotFound = -32601,
    ecInvalidParams = -32602,
    ecInternalError = -32603,
    ecServerNotInitialized = -32002,
    ecRequestCancelled = -32800,
};

// Where the server's messages go. Send may be called from two threads (the
// checker publishes diagnostics); an output sends each message whole.
class TLspOutput {
public:
    virtual ~TLspOutput() = default;
    virtual void Send(const nlohmann::json& message) = 0;
    // A message already written as JSON text: a large answer (the semantic
    // tokens of a long document) written without a JSON tree of it.
    virtual void SendText(const std::string& body) = 0;
};

struct TLspOptions {
    // Keyword files named on the command line ("" : found as the editor finds
    // them); initializationOptions rplKeys and asmKeys name others.
    std::string RplKeys;
    std::string AsmKeys;
    // Checks on a thread of their own (the program); without, at once.
    bool CheckThread = true;
    // Without (for the fuzz target): no keyword file is read, and a
    // document's library is itself alone (nothing is read from disk).
    bool ReadFiles = true;
    // Where the log goes (standard error); nullptr for none.
    std::ostream* Log = &std::cerr;
};

class TLspServer {
public:
    TLspServer(TLspOutput& output, TLspOptions options);
    ~TLspServer();
    TLspServer(const TLspServer&) = delete;
    TLspServer& operator=(const TLspServer&) = delete;

    // A message body as it came: parsed here (a body that is no JSON is
    // answered with ParseError).
    void Receive(std::string_view body);
    // A parsed message.
    void Handle(const nlohmann::json& message);
    // A framing problem the stream reader met (the message is lost): logged,
    // and answered as an invalid request without an id.
    void FramingProblem(const std::string& problem);

    // From any thread: the request with this id is taken back ($/cancelRequest
    // seen by the reader before the request is handled or while it runs).
    void Cancel(const nlohmann::json& id);

    // Whether "exit" came, and the status the program ends with: 0 after
    // shutdown, 1 without.
    bool Ended() const { return ended_; }
    int ExitCode() const { return shutdown_ ? 0 : 1; }

private:
    struct TDocument {
        std::int64_t Version = 0;
        std::shared_ptr<const TDocumentText> Text;
    };
    using TJson = nlohmann::json;

    void Request(const TJson& id, const std::string& method, const TJson& params);
    void Notification(const std::string& method, const TJson& params);
    TJson Dispatch(const std::string& method, const TJson& params);
    void SendError(const TJson& id, int code, const std::string& message);

    TJson Initialize(const TJson& params);
    void LoadKeywords(const TJson& options);
    void DidOpen(const TJson& params);
    void DidChange(const TJson& params);
    void DidClose(const TJson& params);
    void PublishProblem(const TCheckRequest& request, const std::optional<TStructureProblem>& problem);

    TJson DocumentSymbols(const TJson& params);
    TJson FoldingRanges(const TJson& params);
    // Written as JSON text into resultText_ (its numbers are too many for a tree).
    TJson SemanticTokens(const TJson& params, bool range);
    TJson Hover(const TJson& params);
    TJson Completion(const TJson& params);
    TJson Definition(const TJson& params);
    TJson References(const TJson& params);
    TJson WorkspaceSymbols(const TJson& params);

    const TDocument& DocumentOf(const TJson& params) const;
    // The (0-based line, byte column) of a client position in text, clamped to it.
    std::pair<int, std::size_t> BytePosition(const TDocumentText& text, const TJson& position) const;
    TJson ClientPosition(const TDocumentText& text, int line, std::size_t byte) const;
    TJson ClientRange(const TDocumentText& text, int line, std::size_t start, std::size_t length) const;
    // A place in a library file (0-based line, byte columns) as a Location;
    // texts read for it are kept in texts for the rest of the request.
    using TTexts = std::map<std::string, std::shared_ptr<const TDocumentText>>;
    TJson LocationOf(const TLibraryIndex& library, const std::string& file, int line, std::size_t start,
                     std::size_t length, TTexts& texts) const;
    // Throws the cancellation when the running request was taken back.
    void CheckCancelled() const;

    TLspOutput& output_;
    TLspOptions options_;
    TPositionEncoding encoding_ = peUtf16;
    bool initialized_ = false;
    bool shutdown_ = false;
    bool ended_ = false;
    TktRPLsyn syn_;
    std::map<std::string, TDocument> documents_;
    std::unique_ptr<TDiagnosticsChecker> checker_;
    TOpenLibraries libraries_{syn_};
    // The running request's result when its handler wrote it as JSON text.
    std::string resultText_;

    // Cancellation: ids taken back before their turn, and the running one.
    mutable std::mutex cancelMutex_;
    std::set<std::string> cancelled_;
    std::string running_;
    std::atomic<bool> runningCancelled_{false};
};

}  // namespace orbelin
