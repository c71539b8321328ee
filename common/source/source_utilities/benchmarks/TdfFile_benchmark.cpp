// Throughput of the trace data file against the system's own tools: 64 MiB
// appended to one section in 64 KiB calls of bytes and in 8 KiB calls of
// 8-byte elements (as the receivers write), against dd appending the same; and
// the whole section read back, against cat. An append costs a look at the
// path, the data's write and the size field's write (the file stays open from
// one append to the next), so the call size is what the numbers show; the
// same writes made straight with pwrite give the floor. Real time is
// measured, as dd and cat run in processes of their own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "qx_testing/temporary_folder.h"

namespace {

constexpr std::size_t kSectionBytes = 64u << 20;

// Writes the section; returns its offset.
std::uint32_t WriteSection(const std::string& path, std::size_t callBytes, std::size_t elementSize)
{
    const std::vector<char> data(callBytes, 0x5A);
    TdfFile::Create(path.c_str());
    std::uint32_t offset = 0;
    TdfFile::AddSection(path.c_str(), "BinTraceData", 1, offset);
    std::uint32_t sectionSize = 0;
    for (std::size_t written = 0; written < kSectionBytes; written += callBytes) {
        TdfFile::WriteSectionData(path.c_str(), "BinTraceData", offset, data.data(), elementSize,
                                  callBytes / elementSize, sectionSize);
    }
    return offset;
}

void RunOrFail(benchmark::State& state, const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError(("failed: " + command).c_str());
    }
}

void AppendSection(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "bench.tdf";
    for (auto _ : state) {
        WriteSection(path, static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSectionBytes));
}
BENCHMARK(AppendSection)->ArgNames({"call", "element"})->Args({64 << 10, 1})->Args({8 << 10, 8})->Unit(benchmark::kMillisecond)->UseRealTime();

// The writes of AppendSection's calls made straight on a descriptor that
// stays open, the file emptied at each iteration as AppendSection's Create
// empties it: each call's data at the section's end and the section's size
// field, the least that puts every call's bytes in the file before it returns.
void PwriteAppend(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "bench.bin";
    const auto callBytes = static_cast<std::size_t>(state.range(0));
    const std::vector<char> data(callBytes, 0x5A);
    // The identifier and the header of "BinTraceData".
    constexpr off_t kSectionOffset = 4;
    constexpr off_t kDataOffset = kSectionOffset + 12 + 12;
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    for (auto _ : state) {
        bool written =
            file >= 0 && ::ftruncate(file, 0) == 0 && ::pwrite(file, data.data(), kDataOffset, 0) == kDataOffset;
        for (off_t end = kDataOffset; written && end < kDataOffset + static_cast<off_t>(kSectionBytes);
             end += static_cast<off_t>(callBytes)) {
            const auto size = static_cast<std::uint32_t>(end + static_cast<off_t>(callBytes) - kSectionOffset);
            written = ::pwrite(file, data.data(), callBytes, end) == static_cast<ssize_t>(callBytes) &&
                      ::pwrite(file, &size, sizeof(size), kSectionOffset) == sizeof(size);
        }
        if (!written) {
            state.SkipWithError("pwrite failed");
        }
    }
    if (file >= 0) {
        ::close(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSectionBytes));
}
BENCHMARK(PwriteAppend)->ArgName("call")->Arg(8 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

void DdAppend(benchmark::State& state)
{
    const QxTesting::TemporaryFolder folder;
    const std::string path = folder / "bench.bin";
    const std::string command = "dd if=/dev/zero of=" + path + " bs=64k count=" +
                                std::to_string(kSectionBytes / (64 << 10)) +
                                " conv=notrunc oflag=append status=none";
    for (auto _ : state) {
        state.PauseTiming();
        RunOrFail(state, ": > " + path);
        state.ResumeTiming();
        RunOrFail(state, command);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSectionBytes));
}
BENCHMARK(DdAppend)->Unit(benchmark::kMillisecond)->UseRealTime();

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
