/*
 * Serves JSON-RPC messages. Handle sorts each into a request, a notification or an answer; Request
 * checks it against the initialize and shutdown order and routes it through Dispatch to a handler,
 * and every result or error goes back through output_. Open documents are shared text snapshots,
 * replaced whole on each change and passed to libraries_ and to the diagnostics checker, whose
 * findings come back through PublishProblem. Cancel may run on another thread: it flags the
 * running request under cancelMutex_, and handlers poll runningCancelled_. Positions are converted
 * between the client's UTF-8 or UTF-16 columns and byte columns, and names taken from the text are
 * sent as UTF-8 converted from Latin-1.
 */
#include "lsp/LspServer.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <iostream>
#include <set>

#include "common/CaseFold.h"
#include "common/Latin1Utf8.h"
#include "common/ProgramVersion.h"
#include "common/Words.h"
#include "folding/FoldBlocks.h"
#include "highlighter/KeywordFileSearch.h"
#include "lsp/DocumentTokenSource.h"
#include "lsp/FileUri.h"
#include "library/LibraryFiles.h"
#include "structure/Definitions.h"

namespace orbelin {

namespace {

using TJson = nlohmann::json;

// An error answered to the request that caused it.
struct ERpcError : std::exception {
    ERpcError(int code, std::string message) : Code(code), Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    int Code;
    std::string Message;
};

// The running request was taken back.
struct ERequestCancelled : std::exception {
    const char* what() const noexcept override { return "The request was cancelled."; }
};

// Each Latin-1 byte becomes one or two UTF-8 bytes, so reserving the input size is a lower bound.
std::string Utf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    AppendLatin1AsUtf8(out, latin1);
    return out;
}

// Dumping keeps the id's JSON type in the key: the number 1 and the string "1" dump to different
// text, so cancelling one never hits the other.
std::string IdKey(const TJson& id) { return id.dump(); }

// Semantic tokens: the standard types the highlighter's kinds map to, and the
// language as a modifier.
enum TTokenType { ttKeyword, ttComment, ttString, ttNumber };
// The order must match TTokenType, since each token sends its type as the enum value, an index
// into this legend.
constexpr const char* kTokenTypes[] = {"keyword", "comment", "string", "number"};
// Bit flags: value 1 is bit 0, naming kTokenModifiers[0], and value 2 names kTokenModifiers[1].
enum TTokenModifier { tmRpl = 1, tmAssembler = 2 };
constexpr const char* kTokenModifiers[] = {"rpl", "assembler"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A decimal number (sign, digits, a fraction, an exponent) or, in assembler,
// a hexadecimal one written "#1F".
bool IsNumberWord(std::string_view w, bool assembler) {
    // A hex word holding any other byte returns false here; a lone "#" falls through to the
    // decimal test and fails there.
    if (assembler && w.size() > 1 && w[0] == '#')
        return std::all_of(w.begin() + 1, w.end(), IsHexDigit);
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '-' || w[i] == '+')) ++i;
    std::size_t digits = 0;
    while (i < w.size() && IsDigit(w[i])) ++i, ++digits;
    if (i < w.size() && w[i] == '.') {
        ++i;
        while (i < w.size() && IsDigit(w[i])) ++i, ++digits;
    }
    // Traces: "-1.5E3" passes its sign, two digits and the exponent, and ends at the size; ".5"
    // passes; "." and "+" have no digits and fail; "1E" fails below for its empty exponent.
    if (digits == 0) return false;
    if (i < w.size() && (w[i] == 'E' || w[i] == 'e')) {
        ++i;
        if (i < w.size() && (w[i] == '-' || w[i] == '+')) ++i;
        std::size_t exponent = 0;
        while (i < w.size() && IsDigit(w[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == w.size();
}

// The semantic type of a token, -1 for none (plain words, blanks).
int TokenTypeOf(int kind, std::string_view text) {
    // Words of the text kinds are sent only when they read as numbers, so ordinary names stay
    // unmarked.
    switch (kind) {
        case tkRplKey:
        case tkAsmKey:
            return ttKeyword;
        case tkRplComment:
        case tkAsmComment:
            return ttComment;
        case tkStringTxt:
            return ttString;
        case tkRplTxt:
        case tkAsmTxt:
            return IsNumberWord(text, kind == tkAsmTxt) ? ttNumber : -1;
        default:
            return -1;
    }
}

int TokenModifiersOf(int kind, int state) {
    // String text is one kind in both languages, so its modifier comes from the range state it was
    // scanned in.
    const bool assembler = kind == tkAsmKey || kind == tkAsmTxt || kind == tkAsmComment ||
                           (kind == tkStringTxt && TktRPLsyn::RangeOfState(state) == rsASM);
    return assembler ? tmAssembler : tmRpl;
}

// The ERpcError becomes an invalid-params answer in Request; in a notification it is only logged,
// since it derives from std::exception.
const TJson& Member(const TJson& object, const char* name) {
    if (!object.is_object()) throw ERpcError(ecInvalidParams, std::string("The parameters lack ") + name + ".");
    const auto it = object.find(name);
    if (it == object.end()) throw ERpcError(ecInvalidParams, std::string("The parameters lack ") + name + ".");
    return *it;
}

}  // namespace

TLspServer::TLspServer(TLspOutput& output, TLspOptions options) : output_(output), options_(std::move(options)) {}

TLspServer::~TLspServer() = default;

void TLspServer::Receive(std::string_view body) {
    // Parsing with exceptions off gives a discarded value on bad input; the error carries a null
    // id, since none can be read.
    TJson message = TJson::parse(body, nullptr, false);
    if (message.is_discarded()) {
        if (options_.Log) *options_.Log << "orbelin-lsp: a message that is not JSON\n";
        SendError(nullptr, ecParseError, "The message is not JSON.");
        return;
    }
    Handle(message);
}

void TLspServer::FramingProblem(const std::string& problem) {
    if (options_.Log) *options_.Log << "orbelin-lsp: a message was lost: " << problem << '\n';
    // No id can be recovered from a lost message, so the error carries null.
    SendError(nullptr, ecInvalidRequest, "A message was lost: " + problem + ".");
}

void TLspServer::Cancel(const TJson& id) {
    // Only integer and string ids count, matching the check in Handle; any other id is ignored.
    if (!id.is_number_integer() && !id.is_string()) return;
    const std::string key = IdKey(id);
    std::lock_guard lock(cancelMutex_);
    // If the request is running now, setting the flag lets its handler throw at its next check.
    // Otherwise the id is kept so Request can refuse it on arrival. Once the set holds 1024 ids it
    // is emptied whole, not trimmed by age.
    if (key == running_) {
        runningCancelled_ = true;
        return;
    }
    // Ids never seen again would pile up: a client cancelling requests it
    // never sent is kept to a bounded list.
    if (cancelled_.size() >= 1024) cancelled_.clear();
    cancelled_.insert(key);
}

void TLspServer::CheckCancelled() const {
    // Handlers call this at points where stopping is cheap; a set flag becomes ERequestCancelled,
    // which Request answers with ecRequestCancelled.
    if (runningCancelled_.load(std::memory_order_relaxed)) throw ERequestCancelled();
}

void TLspServer::SendError(const TJson& id, int code, const std::string& message) {
    output_.Send(TJson{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void TLspServer::Handle(const TJson& message) {
    if (!message.is_object()) {
        SendError(nullptr, ecInvalidRequest, "A message must be a JSON object.");
        return;
    }
    const auto method = message.find("method");
    const auto id = message.find("id");
    // A null or fractional id is not valid here, so a request carrying one is refused below.
    const bool validId = id != message.end() && (id->is_number_integer() || id->is_string());
    if (method == message.end() || !method->is_string()) {
        // A response: the server asks the client nothing, so none is awaited.
        if (id != message.end() && (message.contains("result") || message.contains("error"))) return;
        // A message with no method and no result or error is refused, echoing its id only if that
        // id is usable.
        SendError(validId ? *id : TJson(), ecInvalidRequest, "The message has no method.");
        return;
    }
    if (id != message.end() && !validId) {
        SendError(nullptr, ecInvalidRequest, "A request's id must be a number or a string.");
        return;
    }
    const auto params = message.find("params");
    const TJson noParams;
    // Without params, handlers see a null value, so Member throws for any field they need.
    const TJson& p = params != message.end() ? *params : noParams;
    if (validId)
        Request(*id, method->get<std::string>(), p);
    else
        Notification(method->get<std::string>(), p);
}

void TLspServer::Request(const TJson& id, const std::string& method, const TJson& params) {
    const std::string key = IdKey(id);
    {
        std::lock_guard lock(cancelMutex_);
        // A cancel that arrived first answers the request without running it; erasing the id lets
        // a later request reuse it.
        if (cancelled_.erase(key) != 0) {
            SendError(id, ecRequestCancelled, "The request was cancelled.");
            return;
        }
        // Marking the running id under the lock is what lets Cancel on the reader thread find it.
        running_ = key;
        runningCancelled_ = false;
    }
    // Clears the running id on every way out of this method, including the early error returns and
    // the catch blocks below.
    struct TDone {
        TLspServer& server;
        ~TDone() {
            std::lock_guard lock(server.cancelMutex_);
            server.running_.clear();
            server.runningCancelled_ = false;
        }
    } done{*this};

    // Order of checks: after shutdown every request is refused, before initialize everything but
    // initialize is refused, and initialize is accepted only once.
    if (shutdown_) return SendError(id, ecInvalidRequest, "The server is shut down.");
    if (!initialized_ && method != "initialize")
        return SendError(id, ecServerNotInitialized, "The server is not initialized.");
    if (initialized_ && method == "initialize")
        return SendError(id, ecInvalidRequest, "The server is initialized already.");
    TJson result;
    // Handlers that stream their result write it into resultText_ and return null; clearing first
    // keeps an earlier answer from leaking in.
    resultText_.clear();
    // ERpcError and bad_alloc are caught before std::exception, which they derive from, so each
    // keeps its own code. A JSON exception, such as get<std::string> on a number, is reported as
    // invalid parameters.
    try {
        result = Dispatch(method, params);
    } catch (const ERpcError& error) {
        return SendError(id, error.Code, error.Message);
    } catch (const ERequestCancelled& error) {
        return SendError(id, ecRequestCancelled, error.what());
    } catch (const TJson::exception& error) {
        return SendError(id, ecInvalidParams, std::string("Invalid parameters: ") + error.what());
    } catch (const std::bad_alloc&) {
        return SendError(id, ecInternalError, "There is not enough memory for this request.");
    } catch (const std::exception& error) {
        return SendError(id, ecInternalError, error.what());
    }
    if (!resultText_.empty()) {
        // The body is put together by hand around the streamed text, so a large token array is
        // never built as JSON values.
        std::string body = R"({"jsonrpc":"2.0","id":)" + id.dump() + R"(,"result":)";
        body += resultText_;
        body += '}';
        resultText_.clear();
        // The room stays for the next answer of its kind, unless it is large.
        if (resultText_.capacity() > (16u << 20)) resultText_ = std::string();
        output_.SendText(body);
        return;
    }
    output_.Send(TJson{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

TLspServer::TJson TLspServer::Dispatch(const std::string& method, const TJson& params) {
    if (method == "initialize") return Initialize(params);
    // shutdown only sets the flag and answers null; Request then refuses every later request, and
    // exit still arrives as a notification.
    if (method == "shutdown") {
        shutdown_ = true;
        return nullptr;
    }
    if (method == "textDocument/documentSymbol") return DocumentSymbols(params);
    if (method == "textDocument/foldingRange") return FoldingRanges(params);
    if (method == "textDocument/semanticTokens/full") return SemanticTokens(params, false);
    if (method == "textDocument/semanticTokens/range") return SemanticTokens(params, true);
    if (method == "textDocument/hover") return Hover(params);
    if (method == "textDocument/completion") return Completion(params);
    if (method == "textDocument/definition") return Definition(params);
    if (method == "textDocument/references") return References(params);
    if (method == "workspace/symbol") return WorkspaceSymbols(params);
    // An unknown method is answered with ecMethodNotFound through the ERpcError catch in Request.
    throw ERpcError(ecMethodNotFound, "Unknown method " + method + ".");
}

void TLspServer::Notification(const std::string& method, const TJson& params) {
    if (method == "exit") {
        // Only the flag is set; ServeLsp checks Ended after each message and ends the process.
        ended_ = true;
        return;
    }
    if (method == "$/cancelRequest") {
        // This is handled before the initialization check, so a cancel is honoured in any state.
        if (params.is_object() && params.contains("id")) Cancel(params["id"]);
        return;
    }
    // Before initialize a notification is dropped, and after shutdown.
    if (!initialized_ || shutdown_) return;
    // A notification has no id to answer, so a failing one, such as a change to a document not
    // open, is only logged.
    try {
        if (method == "textDocument/didOpen") return DidOpen(params);
        if (method == "textDocument/didChange") return DidChange(params);
        if (method == "textDocument/didClose") return DidClose(params);
    } catch (const std::exception& error) {
        if (options_.Log) *options_.Log << "orbelin-lsp: " << method << ": " << error.what() << '\n';
    }
    // Any other notification ("initialized", "$/setTrace", ...) needs nothing.
}

TLspServer::TJson TLspServer::Initialize(const TJson& params) {
    if (!params.is_object()) throw ERpcError(ecInvalidParams, "initialize needs parameters.");
    // The client's encodings, in its order of preference; UTF-16 when it names none.
    encoding_ = peUtf16;
    const TJson* encodings = nullptr;
    if (const auto c = params.find("capabilities"); c != params.end() && c->is_object())
        if (const auto g = c->find("general"); g != c->end() && g->is_object())
            if (const auto e = g->find("positionEncodings"); e != g->end() && e->is_array()) encodings = &*e;
    if (encodings) {
        // The first of utf-16 or utf-8 in the client's list wins, and other names are skipped:
        // ["utf-32","utf-8","utf-16"] picks UTF-8.
        for (const TJson& e : *encodings) {
            if (e == "utf-16") break;
            if (e == "utf-8") {
                encoding_ = peUtf8;
                break;
            }
        }
    }
    const auto options = params.find("initializationOptions");
    // Keyword files are looked up only when the server may read files.
    if (options_.ReadFiles) LoadKeywords(options != params.end() ? *options : TJson());
    // The checker is built only here, which is why notifications are dropped until initialize:
    // didOpen and didChange use it.
    checker_ = std::make_unique<TDiagnosticsChecker>(
        syn_, [this](const TCheckRequest& r, const std::optional<TStructureProblem>& p) { PublishProblem(r, p); },
        options_.CheckThread);
    initialized_ = true;

    TJson tokenTypes = TJson::array();
    for (const char* t : kTokenTypes) tokenTypes.push_back(t);
    TJson tokenModifiers = TJson::array();
    for (const char* m : kTokenModifiers) tokenModifiers.push_back(m);
    // A change value of 2 asks for incremental edits, the ranges that DidChange applies one by
    // one.
    return {
        {"capabilities",
         {{"positionEncoding", encoding_ == peUtf8 ? "utf-8" : "utf-16"},
          {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
          {"documentSymbolProvider", true},
          {"foldingRangeProvider", true},
          {"semanticTokensProvider",
           {{"legend", {{"tokenTypes", tokenTypes}, {"tokenModifiers", tokenModifiers}}},
            {"full", true},
            {"range", true}}},
          {"hoverProvider", true},
          {"completionProvider", {{"resolveProvider", false}}},
          {"definitionProvider", true},
          {"referencesProvider", true},
          {"workspaceSymbolProvider", true}}},
        {"serverInfo", {{"name", "orbelin-lsp"}, {"version", kProgramVersion}}}};
}

void TLspServer::LoadKeywords(const TJson& options) {
    std::string rpl = options_.RplKeys;
    std::string asmKeys = options_.AsmKeys;
    // Strings in initializationOptions override the configured names; a name still empty is then
    // searched for in the keyword folders.
    if (options.is_object()) {
        if (const auto r = options.find("rplKeys"); r != options.end() && r->is_string()) rpl = r->get<std::string>();
        if (const auto a = options.find("asmKeys"); a != options.end() && a->is_string())
            asmKeys = a->get<std::string>();
    }
    if (rpl.empty() || asmKeys.empty()) {
        const auto folders = KeywordSearchFolders();
        if (rpl.empty()) rpl = FindKeywordFile("rplkeys.tok", folders);
        if (asmKeys.empty()) asmKeys = FindKeywordFile("asmkeys.tok", folders);
    }
    // What the highlighter would show the user ("File rplkeys.tok not
    // Found!") goes to the log; the server goes on without those keywords.
    struct TLogSink final : TMessageSink {
        std::ostream* log;
        void ShowMessage(const std::string& text) override {
            if (log) *log << "orbelin-lsp: " << text << '\n';
        }
    } sink;
    sink.log = options_.Log;
    // The sink is a local, so it is attached only while the files load and detached before it goes
    // away.
    syn_.SetMessageSink(&sink);
    // A setter that throws is reported like the highlighter's own messages, so a failure in one
    // file still lets the other load.
    const auto load = [&](const std::string& name, auto setter) {
        try {
            setter(name);
        } catch (const std::exception& error) {
            sink.ShowMessage(error.what());
        }
    };
    load(asmKeys, [&](const std::string& n) { syn_.SetAsmFile(n); });
    load(rpl, [&](const std::string& n) { syn_.SetRplFile(n); });
    syn_.SetMessageSink(nullptr);
}

void TLspServer::DidOpen(const TJson& params) {
    const TJson& doc = Member(params, "textDocument");
    const std::string uri = Member(doc, "uri").get<std::string>();
    // Taken whole or not at all: a message without its text opens nothing.
    TDocument opened;
    const auto version = doc.find("version");
    if (version != doc.end() && version->is_number_integer()) opened.Version = version->get<std::int64_t>();
    // Member throws here, before documents_ changes, if text is missing, and get throws if it is
    // not a string.
    opened.Text = std::make_shared<const TDocumentText>(TDocumentText::FromUtf8(Member(doc, "text").get<std::string>()));
    // Opening a URI that is already open replaces its entry.
    TDocument& d = documents_[uri] = std::move(opened);
    // The library set gets a file path only when files may be read and the URI names a local file;
    // otherwise it gets an empty path.
    libraries_.SetText(uri, options_.ReadFiles ? PathOfUri(uri).value_or(std::string()) : std::string(), d.Text);
    // The checker receives the shared snapshot, not a copy, so later edits never change what it
    // reads.
    checker_->Request({uri, d.Version, d.Text});
}

void TLspServer::DidChange(const TJson& params) {
    const TJson& doc = Member(params, "textDocument");
    const std::string uri = Member(doc, "uri").get<std::string>();
    const auto it = documents_.find(uri);
    if (it == documents_.end()) throw ERpcError(ecInvalidParams, "a change of a document not open: " + uri);
    TDocument& d = it->second;
    // The changes are applied to a copy, so that a check of the old text
    // reads on undisturbed; the copy shares every chunk not changed.
    auto text = std::make_shared<TDocumentText>(*d.Text);
    // Changes apply in order, each against the text the previous one left.
    for (const TJson& change : Member(params, "contentChanges")) {
        const std::string& inserted = Member(change, "text").get_ref<const std::string&>();
        const auto range = change.find("range");
        // A change without a range replaces the whole text.
        if (range == change.end()) {
            *text = TDocumentText::FromUtf8(inserted);
            continue;
        }
        auto from = BytePosition(*text, Member(*range, "start"));
        auto to = BytePosition(*text, Member(*range, "end"));
        // An end before its start is swapped rather than refused.
        if (to < from) std::swap(from, to);
        text->Replace(from.first, from.second, to.first, to.second, inserted);
    }
    if (const auto v = doc.find("version"); v != doc.end() && v->is_number_integer()) d.Version = v->get<std::int64_t>();
    // The document switches to the new text only after every change has applied; if one throws,
    // the old text and version stay.
    d.Text = std::move(text);
    libraries_.SetText(uri, options_.ReadFiles ? PathOfUri(uri).value_or(std::string()) : std::string(), d.Text);
    checker_->Request({uri, d.Version, d.Text});
}

void TLspServer::DidClose(const TJson& params) {
    const std::string uri = Member(Member(params, "textDocument"), "uri").get<std::string>();
    // Closing a URI that is not open does nothing, not even sending the empty diagnostics.
    if (documents_.erase(uri) == 0) return;
    libraries_.Close(uri);
    checker_->Forget(uri);
    // An empty list clears whatever the client still shows for the file.
    output_.Send(TJson{{"jsonrpc", "2.0"},
                       {"method", "textDocument/publishDiagnostics"},
                       {"params", {{"uri", uri}, {"diagnostics", TJson::array()}}}});
}

void TLspServer::PublishProblem(const TCheckRequest& request, const std::optional<TStructureProblem>& problem) {
    TJson diagnostics = TJson::array();
    if (problem) {
        const TDelimiterPlace& at = problem->At;
        // The checker reports at most one problem; no problem sends an empty list, clearing the
        // earlier one. At.Line is 1-based, and severity 1 marks an error.
        diagnostics.push_back({{"range", ClientRange(*request.Text, at.Line - 1, static_cast<std::size_t>(at.Start),
                                                     static_cast<std::size_t>(at.Length))},
                               {"severity", 1},
                               {"source", "orbelin"},
                               {"message", Utf8(problem->Text)}});
    }
    // The version is that of the text checked, not of the document now open.
    output_.Send(TJson{{"jsonrpc", "2.0"},
                       {"method", "textDocument/publishDiagnostics"},
                       {"params", {{"uri", request.Uri}, {"version", request.Version}, {"diagnostics", diagnostics}}}});
}

const TLspServer::TDocument& TLspServer::DocumentOf(const TJson& params) const {
    const std::string& uri = Member(Member(params, "textDocument"), "uri").get_ref<const std::string&>();
    const auto it = documents_.find(uri);
    if (it == documents_.end()) throw ERpcError(ecInvalidParams, "The document " + uri + " is not open.");
    return it->second;
}

std::pair<int, std::size_t> TLspServer::BytePosition(const TDocumentText& text, const TJson& position) const {
    const std::int64_t line = Member(position, "line").get<std::int64_t>();
    const std::int64_t character = Member(position, "character").get<std::int64_t>();
    // A line past the end stands for the end of the text.
    if (line >= text.LineCount()) {
        const int last = text.LineCount() - 1;
        return {last, text.Line(last).Text.size()};
    }
    // A negative line is clamped to 0, and the character is turned into a byte column by the
    // cursor in the negotiated encoding.
    const int n = static_cast<int>(std::max<std::int64_t>(line, 0));
    TColumnCursor cursor(text.Line(n), encoding_);
    return {n, cursor.ByteColumn(character)};
}

TLspServer::TJson TLspServer::ClientPosition(const TDocumentText& text, int line, std::size_t byte) const {
    // Clamping keeps a line outside the text on its first or last line instead of reading past it.
    line = std::clamp(line, 0, text.LineCount() - 1);
    TColumnCursor cursor(text.Line(line), encoding_);
    return {{"line", line}, {"character", cursor.ClientColumn(byte)}};
}

TLspServer::TJson TLspServer::ClientRange(const TDocumentText& text, int line, std::size_t start,
                                          std::size_t length) const {
    // Both ends lie on one line and are converted from bytes with the same cursor; start + length
    // is the end byte.
    line = std::clamp(line, 0, text.LineCount() - 1);
    TColumnCursor cursor(text.Line(line), encoding_);
    const std::int64_t from = cursor.ClientColumn(start);
    const std::int64_t to = cursor.ClientColumn(start + length);
    return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

TLspServer::TJson TLspServer::DocumentSymbols(const TJson& params) {
    const TDocument& d = DocumentOf(params);
    // The stop flag makes the scan end early on a cancel; CheckCancelled after it turns a
    // cut-short list into a cancel answer instead of a partial one.
    TDocumentTokenSource source(*d.Text, syn_, &runningCancelled_);
    const std::vector<TDefinition> definitions = ListDefinitions(source);
    CheckCancelled();
    TJson symbols = TJson::array();
    for (const TDefinition& def : definitions) {
        // Definitions are 1-based in line and column, and the range covers only the name. Kind 12
        // is the protocol's Function.
        const TJson range = ClientRange(*d.Text, def.Line - 1, static_cast<std::size_t>(def.Column - 1), def.Name.size());
        symbols.push_back({{"name", Utf8(def.Name)},
                           {"detail", Utf8(def.Comment)},
                           {"kind", 12},
                           {"range", range},
                           {"selectionRange", range}});
    }
    return symbols;
}

TLspServer::TJson TLspServer::FoldingRanges(const TJson& params) {
    const TDocument& d = DocumentOf(params);
    TDocumentTokenSource source(*d.Text, syn_, &runningCancelled_);
    const std::vector<TFoldBlock> blocks = FindFoldBlocks(source);
    CheckCancelled();
    TJson ranges = TJson::array();
    for (const TFoldBlock& b : blocks) {
        // The window hides the lines after the first up to the closing line,
        // which stays visible: so does the client.
        TJson range = {{"startLine", b.First - 1}, {"endLine", b.Last - 2}};
        if (b.Comment()) range["kind"] = "comment";
        ranges.push_back(std::move(range));
    }
    return ranges;
}

TLspServer::TJson TLspServer::SemanticTokens(const TJson& params, bool range) {
    const TDocument& d = DocumentOf(params);
    const TDocumentText& text = *d.Text;
    int first = 0;
    int last = text.LineCount() - 1;
    // A range request still covers whole lines: only the line of each end is used.
    if (range) {
        const TJson& r = Member(params, "range");
        first = BytePosition(text, Member(r, "start")).first;
        last = BytePosition(text, Member(r, "end")).first;
        if (last < first) std::swap(first, last);
    }
    TDocumentTokenSource states(text, syn_, &runningCancelled_);
    // StateAt is 1-based, hence first + 1; the state is then carried line by line below.
    int state = states.StateAt(first + 1);
    // {"data":[...]}: five numbers a token, written as they come.
    std::string& out = resultText_;
    // The buffer is the member, so its reserved room is kept across requests; Request releases it
    // past 16 MiB.
    out.reserve(1 << 20);
    out = R"({"data":[)";
    bool firstToken = true;
    const auto put = [&](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t e) {
        // Room for five values of up to 21 characters each, plus five commas.
        char buffer[5 * 21 + 5];
        char* p = buffer;
        if (!firstToken) *p++ = ',';
        firstToken = false;
        for (const std::int64_t value : {a, b, c, d, e}) {
            // Puts a comma between values; the first value already follows the separating comma
            // written above.
            if (p != buffer && p[-1] != ',') *p++ = ',';
            p = std::to_chars(p, buffer + sizeof buffer, value).ptr;
        }
        out.append(buffer, p);
    };
    std::int64_t previousLine = 0;
    std::int64_t previousStart = 0;
    for (int n = first; n <= last; ++n) {
        if ((n & 1023) == 0) CheckCancelled();
        const TLineView line = text.Line(n);
        TColumnCursor cursor(line, encoding_);
        // The highlighter is shared, so each line starts from the state the previous line ended
        // in.
        syn_.RestoreState(state);
        ForEachToken(syn_, line.Text, n, [&](const TScannedToken& t) {
            const std::string_view word = line.Text.substr(static_cast<std::size_t>(t.Start),
                                                           static_cast<std::size_t>(t.Length));
            const int type = TokenTypeOf(t.Kind, word);
            if (type < 0) return;
            const std::int64_t start = cursor.ClientColumn(static_cast<std::size_t>(t.Start));
            const std::int64_t end = cursor.ClientColumn(static_cast<std::size_t>(t.Start + t.Length));
            const std::int64_t deltaLine = n - previousLine;
            put(deltaLine, deltaLine == 0 ? start - previousStart : start, end - start, type,
                TokenModifiersOf(t.Kind, t.State));
            previousLine = n;
            previousStart = start;
        });
        state = syn_.LineState();
    }
    // A cancel during the last stretch of lines also discards the partial data.
    CheckCancelled();
    out += "]}";
    // Null with resultText_ filled tells Request to send the streamed text.
    return nullptr;
}

TLspServer::TJson TLspServer::Hover(const TJson& params) {
    const TDocument& d = DocumentOf(params);
    const auto [line, byte] = BytePosition(*d.Text, Member(params, "position"));
    const std::string_view text = d.Text->Line(line).Text;
    // WordAt takes a 1-based column and returns a view into text, so the pointer difference is the
    // word's byte start.
    const std::string_view word = WordAt(text, static_cast<int>(byte) + 1);
    if (word.empty()) return nullptr;
    const std::size_t start = static_cast<std::size_t>(word.data() - text.data());
    const std::string& uri = Member(Member(params, "textDocument"), "uri").get_ref<const std::string&>();
    TLibraryIndex& library = libraries_.LibraryOf(uri);
    std::string value;
    for (const TLibraryDefinition& place : library.DefinitionsOf(word)) {
        // Each definition shows its name, its comment when present, and file:line; several are
        // separated by a blank line.
        if (!value.empty()) value += "\n\n";
        // An empty File means the current document, and only the last path segment is shown.
        std::string file = place.File.empty() ? uri : place.File;
        if (const std::size_t slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
        value += Utf8(place.Definition.Name);
        if (!place.Definition.Comment.empty()) value += " " + Utf8(place.Definition.Comment);
        value += "\n" + Utf8(file) + ":" + std::to_string(place.Definition.Line);
    }
    if (value.empty()) {
        // With no definition, the word is looked up as an RPL keyword, then as an assembler one;
        // anything else gets no hover.
        if (syn_.IsRplKeyword(word))
            value = Utf8(word) + "\nRPL keyword";
        else if (syn_.IsAsmKeyword(word))
            value = Utf8(word) + "\nassembler keyword";
        else
            return nullptr;
    }
    return {{"contents", {{"kind", "plaintext"}, {"value", value}}},
            {"range", ClientRange(*d.Text, line, start, word.size())}};
}

TLspServer::TJson TLspServer::Completion(const TJson& params) {
    const TDocument& d = DocumentOf(params);
    const auto [line, byte] = BytePosition(*d.Text, Member(params, "position"));
    const std::string_view text = d.Text->Line(line).Text;
    // The prefix is the run of word bytes left of the caret, folded for comparison.
    std::size_t start = byte;
    while (start > 0 && IsWordByte(text[start - 1])) --start;
    const std::string prefix = FoldCase(text.substr(start, byte - start));
    // Assembler keywords where the caret stands in an assembler block.
    TDocumentTokenSource source(*d.Text, syn_);
    // This starts from the line's start range; the walk below then takes the range of each token
    // that begins before the caret.
    TRangeState range = TktRPLsyn::RangeOfState(source.StateAt(line + 1));
    struct TRangeAt final : TTokenVisitor {
        std::size_t byte;
        TRangeState* range;
        bool Token(const TSourceToken& t) override {
            // Returning false at the first token at or past the caret ends the walk, leaving the
            // range of the last token before it.
            if (static_cast<std::size_t>(t.Start) >= byte) return false;
            *range = t.Range;
            return true;
        }
    } at;
    at.byte = byte;
    at.range = &range;
    source.Walk(line + 1, line + 1, at);
    const bool assembler = range == rsASM;

    // The edit replaces the typed prefix with the whole label.
    const TJson editRange = ClientRange(*d.Text, line, start, byte - start);
    TJson items = TJson::array();
    std::set<std::string> seen;
    const auto add = [&](const std::string& label, int kind, const std::string& detail) {
        // Labels are added once, and library names come first, so a keyword spelled the same is
        // skipped. Kind 3 is the protocol's Function and 14 its Keyword.
        if (!seen.insert(label).second) return;
        TJson item = {{"label", Utf8(label)}, {"kind", kind}, {"textEdit", {{"range", editRange}, {"newText", Utf8(label)}}}};
        if (!detail.empty()) item["detail"] = Utf8(detail);
        items.push_back(std::move(item));
    };
    // rfind at position 0 tests for a prefix; an empty prefix matches every name.
    const auto startsWithPrefix = [&](std::string_view name) { return FoldCase(name).rfind(prefix, 0) == 0; };
    const std::string& uri = Member(Member(params, "textDocument"), "uri").get_ref<const std::string&>();
    for (const TLibraryDefinition& name : libraries_.LibraryOf(uri).Names())
        if (startsWithPrefix(name.Definition.Name)) add(name.Definition.Name, 3, name.Definition.Comment);
    const TKeywordList& keys = assembler ? syn_.AsmKeys() : syn_.RplKeys();
    for (std::size_t i = 0; i < keys.Count(); ++i)
        if (startsWithPrefix(keys[i])) add(keys[i], 14, assembler ? "assembler keyword" : "RPL keyword");
    return {{"isIncomplete", false}, {"items", std::move(items)}};
}

TLspServer::TJson TLspServer::LocationOf(const TLibraryIndex& library, const std::string& file, int line,
                                         std::size_t start, std::size_t length, TTexts& texts) const {
    const std::string uri = libraries_.UriOf(library, file);
    // texts caches each file's text for the call, so many locations in one file read it only once.
    auto it = texts.find(file);
    if (it == texts.end()) it = texts.emplace(file, libraries_.TextOf(library, file)).first;
    // A file that cannot be read now: its bytes are the client's columns in UTF-16.
    if (!it->second)
        return {{"uri", uri},
                {"range",
                 {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", start + length}}}}}};
    return {{"uri", uri}, {"range", ClientRange(*it->second, line, start, length)}};
}

TLspServer::TJson TLspServer::Definition(const TJson& params) {
    const std::string& uri = Member(Member(params, "textDocument"), "uri").get_ref<const std::string&>();
    const TDocument& d = DocumentOf(params);
    const auto [line, byte] = BytePosition(*d.Text, Member(params, "position"));
    TLibraryIndex& library = libraries_.LibraryOf(uri);
    // On the name of an INCLUDE: the file it names.
    if (const auto path = options_.ReadFiles ? PathOfUri(uri) : std::nullopt) {
        // IncludeAt takes a 1-based line and column; this branch runs only when files may be read
        // and the URI names a local file.
        const std::string included =
            library.IncludeAt(LibraryPath(*path), line + 1, static_cast<int>(byte) + 1);
        // A non-empty result jumps to the start of the included file.
        if (!included.empty())
            return TJson::array({{{"uri", libraries_.UriOf(library, included)},
                                  {"range", {{"start", {{"line", 0}, {"character", 0}}},
                                             {"end", {{"line", 0}, {"character", 0}}}}}}});
    }
    const std::string_view text = d.Text->Line(line).Text;
    const std::string_view word = WordAt(text, static_cast<int>(byte) + 1);
    if (word.empty()) return nullptr;
    TTexts texts;
    TJson locations = TJson::array();
    for (const TLibraryDefinition& def : library.DefinitionsOf(word))
        locations.push_back(LocationOf(library, def.File, def.Definition.Line - 1,
                                       static_cast<std::size_t>(def.Definition.Column - 1), def.Definition.Name.size(),
                                       texts));
    // With no definitions the answer is null rather than an empty array.
    if (locations.empty()) return nullptr;
    return locations;
}

TLspServer::TJson TLspServer::References(const TJson& params) {
    const std::string& uri = Member(Member(params, "textDocument"), "uri").get_ref<const std::string&>();
    const TDocument& d = DocumentOf(params);
    const auto [line, byte] = BytePosition(*d.Text, Member(params, "position"));
    const std::string_view text = d.Text->Line(line).Text;
    const std::string_view word = WordAt(text, static_cast<int>(byte) + 1);
    // Off any word, the answer is an empty list.
    if (word.empty()) return TJson::array();
    // includeDeclaration defaults to true; when it is false, places flagged as definitions are
    // left out.
    bool declarations = true;
    if (const auto c = params.find("context"); c != params.end() && c->is_object())
        declarations = c->value("includeDeclaration", true);
    TLibraryIndex& library = libraries_.LibraryOf(uri);
    TTexts texts;
    TJson locations = TJson::array();
    for (const TLibraryPlace& place : library.UsesOf(word)) {
        CheckCancelled();
        if (place.Definition && !declarations) continue;
        // Each place is given the length of the word under the caret.
        locations.push_back(
            LocationOf(library, place.File, place.Line - 1, static_cast<std::size_t>(place.Column - 1), word.size(), texts));
    }
    return locations;
}

TLspServer::TJson TLspServer::WorkspaceSymbols(const TJson& params) {
    const std::string query = params.is_object() ? params.value("query", std::string()) : std::string();
    // The query comes as UTF-8; names are compared as the text's bytes.
    const std::string filter = FoldCase(TDocumentText::FromUtf8(query).Line(0).Text);
    TJson symbols = TJson::array();
    std::set<std::string> seen;
    // texts is kept per library because TextOf reads through the library it is given.
    for (TLibraryIndex* library : libraries_.All()) {
        TTexts texts;
        for (const TLibraryDefinition& def : library->AllDefinitions()) {
            CheckCancelled();
            if (FoldCase(def.Definition.Name).find(filter) == std::string::npos) continue;
            const std::string uri = libraries_.UriOf(*library, def.File);
            // A definition reached through more than one library has the same uri, line and
            // column, so it is listed once.
            if (!seen.insert(uri + ":" + std::to_string(def.Definition.Line) + ":" + std::to_string(def.Definition.Column))
                     .second)
                continue;
            symbols.push_back({{"name", Utf8(def.Definition.Name)},
                               {"kind", 12},
                               {"location", LocationOf(*library, def.File, def.Definition.Line - 1,
                                                       static_cast<std::size_t>(def.Definition.Column - 1),
                                                       def.Definition.Name.size(), texts)}});
        }
    }
    return symbols;
}

}  // namespace orbelin
