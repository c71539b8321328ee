// What both ITM unit libraries answer alike (the kind, their fixed master,
// no columns, the creation line and no other line), and the output room of
// the hardware-event unit.
#include <gtest/gtest.h>

#include "decode_unit_testing/trace_log.h"
#include "qx_testing/in_child_process.h"
#include "watch_event_fixture.h"

namespace WatchEventTests {
namespace {

using DecodeUnitTesting::TestProfile;
using DecodeUnitTesting::UnitLibrary;
using QxTesting::ChildRequire;

struct ItmLibrary {
    const char* name;
    std::uint32_t master;
    Bytes record;  // a record of one row
};

// Both headers have size code 3, so both payloads are full 4-byte words. In the second record,
// port 3 is also what the header holds above its low three bits: 0x1B >> 3 = 3.
const ItmLibrary kItmLibraries[] = {
    {"WatchEventDecodeUnit", 1, Packet(0x17, 0x08001234)},
    {"SwStimulusDecodeUnit", 2, DecodeUnitTesting::ItmPacketRecord(3, 0x1B, 0x12345678, 2)},
};

TEST(ItmUnitLibraries, AnswerAsUnitsOfOneFixedMasterWithoutColumns)
{
    TestProfile profile;
    for (const ItmLibrary& itm : kItmLibraries) {
        SCOPED_TRACE(itm.name);
        UnitLibrary library(itm.name);
        // Declared after the library object, the unit is destroyed before it.
        UnitLibrary::Unit unit = library.Create();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(DecodeUnitTesting::UnitKindOf(*unit), 10u);
        // Neither 7 nor 8 is the master of one of these units, so a list that had been taken over
        // would show in the next check.
        unit->SetMasterIds({7, 8});
        EXPECT_EQ(DecodeUnitTesting::MasterIdsOf(*unit), std::vector<std::uint32_t>{itm.master})
            << "SetMasterIds leaves the list";

        // One foreign column and a count of 99 go in. The unit must set the count to 0 itself and
        // leave the registry at its one entry.
        std::vector<Qx::Kel::Trace::ColumnRef> registry{{"Master ID", 0}};
        std::uint32_t count = 99;
        unit->RegisterColumns(registry, 14, &count);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(registry.size(), 1u);
        // GetColumnInfo writes nothing for these units, so -1, 77 and "n" are the values the
        // helper passed in, unchanged.
        const DecodeUnitTesting::ColumnInfo column = DecodeUnitTesting::ColumnInfoOf(*unit, 14, true);
        EXPECT_EQ(column.input, -1);
        EXPECT_EQ(column.bits, 77u);
        EXPECT_EQ(column.name, "n");
        // Starts as true, so the false below must have been written by the call.
        bool corrects = true;
        unit->HasTimestampCorrection(&corrects);
        EXPECT_FALSE(corrects);

        // No manager, no chip-identification object: the row all the same.
        const Bytes first = DecodeUnitTesting::DecodeInto(*unit, itm.record, 256);
        // These units keep nothing from one record to the next, so the same record must give the
        // same bytes after a Reset.
        unit->Reset();
        EXPECT_EQ(DecodeUnitTesting::DecodeInto(*unit, itm.record, 256), first);
        EXPECT_EQ(first.back(), 0xFE);
        // The exported destroyer must accept a null unit.
        library.DestroyFunction()(nullptr);
    }
}

TEST(ItmUnitLibraries, WriteTheirCreationLineAndNoOther)
{
    for (const ItmLibrary& itm : kItmLibraries) {
        SCOPED_TRACE(itm.name);
        QxTesting::InFreshProcess([&itm] {
            TestProfile profile("6");  // level 3
            UnitLibrary library(itm.name);
            UnitLibrary::Unit unit = library.Create();
            ChildRequire(unit != nullptr, "a unit");
            // A small room and a room too small: no line of the frame.
            DecodeUnitTesting::DecodeInto(*unit, itm.record, 90);
            // The room of 3 bytes cannot hold the row, so Decode throws. The check tests that
            // there is an error before it reads the code.
            const auto error = DecodeUnitTesting::DecodeErrorOf(*unit, itm.record, 3);
            ChildRequire(error && error->code == 0, "code 0 in a room too small");
            const auto logs = DecodeUnitTesting::TraceLogs(profile);
            ChildRequire(logs.size() == 1, "one log");
            const auto lines = QxTesting::ReadLines(logs[0]);
            // This has to come before the look at the last line: back() needs a list that is not
            // empty, and the count of 1 ensures that.
            DecodeUnitTesting::RequireLineCounts(lines, {{"Create WatchEventDecoderUnit", 1}});
            ChildRequire(lines.back().find("Create WatchEventDecoderUnit") != std::string::npos,
                         "no line after the creation line");
        });
    }
}

using WatchEventRoom = WatchEventUnit;

TEST_F(WatchEventRoom, EveryRoomBelowTheRowsRaisesCode0)
{
    // The properties give the unit something to put into its rows, so the rooms are tried against
    // rows that draw on the manager too.
    manager_.SetTraceProperty("WP1 Comp", Number(0x30005));
    manager_.SetTraceProperty("ITM_Combined_Data_CpuId", Number(kCpuId));
    unit_->SetDeviceConfigManager(&manager_);
    // The first packet's payload 0x1010 holds 16 in its low nine bits, the exception number that
    // the fixture's modules name. The second has size code 1, so its payload is the single byte
    // 0x5A, and it belongs to comparator 1.
    for (const Bytes& record : {Packet(0x0E, 0x1010), Packet(0x9D, 0x5A)}) {
        const auto reported = DecodeUnitTesting::ExpectEveryRoomBelowTheOutputRaisesCode0(*unit_, record);
        ASSERT_FALSE(reported.empty());
        // There is one value for each room from 0 up to one byte less than the output needs. A
        // room of 0 must report 0 bytes, and the largest must have been filled to its last byte.
        EXPECT_EQ(reported.front(), 0u) << "the bytes reached";
        EXPECT_EQ(reported.back(), reported.size() - 1);
    }
}

}  // namespace
}  // namespace WatchEventTests
