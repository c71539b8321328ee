#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "bwt2_fixture.h"

namespace Bwt2Tests {
namespace {

using ChipIdLookupTesting::ChipIdDatabase;
using DecodeUnitTesting::ColumnInfo;
using DecodeUnitTesting::ColumnInfoOf;
using ::testing::ElementsAre;

using Bwt2MasterNames = Bwt2Unit;

constexpr const char* kLookedUp = "MASTERNAME;1;1000;0;0;0;0;0;0;0;0;0;0;0;0";

// A trace aggregator whose modules list masters for units by library name.
void AddAggregator(ChipIdDatabase& database, const char* name,
                   std::initializer_list<std::pair<const char*, const char*>> bwt2Masters)
{
    auto& aggregator = database.AddDevice(name);
    auto& module = aggregator.AddModule("BWT2 masters");
    module.AddPropertyItem("masterid.decoder", "0", "StpBusWatch2Decoder");
    for (const auto& [key, value] : bwt2Masters) {
        module.AddPropertyItem("masterid.name", key, value);
    }
    // Two decoder items: not the unit's module, whatever it lists.
    auto& shared = aggregator.AddModule("shared");
    shared.AddPropertyItem("masterid.decoder", "0", "StpBusWatch2Decoder");
    shared.AddPropertyItem("masterid.decoder", "1", "StpRingaccDecoder");
    shared.AddPropertyItem("masterid.name", "0xE0", "from a shared module");
    auto& other = aggregator.AddModule("ring accelerator");
    other.AddPropertyItem("masterid.decoder", "0", "StpRingaccDecoder");
    other.AddPropertyItem("masterid.name", "0xE0", "from another unit's module");
}

TEST_F(Bwt2MasterNames, FromTheCpuModuleOrTheAggregators)
{
    const struct {
        const char* what;
        std::function<void(ChipIdDatabase&, Bwt2Unit&)> describe;
        const char* name;
    } cases[] = {
        {"the CPU's module, hexadecimal key",
         [](ChipIdDatabase& database, Bwt2Unit&) {
             auto& module = database.AddDevice(kCpu).AddModule("MOD_BUSWATCH0");
             module.AddPropertyItem("masterid.proc", "abc", "not a number");
             module.AddPropertyItem("masterid.proc", "0x10", "DSP0");
             module.AddPropertyItem("masterid.proc", "0xE0", "CPU0");
             module.AddPropertyItem("masterid.proc", "224", "second CPU0");
         },
         "CPU0"},
        {"the CPU's module, decimal key",
         [](ChipIdDatabase& database, Bwt2Unit&) {
             database.AddDevice(kCpu).AddModule("MOD_BUSWATCH0").AddPropertyItem("masterid.proc", "224", "CPU0");
         },
         "CPU0"},
        {"the CPU's module without the master",
         [](ChipIdDatabase& database, Bwt2Unit&) {
             database.AddDevice(kCpu).AddModule("MOD_BUSWATCH0").AddPropertyItem("masterid.proc", "1", "X");
         },
         "MASTERNAME"},
        {"two aggregators: the last match wins",
         [](ChipIdDatabase& database, Bwt2Unit& unit) {
             database.AddDevice(kCpu);
             AddAggregator(database, "AGG0", {{"0xE0", "first"}, {"abc", "not a number"}});
             AddAggregator(database, "AGG1", {{"224", "second"}, {"0x10", "DSP0"}});
             unit.manager_.SetText("STP_Aggregator_Names", "AGG0,MISSING,AGG1");
         },
         "second"},
        {"no aggregator names", [](ChipIdDatabase& database, Bwt2Unit&) { database.AddDevice(kCpu); }, "MASTERNAME"},
        {"no CPU entry", [](ChipIdDatabase&, Bwt2Unit&) {}, "MASTERNAME"},
        {"no chip-identification object", [](ChipIdDatabase&, Bwt2Unit& unit) { unit.unit_->SetChipIdLookup(nullptr); }, "MASTERNAME"},
        {"a CPU entry that cannot be read",
         [](ChipIdDatabase& database, Bwt2Unit&) {
             database.AddDevice(kCpu);
             database.ThrowOnFind(kCpu);
         },
         "MASTERNAME"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        ChipIdDatabase database;
        unit_->SetChipIdLookup(&database);
        manager_.SetText("BWT2_224", kLookedUp);
        manager_.SetText("STP_Aggregator_Names", "");
        row.describe(database, *this);
        unit_->Reset();
        const auto rows = Rows(MessageRecord(kMaster).Words({1, 2}).Bytes());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Item(1).text, row.name);
    }

    // A key that is not a number names no master 0 either.
    ChipIdDatabase database;
    unit_->SetChipIdLookup(&database);
    unit_->SetMasterIds({0});
    manager_.SetText("BWT2_0", kLookedUp);
    database.AddDevice(kCpu).AddModule("MOD_BUSWATCH0").AddPropertyItem("masterid.proc", "abc", "not a number");
    unit_->Reset();
    EXPECT_EQ(Rows(MessageRecord(0).Words({1, 2}).Bytes()).at(0).Item(1).text, "MASTERNAME");
}

using Bwt2Columns = Bwt2Unit;

TEST_F(Bwt2Columns, FortyColumnsFromTheFirstIndex)
{
    ASSERT_EQ(registry_.size(), 40u);
    for (std::uint32_t row = 0; row < 40; ++row) {
        EXPECT_EQ(registry_[row].name, Bwt2::kColumns[row].name);
        EXPECT_EQ(registry_[row].index, kFirstColumn + row);
    }

    const struct {
        std::uint32_t row;
        std::uint32_t bits;
        const char* shortName;
    } infos[] = {{0, 32, "Bytes"}, {5, 16, "MaxWait"}, {8, 8, "Mode_"}, {35, 16, "VIRTID"}, {39, 0, "RawBWT2"}};
    for (const auto& info : infos) {
        const ColumnInfo column = ColumnInfoOf(*unit_, kFirstColumn + info.row, true);
        EXPECT_EQ(column.input, 140);
        EXPECT_EQ(column.bits, info.bits) << column.name;
        EXPECT_FALSE(column.text) << column.name;
        EXPECT_EQ(column.name, Bwt2::kColumns[info.row].name);
        EXPECT_EQ(column.shortName, info.shortName);
        EXPECT_EQ(column.description, Bwt2::kColumns[info.row].description);
    }

    unit_->AddColumn(kFirstColumn + 3, true);
    EXPECT_TRUE(ColumnInfoOf(*unit_, kFirstColumn + 3).text);
    unit_->AddColumn(kFirstColumn + 3, false);
    EXPECT_FALSE(ColumnInfoOf(*unit_, kFirstColumn + 3, true).text);

    // Indexes outside the unit's: nothing changes.
    for (std::uint32_t column : {kFirstColumn - 1, kFirstColumn + 40, 0u}) {
        unit_->AddColumn(column, true);
        const ColumnInfo foreign = ColumnInfoOf(*unit_, column, true);
        EXPECT_EQ(foreign.input, -1);
        EXPECT_EQ(foreign.bits, 77u);
        EXPECT_TRUE(foreign.text);
        EXPECT_EQ(foreign.name + foreign.shortName + foreign.description, "nsd");
    }

    EXPECT_EQ(DecodeUnitTesting::UnitKindOf(*unit_), 0u);
    EXPECT_THAT(DecodeUnitTesting::MasterIdsOf(*unit_), ElementsAre(kMaster, 0x10u));
}

}  // namespace
}  // namespace Bwt2Tests
