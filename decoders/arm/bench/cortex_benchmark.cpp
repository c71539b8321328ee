// History records per second that CortexDecoder's sample manager converts
// into samples (ConvertHistory, paged out through SeekRead into a column
// table that takes every sample), with the PtmFlowEngine stand-in replaying a
// generated stream of a million records; beside the stand-in's replay of the
// same stream alone, the floor the conversion stands on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "arm_decoder_testing/history_stream_writer.h"
#include "arm_sample_manager.h"
#include "bin_fmtr.h"
#include "cpu_descriptor.h"
#include "cpu_info.h"
#include "decoder_library_hooks.h"
#include "decoder_testing/file_record_source.h"
#include "decoder_testing/map_config_manager.h"
#include "flow_engine.h"
#include "host_cpu_ids.h"
#include "lumenToolsError.h"
#include "uDll.h"

namespace {

using namespace Qx::Kel::Trace;

constexpr std::uint32_t kGroups = 125000;  // of eight records: a million
constexpr std::uint32_t kEngineBlockBytes = 60000;
constexpr std::uint32_t kCycleAccurateWithData = (1u << 12) | (1u << 3) | (1u << 2);

// Five instructions, a read, a write and a cycle-count event, over and over.
const std::vector<std::uint8_t>& History()
{
    static const std::vector<std::uint8_t> bytes = [] {
        ArmDecoderTesting::HistoryStreamWriter stream;
        for (std::uint32_t group = 0; group < kGroups; ++group) {
            const std::uint32_t base = 0x8000 + 0x40 * (group % 1024);
            const std::uint32_t stamp = 8 * group + 1;
            stream.Instruction(stamp, base, 4, 0xE5901000)
                .Instruction(stamp + 1, base + 4, 2, 0x4770, 0x100)
                .Access(stamp + 2, 1, 0x20000000 + group, group)
                .Instruction(stamp + 3, base + 6, 4, 0xE2800001)
                .Access(stamp + 4, 2, 0x20001000 + group, ~std::uint64_t(group))
                .Event(stamp + 5, 59, 3)
                .Instruction(stamp + 6, base + 10, 4, 0xE3500000)
                .Instruction(stamp + 7, base + 14, 0, 0);
        }
        return stream.Bytes();
    }();
    return bytes;
}

std::int64_t RecordCount()
{
    return static_cast<std::int64_t>(History().size() / FlowEngine::kHistoryRecordBytes);
}

// Takes every sample it is handed.
class CountingTable : public CBinFmtr {
public:
    void FormatUnitOutput(std::uint32_t, TracePosition*, const std::uint8_t*, std::uint32_t* consumed, std::uint32_t*,
                          bool* full) override
    {
        *consumed = 0;
        *full = true;
    }
    void FormatSamples(std::uint32_t count, const SampleRecord* samples, std::uint32_t* taken) override
    {
        benchmark::DoNotOptimize(samples);
        *taken = count;
        this->samples += count;
    }
    void FormatSamplesBackward(std::uint32_t, std::uint32_t, const SampleRecord*, std::uint32_t* taken) override
    {
        *taken = 0;
    }
    void GetPositionRange(TracePosition*, TracePosition*) override {}

    std::uint64_t samples = 0;
};

// The whole stream per iteration, in SeekRead pages of the argument's
// samples: a start seek, then next pages until one gives no sample.
void BM_ConvertHistory(benchmark::State& state)
{
    const auto page = static_cast<unsigned>(state.range(0));
    DecoderTesting::FileRecordSource source(History(), kEngineBlockBytes);
    DecoderTesting::MapConfigManager configManager;
    configManager.SetTraceProperty("ETMControl", TracePropertyValue{TracePropertyValue::kNumber, "",
                                                                    kCycleAccurateWithData});
    CpuDescriptor cpu;
    cpu.name = "Cortex";
    cpu.cpuId = HostCpuId::kCortexA9;
    CpuInfo cpuInfo;
    cpuInfo.cpuName = "Cortex";
    CountingTable table;
    try {
        std::unique_ptr<Decoder> manager(CreateSampleManager(&cpu));
        manager->Init(nullptr, nullptr, &source, &table, nullptr, &cpuInfo, 1);
        manager->SetDeviceConfigManager(&configManager);
        for (auto _ : state) {
            eTraceSeek kind = eTraceSeekStart;
            std::uint64_t before = 0;
            do {
                before = table.samples;
                manager->SeekRead(kind, 0, TracePosition{}, page);
                kind = eTraceSeekNextPage;
            } while (table.samples != before);
        }
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        state.SkipWithError(error.GetErrorText());
        return;
    }
    state.SetItemsProcessed(state.iterations() * RecordCount());
    state.counters["samples"] = static_cast<double>(table.samples) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ConvertHistory)->ArgName("page")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The stand-in alone: every record of the stream through GetHistQX.
void BM_EngineReplay(benchmark::State& state)
{
    DecoderTesting::FileRecordSource source(History(), kEngineBlockBytes);
    QX_KEL::uDll library;
    if (!library.FindAndLoad("PtmFlowEngine")) {
        state.SkipWithError("PtmFlowEngine does not load");
        return;
    }
    const auto init = library.GetFunction<FlowEngine::InitFunction>(FlowEngine::kInit);
    const auto destroy = library.GetFunction<FlowEngine::DestroyFunction>(FlowEngine::kDestroy);
    const auto enter = library.GetFunction<FlowEngine::GetHistEnterFunction>(FlowEngine::kGetHistEnter);
    const auto next = library.GetFunction<FlowEngine::GetHistFunction>(FlowEngine::kGetHist);
    void* handle = init(&source, nullptr, nullptr, 1, 0);
    std::uint8_t record[FlowEngine::kHistoryRecordBytes];
    for (auto _ : state) {
        enter(handle, 0, 0);
        while (next(handle, record) != 0) benchmark::DoNotOptimize(record);
    }
    destroy(handle);
    state.SetItemsProcessed(state.iterations() * RecordCount());
}
BENCHMARK(BM_EngineReplay)->Unit(benchmark::kMillisecond);

}  // namespace
