// The unit's lines in the trace log, with their texts and levels. The log
// opens at the library's first set-up in a process: each test runs in a
// fresh one.
#include <gtest/gtest.h>

#include "bus_watch_fixture.h"
#include "decode_unit_testing/trace_log.h"
#include "decoder_testing/map_config_manager.h"
#include "qx_testing/in_child_process.h"

namespace BusWatchTests {
namespace {

using QxTesting::ChildRequire;

// The code of the DecodeError the record raised in `room` bytes, or -1.
long RaisedCode(BusWatchHost& host, const Bytes& record, std::uint32_t room)
{
    const auto error = DecodeUnitTesting::DecodeErrorOf(*host.unit, record, room);
    return error ? static_cast<long>(error->code) : -1;
}

Bytes Words(std::initializer_list<std::uint32_t> words)
{
    return MessageRecord(kMaster).Words(words).Bytes();
}

const char* const kOverflowLine =
    "StmBusWatchDecoder::OutputDataToBuffer: \t\t\t\toutput datasize is too small. Need: 2, Avaiable: 1";

TEST(BusWatchTraceLog, EveryLineWithItsText)
{
    QxTesting::InFreshProcess([] {
        BusWatchHost host("6");  // level 3
        host.manager.AddBusWatchUsecase(3, 1000, 200, 1, 3, 0);
        host.Connect(&host.manager);

        host.Decode(Words({StatusFirst(1, 1), StatusSecond(2, 1)}), 50);
        host.Decode(Words({Counter(0, 2, 5000), Counter(2, 2, 400), Counter(3, 2, 100)}));
        host.Decode(Words({Counter(0, 3, 1), Counter(1, 3, 2), Counter(2, 3, 3), Counter(3, 3, 4)}));
        host.Decode(MessageRecord(kMaster).Words({Access(2, 4, 0, 0, 0)}).Item(5, 1).Words({1}).Bytes());
        ChildRequire(RaisedCode(host, MessageRecord(kMaster).Words({1}).DataLength(3).Bytes(), 200) == 2,
                     "a word past the data");
        ChildRequire(RaisedCode(host, Words({Access(2, 4, 0, 0, 0)}), 1) == 0, "no room");

        // A manager of another class; then no chip-identification object.
        DecoderTesting::MapConfigManager plain;
        host.unit->SetDeviceConfigManager(&plain);
        host.unit->Reset();
        host.Decode(Words({Access(2, 4, 0, 0, 0)}));
        host.unit->SetChipIdLookup(nullptr);
        host.unit->Reset();
        host.Decode(Words({Access(2, 4, 0, 0, 0)}));

        const auto logs = DecodeUnitTesting::TraceLogs(host.profile);
        ChildRequire(logs.size() == 1, "one log");
        DecodeUnitTesting::RequireLineCounts(QxTesting::ReadLines(logs[0]), {
            {"Create STM StmBusWatchDecoder", 1},
            {"StmBusWatchDecoder: output buffer size is low: 50", 1},
            {"StmBusWatchDecoder, ProcessEventAMessage: SID does not match. current SID: -1, incoming SID 2", 1},
            {"Counter[0]=5000", 1},
            {"Counter[2]=400", 1},
            {"usWatchUnit::ProcessCounterMessage(), not getting all counter values", 1},
            {"BusWatchUnit::ProcessCounterMessage() UseCaseMode is not valid: 3", 1},
            {"ProcessBusWatchData: GetWordFromInputBuffer Failed. index: 5, TotalBytes: 16", 1},
            {"StmBusWatchDecoder: Input Buffer size is too small 0x3", 1},
            {"StmBusWatchDecoder: Decode error", 2},
            {kOverflowLine, 1},
            {"StmBusWatchDecoder::SetDeviceConfigManager(), LoadUsecases() call failed", 2},
            {"In StmBusWatchDecoder::BusWatchUnit::InitBWTConfigurattion(), \t\t\t\t\tpDeviceID=0x0, pDeviceConfig=0x", 1},
            {"StmBusWatchDecoder: unknown error", 0},
        });
    });
}

TEST(BusWatchTraceLog, AtLevel1OnlyTheOverflowLine)
{
    QxTesting::InFreshProcess([] {
        BusWatchHost host("1");  // level 1
        host.Connect(&host.manager);
        host.Decode(Words({Counter(0, 2, 1), Counter(3, 2, 1)}), 50);
        ChildRequire(RaisedCode(host, Words({Access(2, 4, 0, 0, 0)}), 1) == 0, "no room");
        const auto logs = DecodeUnitTesting::TraceLogs(host.profile);
        ChildRequire(logs.size() == 1, "one log");
        // Level 3 lines: none.
        DecodeUnitTesting::RequireLineCounts(QxTesting::ReadLines(logs[0]),
                                             {{kOverflowLine, 1},
                                              {"Create STM StmBusWatchDecoder", 0},
                                              {"StmBusWatchDecoder: output buffer size is low", 0},
                                              {"Counter[", 0},
                                              {"not getting all counter values", 0},
                                              {"StmBusWatchDecoder: Decode error", 0}});
    });
}

}  // namespace
}  // namespace BusWatchTests
