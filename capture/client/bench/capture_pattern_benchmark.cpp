// The bit-stream helpers of the front end's deskew over 64 MiB of capture
// words, in bits per second, beside the floor: a plain popcount loop over the
// same words, 64 bits at a time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "patterns.h"

namespace {

using QX_KEL::RIVO::CLIENT::BitCorrelation;
using QX_KEL::RIVO::CLIENT::CountOnes;

constexpr std::size_t kBytes = std::size_t{64} << 20;
constexpr std::size_t kWords = kBytes / sizeof(uint16_t);
constexpr uint64_t kBits = uint64_t{8} * kBytes;

const std::vector<uint16_t>& Words()
{
    static const std::vector<uint16_t> words = [] {
        std::vector<uint16_t> made(kWords);
        std::mt19937_64 generator(7);
        for (uint16_t& word : made) {
            word = static_cast<uint16_t>(generator());
        }
        return made;
    }();
    return words;
}

void SetRate(benchmark::State& state, uint64_t bits)
{
    state.counters["bits/s"] = benchmark::Counter(static_cast<double>(bits), benchmark::Counter::kIsIterationInvariantRate);
}

void PlainPopcount(benchmark::State& state)
{
    const std::vector<uint16_t>& words = Words();
    for (auto _ : state) {
        uint64_t ones = 0;
        for (std::size_t index = 0; index < kWords; index += 4) {
            uint64_t four = 0;
            std::memcpy(&four, words.data() + index, sizeof four);
            ones += static_cast<uint64_t>(__builtin_popcountll(four));
        }
        benchmark::DoNotOptimize(ones);
    }
    SetRate(state, kBits);
}
BENCHMARK(PlainPopcount)->Unit(benchmark::kMillisecond);

// From bit 0 (whole words) and from bit 5 (a part word at each end).
void CountOnesOver64MiB(benchmark::State& state)
{
    const std::vector<uint16_t>& words = Words();
    const uint64_t first = static_cast<uint64_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CountOnes(words.data(), first, kBits - 16));
    }
    SetRate(state, kBits - 16);
}
BENCHMARK(CountOnesOver64MiB)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

// The stream against itself at an offset of whole words (0, 16) and of a
// part word (3), as the deskew tries offsets: two counts of ones and one of
// common ones per call.
void BitCorrelationOver64MiB(benchmark::State& state)
{
    const std::vector<uint16_t>& words = Words();
    const uint64_t offset = static_cast<uint64_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(BitCorrelation(words.data(), words.data(), 0, kBits - 64, offset));
    }
    SetRate(state, kBits - 64);
}
BENCHMARK(BitCorrelationOver64MiB)->Arg(0)->Arg(3)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
