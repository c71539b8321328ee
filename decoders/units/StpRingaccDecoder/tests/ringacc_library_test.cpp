// The library as a whole: its typed property views, its log lines and its
// hold on the chip catalogue.
#include <gtest/gtest.h>

#include "chip_catalog_access_testing.h"
#include "decode_unit_testing/trace_log.h"
#include "evx_property_kit_testing/cast_cases.h"
#include "qx_testing/in_child_process.h"
#include "ringacc_fixture.h"

namespace RingaccTests {
namespace {

using DecodeUnitTesting::LinesWith;
using DecodeUnitTesting::UnitLibrary;
using QxTesting::ChildRequire;

using RingaccCasts = EvxPropertyKitTesting::KitTest;

TEST_F(RingaccCasts, TheTenViewsAreTheLibrarysOwn)
{
    TestProfile profile;
    UnitLibrary library("StpRingaccDecoder");
    EvxPropertyKitTesting::ExpectOwnCastsBehave([&](const char* name) { return library.Symbol(name); });
}

// Decodes the record into `room` bytes; true when it raised the code.
bool RaisesCode(UnitLibrary::Unit& unit, const Bytes& record, std::uint32_t room, std::uint32_t code)
{
    const auto error = DecodeUnitTesting::DecodeErrorOf(*unit, record, room);
    return error && error->code == code;
}

TEST(RingaccTraceLog, EveryLineWithItsTextAndLevel)
{
    QxTesting::InFreshProcess([] {
        TestProfile profile("6");  // level 3
        UnitLibrary library("StpRingaccDecoder");
        UnitLibrary::Unit unit = library.Create();
        ChildRequire(unit != nullptr, "a unit");
        const Bytes pop = MessageRecord(kMaster, 2).Words({7}).Bytes();

        ChildRequire(RaisesCode(unit, pop, 3, 0), "no room for the master's name");
        ChildRequire(RaisesCode(unit, MessageRecord(kMaster, 2).Raw({0x20, 1}).Bytes(), 200, 2), "an item past the data");
        Bytes out(200);
        std::uint32_t written = 0;
        unit->Decode(1, MessageRecord(kMaster, 2).Item(2, 1).Bytes().data(), 200, out.data(), &written);
        ChildRequire(written == 1 && out[0] == 0xFD, "an item of two bytes gives no row");

        const auto logs = DecodeUnitTesting::TraceLogs(profile);
        ChildRequire(logs.size() == 1, "one log");
        DecodeUnitTesting::RequireLineCounts(QxTesting::ReadLines(logs[0]), {
            {"Create STM StpRingaccDecoder", 1},
            {"StpRingaccDecoder: output buffer size is low: 3", 1},
            {"output datasize is too small", 0},  // the name's text check raises without a line
            {"StpRingaccTraceDecoder: Input Buffer size is too small 0x2", 1},
            {"ProcessRaData: GetWordFromInputBuffer Failed. index: 0, TotalBytes: 3", 1},
            {"StpRingaccDecoder: Decode error", 2},
            {"StpRingaccDecoder: unknown error", 0},
        });

        // A number that does not fit: the overflow line, from level 1 on.
        ChildRequire(RaisesCode(unit, pop, 1, 0), "no room for the master id");
        ChildRequire(LinesWith(QxTesting::ReadLines(logs[0]),
                               "StpRingaccTraceDecoder::OutputDataToBuffer:             output datasize is too small. "
                               "Need: 2, Available: 1") == 1,
                     "the overflow line with its 13 blanks");
    });
}

TEST(RingaccTraceLog, AtLevel1OnlyTheOverflowLine)
{
    QxTesting::InFreshProcess([] {
        TestProfile profile("1");  // level 1
        UnitLibrary library("StpRingaccDecoder");
        UnitLibrary::Unit unit = library.Create();
        ChildRequire(RaisesCode(unit, MessageRecord(kMaster, 2).Words({7}).Bytes(), 1, 0), "no room");
        const auto logs = DecodeUnitTesting::TraceLogs(profile);
        ChildRequire(logs.size() == 1, "one log");
        // Level 3 lines: none.
        DecodeUnitTesting::RequireLineCounts(QxTesting::ReadLines(logs[0]),
                                             {{"output datasize is too small. Need: 2, Available: 1", 1},
                                              {"Create STM StpRingaccDecoder", 0},
                                              {"StpRingaccDecoder: output buffer size is low", 0},
                                              {"StpRingaccDecoder: Decode error", 0}});
    });
}

using RingaccCatalogue = RingaccUnit;

TEST_F(RingaccCatalogue, GetsTheChipIdentificationAtEachConfigurationAndIsReleasedWithTheUnit)
{
    unit_.reset();
    ChipCatalogTest_Reset();
    unit_ = library_.Create();
    ASSERT_NE(unit_, nullptr);
    EXPECT_EQ(ChipCatalogTest_Creates(), 1u);
    SetUp();
    const Bytes record = MessageRecord(kMaster, kPop).Words({7}).Bytes();
    Decode(record);
    Decode(record);
    EXPECT_EQ(ChipCatalogTest_SetChipIdLookupCalls(), 1u);
    unit_->Reset();
    unit_->SetChipIdLookup(nullptr);
    Decode(record);
    EXPECT_EQ(ChipCatalogTest_SetChipIdLookupCalls(), 2u) << "handed on, set or not";
    unit_.reset();
    EXPECT_EQ(ChipCatalogTest_Destroys(), 1u);
}

TEST_F(RingaccCatalogue, AUnitWithoutCatalogueDecodes)
{
    unit_.reset();
    ChipCatalogTest_Reset();
    profile_.Environment().Set("QX_TEST_UNLOADABLE_LIBRARIES", "ChipCatalogAccess");
    unit_ = library_.Create();
    SetUp();
    const auto rows = Rows(MessageRecord(kMaster, kPop).Words({7}).Bytes());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Item(1).text, "RA0");
    EXPECT_EQ(ChipCatalogTest_Creates(), 0u);
}

}  // namespace
}  // namespace RingaccTests
