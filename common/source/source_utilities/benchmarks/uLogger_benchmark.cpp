// Lines per second of the trace-side log at level 1 (time-stamped message
// lines to a file, no echo), against a bare fprintf and fflush of a line of
// the same shape.
//
//   build/benchmarks/source_utilities_benchmarks
#include <benchmark/benchmark.h>

#include <unistd.h>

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

void TraceLogAtLevel1(benchmark::State& state)
{
    BenchmarkFolder folder;
    Platform::SetEnvironmentVariable("USERPROFILE", folder.Path());
    Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
    Platform::SetEnvironmentVariable("QX_TRACE_LOGGING_DIR", folder.Path());
    uLogManager manager;
    if (!manager.CreateLog("benchmark.txt", "QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR", true)) {
        state.SkipWithError("no log could be made");
        return;
    }
    int line = 0;
    for (auto _ : state) {
        // The callers' convention: test the level, then print.
        if (manager.Level() > 0) {
            manager.CurrentLogger()->Print(uLogger::kMessage, uLogger::kTimeOfDay, "%s : line %d of the benchmark",
                                           "Benchmark", ++line);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TraceLogAtLevel1);

void FprintfAndFflush(benchmark::State& state)
{
    BenchmarkFolder folder;
    std::FILE* file = std::fopen((folder / "baseline.txt").c_str(), "a+");
    if (file == nullptr) {
        state.SkipWithError("no file could be made");
        return;
    }
    int line = 0;
    for (auto _ : state) {
        std::fprintf(file, "M     %s | %s : line %d of the benchmark\n", "16:45:37:042", "Benchmark", ++line);
        std::fflush(file);
    }
    std::fclose(file);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FprintfAndFflush);

}  // namespace
