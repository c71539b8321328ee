// The file channel driver's paging and saving beside the plain system calls
// that do the same work: SeekReadTraceData over a 256 MiB raw capture in
// pages of 64 Ki samples beside a pread loop, and SaveFile of a 100 MiB
// section beside a 128 KiB read-and-append loop. The rates are of elapsed
// time: the work is mostly the file system's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "file_channel_driver.h"
#include "qx_testing/temporary_folder.h"

namespace {

constexpr std::uint64_t kRawBytes = 256ull << 20;
constexpr std::uint32_t kPageSamples = 64 * 1024;
constexpr std::uint64_t kSectionBytes = 100ull << 20;
constexpr std::size_t kCopyBytes = 128 * 1024;

const QxTesting::TemporaryFolder& Folder()
{
    static const QxTesting::TemporaryFolder folder;
    return folder;
}

// Writes the bytes in 1 MiB blocks of varying content.
void Fill(std::FILE* file, std::uint64_t bytes)
{
    std::vector<std::uint64_t> block((1u << 20) / 8);
    for (std::uint64_t done = 0; done < bytes; done += 1u << 20) {
        for (std::size_t index = 0; index < block.size(); ++index) {
            block[index] = done + index;
        }
        std::fwrite(block.data(), 1, std::min<std::uint64_t>(bytes - done, 1u << 20), file);
    }
}

const std::string& RawCapture()
{
    static const std::string path = [] {
        const std::string made = Folder() / "capture.bin";
        std::FILE* file = std::fopen(made.c_str(), "wb");
        Fill(file, kRawBytes);
        std::fclose(file);
        return made;
    }();
    return path;
}

// A trace data file whose only section is a BinTraceData section of 100 MiB.
const std::string& SectionCapture()
{
    static const std::string path = [] {
        const std::string made = Folder() / "capture.tdf";
        TdfFile::Create(made.c_str());
        std::uint32_t offset = 0;
        TdfFile::AddSection(made.c_str(), "BinTraceData", 1, offset);
        std::FILE* file = std::fopen(made.c_str(), "r+b");
        std::fseek(file, 0, SEEK_END);
        Fill(file, kSectionBytes);
        const std::uint32_t size = static_cast<std::uint32_t>(24 + kSectionBytes);
        std::fseek(file, static_cast<long>(offset), SEEK_SET);
        std::fwrite(&size, 4, 1, file);
        std::fclose(file);
        return made;
    }();
    return path;
}

void BM_DriverSeekRead(benchmark::State& state)
{
    EvxTrace::FileChannelDriver_t driver;
    driver.LoadFile(RawCapture(), 0, 0);
    const std::uint32_t total = driver.GetNumSamples();
    std::vector<std::uint64_t> page(kPageSamples);
    for (auto _ : state) {
        for (std::uint32_t first = 0; first < total; first += kPageSamples) {
            std::uint32_t read = 0;
            driver.SeekReadTraceData(first, kPageSamples, page.data(), &read);
            benchmark::DoNotOptimize(page.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRawBytes));
}
BENCHMARK(BM_DriverSeekRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainPread(benchmark::State& state)
{
    const int file = ::open(RawCapture().c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::uint64_t> page(kPageSamples);
    for (auto _ : state) {
        for (std::uint64_t position = 0; position < kRawBytes; position += kPageSamples * 8ull) {
            benchmark::DoNotOptimize(::pread(file, page.data(), kPageSamples * 8ull, static_cast<off_t>(position)));
        }
    }
    ::close(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRawBytes));
}
BENCHMARK(BM_PlainPread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DriverSaveFile(benchmark::State& state)
{
    EvxTrace::FileChannelDriver_t driver;
    driver.LoadFile(SectionCapture(), 0, 0);
    const std::string target = Folder() / "saved.tdf";
    for (auto _ : state) {
        state.PauseTiming();
        TdfFile::Create(target.c_str());
        state.ResumeTiming();
        driver.SaveFile(target, 0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSectionBytes));
}
BENCHMARK(BM_DriverSaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopy(benchmark::State& state)
{
    const std::string target = Folder() / "copied.bin";
    std::vector<char> buffer(kCopyBytes);
    for (auto _ : state) {
        state.PauseTiming();
        const int copy = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        state.ResumeTiming();
        const int source = ::open(SectionCapture().c_str(), O_RDONLY | O_CLOEXEC);
        off_t position = 28;
        for (std::uint64_t left = kSectionBytes; left > 0;) {
            const ssize_t read = ::pread(source, buffer.data(), std::min<std::uint64_t>(left, kCopyBytes), position);
            if (read <= 0 || ::write(copy, buffer.data(), static_cast<std::size_t>(read)) != read) {
                break;
            }
            position += read;
            left -= static_cast<std::uint64_t>(read);
        }
        ::close(copy);
        ::close(source);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSectionBytes));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
