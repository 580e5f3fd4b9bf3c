// Cost of the settings store's writes, each of which locks, re-reads, replaces
// the file atomically and syncs it to disk:
// - reading one value;
// - writing one value (what a history box does per entry);
// - the form storage's close, 32 values written in one replacement, against the
//   same 32 values written one by one (the ratio is printed after the table);
// - reading a settings file of 100,000 values under one key into the store (read
//   and parse), against just reading its bytes and splitting them into lines:
//   the ratio, printed after the table, stays a small constant however many
//   values the file holds (parsing is linear).
// The store's folder is made under $TMPDIR (default /tmp), so the figures
// depend on that disk.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "RecordingReporter.h"
#include "settings/Registry.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsFile.h"

namespace orbelin {
namespace {

const char kData[] = "Software\\Fenmarch\\Orbelin 1.0\\Data";

class TBenchFolder {
public:
    TBenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbelin-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TBenchFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// The values of a closing run, with the text of run n so that every write changes them.
std::vector<std::pair<std::string, std::string>> CloseValues(long n) {
    std::vector<std::pair<std::string, std::string>> values = {
        {"Flags", "0"}, {"ShowCmd", "1"}, {"PixelsPerInch", "96"}, {"MinMaxPos(1920x1080)", "-1,-1,-1,-1"},
        {"MinMaxPos", "-1,-1,-1,-1"}, {"NormPos(1920x1080)", "110,113,765,558"}, {"NormPos", "110,113,765,558"},
        {"Visible", "0"}};
    for (const char* prop : {"AsmComment", "AsmKey", "AsmTxt", "RplComment", "RplKey", "RplTxt", "StringTxt", "Space"}) {
        values.push_back({std::string("rplsyn_") + prop + "Background", "-2147483643"});
        values.push_back({std::string("rplsyn_") + prop + "Foreground", std::to_string(n)});
        values.push_back({std::string("rplsyn_") + prop + "Style", "[fsBold]"});
    }
    return values;
}

// A store holding what a program that has run for a while holds.
struct TFilledStore {
    TFilledStore() : store(folder.path), reg(store) {
        reg.OpenKey(kData, true);
        reg.WriteStrings(CloseValues(0));
        std::vector<std::pair<std::string, std::string>> history;
        for (int i = 0; i < 10; ++i) history.push_back({"MRU_" + std::to_string(i), "search text " + std::to_string(i)});
        reg.WriteStrings(history);
    }
    TBenchFolder folder;
    TRegistryStore store;
    TRegistry reg;
};

void BM_ReadOneValue(benchmark::State& state) {
    TFilledStore s;
    for (auto _ : state) benchmark::DoNotOptimize(s.reg.ReadString("MRU_3"));
}
BENCHMARK(BM_ReadOneValue);

void BM_WriteOneValue(benchmark::State& state) {
    TFilledStore s;
    long n = 0;
    for (auto _ : state) s.reg.WriteString("MRU_0", "search text " + std::to_string(++n));
}
BENCHMARK(BM_WriteOneValue)->Unit(benchmark::kMillisecond);

void BM_CloseWriteBatched(benchmark::State& state) {
    TFilledStore s;
    long n = 0;
    for (auto _ : state) s.reg.WriteStrings(CloseValues(++n));
}
BENCHMARK(BM_CloseWriteBatched)->Unit(benchmark::kMillisecond);

void BM_CloseWriteOneByOne(benchmark::State& state) {
    TFilledStore s;
    long n = 0;
    for (auto _ : state)
        for (const auto& [name, value] : CloseValues(++n)) s.reg.WriteString(name, value);
}
BENCHMARK(BM_CloseWriteOneByOne)->Unit(benchmark::kMillisecond);

// A settings file as a long-used history could leave it: many values under one key.
struct TLargeFile {
    explicit TLargeFile(int values) {
        std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Fenmarch\\Orbelin 1.0\\Data]\n";
        for (int i = 0; i < values; ++i)
            text += "\"MRU_" + std::to_string(i) + "\"=\"search text number " + std::to_string(i) + "\"\n";
        std::ofstream(TRegistryStore(folder.path).FilePath(hkCurrentUser), std::ios::binary) << text;
    }
    TBenchFolder folder;
};

constexpr int kLargeValues = 100000;

void BM_ParseLargeFile(benchmark::State& state) {
    TLargeFile file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TRegistryStore store(file.folder.path);  // nothing cached
        benchmark::DoNotOptimize(store.Current(hkCurrentUser));
    }
}
// Twice as many values: twice the time when parsing is linear (both sizes are
// far beyond the processor's caches, so the comparison is fair).
BENCHMARK(BM_ParseLargeFile)->Arg(kLargeValues)->Arg(kLargeValues * 2)->Unit(benchmark::kMillisecond);

void BM_ReadAndSplitLargeFile(benchmark::State& state) {
    TLargeFile file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TSettingsFile settings(TRegistryStore(file.folder.path).FilePath(hkCurrentUser));
        const std::string bytes = *settings.Read();
        std::vector<std::string_view> lines;
        for (std::size_t start = 0; start < bytes.size();) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) end = bytes.size();
            lines.emplace_back(bytes.data() + start, end - start);
            start = end + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_ReadAndSplitLargeFile)->Arg(kLargeValues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbelin

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orbelin::TRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::map<std::string, double> s;  // real time per iteration
    for (const auto& [name, times] : reporter.seconds) s[name] = times.first;
    if (s.count("BM_CloseWriteBatched") && s.count("BM_CloseWriteOneByOne") && s["BM_CloseWriteBatched"] > 0)
        std::printf("close write: one by one / batched = %.1f\n",
                    s["BM_CloseWriteOneByOne"] / s["BM_CloseWriteBatched"]);
    const std::string parse = "BM_ParseLargeFile/" + std::to_string(orbelin::kLargeValues);
    const std::string split = "BM_ReadAndSplitLargeFile/" + std::to_string(orbelin::kLargeValues);
    const std::string parseDouble = "BM_ParseLargeFile/" + std::to_string(orbelin::kLargeValues * 2);
    if (s.count(parse) && s.count(split) && s[split] > 0)
        std::printf("settings file of %d values: read and parse / read and split lines = %.1f\n",
                    orbelin::kLargeValues, s[parse] / s[split]);
    if (s.count(parse) && s.count(parseDouble) && s[parse] > 0)
        std::printf("parse time, %d values / %d values = %.1f (2 when linear)\n", orbelin::kLargeValues * 2,
                    orbelin::kLargeValues, s[parseDouble] / s[parse]);
    return 0;
}
