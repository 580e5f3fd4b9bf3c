// orbelin-lsp driven through a pipe as a language client drives it: the
// protocol's life (initialize, shutdown, exit), what it answers about a
// document, positions in both encodings, and the inputs that must never
// crash or hang it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "LspClient.h"
#include "TempFolder.h"

#ifdef ORBELIN_LSP_EXE

namespace orbelin {
namespace {

using testing::TJson;
using testing::TLspClient;
using testing::TTempFolder;
using testing::ReadBytes;
using testing::WriteBytes;

// Builds an LSP position. Both numbers count from zero, and the character counts in the encoding
// the server negotiated, so the same character can have different columns under utf-16 and utf-8.
TJson Pos(int line, int character) { return {{"line", line}, {"character", character}}; }
// Builds an LSP range whose end is exclusive. For example, Range(0, 12, 0, 15) covers the three
// characters at columns 12, 13 and 14 of the first line.
TJson Range(int l0, int c0, int l1, int c1) { return {{"start", Pos(l0, c0)}, {"end", Pos(l1, c1)}}; }
// Frames a body the way TLspClient::Send does, except that the body is sent as given. This lets
// tests send bodies that are not valid JSON, such as a truncated object or invalid UTF-8. The
// length counts bytes, so Framed("{}") gives "Content-Length: 2\r\n\r\n{}".
std::string Framed(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

// Each test gets its own temporary folder. The server runs with that folder as its working
// directory and root, so relative names like "rpl.tok" and "defs.h" resolve inside it.
class LspServer : public ::testing::Test {
protected:
    // Writes one keyword per line. The completion test expects DUP and DUPDUP, but not DROP, for
    // the prefix "DU". It also expects GOSUB and GOTO, but not A=DAT0, for "GO" inside CODE.
    void SetUp() override {
        WriteBytes(dir.Path() / "rpl.tok", "DUP\nDROP\nSWAP\nDUPDUP\nINCLUDE\n");
        WriteBytes(dir.Path() / "asm.tok", "GOSUB\nGOTO\nA=DAT0\n");
    }
    // Appending an empty name to a folder path gives a trailing separator. So Uri("") is the
    // folder's URI ending in "/", and the references test strips exactly that prefix to leave bare
    // names like "defs.h".
    std::string Uri(const std::string& name) const { return "file://" + (dir.Path() / name).string(); }
    // Launches the server without initializing it. Its standard error goes to stderr.txt in the
    // test folder.
    std::unique_ptr<TLspClient> Start() {
        return std::make_unique<TLspClient>(ORBELIN_LSP_EXE, dir.Path(), dir.Path() / "stderr.txt");
    }
    // Starts the server and initializes it; encodings as the client offers them
    // (none: the field is left out).
    std::unique_ptr<TLspClient> Started(const std::vector<std::string>& encodings = {}) {
        auto client = Start();
        // Leaves general.positionEncodings out entirely when no encodings are given. This way the
        // default case tests a client that offers nothing, not one that offers an empty list.
        TJson capabilities = TJson::object();
        if (!encodings.empty()) capabilities["general"]["positionEncodings"] = encodings;
        // Keeps the whole answer message, not just its result, so tests read
        // initialized["result"]["capabilities"]. The initialization options name the keyword files
        // relative to the folder.
        initialized = client->Call("initialize", {{"processId", nullptr},
                                                  {"rootUri", Uri("")},
                                                  {"capabilities", capabilities},
                                                  {"initializationOptions", {{"rplKeys", "rpl.tok"}, {"asmKeys", "asm.tok"}}}});
        // The initialized notification follows the initialize answer and comes before any document
        // is opened, which is the order the protocol requires.
        client->Notify("initialized", TJson::object());
        return client;
    }
    // The version defaults to 1, which is the version the diagnostics tests later pass to
    // DiagnosticsOf.
    void Open(TLspClient& client, const std::string& name, const std::string& text, int version = 1) {
        client.Notify("textDocument/didOpen",
                      {{"textDocument", {{"uri", Uri(name)}, {"languageId", "sysrpl"}, {"version", version}, {"text", text}}}});
    }
    // Sends exactly one ranged (incremental) change. The server must advertise incremental sync,
    // which is textDocument sync change kind 2.
    void Change(TLspClient& client, const std::string& name, int version, const TJson& range, const std::string& text) {
        client.Notify("textDocument/didChange", {{"textDocument", {{"uri", Uri(name)}, {"version", version}}},
                                                 {"contentChanges", TJson::array({{{"range", range}, {"text", text}}})}});
    }
    TJson Doc(const std::string& name) const { return {{"uri", Uri(name)}}; }
    // Gives the parameter shape shared by hover, completion, definition and references: a document
    // plus one position.
    TJson At(const std::string& name, int line, int character) const {
        return {{"textDocument", Doc(name)}, {"position", Pos(line, character)}};
    }

    TTempFolder dir{"orbelin-lsp"};
    // Overwritten by every call to Started. In a loop it therefore always holds the answer of the
    // server started last.
    TJson initialized;
};

// --- The protocol's life ---------------------------------------------------

TEST_F(LspServer, AnswersNothingBeforeInitializeAndEndsCleanlyAfterShutdown) {
    auto client = Start();
    // The first request is sent before initialize, and the server must refuse it with the
    // not-initialized code rather than answer or hang.
    const TJson early = client->Call("textDocument/hover", {{"textDocument", {{"uri", Uri("a.s")}}}, {"position", Pos(0, 0)}});
    EXPECT_EQ(early["error"]["code"], -32002);
    // An empty capabilities object offers no encodings, so the server falls back to utf-16.
    const TJson init = client->Call("initialize", {{"capabilities", TJson::object()}});
    const TJson& caps = init["result"]["capabilities"];
    EXPECT_EQ(caps["positionEncoding"], "utf-16");
    EXPECT_EQ(caps["textDocumentSync"]["change"], 2);
    EXPECT_TRUE(caps["semanticTokensProvider"]["range"].get<bool>());
    EXPECT_EQ(init["result"]["serverInfo"]["name"], "orbelin-lsp");
    // A second initialize is refused as an invalid request. The same code refuses hover after
    // shutdown.
    EXPECT_EQ(client->Call("initialize", {{"capabilities", TJson::object()}})["error"]["code"], -32600);
    EXPECT_EQ(client->Call("shutdown", nullptr)["result"], nullptr);
    EXPECT_EQ(client->Call("textDocument/hover", TJson::object())["error"]["code"], -32600);
    // Ending with status 0 requires shutdown to come before exit. The next test shows the status-1
    // paths.
    client->Notify("exit", nullptr);
    EXPECT_EQ(client->ExitStatus(), 0);
}

TEST_F(LspServer, ExitWithoutShutdownOrEndOfInputEndsWithStatusOne) {
    auto client = Started();
    client->Notify("exit", nullptr);
    EXPECT_EQ(client->ExitStatus(), 1);
    // A second server, because the first has already ended. Closing its input is seen by the
    // server as end of stream, and without a prior shutdown this also ends with status 1.
    auto second = Started();
    second->CloseInput();
    EXPECT_EQ(second->ExitStatus(), 1);
}

// The server takes the first offered encoding it supports, which is utf-8 or utf-16, and otherwise
// falls back to utf-16. For example, {"utf-32", "utf-8"} skips utf-32 and picks utf-8, while
// {"utf-32"} alone gives utf-16.
TEST_F(LspServer, NegotiatesThePositionEncoding) {
    struct TCase {
        std::vector<std::string> offered;
        const char* chosen;
    };
    const TCase cases[] = {
        {{}, "utf-16"},
        {{"utf-16"}, "utf-16"},
        {{"utf-8", "utf-16"}, "utf-8"},
        {{"utf-16", "utf-8"}, "utf-16"},
        {{"utf-32", "utf-8"}, "utf-8"},
        {{"utf-32"}, "utf-16"},
    };
    for (const TCase& c : cases) {
        // Each case starts a fresh server, since encodings can only be negotiated once per server.
        auto client = Started(c.offered);
        // Streams the size of the offered list so a failure can be traced back to its case.
        EXPECT_EQ(initialized["result"]["capabilities"]["positionEncoding"], c.chosen) << c.offered.size();
    }
}

// --- Bad input ---------------------------------------------------------------

TEST_F(LspServer, BadMessagesAreAnsweredWithErrorsAndTheServerGoesOn) {
    struct TCase {
        const char* what;
        std::string bytes;
        // 0 marks the one case whose error comes back under the request's own id, because that
        // message was a well-formed request.
        int code;  // of the error answered without an id
    };
    const TCase cases[] = {
        {"malformed JSON", Framed("{\"a\": 1,"), -32700},
        {"not an object", Framed("[1,2,3]"), -32600},
        {"no method", Framed("{\"jsonrpc\":\"2.0\"}"), -32600},
        {"no Content-Length", "Content-Type: application/json\r\n\r\n{\"jsonrpc\":\"2.0\"}", -32600},
        {"a Content-Length that is no number", "Content-Length: ten\r\n\r\n{}", -32600},
        {"a negative Content-Length", "Content-Length: -5\r\n\r\n{}", -32600},
        {"a header line without a colon", "Content-Length 5\r\n\r\n{}", -32600},
        {"a short Content-Length", "Content-Length: 4\r\n\r\n{\"jsonrpc\":\"2.0\"}", -32700},
        {"an empty body", "Content-Length: 0\r\n\r\n", -32700},
        {"a header of 100 KB", std::string(100000, 'x'), -32600},
        {"a bad id", Framed(R"({"jsonrpc":"2.0","id":[1],"method":"shutdown"})"), -32600},
        {"invalid UTF-8", Framed("\"\xff\xfe\x80\""), -32700},
        {"a request without params", Framed(R"({"jsonrpc":"2.0","id":"x","method":"textDocument/hover"})"), 0},
    };
    // A single server receives every case in turn, so each case also checks that the previous bad
    // input left nothing behind.
    auto client = Started();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        client->SendRaw(c.bytes);
        if (c.code != 0) {
            // WaitFor sets aside messages that do not match, such as diagnostics, so only an error
            // is taken here. Its id is null because no request id could be read from the bad
            // message.
            const TJson error = client->WaitFor([](const TJson& m) { return m.contains("error"); });
            EXPECT_EQ(error["id"], nullptr);
            EXPECT_EQ(error["error"]["code"], c.code);
        } else {
            EXPECT_EQ(client->WaitFor([](const TJson& m) { return m.value("id", TJson()) == "x"; })["error"]["code"],
                      -32602);
        }
        // The stream is in step again: the next request is answered.
        const TJson answer = client->Call("workspace/symbol", {{"query", ""}});
        // Streams the full answer on failure. An error object instead of an array would mean the
        // stream was out of step.
        EXPECT_TRUE(answer["result"].is_array()) << answer.dump();
    }
    // The remaining checks use well-formed requests: an unknown method gets -32601, and missing,
    // ill-typed or unknown-document parameters get -32602.
    EXPECT_EQ(client->Call("no/such/method", TJson::object())["error"]["code"], -32601);
    EXPECT_EQ(client->Call("textDocument/hover", {{"position", Pos(0, 0)}})["error"]["code"], -32602);
    EXPECT_EQ(client->Call("textDocument/hover", At("not-open.s", 0, 0))["error"]["code"], -32602);
    EXPECT_EQ(client->Call("textDocument/hover", {{"textDocument", Doc("x")}, {"position", "here"}})["error"]["code"],
              -32602);
    // A document opened without its text is not open.
    client->Notify("textDocument/didOpen", {{"textDocument", {{"uri", Uri("a.s")}, {"version", "one"}}}});
    // The didOpen above carries no text and gives a string as its version, so the document never
    // opened and completion on it fails like on any unknown document.
    EXPECT_EQ(client->Call("textDocument/completion", At("a.s", 0, 0))["error"]["code"], -32602);
    // A null result from shutdown shows the server survived everything above.
    EXPECT_EQ(client->Call("shutdown", nullptr)["result"], nullptr);
}

TEST_F(LspServer, AMessageAnnouncedTooLargeIsPassedOverWithoutTakingItsMemory) {
    // The announced length is 2^40, followed by only a few body bytes.
    auto client = Started();
    // 2^40 bytes announced: the server says so and passes over what comes.
    client->SendRaw("Content-Length: 1099511627776\r\n\r\n{\"jsonrpc\":");
    // The error must arrive before the body does, so the server cannot be waiting for those bytes.
    const TJson error = client->WaitFor([](const TJson& m) { return m.contains("error"); });
    EXPECT_EQ(error["error"]["code"], -32600);
    client->CloseInput();
    // Status 1, not 0, because no shutdown was sent. Returning within the deadline shows that end
    // of input ended the skipping.
    EXPECT_EQ(client->ExitStatus(), 1);
}

TEST_F(LspServer, PositionsPastTheEndAreClampedToTheText) {
    auto client = Started();
    Open(*client, "a.s", "xNAME FOO\n:: FOO ;");
    Change(*client, "a.s", 2, Range(1, 500, 9, 9), " DUP");
    Change(*client, "a.s", 3, Range(-4, -1, 0, 0), "( c ) ");
    const TJson symbols = client->Call("textDocument/documentSymbol", {{"textDocument", Doc("a.s")}});
    ASSERT_EQ(symbols["result"].size(), 1u);
    // FOO now starts after "( c ) " (6 characters) and "xNAME " (6 more), giving 12 to 15.
    EXPECT_EQ(symbols["result"][0]["selectionRange"], Range(0, 12, 0, 15));
    EXPECT_EQ(symbols["result"][0]["detail"], "( c )");
    // (40, 99) clamps to the end of ":: FOO ; DUP", column 12. A word that ends at the cursor
    // still counts, so this hovers DUP at 9 to 12.
    const TJson hover = client->Call("textDocument/hover", At("a.s", 40, 99));
    EXPECT_EQ(hover["result"]["contents"]["value"], "DUP\nRPL keyword");
    EXPECT_EQ(hover["result"]["range"], Range(1, 9, 1, 12));
}

TEST_F(LspServer, ACancelledRequestIsAnsweredAsCancelled) {
    auto client = Started();
    Open(*client, "a.s", "xNAME FOO\n");
    // The cancellation arrives before the request it names, so the server must remember the id
    // until that request comes.
    client->Notify("$/cancelRequest", {{"id", 1000}});
    // Sent with Send rather than Request so that the id can be chosen and then reused.
    client->Send({{"jsonrpc", "2.0"}, {"id", 1000}, {"method", "textDocument/semanticTokens/full"},
                  {"params", {{"textDocument", Doc("a.s")}}}});
    // -32800 is the protocol's request-cancelled code.
    EXPECT_EQ(client->Answer(1000)["error"]["code"], -32800);
    // The id is free again afterwards.
    client->Send({{"jsonrpc", "2.0"}, {"id", 1000}, {"method", "textDocument/semanticTokens/full"},
                  {"params", {{"textDocument", Doc("a.s")}}}});
    // The same id now gets a normal result, so the cancellation was used up by the first request.
    EXPECT_TRUE(client->Answer(1000)["result"]["data"].is_array());
}

// --- Text and positions ------------------------------------------------------

// The definition's name after characters of 1, 2, 3 and 4 UTF-8 bytes (the
// last two UTF-16 units): the server's columns name the same character in
// either encoding, after changes across line breaks too.
TEST_F(LspServer, IncrementalChangesKeepEveryColumnOnTheClientsCharacter) {
    struct TEncoding {
        const char* name;
        int widths[4];  // of "a", "é", "€", "😀"
    };
    // widths gives the client units each character takes. In utf-16, "😀" needs a surrogate pair;
    // in utf-8, the widths are byte counts.
    const TEncoding encodings[] = {{"utf-16", {1, 1, 1, 2}}, {"utf-8", {1, 2, 3, 4}}};
    for (const TEncoding& e : encodings) {
        SCOPED_TRACE(e.name);
        // Offers only this encoding and asserts it was chosen, so the column arithmetic below
        // matches the server.
        auto client = Started({e.name});
        ASSERT_EQ(initialized["result"]["capabilities"]["positionEncoding"], e.name);
        const int a = e.widths[0], eAcute = e.widths[1], euro = e.widths[2], smile = e.widths[3];
        Open(*client, "a.s", "aé€😀 NULLNAME ONE ( aé€😀 )\n:: ;\n");
        auto symbols = [&] { return client->Call("textDocument/documentSymbol", {{"textDocument", Doc("a.s")}})["result"]; };
        TJson s = symbols();
        ASSERT_EQ(s.size(), 1u);
        // " NULLNAME " is 10 characters, so ONE starts at column 15 in utf-16 and 20 in utf-8.
        const int one = a + eAcute + euro + smile + 10;  // "aé€😀 NULLNAME "
        EXPECT_EQ(s[0]["selectionRange"], Range(0, one, 0, one + 3));
        // The detail comes from the server's Latin-1 text. "é" is kept, while "€" and "😀" each
        // became one "?".
        EXPECT_EQ(s[0]["detail"], "( aé?? )");
        // A change with a line break and wide characters.
        Change(*client, "a.s", 2, Range(0, one, 0, one), "TWO\n€é LABEL ");
        s = symbols();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0]["name"], "TWO");
        EXPECT_EQ(s[0]["selectionRange"], Range(0, one, 0, one + 3));
        EXPECT_EQ(s[1]["name"], "ONE");
        EXPECT_EQ(s[1]["selectionRange"], Range(1, euro + eAcute + 7, 1, euro + eAcute + 10));
        // From inside the first line's "😀" (a column inside a character
        // stands for it) to after the second line's "€": the line break goes.
        Change(*client, "a.s", 3, Range(0, a + eAcute + euro + 1, 1, euro), "");
        s = symbols();
        ASSERT_EQ(s.size(), 1u);
        // This is 11 in utf-16 and 15 in utf-8. TWO went with the deleted text, which is why only
        // one symbol remains.
        const int moved = a + eAcute + euro + eAcute + 7;  // "aé€é LABEL "
        EXPECT_EQ(s[0]["selectionRange"], Range(0, moved, 0, moved + 3));
        // A name with characters outside Latin-1 comes back as its "?"s.
        Change(*client, "a.s", 4, Range(1, 0, 1, 0), "LABEL L€😀é\n");
        s = symbols();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[1]["name"], "L??é");
        // The name starts after "LABEL " (6 characters). Its length is still counted in client
        // units: 5 in utf-16 and 10 in utf-8, even though the reported name uses "?".
        EXPECT_EQ(s[1]["selectionRange"], Range(1, 6, 1, 6 + 1 + euro + smile + eAcute));
    }
}

// --- Diagnostics -------------------------------------------------------------

TEST_F(LspServer, DiagnosticsAppearAfterOpenAndEachChangeAndClearWhenTheProblemGoes) {
    auto client = Started();
    Open(*client, "a.s", "::\n  DUP\n  { 1 2 ;\n;\n");
    // DiagnosticsOf waits for the publication tagged with this exact version, passing over any
    // earlier ones.
    TJson d = client->DiagnosticsOf(Uri("a.s"), 1);
    ASSERT_EQ(d["diagnostics"].size(), 1u);
    // In "  { 1 2 ;", the ";" sits at column 8. The message counts lines from 1, while the range
    // counts from 0.
    EXPECT_EQ(d["diagnostics"][0]["message"], "';' cannot close '{' opened at line 3.");
    EXPECT_EQ(d["diagnostics"][0]["range"], Range(2, 8, 2, 9));
    EXPECT_EQ(d["diagnostics"][0]["severity"], 1);
    // Replacing that ";" with "}" balances the text, so version 2 must publish an empty list.
    Change(*client, "a.s", 2, Range(2, 8, 2, 9), "}");
    d = client->DiagnosticsOf(Uri("a.s"), 2);
    EXPECT_EQ(d["diagnostics"].size(), 0u);
    Change(*client, "a.s", 3, Range(3, 0, 3, 1), "");
    d = client->DiagnosticsOf(Uri("a.s"), 3);
    ASSERT_EQ(d["diagnostics"].size(), 1u);
    EXPECT_EQ(d["diagnostics"][0]["message"], "'::' is never closed.");
    EXPECT_EQ(d["diagnostics"][0]["range"], Range(0, 0, 0, 2));
    client->Notify("textDocument/didClose", {{"textDocument", Doc("a.s")}});
    // The publication sent on close has no version, and its empty list clears the document's
    // diagnostics in the client.
    d = client->WaitFor([&](const TJson& m) {
        return m.value("method", "") == "textDocument/publishDiagnostics" && !m["params"].contains("version");
    })["params"];
    EXPECT_EQ(d["diagnostics"].size(), 0u);
}

TEST_F(LspServer, ChangesInARowEndWithTheDiagnosticsOfTheNewestText) {
    auto client = Started();
    std::string text;
    for (int i = 0; i < 20000; ++i) text += ":: DUP { 1 2 } ;\n";
    Open(*client, "big.s", text);
    // Odd versions insert ";" at the very start and even versions change nothing. None of these
    // versions is waited on, so any of their publications may be skipped or kept.
    for (int v = 2; v <= 40; ++v) Change(*client, "big.s", v, Range(0, 0, 0, 0), v % 2 ? ";" : "");
    // Version 40 is balanced again after 39 ";": an odd count of them.
    Change(*client, "big.s", 41, Range(0, 0, 0, 0), "");
    // Only the diagnostics for the final version matter, whatever the server published in between.
    const TJson d = client->DiagnosticsOf(Uri("big.s"), 41);
    ASSERT_EQ(d["diagnostics"].size(), 1u);
    EXPECT_EQ(d["diagnostics"][0]["message"], "';' closes nothing.");
}

// --- Symbols, folding, tokens, completion --------------------------------------

TEST_F(LspServer, FoldingRangesAreTheBlocksTheWindowFolds) {
    auto client = Started();
    Open(*client, "a.s",
         "( a comment\n"
         "  over lines )\n"
         "NULLNAME A\n"
         "::\n"
         "  { 1\n"
         "    2\n"
         "  }\n"
         "  CODE\n"
         "    GOSUB x\n"
         "  ENDCODE\n"
         "  { }\n"
         ";\n");
    // Each range ends on the line before its closer: "::" runs to 10 because ";" is on 11, "{"
    // runs to 5 because "}" is on 6, and CODE runs to 8. The multi-line comment and the one-line
    // "{ }" give no range.
    const TJson r = client->Call("textDocument/foldingRange", {{"textDocument", Doc("a.s")}})["result"];
    const TJson expected = TJson::parse(R"([
        {"startLine": 3, "endLine": 10},
        {"startLine": 4, "endLine": 5},
        {"startLine": 7, "endLine": 8}])");
    EXPECT_EQ(r, expected);
}

TEST_F(LspServer, CompletionOffersKeywordsAndDefinitionsWithTheirStackDiagrams) {
    auto client = Started();
    Open(*client, "a.s", "NULLNAME DUPLICATE ( x -> x x )\n:: DU\n  CODE\n    GO\n  ENDCODE ;\n");
    // (1, 5) is just after "DU" in ":: DU".
    TJson items = client->Call("textDocument/completion", At("a.s", 1, 5))["result"]["items"];
    std::map<std::string, TJson> byLabel;
    for (const TJson& i : items) byLabel[i["label"]] = i;
    ASSERT_EQ(byLabel.size(), 3u) << items.dump();
    EXPECT_EQ(byLabel["DUPLICATE"]["detail"], "( x -> x x )");
    EXPECT_EQ(byLabel["DUP"]["detail"], "RPL keyword");
    // The edit replaces the typed prefix "DU" (columns 3 to 5) rather than inserting after it.
    EXPECT_EQ(byLabel["DUP"]["textEdit"]["range"], Range(1, 3, 1, 5));
    // Three labels in all: the definition, DUP and DUPDUP. DROP is left out because it does not
    // start with "DU".
    EXPECT_TRUE(byLabel.count("DUPDUP"));
    // (3, 6) follows "GO" inside CODE, so only assembler keywords are offered and RPL ones are
    // not.
    items = client->Call("textDocument/completion", At("a.s", 3, 6))["result"]["items"];
    std::set<std::string> labels;
    for (const TJson& i : items) labels.insert(i["label"]);
    EXPECT_EQ(labels, (std::set<std::string>{"GOSUB", "GOTO"}));
}

TEST_F(LspServer, HoverShowsTheStackDiagramAndPlaceOfADefinition) {
    auto client = Started();
    Open(*client, "a.s", "xNAME SQ ( x -> x*x )\n:: DUP %* ;\n:: SQ ;\n");
    const TJson hover = client->Call("textDocument/hover", At("a.s", 2, 4))["result"];
    // The hover shows the name with its stack diagram, then the file and a 1-based line.
    EXPECT_EQ(hover["contents"]["value"], "SQ ( x -> x*x )\na.s:1");
    EXPECT_EQ(hover["range"], Range(2, 3, 2, 5));
    // Column 8 of ":: DUP %* ;" falls inside "%*", which is neither a keyword nor a definition
    // here, so the result is null.
    EXPECT_EQ(client->Call("textDocument/hover", At("a.s", 1, 8))["result"], nullptr);
}

// The semantic tokens of a source are orbelin-tokens' tokens of it, each kind
// mapped to its standard type; both ways of asking give the same.
TEST_F(LspServer, SemanticTokensAreTheHighlightersTokens) {
    const std::string text =
        "* a comment line\n"
        "xNAME FOO ( a -> b )\n"
        "::\n"
        "  DUP \"a string\" 12 -1.5E3 SWAP\n"
        "  CODE\n"
        "    GOSUB lbl   * assembler comment\n"
        "    A=DAT0 #1F\n"
        "  ENDCODE\n"
        "  ( comment\n"
        "    over lines ) DROP\n"
        ";\n";
    // Also written to disk because orbelin-tokens reads the file, not the client's copy.
    WriteBytes(dir.Path() / "t.s", text);
    auto client = Started();
    Open(*client, "t.s", text);
    const TJson legend = initialized["result"]["capabilities"]["semanticTokensProvider"]["legend"];
    const TJson full = client->Call("textDocument/semanticTokens/full", {{"textDocument", Doc("t.s")}})["result"]["data"];
    // Decoded: (line, start, length, type name, modifier names).
    std::vector<std::string> got;
    {
        int line = 0;
        int start = 0;
        // Each token takes five numbers: line delta, start (relative to the previous start on the
        // same line, otherwise absolute), length, type index and modifier bits.
        for (std::size_t i = 0; i + 4 < full.size(); i += 5) {
            const int dl = full[i];
            line += dl;
            start = dl == 0 ? start + full[i + 1].get<int>() : full[i + 1].get<int>();
            std::string mods;
            for (std::size_t b = 0; b < legend["tokenModifiers"].size(); ++b)
                if (full[i + 4].get<int>() & (1 << b)) mods += " " + legend["tokenModifiers"][b].get<std::string>();
            got.push_back(std::to_string(line) + " " + std::to_string(start) + " " + std::to_string(full[i + 2].get<int>()) +
                          " " + legend["tokenTypes"][full[i + 3].get<int>()].get<std::string>() + mods);
        }
    }
    // What orbelin-tokens says, mapped.
    const std::string command = "cd '" + dir.Path().string() + "' && '" ORBELIN_TOKENS_EXE
                                "' --rpl-keys rpl.tok --asm-keys asm.tok t.s > tokens.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream listing(dir.Path() / "tokens.txt");
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    std::vector<std::string> expected;
    // Accepts decimals with an optional exponent, such as "12" or "-1.5E3", and "#"-hex words such
    // as "#1F".
    const std::regex number(R"([-+]?[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?|#[0-9A-Fa-f]+)");
    int line = -1;
    for (std::string row; std::getline(listing, row);) {
        std::istringstream in(row);
        std::string first;
        in >> first;
        // The listing's "line N" rows set the current line, and every other row is "start length
        // kind" for that line.
        if (first == "line") {
            in >> line;
            continue;
        }
        const int start = std::stoi(first);
        int length = 0;
        std::string kind;
        in >> length >> kind;
        const std::string word = lines[static_cast<std::size_t>(line)].substr(static_cast<std::size_t>(start),
                                                                              static_cast<std::size_t>(length));
        // Kinds prefixed tkAsm belong to the assembler. This decides both the modifier name and
        // whether "#" hex counts as a number.
        const bool assembler = kind.rfind("tkAsm", 0) == 0;
        std::string type;
        if (kind == "tkRplKey" || kind == "tkAsmKey") type = "keyword";
        if (kind == "tkRplComment" || kind == "tkAsmComment") type = "comment";
        if (kind == "tkStringTxt") type = "string";
        if ((kind == "tkRplTxt" || kind == "tkAsmTxt") && std::regex_match(word, number) &&
            (word[0] != '#' || assembler))
            type = "number";
        // Kinds with no mapping, and RPL "#" words, produce no semantic token at all.
        if (type.empty()) continue;
        expected.push_back(std::to_string(line) + " " + std::to_string(start) + " " + std::to_string(length) + " " +
                           type + (assembler ? " assembler" : " rpl"));
    }
    EXPECT_EQ(got, expected);
    // Guards against both lists being empty, in which case they would compare equal.
    EXPECT_GE(got.size(), 15u);
    // A range asks for its lines only, the first line's state carried from above.
    const TJson part = client->Call("textDocument/semanticTokens/range",
                                    {{"textDocument", Doc("t.s")}, {"range", Range(5, 0, 6, 99)}})["result"]["data"];
    std::vector<int> partData = part.get<std::vector<int>>();
    ASSERT_FALSE(partData.empty());
    EXPECT_EQ(partData[0], 5);  // relative to the start of the document
    EXPECT_EQ(partData[3], 0);  // GOSUB, a keyword
    EXPECT_EQ(partData[4], 2);  // of the assembler
}

// --- Across files ---------------------------------------------------------------

TEST_F(LspServer, DefinitionsAndUsesReachOtherOpenFilesAndIncludedHeaders) {
    // HDR is defined by DEFINE and HELPER by xNAME. The header is on disk only and is never
    // opened.
    WriteBytes(dir.Path() / "defs.h", "* header\nDEFINE HDR ( -> % )\nxNAME HELPER ( a -> b )\n:: DUP ;\n");
    const std::string mainText = "INCLUDE defs.h\nxNAME MAIN\n:: HELPER BAR HDR ;\n:: FROMDISK ;\n";
    WriteBytes(dir.Path() / "lib.s", "xNAME FROMDISK ( \xE9 )\n:: ;\n");
    const std::string otherText = "NULLNAME BAR ( -> )\n:: HELPER ;\n";
    WriteBytes(dir.Path() / "main.s", mainText);
    WriteBytes(dir.Path() / "other.s", otherText);
    auto client = Started();
    Open(*client, "main.s", mainText);
    Open(*client, "other.s", otherText);

    // The included header by its name.
    TJson r = client->Call("textDocument/definition", At("main.s", 0, 10))["result"];
    // The cursor is on "defs.h" in "INCLUDE defs.h", and the answer is an empty range at the start
    // of that file.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["uri"], Uri("defs.h"));
    EXPECT_EQ(r[0]["range"], Range(0, 0, 0, 0));
    // A name the header defines, and one another open file defines.
    r = client->Call("textDocument/definition", At("main.s", 2, 5))["result"];
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["uri"], Uri("defs.h"));
    EXPECT_EQ(r[0]["range"], Range(2, 6, 2, 12));
    r = client->Call("textDocument/definition", At("main.s", 2, 11))["result"];
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["uri"], Uri("other.s"));
    EXPECT_EQ(r[0]["range"], Range(0, 9, 0, 12));
    // Column 0 is on "::", which defines nothing.
    EXPECT_EQ(client->Call("textDocument/definition", At("main.s", 2, 0))["result"], nullptr);
    // A source of the folder that is neither open nor included.
    r = client->Call("textDocument/definition", At("main.s", 3, 5))["result"];
    // lib.s is neither open nor included, so it is found among the folder's source files on disk.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["uri"], Uri("lib.s"));
    EXPECT_EQ(r[0]["range"], Range(0, 6, 0, 14));
    EXPECT_EQ(client->Call("textDocument/hover", At("main.s", 3, 5))["result"]["contents"]["value"],
              "FROMDISK ( \u00e9 )\nlib.s:1");

    // Every use of HELPER, in all three files; without the definition when asked so.
    const auto uses = [&](bool declaration) {
        TJson params = At("other.s", 1, 5);
        params["context"] = {{"includeDeclaration", declaration}};
        std::set<std::string> places;
        const TJson answer = client->Call("textDocument/references", params);
        EXPECT_TRUE(answer["result"].is_array()) << answer.dump();
        for (const TJson& l : answer["result"])
            places.insert(l["uri"].get<std::string>().substr(Uri("").size()) + ":" + l["range"]["start"]["line"].dump() +
                          ":" + l["range"]["start"]["character"].dump());
        return places;
    };
    // "defs.h:2:6" is the definition itself. Both HELPER uses appear, including the one in main.s
    // that reaches the header through INCLUDE.
    EXPECT_EQ(uses(true), (std::set<std::string>{"defs.h:2:6", "main.s:2:3", "other.s:1:3"}));
    EXPECT_EQ(uses(false), (std::set<std::string>{"main.s:2:3", "other.s:1:3"}));

    // The library's definitions, filtered ignoring case.
    std::set<std::string> names;
    // The lower-case query "h" still matches the upper-case names HDR and HELPER, while names
    // without an h are left out.
    const TJson symbols = client->Call("workspace/symbol", {{"query", "h"}});
    EXPECT_TRUE(symbols["result"].is_array()) << symbols.dump();
    for (const TJson& s : symbols["result"]) names.insert(s["name"]);
    EXPECT_EQ(names, (std::set<std::string>{"HDR", "HELPER"}));
}

// --- A real client -----------------------------------------------------------------

// Neovim's built-in client: the diagnostic lands where orbelin-check puts the
// problem, and Go to Definition opens the file of the folder that defines the
// word.
TEST_F(LspServer, NeovimShowsTheCheckAndGoesToADefinitionInAnotherFile) {
    // The test is skipped rather than failed when the editor is not installed.
    if (std::system("command -v nvim >/dev/null 2>&1") != 0) GTEST_SKIP() << "nvim is not installed (tools/setup-debian.sh installs it)";
    WriteBytes(dir.Path() / "broken.s", "xNAME MAIN\n::\n  HELPER\n  \"a ; string\" { 1 2 ;\n;\n");
    WriteBytes(dir.Path() / "other.s", "* helpers\n\nNULLNAME HELPER ( -> )\n:: ;\n");
    const std::string d = dir.Path().string();
    const std::string check = "cd '" + d + "' && '" ORBELIN_CHECK_EXE "' broken.s > check.txt";
    // system returns a wait status, and shifting it right by 8 gives the exit code. The checker
    // exits with 1 when it finds a problem.
    ASSERT_EQ(std::system(check.c_str()) >> 8, 1);
    std::ifstream checkOut(dir.Path() / "check.txt");
    std::string problem;
    // The first line has the form "broken.s:4:24: message", which already uses the 1-based numbers
    // that the script writes.
    std::getline(checkOut, problem);
    // "broken.s:4:24: ';' cannot close ..." -> "diagnostic 4:24: ';' cannot close ..."
    const std::string expected = "diagnostic " + problem.substr(std::string("broken.s:").size());
    // HOME and the XDG folders point into the test folder, and -u NONE skips user configuration,
    // so only the test's script configures the editor. ORBELIN_LSP and LSP_RESULT tell the script
    // which server to run and where to write.
    const std::string command = "cd '" + d + "' && HOME='" + d + "' XDG_CONFIG_HOME='" + d + "/config' XDG_DATA_HOME='" +
                                d + "/xdg-home' XDG_STATE_HOME='" + d + "/state' ORBELIN_LSP='" ORBELIN_LSP_EXE
                                "' LSP_RESULT='" + d + "/result.txt' timeout 300 nvim --headless -u NONE -i NONE -n "
                                "-c 'luafile " ORBELIN_LSP_TEST_DIR "/nvim_client.lua' </dev/null >nvim.out 2>&1";
    // The exit status is ignored. The outcome is judged only from result.txt, and timeout 300
    // bounds a run that hangs.
    std::system(command.c_str());
    std::ifstream result(dir.Path() / "result.txt");
    std::string diagnostic, definition;
    // The script writes the diagnostic line first and the definition line second.
    std::getline(result, diagnostic);
    std::getline(result, definition);
    // The editor's own output is attached to each failure.
    const std::string said = ReadBytes(dir.Path() / "nvim.out");
    EXPECT_EQ(diagnostic, expected) << said;
    EXPECT_EQ(definition, "definition other.s:3:10") << said;
}

}  // namespace
}  // namespace orbelin

#endif
