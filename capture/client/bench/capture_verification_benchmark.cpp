// Verifying a 256 MiB framed capture file against the ramp pattern, beside
// the floor: plain read calls over the same file in the blocks the
// verification reads (1 MiB). The file is written once per run into the
// temporary folder, so both read it from the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "patterns.h"

namespace {

constexpr std::size_t kFileBytes = std::size_t{256} << 20;
constexpr std::size_t kPacketWords = 256;
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// The capture file: data packets of five zero words, the sync marker, the
// word after it and 248 words of the 4-pin ramp, then the trailer.
class FramedFile {
public:
    FramedFile()
        : path_(std::filesystem::temp_directory_path() /
                ("capture_verification_benchmark_" + std::to_string(::getpid()) + ".bin"))
    {
        static constexpr uint16_t kRamp[] = {0x0123, 0x4567, 0x89AB, 0xCDEF};
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        std::vector<unsigned char> packet(2 * kPacketWords);
        std::size_t position = 0;
        for (std::size_t written = 0; written < kFileBytes; written += packet.size()) {
            for (std::size_t index = 0; index < kPacketWords; ++index) {
                uint16_t word = 0;
                if (index == 5) {
                    word = 0x0FF0;
                } else if (index == 6) {
                    word = 0x5A5A;
                } else if (index == kPacketWords - 1) {
                    word = 0x0800;
                } else if (index > 6) {
                    word = kRamp[position++ % 4];
                }
                packet[2 * index] = static_cast<unsigned char>(word & 0xFF);
                packet[2 * index + 1] = static_cast<unsigned char>(word >> 8);
            }
            file.write(reinterpret_cast<const char*>(packet.data()), static_cast<std::streamsize>(packet.size()));
        }
    }
    ~FramedFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    FramedFile(const FramedFile&) = delete;
    FramedFile& operator=(const FramedFile&) = delete;

    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

const FramedFile& File()
{
    static const FramedFile file;
    return file;
}

void SetRate(benchmark::State& state)
{
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(kFileBytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void PlainRead(benchmark::State& state)
{
    const std::string path = File().Path();
    std::vector<char> block(kBlockBytes);
    for (auto _ : state) {
        const int descriptor = ::open(path.c_str(), O_RDONLY);
        std::size_t total = 0;
        for (ssize_t got; (got = ::read(descriptor, block.data(), block.size())) > 0;) {
            total += static_cast<std::size_t>(got);
        }
        ::close(descriptor);
        if (total != kFileBytes) {
            state.SkipWithError("short read");
        }
        benchmark::DoNotOptimize(block.data());
    }
    SetRate(state);
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void VerifyFramedFile(benchmark::State& state)
{
    const std::string path = File().Path();
    const auto ramp = QX_KEL::RIVO::CLIENT::CreatePattern("ramp0", 4);
    for (auto _ : state) {
        uint32_t data = 0;
        uint32_t other = 0;
        uint64_t checked = 0;
        uint64_t sync = 0;
        uint64_t idle = 0;
        ramp->verifyFile(path.c_str(), 0, 0, data, other, checked, sync, idle);
        if (checked + sync + idle != 255u * data || data != kFileBytes / 512) {
            state.SkipWithError("unexpected counts");
        }
    }
    SetRate(state);
}
BENCHMARK(VerifyFramedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
