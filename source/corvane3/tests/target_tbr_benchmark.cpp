// What reading a full 64 Ki-word trace buffer costs on the simulated target:
// the router target's ReadData through the access port (one RAMRDAT read per
// word) and by name (one block read), against one raw block read of the same
// size. Each ReadData iteration stops a capture first, so that the buffer is
// read afresh. Run by hand:
//
//     build/benchmarks/target_tbr_benchmark [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "corvane3_testing/cell_fixture.h"
#include "ip_identity.h"
#include "ip_testing/tbr_model.h"
#include "target_tbr.h"

namespace {

using EvxTrace::Corvane3::TargetTbr_t;
using EvxTrace::Corvane3::Testing::CellFixture;
using IpTesting::TbrModel;

constexpr const char* kRouter = "DebugCellTbr_0";
constexpr const char* kRouterProcessor = "Vell2/DebugCellTbr_0";
// RAMSZ code 7: (2 << 7) << 8 words.
constexpr uint32_t kRamSizeCode = 7;
constexpr uint32_t kBufferWords = 64 * 1024;

void ReadFullBuffer(benchmark::State& state, bool byName)
{
    CellFixture cells;
    if (byName) {
        EmuTgtLinkTesting::SimulateProcessor(kRouterProcessor, false, true);
        EmuTgtLinkTesting::Reset(kRouterProcessor);
        cells.Device().RegisterGlobalComponent(kRouterProcessor, EvxTrace::Corvane3::kTbrProcessorId, 0, 0, 0);
    }
    auto router = cells.Attach<TbrModel>(kRouter, kTbrPartNumber, kRamSizeCode);
    if (byName && !router->AttachByName(kRouterProcessor)) {
        state.SkipWithError("no by-name model");
        return;
    }
    auto* target = cells.Get<TargetTbr_t>(kRouter);
    std::string error;
    if (target == nullptr || !target->ConnectTrace(error)) {
        state.SkipWithError(("no router: " + error).c_str());
        return;
    }
    router->Capture(IpTesting::CountingWords(kBufferWords));
    std::vector<uint64_t> samples(kBufferWords / 2);
    for (auto _ : state) {
        uint64_t read = 0;
        if (!target->StartCapture(false, error) || !target->StopCapture(error) ||
            !target->ReadData(0, samples.size(), samples.data(), &read, error) || read != samples.size()) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(samples.data());
    }
    target->DisconnectTrace();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferWords * 4);
}

void BM_ReadDataThroughTheAccessPort(benchmark::State& state)
{
    ReadFullBuffer(state, false);
}

void BM_ReadDataByName(benchmark::State& state)
{
    ReadFullBuffer(state, true);
}

void BM_RawBlockRead(benchmark::State& state)
{
    EmuTgtLinkTesting::SimulateProcessor(kRouterProcessor, false, true);
    EmuTgtLinkTesting::Reset(kRouterProcessor);
    TargetAccess_t access(EmuTgtLinkTesting::Adapter(kRouterProcessor), 0);
    std::vector<uint32_t> words(kBufferWords);
    for (auto _ : state) {
        if (access.block[kTaReadBlock].ReadBlock(0, words.data(), kBufferWords * 4) != 0) {
            state.SkipWithError("block read failed");
            break;
        }
        benchmark::DoNotOptimize(words.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferWords * 4);
}

BENCHMARK(BM_ReadDataThroughTheAccessPort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDataByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBlockRead)->Unit(benchmark::kMillisecond);

}  // namespace
