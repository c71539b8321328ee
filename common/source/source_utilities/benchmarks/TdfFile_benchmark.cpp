// Throughput of the trace data file against the system's own tools: 64 MiB
// appended to one section in 64 KiB calls of bytes and in 8 KiB calls of
// 8-byte elements (as the receivers write), against dd appending the same; and
// the whole section read back, against cat. An append costs a look at the
// path, the data's write and the size field's write (the file stays open from
// one append to the next), so the call size is what the numbers show; the
// same writes made straight with pwrite give the floor. Every writer starts
// from an emptied file and the emptying is left out of the time: dropping the
// 64 MiB that the last iteration left in the page cache costs 20 ms or more.
// AppendAgainstDd times the three by turns, round after round. Real time is
// measured, as dd and cat run in processes of their own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "qx_testing/temporary_folder.h"

namespace {

constexpr std::size_t kSectionBytes = 64u << 20;

// Makes the file anew with the section's header; returns the section's
// offset.
std::uint32_t StartSection(const std::string& path)
{
    TdfFile::Create(path.c_str());
    std::uint32_t offset = 0;
    TdfFile::AddSection(path.c_str(), "BinTraceData", 1, offset);
    return offset;
}

// Appends the 64 MiB to the section at offset.
void AppendToSection(const std::string& path, std::uint32_t offset, std::size_t callBytes, std::size_t elementSize)
{
    const std::vector<char> data(callBytes, 0x5A);
    std::uint32_t sectionSize = 0;
    for (std::size_t written = 0; written < kSectionBytes; written += callBytes) {
        TdfFile::WriteSectionData(path.c_str(), "BinTraceData", offset, data.data(), elementSize,
                                  callBytes / elementSize, sectionSize);
    }
}

// Makes the file anew and writes the section.
void WriteSection(const std::string& path, std::size_t callBytes, std::size_t elementSize)
{
    AppendToSection(path, StartSection(path), callBytes, elementSize);
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

void RunOrFail(benchmark::State& state, const std::string& command)
{
    if (!Run(command)) {
        state.SkipWithError(("failed: " + command).c_str());
    }
}

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void AppendSection(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "bench.tdf";
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint32_t offset = StartSection(path);
        state.ResumeTiming();
        AppendToSection(path, offset, static_cast<std::size_t>(state.range(0)),
                        static_cast<std::size_t>(state.range(1)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSectionBytes));
}
BENCHMARK(AppendSection)->ArgNames({"call", "element"})->Args({64 << 10, 1})->Args({8 << 10, 8})->Unit(benchmark::kMillisecond)->UseRealTime();

// The writes of AppendSection's calls made straight on a descriptor that
// stays open: each call's data at the section's end and the section's size
// field, the least that puts every call's bytes in the file before it returns.
class PwriteFloor {
public:
    PwriteFloor(const std::string& path, std::size_t callBytes)
        : file_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)), data_(callBytes, 0x5A)
    {
    }
    ~PwriteFloor()
    {
        if (file_ >= 0) {
            ::close(file_);
        }
    }
    PwriteFloor(const PwriteFloor&) = delete;
    PwriteFloor& operator=(const PwriteFloor&) = delete;

    // Empties the file and writes the identifier and the section's header, as
    // AppendSection's Create and AddSection do.
    bool Start() { return file_ >= 0 && ::ftruncate(file_, 0) == 0 && Write(kDataOffset, 0); }

    bool Append()
    {
        const off_t callBytes = static_cast<off_t>(data_.size());
        for (off_t end = kDataOffset; end < kDataOffset + static_cast<off_t>(kSectionBytes); end += callBytes) {
            const auto size = static_cast<std::uint32_t>(end + callBytes - kSectionOffset);
            if (!Write(data_.size(), end) ||
                ::pwrite(file_, &size, sizeof(size), kSectionOffset) != static_cast<ssize_t>(sizeof(size))) {
                return false;
            }
        }
        return true;
    }

private:
    // The identifier and the header of "BinTraceData".
    static constexpr off_t kSectionOffset = 4;
    static constexpr off_t kDataOffset = kSectionOffset + 12 + 12;

    bool Write(std::size_t size, off_t position)
    {
        return ::pwrite(file_, data_.data(), size, position) == static_cast<ssize_t>(size);
    }

    int file_;
    std::vector<char> data_;
};

void PwriteAppend(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    PwriteFloor floor(folder / "bench.bin", static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const bool started = floor.Start();
        state.ResumeTiming();
        if (!started || !floor.Append()) {
            state.SkipWithError("pwrite failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSectionBytes));
}
BENCHMARK(PwriteAppend)->ArgName("call")->Arg(8 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

// dd appending the 64 MiB in 64 KiB blocks, or nothing (its start alone).
std::string DdCommand(const std::string& path, std::size_t blocks = kSectionBytes / (64 << 10))
{
    return "dd if=/dev/zero of=" + path + " bs=64k count=" + std::to_string(blocks) +
           " conv=notrunc oflag=append status=none";
}

void DdAppend(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "bench.bin";
    const std::string command = DdCommand(path);
    for (auto _ : state) {
        state.PauseTiming();
        RunOrFail(state, ": > " + path);
        state.ResumeTiming();
        RunOrFail(state, command);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSectionBytes));
}
BENCHMARK(DdAppend)->Unit(benchmark::kMillisecond)->UseRealTime();

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// AppendSection, PwriteAppend and DdAppend by turns in one folder, the order
// turning every round, each from an emptied file; prints each one's rate (64
// MiB over its median time), the medians of the rounds' ratios to dd, and
// what starting dd through the shell costs within dd's time (dd_start_ms, a
// dd that copies nothing).
void AppendAgainstDd(benchmark::State& state)
{
    constexpr int kRounds = 9;
    const auto callBytes = static_cast<std::size_t>(state.range(0));
    const std::size_t elementSize = callBytes == (8 << 10) ? 8 : 1;
    const QxTesting::TemporaryFolder folder;
    const std::string tdfPath = folder / "bench.tdf";
    const std::string ddPath = folder / "dd.bin";
    const std::string ddCommand = DdCommand(ddPath);
    const std::string ddStart = DdCommand(ddPath, 0);
    PwriteFloor floor(folder / "floor.bin", callBytes);
    std::vector<double> tdfSeconds, floorSeconds, ddSeconds, ddStartSeconds, tdfRatios, floorRatios;
    bool failed = false;
    const std::function<void()> runs[] = {
        [&] {
            const std::uint32_t offset = StartSection(tdfPath);
            tdfSeconds.push_back(SecondsOf([&] { AppendToSection(tdfPath, offset, callBytes, elementSize); }));
        },
        [&] {
            failed |= !floor.Start();
            floorSeconds.push_back(SecondsOf([&] { failed |= !floor.Append(); }));
        },
        [&] {
            failed |= !Run(": > " + ddPath);
            ddSeconds.push_back(SecondsOf([&] { failed |= !Run(ddCommand); }));
            ddStartSeconds.push_back(SecondsOf([&] { failed |= !Run(ddStart); }));
        },
    };
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (int turn = 0; turn < 3; ++turn) {
                runs[(round + turn) % 3]();
            }
            tdfRatios.push_back(ddSeconds.back() / tdfSeconds.back());
            floorRatios.push_back(ddSeconds.back() / floorSeconds.back());
        }
    }
    if (failed) {
        state.SkipWithError("a write or dd failed");
        return;
    }
    const double megabytes = static_cast<double>(kSectionBytes) / 1e6;
    state.counters["tdf_MBps"] = megabytes / Median(tdfSeconds);
    state.counters["pwrite_MBps"] = megabytes / Median(floorSeconds);
    state.counters["dd_MBps"] = megabytes / Median(ddSeconds);
    state.counters["dd_start_ms"] = Median(ddStartSeconds) * 1e3;
    state.counters["ratio"] = Median(tdfRatios);
    state.counters["pwrite_ratio"] = Median(floorRatios);
}
BENCHMARK(AppendAgainstDd)->ArgName("call")->Arg(8 << 10)->Arg(64 << 10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void ReadSection(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "bench.tdf";
    WriteSection(path, 64 << 10, 1);
    std::vector<char> buffer(kSectionBytes);
    for (auto _ : state) {
        std::uint32_t bytesRead = 0;
        TdfFile::ReadSectionData(path.c_str(), "BinTraceData", 1, buffer.data(),
                                 static_cast<std::uint32_t>(buffer.size()), bytesRead);
        benchmark::DoNotOptimize(bytesRead);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSectionBytes));
}
BENCHMARK(ReadSection)->Unit(benchmark::kMillisecond)->UseRealTime();

void CatFile(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "bench.tdf";
    WriteSection(path, 64 << 10, 1);
    for (auto _ : state) {
        RunOrFail(state, "cat " + path + " > /dev/null");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSectionBytes));
}
BENCHMARK(CatFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
