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

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "channel_driver.h"
#include "platform/environment.h"
#include "qx_testing/temporary_folder.h"
#include "transmitter_testing/recording_transmitter.h"

namespace {

using Clock = std::chrono::steady_clock;
using Qx::Kel::Trace::SerlineRcvr::ChannelDriver;
using Qx::Kel::Trace::SerlineRcvr::Receiver;

constexpr std::size_t kFileBytes = 256u << 20;
constexpr uint32_t kBlockSamples = 8192;
constexpr std::size_t kPlainBlock = 64u << 10;

Receiver* const kReceiver = reinterpret_cast<Receiver*>(const_cast<char*>("receiver"));

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A driver whose raw trace file holds 256 MiB, in a folder of its own.
class FilledChannel {
public:
    FilledChannel()
    {
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING_DIR", folder_.Path().string());
        driver_ = std::make_unique<ChannelDriver>(kReceiver, "Board/SwoCore_0", &transmitter_, 2, 0);
        std::filesystem::create_directories(std::filesystem::path(driver_->TraceFilePath()).parent_path());
        const int file = ::open(driver_->TraceFilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<uint64_t> block(kBlockSamples);
        for (std::size_t written = 0; written < kFileBytes; written += kPlainBlock) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                block[i] = written + i;
            }
            if (::write(file, block.data(), kPlainBlock) != static_cast<ssize_t>(kPlainBlock)) {
                ok_ = false;
            }
        }
        ::close(file);
    }

    bool Ok() const { return ok_; }
    ChannelDriver& Driver() { return *driver_; }
    const std::string& RawPath() const { return driver_->TraceFilePath(); }
    std::string Path(const char* name) const { return folder_ / name; }

private:
    QxTesting::TemporaryFolder folder_;
    QxTesting::RecordingTransmitter transmitter_;
    std::unique_ptr<ChannelDriver> driver_;
    bool ok_ = true;
};

// Plain 64 KiB reads of the whole file; the bytes read.
std::size_t PlainRead(const std::string& path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(kPlainBlock);
    std::size_t total = 0;
    for (ssize_t got; (got = ::read(file, buffer.data(), buffer.size())) > 0;) {
        total += static_cast<std::size_t>(got);
    }
    ::close(file);
    return total;
}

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
