// Monitor words per second through the unit's Decode, as the decoder's
// router calls it, for records of counter groups whose SID has a mode-1 use
// case (six statistics a group), beside a memcpy of the same output bytes:
// the floor a unit that writes its rows cannot go below.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/test_profile.h"
#include "decode_unit_testing/test_systrace_manager.h"
#include "decode_unit_testing/unit_library.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kMaster = 0x30;
constexpr std::uint32_t kSid = 2;
constexpr std::uint32_t kRoom = 1 << 16;
constexpr std::uint32_t kWordsPerGroup = 4;

// `groups` counter groups of SID 2: counters 0 to 3 each.
Bytes Record(std::int64_t groups)
{
    DecodeUnitTesting::MessageRecord record(kMaster);
    for (std::int64_t group = 0; group < groups; ++group) {
        for (std::uint32_t counter = 0; counter < kWordsPerGroup; ++counter) {
            const std::uint32_t value = 1000 * (counter + 1) + static_cast<std::uint32_t>(group);
            record.Words({(4 + counter) << 29 | kSid << 24 | value});
        }
    }
    return record.Bytes();
}

// A unit with a mode-1 use case for SID 2 that shows every statistic. The
// profile comes first: the manager's settings lie in it.
struct ConfiguredUnit {
    ConfiguredUnit() : library("StmBusWatchDecoder"), unit(library.Create()), manager("SYS_STM")
    {
        profile.PublishTraceFolders();
        manager.AddBusWatchUsecase(kSid, 1000, 200, 1, 1, 0x3C);
        unit->SetDeviceConfigManager(&manager);
        unit->SetMasterIds({kMaster});
    }

    DecodeUnitTesting::TestProfile profile;
    DecodeUnitTesting::UnitLibrary library;
    DecodeUnitTesting::UnitLibrary::Unit unit;
    DecodeUnitTesting::TestSystraceManager manager;
};

// Argument: counter groups per record.
void BM_Decode(benchmark::State& state)
{
    ConfiguredUnit configured;
    const Bytes record = Record(state.range(0));
    Bytes out(kRoom);
    std::uint32_t written = 0;
    for (auto _ : state) {
        configured.unit->Decode(1, record.data(), kRoom, out.data(), &written);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kWordsPerGroup);
    state.counters["output_bytes"] = written;
}
BENCHMARK(BM_Decode)->Arg(1)->Arg(16);

void BM_CopyOutputBytes(benchmark::State& state)
{
    ConfiguredUnit configured;
    const Bytes record = Record(state.range(0));
    Bytes output(kRoom);
    std::uint32_t written = 0;
    configured.unit->Decode(1, record.data(), kRoom, output.data(), &written);
    Bytes out(kRoom);
    for (auto _ : state) {
        std::memcpy(out.data(), output.data(), written);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kWordsPerGroup);
    state.counters["output_bytes"] = written;
}
BENCHMARK(BM_CopyOutputBytes)->Arg(1)->Arg(16);

}  // namespace
