// What reading a full 64 KiB DSP trace buffer costs on the simulated target:
// the XETB target's ReadData (one RRD read per word through the DSP core's
// adapter) with the platform log's access trace off and on, against a plain
// loop of the same adapter reads. Each ReadData iteration stops a capture
// first, so that the buffer is read afresh. Every row counts words per
// second and the adapter calls per KiB read. Run by hand:
//
//     build/benchmarks/target_xetb_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "platform_log.h"
#include "target_access.h"
#include "trace_buffer_test_support.h"

namespace {

using EvxTrace::Corvane2::TargetXetb_t;
using EvxTrace::Corvane2::Testing::CellFixture;
using EvxTrace::Corvane2::Testing::kQ5Processor;
using EvxTrace::Corvane2::Testing::kXetb;
using IpTesting::XetbModel;

// 64 KiB of samples.
constexpr uint32_t kBufferWords = 16 * 1024;
constexpr double kKiBRead = kBufferWords * 4 / 1024.0;

// Binds this program's platform log to a logger that formats every access
// trace line and keeps none, while it lives.
class AccessTraceSink final : public platform_logger_t {
public:
    AccessTraceSink()
    {
        platform_log_logger = this;
        platform_log_mask = PLATFORM_LOG_TARGET_ACCESS;
        platform_log_bound.store(true);
    }
    ~AccessTraceSink() override
    {
        platform_log_bound.store(false);
        platform_log_logger = nullptr;
        platform_log_mask = 0;
    }
    void Log(uint32_t, const char*, int, const char*, const char*) override { ++lines; }
    int32_t GetLevelMask() override { return PLATFORM_LOG_TARGET_ACCESS; }

    uint64_t lines = 0;
};

std::size_t AdapterCalls()
{
    return EmuTgtLinkTesting::AccessLogLines(kQ5Processor).size();
}

void ReportRates(benchmark::State& state, std::size_t callsBefore)
{
    const double iterations = static_cast<double>(state.iterations());
    state.counters["words_per_second"] =
        benchmark::Counter(iterations * kBufferWords, benchmark::Counter::kIsRate);
    if (state.iterations() > 0) {
        state.counters["calls_per_KiB"] = static_cast<double>(AdapterCalls() - callsBefore) / iterations / kKiBRead;
    }
}

void ReadFullBuffer(benchmark::State& state, bool accessTrace)
{
    CellFixture cells;
    if (!EvxTrace::Corvane2::Testing::SimulateQ5(cells)) {
        state.SkipWithError("no simulated core");
        return;
    }
    auto buffer = EvxTrace::Corvane2::Testing::AttachXetb(cells, kBufferWords);
    auto* target = cells.Get<TargetXetb_t>(kXetb);
    std::string error;
    if (target == nullptr || !target->ConnectTrace(error)) {
        state.SkipWithError(("no buffer: " + error).c_str());
        return;
    }
    buffer->Fill(IpTesting::CountingWords(kBufferWords));
    std::vector<uint64_t> samples(kBufferWords / 2);
    std::unique_ptr<AccessTraceSink> sink(accessTrace ? new AccessTraceSink : nullptr);
    const std::size_t callsBefore = AdapterCalls();
    for (auto _ : state) {
        uint64_t read = 0;
        if (!target->StartCapture(false, error) || !target->StopCapture(error) ||
            !target->ReadData(0, samples.size(), samples.data(), read, error) || read != samples.size()) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(samples.data());
    }
    ReportRates(state, callsBefore);
    sink.reset();
    target->DisconnectTrace();
}

void BM_XetbReadData(benchmark::State& state)
{
    ReadFullBuffer(state, false);
}

void BM_XetbReadDataWithAccessTrace(benchmark::State& state)
{
    ReadFullBuffer(state, true);
}

// The RAM's words read as the driver reads them, one RRD read a word, and
// nothing else.
void BM_PlainAdapterReads(benchmark::State& state)
{
    CellFixture cells;
    if (!EvxTrace::Corvane2::Testing::SimulateQ5(cells)) {
        state.SkipWithError("no simulated core");
        return;
    }
    auto buffer = EvxTrace::Corvane2::Testing::AttachXetb(cells, kBufferWords);
    TargetAccess_t access(EmuTgtLinkTesting::Adapter(kQ5Processor), static_cast<uint8_t>(buffer->Page()));
    const uint64_t rrd = buffer->Base() + XetbModel::kRrd;
    std::vector<uint32_t> words(kBufferWords);
    const std::size_t callsBefore = AdapterCalls();
    for (auto _ : state) {
        for (uint32_t& word : words) {
            if (access.mem[kTaRead32].Read32(rrd, &word) != 0) {
                state.SkipWithError("read failed");
                return;
            }
        }
        benchmark::DoNotOptimize(words.data());
    }
    ReportRates(state, callsBefore);
}

BENCHMARK(BM_XetbReadData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XetbReadDataWithAccessTrace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAdapterReads)->Unit(benchmark::kMillisecond);

}  // namespace
