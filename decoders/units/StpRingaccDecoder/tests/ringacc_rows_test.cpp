// The rows of the queue operations, the masters' names and descriptions,
// the unit's own columns and the room a row needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ringacc_fixture.h"

namespace RingaccTests {
namespace {

using ChipIdLookupTesting::ChipIdDatabase;
using DecodeUnitTesting::ColumnInfo;
using DecodeUnitTesting::ColumnInfoOf;
using ::testing::ElementsAre;

// A record of the master: the channel is the operation.
MessageRecord Operation(std::uint8_t operation, std::uint8_t master = kMaster)
{
    return MessageRecord(master, operation);
}

// A row in short: "<id> <name> | <data> | <operation> <queue>", "FD" for
// none.
std::string Summary(const std::vector<DecodeUnitTesting::OutputRow>& rows)
{
    std::string text;
    for (const auto& row : rows) {
        if (!row.shown) {
            text += "FD";
            continue;
        }
        text += std::to_string(row.Item(0).number) + " " + row.Item(1).text + " | " + row.Item(4).text + " | " +
                row.Item(kOperationColumn).text + " " + std::to_string(row.Item(kQueueColumn).number);
    }
    return text;
}

using RingaccRows = RingaccUnit;

TEST_F(RingaccRows, OperationsDataAndMasters)
{
    const struct {
        const char* what;
        Bytes record;
        std::function<void(RingaccUnit&, ChipIdDatabase&)> settings;
        std::string rows;
    } cases[] = {
        {"pop of an empty queue 7", Operation(kPop).Words({1u << 31 | 7}).Bytes(), nullptr, "5 RA0 |  | Pop (empty) 7"},
        {"pop", Operation(kPop).Words({7}).Bytes(), nullptr, "5 RA0 |  | Pop 7"},
        {"push at the tail: bits 16 to 30 are no part of the queue", Operation(kPush).Words({0x7FFF0003}).Bytes(),
         nullptr, "5 RA0 |  | Push (tail) 3"},
        {"push at the head with two data words", Operation(kPush).Words({1u << 31 | 0xFFFF, 1, 16}).Bytes(), nullptr,
         "5 RA0 | [0x00000001],[0x00000010] | Push (head) 65535"},
        {"peek and peek of an empty queue", Operation(3).Words({2, 0xDEADBEEF}).Bytes(), nullptr,
         "5 RA0 | [0xdeadbeef] | Peek 2"},
        {"peek of an empty queue", Operation(3).Words({1u << 31}).Bytes(), nullptr, "5 RA0 |  | Peek (empty) 0"},
        {"operation 0", Operation(0).Words({1, 2}).Bytes(), nullptr, "FD"},
        {"operation 4", Operation(4).Words({1, 2}).Bytes(), nullptr, "FD"},
        {"no words", Operation(kPop).Bytes(), nullptr, "FD"},
        {"an item of 5 bytes after a word: no row", Operation(kPop).Words({7}).Item(5, 1).Bytes(), nullptr, "FD"},
        {"a master of the list without description", Operation(kPop, 6).Words({7}).Bytes(), nullptr,
         "6 Unknown |  | Pop 7"},
        {"a master not in the list", Operation(kPop, 9).Words({7}).Bytes(), nullptr, "9 Unknown |  | Pop 7"},
        {"five fields", Operation(kPop).Words({7}).Bytes(),
         [](RingaccUnit& unit, ChipIdDatabase&) { unit.manager_.SetText("RA_5", "RA0;1;16;0;3"); }, "5 Unknown |  | Pop 7"},
        {"numbers with automatic base, large ones cut to 16 bits", Operation(kPop).Words({7}).Bytes(),
         [](RingaccUnit& unit, ChipIdDatabase&) { unit.manager_.SetText("RA_5", "RA0;0x1;0x1FFFF;010;0;4294967296"); },
         "5 RA0 |  | Pop 7"},
        {"a field that is no number; master 6 configured all the same", Operation(kPop, 6).Words({7}).Bytes(),
         [](RingaccUnit& unit, ChipIdDatabase&) {
             unit.manager_.SetText("RA_5", "RA0;1;abc;0;3;7");
             unit.manager_.SetText("RA_6", "RA1;0;1;1;2;3");
         },
         "6 RA1 |  | Pop 7"},
        {"master 5 beside it", Operation(kPop).Words({7}).Bytes(),
         [](RingaccUnit& unit, ChipIdDatabase&) {
             unit.manager_.SetText("RA_5", "RA0;1;abc;0;3;7");
             unit.manager_.SetText("RA_6", "RA1;0;1;1;2;3");
         },
         "5 Unknown |  | Pop 7"},
        {"no configuration manager", Operation(kPop).Words({7}).Bytes(),
         [](RingaccUnit& unit, ChipIdDatabase&) { unit.unit_->SetDeviceConfigManager(nullptr); }, "5 Unknown |  | Pop 7"},
        {"the name from the CPU's module", Operation(kPop).Words({7}).Bytes(),
         [](RingaccUnit& unit, ChipIdDatabase& database) {
             unit.manager_.SetText("RA_5", "MASTERNAME;1;16;0;3;7");
             auto& module = database.AddDevice(kCpu).AddModule("MOD_PKTSS");
             module.AddPropertyItem("masterid.proc", "0x5", "PKTSS_RA");
             module.AddPropertyItem("masterid.proc", "5", "second");
         },
         "5 PKTSS_RA |  | Pop 7"},
        {"no name in the device database", Operation(kPop).Words({7}).Bytes(),
         [](RingaccUnit& unit, ChipIdDatabase& database) {
             unit.manager_.SetText("RA_5", "MASTERNAME;1;16;0;3;7");
             database.AddDevice(kCpu).AddModule("MOD_PKTSS").AddPropertyItem("masterid.proc", "6", "other");
         },
         "5 MASTERNAME |  | Pop 7"},
        {"the name from the aggregators: the last match wins", Operation(kPop).Words({7}).Bytes(),
         [](RingaccUnit& unit, ChipIdDatabase& database) {
             unit.manager_.SetText("RA_5", "MASTERNAME;1;16;0;3;7");
             unit.manager_.SetText("STP_Aggregator_Names", "AGG0,AGG1");
             database.AddDevice(kCpu);
             for (const char* name : {"AGG0", "AGG1"}) {
                 auto& aggregator = database.AddDevice(name);
                 auto& module = aggregator.AddModule("RA masters");
                 module.AddPropertyItem("masterid.decoder", "0", "StpRingaccDecoder");
                 module.AddPropertyItem("masterid.name", "5", std::string("RA of ") + name);
                 auto& other = aggregator.AddModule("BWT2 masters");
                 other.AddPropertyItem("masterid.decoder", "0", "StpBusWatch2Decoder");
                 other.AddPropertyItem("masterid.name", "5", "another unit's master");
             }
         },
         "5 RA of AGG1 |  | Pop 7"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        ChipIdDatabase database;
        unit_->SetChipIdLookup(&database);
        if (row.settings) {
            row.settings(*this, database);
        }
        unit_->Reset();  // the settings take effect at the next Decode
        EXPECT_EQ(Summary(Rows(row.record)), row.rows);
        // Back as they were.
        manager_.SetText("RA_5", kMasterSettings);
        manager_.SetText("RA_6", "");
        manager_.SetText("STP_Aggregator_Names", "");
        SetUp();
    }
}

TEST_F(RingaccRows, TheMastersAreDescribedAtTheFirstDecodeAfterReset)
{
    const Bytes record = Operation(kPop).Words({7}).Bytes();
    EXPECT_EQ(Summary(Rows(record)), "5 RA0 |  | Pop 7");
    manager_.SetText("RA_5", "RA_NEW;1;16;0;3;7");
    unit_->SetMasterIds({9});
    EXPECT_EQ(Summary(Rows(record)), "5 RA0 |  | Pop 7") << "kept until Reset";
    unit_->Reset();
    EXPECT_EQ(Summary(Rows(record)), "5 Unknown |  | Pop 7") << "the list of that moment";
    unit_->SetMasterIds({kMaster});
    unit_->Reset();
    EXPECT_EQ(Summary(Rows(record)), "5 RA_NEW |  | Pop 7");
}

TEST_F(RingaccRows, AnItemPastTheDataIsMalformed)
{
    for (const Bytes& record : {Operation(kPop).Words({1}).Raw({4, 1, 2}).Bytes(),
                                Operation(kPop).Words({1, 2}).DataLength(9).Bytes(),
                                Operation(kPop).Raw({0x20, 1, 2, 3}).Bytes()}) {
        const auto error = DecodeUnitTesting::DecodeErrorOf(*unit_, record);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 2u);
        EXPECT_EQ(error->value, 0u);
    }
}

TEST_F(RingaccRows, EveryRoomBelowTheRowNeedsMoreAndWritesNothingPastIt)
{
    const Bytes record = Operation(kPush).Words({3, 1, 16}).Bytes();
    // Items: master (2 bytes), name "RA0" (8), data text (5 + 25), operation
    // text (5 + 11), queue (3), row end (1).
    ASSERT_EQ(Decode(record).size(), 60u);
    const std::vector<std::uint32_t> reported = DecodeUnitTesting::ExpectEveryRoomBelowTheOutputRaisesCode0(*unit_, record);
    // Room -> value: a number reports the bytes written before it; a text
    // whose bytes alone do not fit reports the bytes written and its length;
    // a text whose length item fits but not its bytes, the bytes written
    // with the length item.
    const std::map<std::uint32_t, std::uint32_t> kReported = {
        {1, 0}, {3, 5}, {5, 2}, {8, 7}, {20, 35}, {39, 15}, {41, 51}, {57, 56}, {59, 59}};
    for (const auto& [room, value] : kReported) {
        EXPECT_EQ(reported.at(room), value) << "room " << room;
    }
}

using RingaccColumns = RingaccUnit;

TEST_F(RingaccColumns, TwoColumnsFromTheFirstIndex)
{
    ASSERT_EQ(registry_.size(), 2u);
    EXPECT_EQ(registry_[0].name, "RA Operation");
    EXPECT_EQ(registry_[0].index, kOperationColumn);
    EXPECT_EQ(registry_[1].name, "RA Queue");
    EXPECT_EQ(registry_[1].index, kQueueColumn);

    const ColumnInfo queue = ColumnInfoOf(*unit_, kQueueColumn);
    EXPECT_EQ(queue.input, 140);
    EXPECT_EQ(queue.bits, 16u);
    EXPECT_FALSE(queue.text);
    EXPECT_EQ(queue.name, "RA Queue");
    EXPECT_EQ(queue.shortName, "RA_QUEUE");
    EXPECT_EQ(queue.description, "Ring Accelerator Queue");
    const ColumnInfo operation = ColumnInfoOf(*unit_, kOperationColumn);
    EXPECT_EQ(operation.bits, 0u);
    EXPECT_TRUE(operation.text);
    EXPECT_EQ(operation.shortName, "RA_OPERATION");
    EXPECT_EQ(operation.description, "Ring Acclerator Op");

    unit_->AddColumn(kQueueColumn, true);
    EXPECT_TRUE(ColumnInfoOf(*unit_, kQueueColumn).text);
    unit_->AddColumn(kOperationColumn, false);
    EXPECT_FALSE(ColumnInfoOf(*unit_, kOperationColumn, true).text);

    // Indexes outside the unit's: nothing changes.
    for (std::uint32_t column : {kOperationColumn - 1, kQueueColumn + 1, 0u, 0xBAD0BAD0u}) {
        unit_->AddColumn(column, true);
        const ColumnInfo foreign = ColumnInfoOf(*unit_, column, true);
        EXPECT_EQ(foreign.input, -1);
        EXPECT_EQ(foreign.bits, 77u);
        EXPECT_TRUE(foreign.text);
        EXPECT_EQ(foreign.name + foreign.shortName + foreign.description, "nsd");
    }

    // Numbered again: the rows follow the new indexes.
    std::vector<Qx::Kel::Trace::ColumnRef> registry;
    std::uint32_t count = 0;
    unit_->RegisterColumns(registry, 20, &count);
    const Bytes out = Decode(Operation(kPop).Words({7}).Bytes());
    const auto rows = DecodeUnitTesting::ReadOutput(out, {{0, 1}, {1, 0}, {4, 0}, {20, 0}, {21, 2}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Tags(), (std::vector<std::uint8_t>{0, 1, 4, 20, 21}));
    EXPECT_EQ(rows[0].Item(21).number, 7u);

    EXPECT_EQ(DecodeUnitTesting::UnitKindOf(*unit_), 0u);
    EXPECT_THAT(DecodeUnitTesting::MasterIdsOf(*unit_), ElementsAre(kMaster, 6u));
}

}  // namespace
}  // namespace RingaccTests
