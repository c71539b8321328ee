// The object files' two costly steps:
// - HashAgainstSha1sum: ObjectFileInfo::ComputeFileHash of a 64 MiB file
//   beside the sha1sum program on the same file, by turns for five rounds,
//   the order turning every round (sha1sum's time is the whole process,
//   started through the shell). Goal: ratio (sha1sum's time over ours) at
//   least 0.5.
// - StoreInProfile: 100 k instruction addresses of the vector DSP (kind 12:
//   1000 functions of 100 words, one line each) into a new profile database
//   every round; rows a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "object_file_info.h"
#include "profile_db.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

constexpr int kRounds = 5;

void HashAgainstSha1sum(benchmark::State& state)
{
    QxTesting::TemporaryFolder folder;
    const std::string file = folder / "image.bin";
    constexpr std::size_t kSize = 64u << 20;
    {
        // No CR and no 0x1A: both sides hash the same bytes.
        std::string bytes(kSize, '\0');
        std::uint32_t seed = 12345;
        for (char& byte : bytes) {
            seed = seed * 1103515245u + 12345u;
            const auto value = static_cast<unsigned char>(seed >> 24);
            byte = static_cast<char>(value == '\r' || value == 0x1A ? 'x' : value);
        }
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string command = "sha1sum '" + file + "' > /dev/null";
    for (auto _ : state) {
        std::vector<double> ours, theirs, ratios;
        for (int round = 0; round < kRounds; ++round) {
            double oursTime = 0;
            double theirTime = 0;
            for (int side = 0; side < 2; ++side) {
                const bool oursNow = (side == 0) == (round % 2 == 0);
                const Clock::time_point start = Clock::now();
                if (oursNow) {
                    benchmark::DoNotOptimize(ObjectFileInfo::ComputeFileHash(file));
                    oursTime = SecondsSince(start);
                } else {
                    if (std::system(command.c_str()) != 0) {
                        state.SkipWithError("sha1sum failed");
                        return;
                    }
                    theirTime = SecondsSince(start);
                }
            }
            ours.push_back(oursTime);
            theirs.push_back(theirTime);
            ratios.push_back(theirTime / oursTime);
        }
        const double mib = static_cast<double>(kSize) / (1u << 20);
        state.counters["ours_mib_per_second"] = mib / Median(ours);
        state.counters["sha1sum_mib_per_second"] = mib / Median(theirs);
        state.counters["ratio"] = Median(ratios);
    }
}
BENCHMARK(HashAgainstSha1sum)->Iterations(1)->Unit(benchmark::kMillisecond);

// A program of `functions` functions of 100 words each from 0x10000, one
// line entry per function, every word ending its execute packet.
void WriteDspProgram(const std::string& program, const std::string& sources, int functions)
{
    std::ofstream(program, std::ios::binary) << "vector DSP image";
    std::string json = "{\"functions\":[";
    std::string lines;
    const std::uint64_t base = 0x10000;
    for (int i = 0; i < functions; ++i) {
        const std::uint64_t start = base + 400u * static_cast<std::uint64_t>(i);
        const std::string range = std::to_string(start) + "," + std::to_string(start + 400);
        json += std::string(i == 0 ? "" : ",") + "{\"name\":\"f" + std::to_string(i) + "\",\"source\":[\"" + sources +
                "\",\"dsp.c\"],\"ranges\":[[" + range + "]],\"section\":1}";
        lines += std::string(i == 0 ? "" : ",") + "[" + std::to_string(i + 1) + ",0," + range + "]";
    }
    json += "],\"sourceFiles\":[{\"texts\":[\"" + sources + "\",\"dsp.c\"],\"lines\":[" + lines + "]}],";
    json += "\"sections\":[{\"address\":" + std::to_string(base) + ",\"bytes\":\"" +
            std::string(static_cast<std::size_t>(functions) * 800, '0') + "\"}]}";
    std::ofstream(program + ".objinfo.json", std::ios::binary) << json;
}

void StoreInProfile(benchmark::State& state)
{
    ObjectFileInfo::SetReaderLibrary(QX_BIN_DIR "/qx_objread.so");
    QxTesting::TemporaryFolder folder;
    const std::string program = folder / "dsp.out";
    WriteDspProgram(program, folder.Path().string(), 1000);
    ObjectFileInfo info(program);
    if (!info.errorText.empty()) {
        state.SkipWithError(info.errorText.c_str());
        return;
    }
    std::vector<double> times;
    int round = 0;
    for (auto _ : state) {
        const std::string image = folder / ("image" + std::to_string(round++) + ".out");
        std::ofstream(image) << "x";
        ProfileDB database(image);
        std::uint32_t executableId = 0;
        database.AddExecutable("dsp.out", 1, info.fileHash, executableId);
        const Clock::time_point start = Clock::now();
        if (info.StoreInProfile({database, 12, static_cast<std::int32_t>(executableId)}) != 0) {
            state.SkipWithError(database.GetLastError().c_str());
            return;
        }
        times.push_back(SecondsSince(start));
    }
    state.counters["rows_per_second"] = 100000.0 / Median(times);
}
BENCHMARK(StoreInProfile)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace
