// Cost of the trace-side log at level 1 (time-stamped message lines to a
// file, no echo) against a bare fprintf and fflush of the same bytes, and of
// a line whose level is off.
//
//   build/benchmarks/source_utilities_benchmarks
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "uLogManager.h"

namespace {

using QX_KEL::uLogger;
using QX_KEL::uLogManager;

// A folder of its own under the temporary folder, removed at the end.
class BenchmarkFolder {
public:
    BenchmarkFolder()
        : path_(std::filesystem::temp_directory_path() / ("qx_benchmark_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path_);
    }
    ~BenchmarkFolder() { std::filesystem::remove_all(path_); }
    std::string operator/(const char* name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// The log at level 1 in the folder, made as a library's set-up makes it.
bool CreateLogAtLevel1(uLogManager& manager, const BenchmarkFolder& folder)
{
    Platform::SetEnvironmentVariable("USERPROFILE", folder.Path());
    Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
    Platform::SetEnvironmentVariable("QX_TRACE_LOGGING_DIR", folder.Path());
    return manager.CreateLog("benchmark.txt", "QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR", true);
}

// Lines per second of both, timed line by line in one loop so that a busy
// machine slows them alike: a log line, then the same bytes through fprintf
// and fflush to a file of their own. cost_ratio is the log's time over the
// baseline's; the log line is to cost at most 1.5 times the baseline.
void TraceLogLineAgainstFprintfAndFflush(benchmark::State& state)
{
    BenchmarkFolder folder;
    uLogManager manager;
    std::FILE* baseline = std::fopen((folder / "baseline.txt").c_str(), "a+");
    if (!CreateLogAtLevel1(manager, folder) || baseline == nullptr) {
        state.SkipWithError("no log or baseline file could be made");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration logTime{};
    Clock::duration baselineTime{};
    int line = 0;
    for (auto _ : state) {
        ++line;
        const Clock::time_point start = Clock::now();
        // The callers' convention: test the level, then print.
        if (manager.Level() > 0) {
            manager.CurrentLogger()->Print(uLogger::kMessage, uLogger::kTimeOfDay, "%s : line %d of the benchmark",
                                           "Benchmark", line);
        }
        const Clock::time_point logged = Clock::now();
        std::fprintf(baseline, "M     %s | %s : line %d of the benchmark\n", "16:45:37:042", "Benchmark", line);
        std::fflush(baseline);
        baselineTime += Clock::now() - logged;
        logTime += logged - start;
    }
    std::fclose(baseline);
    const auto perSecond = [&state](Clock::duration time) {
        return static_cast<double>(state.iterations()) / std::chrono::duration<double>(time).count();
    };
    state.counters["log_lines/s"] = perSecond(logTime);
    state.counters["fprintf_fflush_lines/s"] = perSecond(baselineTime);
    state.counters["cost_ratio"] = std::chrono::duration<double>(logTime) / std::chrono::duration<double>(baselineTime);
}
BENCHMARK(TraceLogLineAgainstFprintfAndFflush);

// A function-entry line (level 3) while the log is at level 1: the callers'
// test alone, to stay a few nanoseconds.
void TraceLogLineOfALevelThatIsOff(benchmark::State& state)
{
    BenchmarkFolder folder;
    uLogManager manager;
    if (!CreateLogAtLevel1(manager, folder)) {
        state.SkipWithError("no log could be made");
        return;
    }
    for (auto _ : state) {
        if (manager.Level() >= 3) {
            manager.CurrentLogger()->Print(uLogger::kFunction, uLogger::kNoTime, "%s #%d  %s(...)", __FILE__,
                                           __LINE__, __func__);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(TraceLogLineOfALevelThatIsOff);

}  // namespace
