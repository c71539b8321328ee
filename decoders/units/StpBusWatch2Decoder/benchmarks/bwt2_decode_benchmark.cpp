// Messages per second through the unit's Decode, as the decoder's router
// calls it, beside a memcpy of the same output bytes: the floor a unit that
// writes its row cannot go below.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/unit_library.h"
#include "decoder_testing/map_config_manager.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kMaster = 0xE0;
constexpr std::uint32_t kRoom = 4096;

Bytes Record(int words)
{
    DecodeUnitTesting::MessageRecord record(kMaster);
    return words == 2 ? record.Words({100, 0x12000019}).Bytes()
                      : record.Words({0x89ABCDEF, 0x1234, 0x5678, 1u << 28, 0xFFFu << 14, 0x123}).Bytes();
}

struct ConfiguredUnit {
    ConfiguredUnit() : library("StpBusWatch2Decoder"), unit(library.Create())
    {
        manager.SetCpu(0x21, 1, "SYS_STM");
        manager.SetText("BWT2_224", "CPU0;1;1000;0;0;0;0;0;0;0;0;0;0;0;0");
        unit->SetDeviceConfigManager(&manager);
        unit->SetMasterIds({kMaster});
        std::vector<Qx::Kel::Trace::ColumnRef> registry;
        std::uint32_t count = 0;
        unit->RegisterColumns(registry, 14, &count);
    }

    DecoderTesting::MapConfigManager manager;
    DecodeUnitTesting::UnitLibrary library;
    DecodeUnitTesting::UnitLibrary::Unit unit;
};

// Argument: the words of the message (2 throughput, 6 transaction).
void BM_Decode(benchmark::State& state)
{
    ConfiguredUnit configured;
    const Bytes record = Record(static_cast<int>(state.range(0)));
    Bytes out(kRoom);
    std::uint32_t written = 0;
    for (auto _ : state) {
        configured.unit->Decode(1, record.data(), kRoom, out.data(), &written);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["row_bytes"] = written;
}
BENCHMARK(BM_Decode)->Arg(2)->Arg(6);

void BM_CopyRowBytes(benchmark::State& state)
{
    ConfiguredUnit configured;
    const Bytes record = Record(static_cast<int>(state.range(0)));
    Bytes row(kRoom);
    std::uint32_t written = 0;
    configured.unit->Decode(1, record.data(), kRoom, row.data(), &written);
    Bytes out(kRoom);
    for (auto _ : state) {
        std::memcpy(out.data(), row.data(), written);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["row_bytes"] = written;
}
BENCHMARK(BM_CopyRowBytes)->Arg(2)->Arg(6);

}  // namespace
