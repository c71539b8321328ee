#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "bwt2_fixture.h"

namespace Bwt2Tests {
namespace {

using ChipIdLookupTesting::ChipIdDatabase;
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
        std::int32_t input = 0;
        std::uint32_t bits = 99;
        bool text = true;
        std::string name, shortName, description;
        unit_->GetColumnInfo(kFirstColumn + info.row, &input, &bits, &text, name, shortName, description);
        EXPECT_EQ(input, 140);
        EXPECT_EQ(bits, info.bits) << name;
        EXPECT_FALSE(text) << name;
        EXPECT_EQ(name, Bwt2::kColumns[info.row].name);
        EXPECT_EQ(shortName, info.shortName);
        EXPECT_EQ(description, Bwt2::kColumns[info.row].description);
    }

    const auto isText = [this](std::uint32_t column) {
        std::int32_t input = 0;
        std::uint32_t bits = 0;
        bool text = false;
        std::string name, shortName, description;
        unit_->GetColumnInfo(column, &input, &bits, &text, name, shortName, description);
        return text;
    };
    unit_->AddColumn(kFirstColumn + 3, true);
    EXPECT_TRUE(isText(kFirstColumn + 3));
    unit_->AddColumn(kFirstColumn + 3, false);
    EXPECT_FALSE(isText(kFirstColumn + 3));

    // Indexes outside the unit's: nothing changes.
    for (std::uint32_t column : {kFirstColumn - 1, kFirstColumn + 40, 0u}) {
        unit_->AddColumn(column, true);
        std::int32_t input = -1;
        std::uint32_t bits = 77;
        bool text = true;
        std::string name = "n", shortName = "s", description = "d";
        unit_->GetColumnInfo(column, &input, &bits, &text, name, shortName, description);
        EXPECT_EQ(input, -1);
        EXPECT_EQ(bits, 77u);
        EXPECT_TRUE(text);
        EXPECT_EQ(name + shortName + description, "nsd");
    }

    std::uint32_t kind = 99;
    unit_->GetUnitKind(&kind);
    EXPECT_EQ(kind, 0u);
    std::vector<std::uint32_t> masters;
    unit_->GetMasterIds(masters);
    EXPECT_THAT(masters, ElementsAre(kMaster, 0x10u));
}

}  // namespace
}  // namespace Bwt2Tests
