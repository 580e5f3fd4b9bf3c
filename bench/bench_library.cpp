// The library's index and Find in Files on a library made at run time from
// the real sources in the corpus folder (ORBELIN_CORPUS, default ../shared/corpus
// beside the source tree): ORBELIN_BENCH_FILES files (default 2,000) of
// ORBELIN_BENCH_FILE_KB kB each (default 100: 200 MB in all), each the corpus's
// files one after the other until it is full, in one folder.
//
// BM_OrbelinCheck runs the built orbelin-check over every file; BM_IndexLibrary
// indexes the whole library from nothing (TLibraryIndex::Update). Goal: index
// / check <= 1.3. The index's memory is set against what it holds: for each
// definition its name, stack diagram, line and column, and 8 bytes for each
// place of use (goal <= 2). BM_UpdateAfterSave is the index brought up to date
// after one file was written again, as the file watcher's news of it has it
// done (TLibraryIndex::UpdateFiles); BM_ScanOneFile reads that file's shard
// alone (goal: update / scan <= 2). BM_FindInFiles looks for a word through
// the library; BM_GrepFiles is grep -rnF over the same folder, its output
// written to a file (warm cache; goal: find / grep <= 1.5).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "RecordingReporter.h"
#include "library/FindInFiles.h"
#include "library/LibraryFiles.h"
#include "library/LibraryIndex.h"

namespace {

using namespace orbelin;
namespace fs = std::filesystem;

std::size_t EnvNumber(const char* name, std::size_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

struct TBenchLibrary {
    fs::path folder;
    std::vector<std::string> files;
    std::uint64_t bytes = 0;
    ~TBenchLibrary() {
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

const TBenchLibrary& Library() {
    static const TBenchLibrary library = [] {
        TBenchLibrary made;
        const char* corpusEnv = std::getenv("ORBELIN_CORPUS");
        const fs::path corpus = corpusEnv && *corpusEnv ? fs::path(corpusEnv) : fs::path(ORBELIN_DEFAULT_CORPUS);
        std::string sources;
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(corpus))
            if (entry.is_regular_file() && IsLibraryFileName(entry.path().filename().string())) names.push_back(entry.path());
        std::sort(names.begin(), names.end());
        for (const fs::path& name : names) {
            std::ifstream in(name, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            sources += text.str();
            if (!sources.empty() && sources.back() != '\n') sources += "\r\n";
        }
        if (sources.empty()) {
            std::fprintf(stderr, "no sources in %s\n", corpus.c_str());
            std::exit(1);
        }
        const std::size_t count = EnvNumber("ORBELIN_BENCH_FILES", 2000);
        const std::size_t fileBytes = EnvNumber("ORBELIN_BENCH_FILE_KB", 100) * 1024;
        char pattern[] = "/tmp/orbelin-bench-library-XXXXXX";
        made.folder = ::mkdtemp(pattern);
        std::string text;
        while (text.size() < fileBytes) text += sources;
        text.resize(fileBytes);
        text.resize(text.rfind('\n') + 1);  // whole lines
        for (std::size_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "part%04zu.s", i);
            const std::string path = (made.folder / name).string();
            std::ofstream(path, std::ios::binary) << text;
            made.files.push_back(path);
            made.bytes += text.size();
        }
        return made;
    }();
    return library;
}

void BM_OrbelinCheck(benchmark::State& state) {
    const TBenchLibrary& library = Library();
    std::string command = std::string("'") + ORBELIN_CHECK_EXE + "' --rpl-keys /dev/null --asm-keys /dev/null";
    command = std::string("cd '") + library.folder.string() + "' && " + command + " *.s > /dev/null 2>&1";
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(library.bytes) * state.iterations());
}
BENCHMARK(BM_OrbelinCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

double gMemoryRatio = 0;
std::size_t gMemoryBytes = 0;

void BM_IndexLibrary(benchmark::State& state) {
    const TBenchLibrary& library = Library();
    for (auto _ : state) {
        TLibraryIndex index;
        index.SetDocument(library.files.front());
        const int read = index.Update();
        if (read != static_cast<int>(library.files.size())) state.SkipWithError("not every file was read");
        state.PauseTiming();
        std::size_t held = 0;
        for (const TLibraryDefinition& d : index.AllDefinitions())
            held += d.Definition.Name.size() + d.Definition.Comment.size() + 8;
        gMemoryBytes = index.MemoryBytes();
        const std::size_t uses = index.UseCount();
        held += uses * 8;
        gMemoryRatio = static_cast<double>(gMemoryBytes) / static_cast<double>(held);
        state.counters["uses"] = static_cast<double>(uses);
        state.counters["index_MB"] = static_cast<double>(gMemoryBytes) / 1048576.0;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(library.bytes) * state.iterations());
}
BENCHMARK(BM_IndexLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One index for the update benchmarks, up to date.
TLibraryIndex& UpToDate() {
    static TLibraryIndex index;
    static const bool made = [] {
        index.SetDocument(Library().files.front());
        index.Update();
        return true;
    }();
    (void)made;
    return index;
}

void BM_UpdateAfterSave(benchmark::State& state) {
    TLibraryIndex& index = UpToDate();
    const std::string& saved = Library().files[Library().files.size() / 2];
    const fs::file_time_type base = fs::last_write_time(saved);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::last_write_time(saved, base + std::chrono::seconds(++round));  // as a save leaves it: a new identity
        state.ResumeTiming();
        // What the program does when the watcher tells of the file.
        if (index.UpdateFiles({LibraryPath(saved)}) != 1) state.SkipWithError("not exactly the saved file was read");
    }
}
BENCHMARK(BM_UpdateAfterSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanOneFile(benchmark::State& state) {
    const std::string& saved = Library().files[Library().files.size() / 2];
    for (auto _ : state) benchmark::DoNotOptimize(ReadFileShard(saved));
}
BENCHMARK(BM_ScanOneFile)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr const char* kWord = "InitMenu";

void BM_FindInFiles(benchmark::State& state) {
    TFindInFiles find;
    find.Text = kWord;
    find.MatchCase = true;
    find.Folder = Library().folder.string();
    find.Patterns = "";
    for (auto _ : state) {
        std::size_t matches = 0;
        find.Run([&](TFileMatches&& file) { matches += file.Matches.size(); });
        benchmark::DoNotOptimize(matches);
        state.counters["matches"] = static_cast<double>(matches);
    }
}
BENCHMARK(BM_FindInFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepFiles(benchmark::State& state) {
    const fs::path out = Library().folder.parent_path() / (Library().folder.filename().string() + ".grep");
    // Into a file: grep stops at the first match when its output is /dev/null.
    const std::string command =
        std::string("grep -rnF '") + kWord + "' '" + Library().folder.string() + "' > '" + out.string() + "'";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    std::error_code ec;
    fs::remove(out, ec);
}
BENCHMARK(BM_GrepFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    TRecordingReporter reporter;
    if (!RunRecording(argc, argv, reporter)) return 1;
    const auto& t = reporter.seconds;
    auto ratio = [&](const char* a, const char* b, const char* what, double goal) {
        if (t.count(a) && t.count(b))
            std::printf("%s: %.1f ms / %.1f ms = %.2f (goal <= %.1f)\n", what, t.at(a).first * 1e3, t.at(b).first * 1e3,
                        t.at(a).first / t.at(b).first, goal);
    };
    std::printf("library: %zu files, %.1f MB\n", Library().files.size(), double(Library().bytes) / 1048576.0);
    ratio("BM_IndexLibrary/iterations:3/real_time", "BM_OrbelinCheck/iterations:3/real_time", "index / orbelin-check", 1.3);
    if (gMemoryRatio > 0)
        std::printf("index memory: %.1f MB, %.2f x the definitions and use places it holds (goal <= 2)\n",
                    double(gMemoryBytes) / 1048576.0, gMemoryRatio);
    ratio("BM_UpdateAfterSave/real_time", "BM_ScanOneFile/real_time", "update after a save / scan of that file", 2);
    ratio("BM_FindInFiles/real_time", "BM_GrepFiles/real_time", "Find in Files / grep -rnF", 1.5);
    return 0;
}
