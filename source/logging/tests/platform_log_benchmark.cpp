// What a log point costs: a disabled one (ns per call site), and an enabled
// record, formatted, written and flushed (records/s), against fprintf and
// fflush on a plain file. Run by hand:
//
//     build/tests/platform_log_benchmark [benchmark options]
//
// The logger fixes its level once per process, so the disabled and the
// enabled runs each take a child process of their own.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/environment.h"
#include "platform_log.h"

namespace {

void DisabledLogPoint(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "Benchmark::Disabled", "value %d", ++value);
        benchmark::ClobberMemory();
    }
}

void EnabledRecord(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "Benchmark::Enabled", "record %d of %s", ++value, "the benchmark");
    }
    state.SetItemsProcessed(state.iterations());
}

void FprintfAndFlush(benchmark::State& state, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        state.SkipWithError("cannot open the comparison file");
        return;
    }
    int value = 0;
    for (auto _ : state) {
        std::fprintf(file, "record %d of %s\n", ++value, "the benchmark");
        std::fflush(file);
    }
    state.SetItemsProcessed(state.iterations());
    std::fclose(file);
}

// Runs the benchmarks with the logger's level taken from logging, in a child.
int RunWithLogging(const char* logging, const std::string& folder)
{
    const pid_t child = ::fork();
    if (child == 0) {
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", logging);
        Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", folder + "/platform_log_benchmark.log");
        platform_log_bind();
        if (!platform_log_bound) {
            std::fprintf(stderr, "qx_evxt_logger could not be bound\n");
            std::_Exit(1);
        }
        if (platform_log_mask <= 0) {
            benchmark::RegisterBenchmark("DisabledLogPoint", DisabledLogPoint);
        } else {
            benchmark::RegisterBenchmark("EnabledRecord", EnabledRecord);
            benchmark::RegisterBenchmark("FprintfAndFlush", FprintfAndFlush, folder + "/fprintf_benchmark.log");
        }
        benchmark::RunSpecifiedBenchmarks();
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::string folder = Platform::GetEnvironmentVariable("TMPDIR").value_or("/tmp");
    const int disabled = RunWithLogging("0", folder);
    const int enabled = RunWithLogging("1", folder);
    return disabled != 0 ? disabled : enabled;
}
