// The decoders' rates: 64 MiB of each decoder's stream, made by pyll_access's
// generator in free pace (mode 2 where the kind has it), put through a
// TraceBuffer in 100000-byte blocks by a writer thread, as the collector
// does, and decoded into a sink that only counts; beside them the buffer
// alone, read dry by a thread of its own. Prints each rate in MB/s and its
// ratio to the probe's low-power-radio rate of 1,024,000 B/s (256,000
// samples of 4 bytes a second). Run by hand:
//
//     build/benchmarks/joulemark_decoder_benchmarks [benchmark options]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PyllAccessTesting.h"
#include "data_notifier.h"
#include "decoders.h"
#include "pyll_access.h"
#include "trace_buffer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kStreamBytes = 64 * 1024 * 1024;
constexpr std::size_t kBlockBytes = 100000;
constexpr double kProbeRadioRate = 1024000;  // B/s
constexpr uint32_t kPulseFrequency = 48000;
constexpr uint32_t kVoltage = 3300;

enum class Stream { kNoJM, kFernhi, kRFLO };

// Counts what comes, nothing more: the decoder's own cost is what is timed.
class CountingSink final : public Joulemark::IDataNotifierWrapper {
public:
    void OnEnergySample(double, double, double, double) override { ++samples; }
    void OnPc(double, uint32_t) override { ++events; }
    void OnPcState(double, uint32_t, uint32_t) override { ++events; }
    void OnDigitalWord(double, uint64_t) override { ++events; }
    void OnOverCurrent(uint32_t) override { ++events; }
    void OnBadData() override { ++badData; }
    void Configure(uint32_t, uint32_t) override {}
    void OnTriggerOff(double) override { ++events; }

    uint64_t samples = 0;
    uint64_t events = 0;
    uint64_t badData = 0;
};

// The first 64 MiB of the generator's stream for the decoder, made once.
const std::string& StreamOf(Stream stream)
{
    static std::map<Stream, std::string> made;
    std::string& bytes = made[stream];
    if (!bytes.empty()) {
        return bytes;
    }
    PyllAccessSim_Reset();
    PyllAccessSim_Set("pace", "free");
    // Longer than 64 MiB takes for each kind.
    PyllAccessSim_Set("length_ms", "4000000");
    void* probe = nullptr;
    PYL_Open(&probe, 0, 0, 0);
    switch (stream) {
        case Stream::kNoJM:
            JM_Setup(probe, 2, kPulseFrequency, 1, 0);
            break;
        case Stream::kFernhi:
            JM_Setup(probe, 0, kPulseFrequency, 2, 0);
            break;
        case Stream::kRFLO:
            JM_Setup(probe, 1, kPulseFrequency, 2, 0);
            break;
    }
    JM_Start(probe);
    std::vector<char> block(kBlockBytes);
    while (bytes.size() < kStreamBytes) {
        int32_t count = 0;
        PYL_ReadDataPort(probe, block.data(), static_cast<uint32_t>(block.size()), &count);
        if (count <= 0) {
            break;
        }
        bytes.append(block.data(), static_cast<std::size_t>(count));
    }
    bytes.resize(std::min(bytes.size(), kStreamBytes));
    JM_Stop(probe);
    PYL_Close(&probe);
    PyllAccessSim_Reset();
    return bytes;
}

// The calibrations of the simulated probe at its defaults (1000 + 2000 x mA
// for the ADC, 2 + 10 x mA pulses a ms).
Joulemark::IJoulemark_Decoder* MakeDecoder(Stream stream, Joulemark::IDataNotifierWrapper& sink,
                                           Joulemark::TraceBuffer& buffer)
{
    switch (stream) {
        case Stream::kNoJM:
            return Joulemark::CreateNoJMDecoder(kPulseFrequency, &sink, &buffer, 0);
        case Stream::kFernhi:
            return Joulemark::CreateFernhiDecoder({{2, 0, 2000, 48000}, {17, 1500000, 17000, 48000}},
                                                  {{100000, 2}}, {0.33}, kPulseFrequency, kVoltage, &sink, &buffer,
                                                  0, 75);
        case Stream::kRFLO:
            return Joulemark::CreateRFLODecoder({{1000, 0, 0, 0}, {4000, 1500000, 0, 0}, {81488, 40243902, 0, 0}},
                                                {{500, 1000}, {500, 9000}}, kPulseFrequency, kVoltage, &sink,
                                                &buffer, 0);
    }
    return nullptr;
}

// A trace buffer whose spill files go to a folder of their own, removed
// afterwards.
class ScratchBuffer {
public:
    ScratchBuffer()
        : folder_(std::filesystem::temp_directory_path() /
                  ("joulemark_decoder_benchmark_" + std::to_string(::getpid()))),
          buffer_(MakeBuffer(folder_))
    {
    }
    ~ScratchBuffer()
    {
        buffer_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Joulemark::TraceBuffer& Buffer() { return *buffer_; }

private:
    static std::unique_ptr<Joulemark::TraceBuffer> MakeBuffer(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        return std::make_unique<Joulemark::TraceBuffer>((folder / "jm_data").string(), "bin");
    }

    const std::filesystem::path folder_;
    std::unique_ptr<Joulemark::TraceBuffer> buffer_;
};

// The collector's part: the stream in blocks, then the end.
void WriteStream(Joulemark::TraceBuffer& buffer, const std::string& stream)
{
    for (std::size_t offset = 0; offset < stream.size(); offset += kBlockBytes) {
        buffer.Write(stream.data() + offset, std::min(kBlockBytes, stream.size() - offset));
    }
    buffer.MarkEnd();
}

void Report(benchmark::State& state, double bytes, double seconds)
{
    state.counters["MB_per_s"] = bytes / seconds / 1e6;
    state.counters["x_probe_rate"] = bytes / seconds / kProbeRadioRate;
}

void BM_Decoder(benchmark::State& state, Stream stream)
{
    const std::string& bytes = StreamOf(stream);
    if (bytes.size() != kStreamBytes) {
        state.SkipWithError("the generator gave less than 64 MiB");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        ScratchBuffer scratch;
        CountingSink sink;
        const Clock::time_point start = Clock::now();
        std::unique_ptr<Joulemark::IJoulemark_Decoder> decoder(MakeDecoder(stream, sink, scratch.Buffer()));
        std::thread writer(WriteStream, std::ref(scratch.Buffer()), std::cref(bytes));
        const int32_t waited = decoder != nullptr ? decoder->Wait() : -1;
        writer.join();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (waited != 0 || sink.badData != 0 || sink.samples + sink.events == 0) {
            state.SkipWithError("the decoder did not decode the stream");
            break;
        }
        state.counters["notifications"] = static_cast<double>(sink.samples + sink.events);
    }
    Report(state, static_cast<double>(kStreamBytes) * static_cast<double>(state.iterations()), seconds);
}
BENCHMARK_CAPTURE(BM_Decoder, NoJM, Stream::kNoJM)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Decoder, Fernhi, Stream::kFernhi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Decoder, RFLO, Stream::kRFLO)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The buffer alone: the same blocks in, read dry in the decoders' 8192-byte
// reads.
void BM_TraceBufferAlone(benchmark::State& state)
{
    const std::string& bytes = StreamOf(Stream::kRFLO);
    double seconds = 0;
    for (auto _ : state) {
        ScratchBuffer scratch;
        const Clock::time_point start = Clock::now();
        std::thread writer(WriteStream, std::ref(scratch.Buffer()), std::cref(bytes));
        std::array<uint8_t, 8192> block{};
        uint64_t read = 0;
        while (const uint64_t count = scratch.Buffer().ReadWait(block.data(), block.size(), nullptr)) {
            read += count;
        }
        writer.join();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (read != bytes.size()) {
            state.SkipWithError("the buffer lost bytes");
            break;
        }
    }
    Report(state, static_cast<double>(bytes.size()) * static_cast<double>(state.iterations()), seconds);
}
BENCHMARK(BM_TraceBufferAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
