// The serial-wire channel's raw trace file, 256 MiB from the page cache:
// SeekReadTraceData over the whole file in blocks of 8192 samples beside
// plain 64 KiB read calls (what dd bs=64k does), and SaveFile raw (type 2)
// and as a "BinTraceData" section (type 0) beside one copy_file_range of the
// file (what cp does). Each pair is timed in the same iterations; the
// *_to_plain ratios are the plain form's time over the driver's. Run by hand:
//
//     build/benchmarks/serline_raw_file_benchmark [benchmark options]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "filled_channel.h"

namespace {

using namespace SerlineBenchmarks;

// The whole file copied into a new one by copy_file_range; the bytes copied.
std::size_t KernelCopy(const std::string& from, const std::string& to)
{
    const int input = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int output = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::size_t total = 0;
    for (ssize_t copied; (copied = ::copy_file_range(input, nullptr, output, nullptr, kFileBytes, 0)) > 0;) {
        total += static_cast<std::size_t>(copied);
    }
    ::close(output);
    ::close(input);
    return total;
}

void BM_SeekReadAgainstPlainRead(benchmark::State& state)
{
    FilledChannel channel;
    if (!channel.Ok()) {
        state.SkipWithError("the raw trace file could not be written");
        return;
    }
    std::vector<uint64_t> buffer(kBlockSamples);
    double driverSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        const uint32_t total = channel.Driver().GetNumSamples();
        uint32_t samples = 0;
        for (uint32_t read = 1; samples < total && read > 0; samples += read) {
            channel.Driver().SeekReadTraceData(samples, kBlockSamples, buffer.data(), &read);
        }
        driverSeconds += Seconds(start);
        start = Clock::now();
        const std::size_t bytes = PlainRead(channel.RawPath());
        plainSeconds += Seconds(start);
        if (samples * sizeof(uint64_t) != kFileBytes || bytes != kFileBytes) {
            state.SkipWithError("a read ended short of the file");
            return;
        }
    }
    const double megabytes = static_cast<double>(kFileBytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["seek_read_MBps"] = megabytes / driverSeconds;
    state.counters["plain_read_MBps"] = megabytes / plainSeconds;
    state.counters["seek_read_to_plain"] = plainSeconds / driverSeconds;
}
BENCHMARK(BM_SeekReadAgainstPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Argument: the save type, 2 raw or 0 a section.
void BM_SaveAgainstCopyFileRange(benchmark::State& state)
{
    const int32_t type = static_cast<int32_t>(state.range(0));
    FilledChannel channel;
    if (!channel.Ok()) {
        state.SkipWithError("the raw trace file could not be written");
        return;
    }
    const std::string saved = channel.Path(type == 2 ? "saved.bin" : "saved.tdf");
    const std::string copy = channel.Path("copy.bin");
    double saveSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        if (type != 2) {
            TdfFile::Create(saved.c_str());
        }
        Clock::time_point start = Clock::now();
        channel.Driver().SaveFile(saved, type);
        saveSeconds += Seconds(start);
        start = Clock::now();
        const std::size_t copied = KernelCopy(channel.RawPath(), copy);
        copySeconds += Seconds(start);
        if (std::filesystem::file_size(saved) < kFileBytes || copied != kFileBytes) {
            state.SkipWithError("a copy ended short of the file");
            return;
        }
    }
    const double megabytes = static_cast<double>(kFileBytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["save_MBps"] = megabytes / saveSeconds;
    state.counters["copy_file_range_MBps"] = megabytes / copySeconds;
    state.counters["save_to_plain"] = copySeconds / saveSeconds;
}
BENCHMARK(BM_SaveAgainstCopyFileRange)
    ->ArgName("type")
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
