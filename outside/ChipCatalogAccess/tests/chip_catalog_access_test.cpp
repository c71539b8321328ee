#include <gtest/gtest.h>

#include <string>

#include "chip_catalog_access.h"
#include "chip_catalog_access_testing.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "uDll.h"

namespace {

using namespace Qx::Kel::Trace;

// The library bound by name, as the decode units bind it, over a device
// with a catalogue module and two master modules.
class ChipCatalogAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ChipCatalogTest_Reset();
        ASSERT_TRUE(library_.FindAndLoad(kChipCatalogLibrary));
        create_ = library_.GetFunction<CreateChipCatalogAccessFunction>(kCreateChipCatalogAccess);
        destroy_ = library_.GetFunction<DestroyChipCatalogAccessFunction>(kDestroyChipCatalogAccess);
        ASSERT_TRUE(create_ != nullptr && destroy_ != nullptr);
        catalog_ = create_();
        ASSERT_NE(catalog_, nullptr);

        auto& cpu = database_.AddDevice("SYS_STM");
        auto& names = cpu.AddModule("CATALOG");
        names.AddPropertyItem("name.0", "abc", "not a number");
        names.AddPropertyItem("name.0", "0xE0", "CPU0");
        names.AddPropertyItem("name.0", "0xE0", "second CPU0");
        names.AddPropertyItem("name.6", "12", "DDR");
        cpu.AddModule("DSP probe").AddPropertyItem("masterid.name", "10", "DSP0");
        cpu.AddModule("BW probe").AddPropertyItem("masterid.name", "E0", "CPU0");
        cpu.AddModule("BW probe 2").AddPropertyItem("masterid.name", "0xE0", "CPU0 again");
        database_.AddDevice("THROWS");
        database_.ThrowOnFind("THROWS");
    }
    void TearDown() override { destroy_(catalog_); }

    std::string Name(std::uint32_t id, std::uint32_t kind, const char* cpu)
    {
        std::string name = "untouched";
        return catalog_->LookupName(id, kind, cpu, name) ? name : "false/" + name;
    }

    QX_KEL::uDll library_;
    CreateChipCatalogAccessFunction create_ = nullptr;
    DestroyChipCatalogAccessFunction destroy_ = nullptr;
    CChipCatalogAccess* catalog_ = nullptr;
    ChipIdLookupTesting::ChipIdDatabase database_;
};

TEST_F(ChipCatalogAccessTest, NamesFromTheCatalogueModuleOfTheCpu)
{
    EXPECT_EQ(Name(0xE0, kCatalogStpMaster, "SYS_STM"), "false/untouched") << "no chip-identification object yet";
    catalog_->SetChipIdLookup(&database_);

    const struct {
        std::uint32_t id;
        std::uint32_t kind;
        const char* cpu;
        const char* answer;
    } cases[] = {
        {0xE0, kCatalogStpMaster, "SYS_STM", "CPU0"},  // the first matching key
        {12, kCatalogBusSlave, "SYS_STM", "DDR"},
        {12, kCatalogBusMaster, "SYS_STM", "false/untouched"},
        {0, kCatalogStpMaster, "SYS_STM", "false/untouched"},  // "abc" names no master 0
        {0xE0, kCatalogStpMaster, "OTHER", "false/untouched"},
        {0xE0, kCatalogStpMaster, "THROWS", "false/untouched"},
        {0xE0, kCatalogStpMaster, nullptr, "false/untouched"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Name(row.id, row.kind, row.cpu), row.answer) << row.id << " kind " << row.kind;
    }
    EXPECT_EQ(ChipCatalogTest_LookupNameCalls(kCatalogStpMaster, 0xE0), 5u);
    EXPECT_EQ(ChipCatalogTest_LookupNameCalls(kCatalogBusSlave, 12), 1u);
    EXPECT_EQ(ChipCatalogTest_SetChipIdLookupCalls(), 1u);

    catalog_->SetChipIdLookup(nullptr);
    EXPECT_EQ(Name(0xE0, kCatalogStpMaster, "SYS_STM"), "false/untouched");
}

TEST_F(ChipCatalogAccessTest, MasterEntryIsTheFirstModuleWithTheMasterAsHexadecimalKey)
{
    catalog_->SetChipIdLookup(&database_);
    ChipIdEntry* entry = catalog_->FindMasterEntry(0xE0, "SYS_STM");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), "BW probe");
    ASSERT_NE(catalog_->FindMasterEntry(0x10, "SYS_STM"), nullptr);
    EXPECT_EQ(catalog_->FindMasterEntry(10, "SYS_STM"), nullptr);
    EXPECT_EQ(catalog_->FindMasterEntry(0xE0, "THROWS"), nullptr);
    EXPECT_EQ(catalog_->FindMasterEntry(0xE0, nullptr), nullptr);
}

TEST_F(ChipCatalogAccessTest, CountsCreatesAndDestroysAndFailsACreateOnRequest)
{
    EXPECT_EQ(ChipCatalogTest_Creates(), 1u);
    ChipCatalogTest_FailNextCreate();
    EXPECT_EQ(create_(), nullptr);
    CChipCatalogAccess* another = create_();
    ASSERT_NE(another, nullptr);
    destroy_(another);
    destroy_(nullptr);
    EXPECT_EQ(ChipCatalogTest_Creates(), 3u);
    EXPECT_EQ(ChipCatalogTest_Destroys(), 1u);
}

}  // namespace
