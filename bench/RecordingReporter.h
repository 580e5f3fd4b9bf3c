#pragma once
// A console reporter that also keeps each benchmark's time per iteration, so a
// benchmark program can print ratios of two runs measured in the same run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orbelin {

class TRecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = {run.real_accumulated_time / static_cast<double>(run.iterations),
                                                 run.cpu_accumulated_time / static_cast<double>(run.iterations)};
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::pair<double, double>> seconds;  // real, CPU
};

// Runs the benchmarks the command line names, recording their times in
// reporter; false (after saying why) when it has arguments the library does
// not know.
inline bool RunRecording(int& argc, char** argv, TRecordingReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

}  // namespace orbelin
