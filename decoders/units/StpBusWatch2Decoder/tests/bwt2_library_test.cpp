// The library as a whole: its typed property views, the trace-side set-up
// its units share, and its hold on the chip catalogue.
#include <gtest/gtest.h>

#include <filesystem>

#include "bwt2_fixture.h"
#include "chip_catalog_access_testing.h"
#include "decode_unit_testing/trace_log.h"
#include "evx_property_kit_testing/cast_cases.h"
#include "qx_testing/in_child_process.h"

namespace Bwt2Tests {
namespace {

using DecodeUnitTesting::LinesWith;
using DecodeUnitTesting::TraceLogs;
using DecodeUnitTesting::UnitLibrary;
using QxTesting::ChildRequire;

using Bwt2Casts = EvxPropertyKitTesting::KitTest;

TEST_F(Bwt2Casts, TheTenViewsAreTheLibrarysOwn)
{
    TestProfile profile;
    UnitLibrary library("StpBusWatch2Decoder");
    EvxPropertyKitTesting::ExpectOwnCastsBehave([&](const char* name) { return library.Symbol(name); });
}

// A throughput row of master 0xE0 without a configuration manager.
void RequireThroughputRow(UnitLibrary::Unit& unit)
{
    const Bytes record = MessageRecord(kMaster).Words({100, 25}).Bytes();
    std::vector<Qx::Kel::Trace::ColumnRef> registry;
    std::uint32_t count = 0;
    unit->RegisterColumns(registry, kFirstColumn, &count);
    Bytes out(256);
    std::uint32_t written = 0;
    unit->Decode(1, record.data(), 256, out.data(), &written);
    out.resize(written);
    const auto rows = DecodeUnitTesting::ReadOutput(out, OutputLayout());
    ChildRequire(rows.size() == 1 && rows[0].Item(1).text == "Unknown" && rows[0].Item(Column(0)).number == 100 &&
                     rows[0].Item(Column(1)).number == 25 && rows[0].Item(Column(2)).number == 4,
                 "the throughput row");
}

TEST(Bwt2TraceLog, UnitsOfTheLibraryShareOneLogAndWriteCreationFromLevel3)
{
    QxTesting::InFreshProcess([] {
        TestProfile profile("6");  // level 3
        UnitLibrary library("StpBusWatch2Decoder");
        UnitLibrary::Unit first = library.Create();
        const std::string clientId = Platform::GetEnvironmentVariable("QX_TRACE_DEBUGCLIENT_PID").value_or("");
        UnitLibrary::Unit second = library.Create();
        ChildRequire(first != nullptr && second != nullptr, "two units");
        ChildRequire(Platform::GetEnvironmentVariable("QX_TRACE_DEBUGCLIENT_PID").value_or("") == clientId,
                     "the second unit keeps the debug client");
        RequireThroughputRow(first);

        const Bytes pastTheData = MessageRecord(kMaster).Words({1}).Raw({4, 1, 2}).Bytes();
        Bytes out(20);
        std::uint32_t written = 0;
        try {
            second->Decode(1, pastTheData.data(), 20, out.data(), &written);
            ChildRequire(false, "an item past the data is refused");
        } catch (const Qx::Kel::Trace::DecodeError& error) {
            ChildRequire(error.code == 2 && error.value == 0, "DecodeError {2, 0}");
        }

        const auto logs = TraceLogs(profile);
        ChildRequire(logs.size() == 1, "one shared log");
        ChildRequire(logs[0].filename().string().find("_" + clientId + ".txt") != std::string::npos,
                     "the log is named for the debug client");
        const auto lines = QxTesting::ReadLines(logs[0]);
        ChildRequire(LinesWith(lines, "Create STM StpBusWatch2Decoder") == 2, "a creation line per unit");
        ChildRequire(LinesWith(lines, "StpBusWatch2Decoder: output buffer size is low: 20") == 1, "the room note");
        ChildRequire(LinesWith(lines, "StmBusWatchDecoder: Input Buffer size is too small 0x8") == 1,
                     "the input line");
        ChildRequire(LinesWith(lines, "StpBusWatch2Decoder: Decode error") == 1, "the decode error line");
    });
}

TEST(Bwt2TraceLog, BelowLevel3NoCreationLineAndWithoutLoggingNoLog)
{
    QxTesting::InFreshProcess([] {
        TestProfile profile("3");  // level 2
        UnitLibrary library("StpBusWatch2Decoder");
        UnitLibrary::Unit unit = library.Create();
        const auto logs = TraceLogs(profile);
        ChildRequire(logs.size() == 1, "the log is open");
        ChildRequire(LinesWith(QxTesting::ReadLines(logs[0]), "Create STM") == 0, "no creation line at level 2");
    });
    QxTesting::InFreshProcess([] {
        TestProfile profile;
        UnitLibrary library("StpBusWatch2Decoder");
        UnitLibrary::Unit unit = library.Create();
        ChildRequire(unit != nullptr, "a unit");
        RequireThroughputRow(unit);
        ChildRequire(TraceLogs(profile).empty(), "no log written");
        ChildRequire(std::filesystem::is_directory(profile.Folder().Path() / ".QX-trace" / "settings"),
                     "the trace folders are made");
    });
}

class Bwt2Catalogue : public Bwt2Unit {
public:
    // The test makes its own units.
    void SetUp() override
    {
        unit_.reset();
        ChipCatalogTest_Reset();
    }

    void HostSetUp() { Bwt2Unit::SetUp(); }
    void DecodeOne() { Decode(MessageRecord(kMaster).Words({100, 25}).Bytes()); }
};

TEST_F(Bwt2Catalogue, GetsTheChipIdentificationAtEachConfigurationAndIsReleasedWithTheUnit)
{
    UnitLibrary::Unit unit = library_.Create();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(ChipCatalogTest_Creates(), 1u);
    unit_ = std::move(unit);
    HostSetUp();
    DecodeOne();
    DecodeOne();
    EXPECT_EQ(ChipCatalogTest_SetChipIdLookupCalls(), 1u);
    unit_->Reset();
    DecodeOne();
    EXPECT_EQ(ChipCatalogTest_SetChipIdLookupCalls(), 2u);
    unit_.reset();
    EXPECT_EQ(ChipCatalogTest_Destroys(), 1u);
    library_.DestroyFunction()(nullptr);
}

TEST_F(Bwt2Catalogue, AUnitWithoutCatalogueDecodes)
{
    const auto decodesWithoutCatalogue = [this] {
        unit_ = library_.Create();
        ASSERT_NE(unit_, nullptr);
        HostSetUp();
        const auto rows = Rows(MessageRecord(kMaster).Words({100, 25}).Bytes());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Item(1).text, "CPU0");
        EXPECT_EQ(ChipCatalogTest_SetChipIdLookupCalls(), 0u);
        unit_.reset();
        EXPECT_EQ(ChipCatalogTest_Destroys(), 0u);
    };

    ChipCatalogTest_FailNextCreate();
    decodesWithoutCatalogue();
    EXPECT_EQ(ChipCatalogTest_Creates(), 1u);

    ChipCatalogTest_Reset();
    profile_.Environment().Set("QX_TEST_UNLOADABLE_LIBRARIES", "ChipCatalogAccess");
    decodesWithoutCatalogue();
    EXPECT_EQ(ChipCatalogTest_Creates(), 0u);
}

}  // namespace
}  // namespace Bwt2Tests
