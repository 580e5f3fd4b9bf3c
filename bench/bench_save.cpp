// Cost of saving a large document: what Save does (the safe writer takes the
// editor's lines with their line breaks block by block, and their digest on the
// way: a new file beside the old one, written, synced, given the old one's
// identity and renamed over it), against
// the least any save must do: one write() of the same bytes into a file and
// one fsync. The ratio is printed after the table. The files are made under
// $TMPDIR (default /tmp), so the figures depend on that disk.
//
// --benchmark_filter etc. as for any Google Benchmark program; the document's
// size in megabytes may be given with ORBELIN_BENCH_SAVE_MB (default 200).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "RecordingReporter.h"
#include "RplLibrary.h"
#include "common/FileWrite.h"
#include "editor/EditorBytes.h"
#include "editor/TmwCustomEdit.h"
#include "recovery/FileIdentity.h"

namespace orbelin {
namespace {

class TBenchFolder {
public:
    TBenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbelin-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TBenchFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

std::size_t DocumentBytes() {
    const char* mb = std::getenv("ORBELIN_BENCH_SAVE_MB");
    return std::size_t(mb && *mb ? std::atoi(mb) : 200) << 20;
}

struct TLoaded {
    TLoaded() {
        std::string text = MakeNumberedSecondaries(DocumentBytes());
        size = text.size();
        editor.LoadFromOwnedBytes(std::move(text));
    }
    TmwCustomEdit editor;
    std::size_t size = 0;
};

TLoaded& Document() {
    static TLoaded loaded;
    return loaded;
}

void BM_SaveDocument(benchmark::State& state) {
    TLoaded& doc = Document();
    TBenchFolder folder;
    const std::filesystem::path file = folder.path / "doc.s";
    WriteFileSafely(file, "old text\r\n");
    for (auto _ : state) {
        TEditorBytes lines(doc.editor);
        TDigestingSource bytes(lines);
        WriteFileSafely(file, bytes);
        benchmark::DoNotOptimize(bytes.Digest());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(doc.size));
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OneWriteAndFsync(benchmark::State& state) {
    TLoaded& doc = Document();
    const std::string bytes = doc.editor.SaveToBytes();
    TBenchFolder folder;
    const std::filesystem::path file = folder.path / "doc.s";
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_OneWriteAndFsync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace orbelin

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orbelin::Document();  // loaded before any timing
    orbelin::TRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::map<std::string, double> s;  // real time per iteration
    for (const auto& [name, times] : reporter.seconds) s[name] = times.first;
    const std::string save = "BM_SaveDocument/iterations:3/real_time";
    const std::string write = "BM_OneWriteAndFsync/iterations:3/real_time";
    if (s.count(save) && s.count(write) && s[write] > 0)
        std::printf("save of a %zu MB document / one write + fsync = %.2f\n", orbelin::DocumentBytes() >> 20,
                    s[save] / s[write]);
    return 0;
}
