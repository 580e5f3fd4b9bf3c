// The language server against the command-line tools on a 5 MB source (the
// benchmarks' library), through a pipe as a client drives it, all of them
// with our keyword files:
//
// BM_DiagnosticsAfterChange: a one-character change (a blank added or taken
// away at the end of the first line) until the diagnostics of that version
// arrive, against BM_OrbelinCheck, orbelin-check of the same file; the goal
// is at most 1.5. BM_ChangeNotification: the same change sent, then a request
// answered at once (an unknown method): a change never waits for a check.
// BM_SemanticTokens: textDocument/semanticTokens/full of the document against
// BM_OrbelinTokens, orbelin-tokens of the file; the goal is at most 2.
// The ratios are printed after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LspClient.h"
#include "RecordingReporter.h"
#include "RplLibrary.h"

namespace {

using namespace orbelin;
using testing::TJson;
using testing::TLspClient;

constexpr int kLines = 100000;  // about 5 MB

struct TSetup {
    std::filesystem::path folder;
    std::filesystem::path file;
    std::string text;
    std::unique_ptr<TLspClient> client;
    int version = 1;
};

std::string Uri(const TSetup& s) { return "file://" + s.file.string(); }

TSetup& Setup() {
    static TSetup* setup = [] {
        auto* s = new TSetup;
        char pattern[] = "/tmp/orbelin-bench-lsp-XXXXXX";
        s->folder = ::mkdtemp(pattern);
        s->file = s->folder / "library.s";
        s->text = MakeLibrary(kLines);
        std::ofstream(s->file, std::ios::binary) << s->text;
        // Our keyword files in the working folder of the server and the tools.
        for (const char* keys : {"rplkeys.tok", "asmkeys.tok"})
            std::filesystem::copy_file(std::filesystem::path(ORBELIN_DATA_DIR) / keys, s->folder / keys);
        s->client = std::make_unique<TLspClient>(ORBELIN_LSP_EXE, s->folder, s->folder / "stderr.txt");
        s->client->Call("initialize", {{"capabilities", TJson::object()}});
        s->client->Notify("initialized", TJson::object());
        s->client->Notify("textDocument/didOpen",
                          {{"textDocument", {{"uri", Uri(*s)}, {"languageId", "sysrpl"}, {"version", 1}, {"text", s->text}}}});
        s->client->DiagnosticsOf(Uri(*s), 1);
        std::fprintf(stderr, "document: %zu bytes, %d lines\n", s->text.size(), kLines);
        return s;
    }();
    return *setup;
}

// A blank added at the end of line 0, or taken away again.
void ChangeOneCharacter(TSetup& s) {
    const std::size_t end = s.text.find('\n');
    const bool add = s.version % 2 == 1;
    const int column = static_cast<int>(end);
    const TJson range = add ? TJson{{"start", {{"line", 0}, {"character", column}}}, {"end", {{"line", 0}, {"character", column}}}}
                            : TJson{{"start", {{"line", 0}, {"character", column}}}, {"end", {{"line", 0}, {"character", column + 1}}}};
    ++s.version;
    s.client->Notify("textDocument/didChange", {{"textDocument", {{"uri", Uri(s)}, {"version", s.version}}},
                                                {"contentChanges", TJson::array({{{"range", range}, {"text", add ? " " : ""}}})}});
}

int RunTool(const char* tool, const TSetup& s) {
    const std::string command =
        "cd '" + s.folder.string() + "' && '" + std::string(tool) + "' '" + s.file.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str());
}

void BM_OrbelinCheck(benchmark::State& state) {
    TSetup& s = Setup();
    for (auto _ : state)
        if (RunTool(ORBELIN_CHECK_EXE, s) != 0) state.SkipWithError("orbelin-check found a problem");
}
BENCHMARK(BM_OrbelinCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_DiagnosticsAfterChange(benchmark::State& state) {
    TSetup& s = Setup();
    for (auto _ : state) {
        ChangeOneCharacter(s);
        const TJson d = s.client->DiagnosticsOf(Uri(s), s.version);
        if (!d["diagnostics"].empty()) state.SkipWithError("the library is not balanced");
    }
}
BENCHMARK(BM_DiagnosticsAfterChange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_ChangeNotification(benchmark::State& state) {
    TSetup& s = Setup();
    for (auto _ : state) {
        ChangeOneCharacter(s);
        s.client->Call("orbelin/ping", TJson::object());  // answered at once, an unknown method
    }
    s.client->DiagnosticsOf(Uri(s), s.version);
}
BENCHMARK(BM_ChangeNotification)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OrbelinTokens(benchmark::State& state) {
    TSetup& s = Setup();
    for (auto _ : state)
        if (RunTool(ORBELIN_TOKENS_EXE, s) != 0) state.SkipWithError("orbelin-tokens failed");
}
BENCHMARK(BM_OrbelinTokens)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_SemanticTokens(benchmark::State& state) {
    TSetup& s = Setup();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const int id = s.client->Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", Uri(s)}}}});
        // The answer as it arrives, unparsed: what the server costs, not the client.
        const std::string idField = "\"id\":" + std::to_string(id);
        for (;;) {
            const auto body = s.client->ReadBody(std::chrono::steady_clock::now() + std::chrono::seconds(120));
            if (!body) {
                state.SkipWithError("no answer");
                return;
            }
            if (body->find(idField) != std::string::npos && body->find("\"result\"") != std::string::npos) {
                bytes = body->size();
                break;
            }
        }
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SemanticTokens)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    TRecordingReporter reporter;
    if (!RunRecording(argc, argv, reporter)) return 1;
    // Times by benchmark name (what the reporter's names start with).
    const auto seconds = [&](const std::string& name) -> double {
        for (const auto& [full, times] : reporter.seconds)
            if (full.rfind(name + "/", 0) == 0) return times.first;
        return 0;
    };
    const auto ratio = [&](const char* a, const char* b, double goal) {
        if (seconds(a) == 0 || seconds(b) == 0) return;
        std::printf("%s / %s = %.2f (goal: at most %.1f)\n", a, b, seconds(a) / seconds(b), goal);
    };
    ratio("BM_DiagnosticsAfterChange", "BM_OrbelinCheck", 1.5);
    ratio("BM_SemanticTokens", "BM_OrbelinTokens", 2.0);
    std::filesystem::remove_all(Setup().folder);
    return 0;
}
