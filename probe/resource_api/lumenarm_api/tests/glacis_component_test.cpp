// What the Glacis units share, on a simulated processor: the version record
// read from "GLAC_VERSION" and the counters' event tables it chooses, and
// the ownership protocol on a unit control register (bit 31 enabled, bit 30
// claimed, bit 28 the application's).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "glacis_component.h"
#include "resource_test_support.h"

namespace {

using LumenArmTesting::GlacisVersionWord;
using LumenArmTesting::LoggedRecords;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace LumenArm;

// The ownership calls take a register id, so one control register is enough to test them; counter
// 0's is used.
constexpr const char* kControl = "GLAC_BMCNTR0_CSR";

class GlacisComponentTest : public LumenArmTesting::SimulatedCpuTest {
protected:
    GlacisComponentTest() : SimulatedCpuTest("Glacis/Component") {}

    uint32_t Id(const char* name) const
    {
        // Starts as the value for no register, so that a failed lookup does not hand the caller an
        // arbitrary id.
        uint32_t id = kNoRegisterId;
        EXPECT_EQ(cpu->GetRegisterId(name, &id), 0);
        return id;
    }

    // The writes of the register since the tail was made.
    static std::vector<uint32_t> WritesOf(const LumenArmTesting::LogTail& tail, const char* name)
    {
        std::vector<uint32_t> values;
        for (const auto& [written, value] : tail.RegisterWrites()) {
            if (written == name) {
                values.push_back(value);
            }
        }
        return values;
    }
};

// A register hook whose writes keep the value the register had.
int KeepValue(void* context, const char*, uint64_t* value)
{
    *value = *static_cast<uint64_t*>(context);
    return 0;
}

TEST_F(GlacisComponentTest, TheVersionRecordTakesTheCountsOnlyWithAMajorVersion)
{
    struct Case {
        const char* what;
        uint64_t word;
        int faultKind;  // 0: none
        int result;
        int identifier, major, counters, breakpoints;
        std::vector<std::string> records;
    };
    // The result and the content are separate: all ones answers 0 with both counts at 0, so a
    // caller has to look at the counts as well. With major 0 the 5 and 3 encoded in the word must
    // still come out as 0. An exception gives the same record and result as a failed read, so it
    // does not leave InitialDatabase().
    const Case cases[] = {
        {"identifier 0x45, major 7, five counters, three breakpoints", GlacisVersionWord(0x45, 7, 5, 3), 0, 0, 0x45,
         7, 5, 3, {}},
        {"major 0: identifier and major only", GlacisVersionWord(0x45, 0, 5, 3), 0, 0, 0x45, 0, 0, 0, {}},
        {"all ones: no unit, nothing recorded", 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, {}},
        {"an unknown name", GlacisVersionWord(0x45, 7, 5, 3), kEmuTgtLinkFaultRegisterLookup, 1, 0, 0, 0, 0,
         {"E lumenarm_api: Get Register ID failed for the name: GLAC_VERSION"}},
        {"a failed read", GlacisVersionWord(0x45, 7, 5, 3), kEmuTgtLinkFaultRegister, 1, 0, 0, 0, 0,
         {"E lumenarm_api: TARGET_ACCESS_ERR in InitialDatabase()"}},
        {"an exception", GlacisVersionWord(0x45, 7, 5, 3), kEmuTgtLinkFaultThrowOnRegister, 1, 0, 0, 0, 0,
         {"E lumenarm_api: TARGET_ACCESS_ERR in InitialDatabase()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        SetRegister("GLAC_VERSION", c.word);
        if (c.faultKind != 0) {
            InjectFault(c.faultKind, "GLAC_VERSION");
        }
        const QxTesting::TraceLogCapture log;
        GlacisVersion version;
        EXPECT_EQ(version.InitialDatabase(cpu), c.result);
        // The adapter is recorded even in the cases where the lookup or the read fails.
        EXPECT_EQ(version.targetAdapter, cpu);
        EXPECT_EQ(version.unitIdentifier, c.identifier);
        EXPECT_EQ(version.majorVersion, c.major);
        EXPECT_EQ(version.GetCounterCount(), c.counters);
        EXPECT_EQ(version.GetHwbpCount(), c.breakpoints);
        EXPECT_EQ(version.flag, 0);
        EXPECT_EQ(LoggedRecords(log), c.records);
    }
    GlacisVersion version;
    EXPECT_EQ(version.InitialDatabase(nullptr), 1) << "no adapter";
    EXPECT_EQ(version.targetAdapter, nullptr);
}

// The lookup needs no processor, so the two fields it depends on are set by hand.
TEST(GlacisVersion, TheEventTableIsChosenByMajorVersionThenIdentifier)
{
    struct Case {
        const char* what;
        int identifier, major;
        int kind;
        unsigned row, column;
        int event;
    };
    // Row 1 column 2 of kind 1 is 135 for both major 7 and identifier 104, so that cell cannot
    // tell the two choices apart. Row 0 column 3 shows a difference: 131 for major 7 and 136 for
    // identifier 38. The last five cases lie outside the rows, columns or kinds of the tables and
    // must answer 0 instead of reading past an array.
    const Case cases[] = {
        {"major 7, kind 1 row 1 column 2", 0, 7, 1, 1, 2, 135},
        {"identifier 104, major 5", 104, 5, 1, 1, 2, 135},
        {"identifier 38, kind 1 row 0 column 3", 38, 5, 1, 0, 3, 136},
        {"major 7 before identifier 104", 104, 7, 1, 0, 3, 131},
        {"identifier 104, kind 2 row 3 column 7", 104, 5, 2, 3, 7, 148},
        {"identifier 12, major 5: no table", 12, 5, 1, 1, 2, 0},
        {"kind 1, row 2", 0, 7, 1, 2, 0, 0},
        {"kind 1, column 7", 0, 7, 1, 1, 7, 0},
        {"kind 2, row 4", 0, 7, 2, 4, 1, 0},
        {"kind 2, column 8", 0, 7, 2, 0, 8, 0},
        {"kind 3", 0, 7, 3, 0, 1, 0},
    };
    for (const Case& c : cases) {
        GlacisVersion version;
        version.unitIdentifier = c.identifier;
        version.majorVersion = c.major;
        EXPECT_EQ(version.GetEventSelect(c.kind, c.row, c.column), c.event) << c.what;
    }
}

TEST_F(GlacisComponentTest, OwnershipIsClaimedEnabledAndReleasedByTheTopBits)
{
    struct Case {
        const char* what;
        uint64_t initial;
        std::function<bool(GlacisComponent&, uint32_t)> operation;
        // 0: none; -1: writes keep the value.
        int faultKind;
        bool answer;
        std::vector<uint32_t> writes;
        std::vector<std::string> records;
    };
    const auto claim = [](GlacisComponent& unit, uint32_t id) { return unit.ClaimOwner(id); };
    // EnableUnit() gets the control value with the claim bit still in it and has to exchange bit
    // 30 for bit 31: 0x40001234 is written as 0x80001234.
    const auto enable = [](uint32_t value) {
        return [value](GlacisComponent& unit, uint32_t id) { return unit.EnableUnit(id, value); };
    };
    // All ones are passed to show that ReleaseUnit() strips bits 31 and 30 from the value it is
    // given, which leaves 0x3FFFFFFF.
    const auto release = [](GlacisComponent& unit, uint32_t id) { return unit.ReleaseUnit(id, 0xFFFFFFFF); };
    // Bit 28 decides before bit 30: 0x50000000 is refused although it is also claimed. An existing
    // claim is accepted without a write. Otherwise 0x40000000 is written alone, which disables an
    // enabled unit and drops its low fields (0x1234 here), and the register is read back to see
    // whether the claim held. A failed read ends the call before that write.
    const Case cases[] = {
        {"claimed and the application's", 0x50000000, claim, 0, false, {},
         {"E lumenarm_api: Resource owned by the application"}},
        {"the application's", 0x10000000, claim, 0, false, {}, {"E lumenarm_api: Resource owned by the application"}},
        {"already claimed", 0x40000000, claim, 0, true, {}, {}},
        {"free", 0, claim, 0, true, {0x40000000}, {}},
        {"enabled: claimed again", 0x80001234, claim, 0, true, {0x40000000}, {}},
        {"a claim that does not hold", 0, claim, -1, false, {0x40000000},
         {"E lumenarm_api: Failed to claim the ownership"}},
        {"an unreadable register", 0, claim, kEmuTgtLinkFaultRegister, false, {},
         {"E lumenarm_api: TARGET_ACCESS_ERR in ClaimOwner()"}},
        {"a throwing register", 0, claim, kEmuTgtLinkFaultThrowOnRegister, false, {},
         {"E lumenarm_api: TARGET_ACCESS_ERR in ClaimOwner()"}},
        {"enabled", 0x40000000, enable(0x40001234), 0, true, {0x80001234}, {}},
        {"an enable that does not hold", 0x40000000, enable(0x40001234), -1, false, {0x80001234},
         {"E lumenarm_api: Failed to enable the ownership"}},
        {"an enable failing", 0, enable(0x40001234), kEmuTgtLinkFaultRegister, false, {},
         {"E lumenarm_api: TARGET_ACCESS_ERR in EnableUnit()"}},
        {"released", 0x80001234, release, 0, true, {0x3FFFFFFF}, {}},
        {"a release throwing", 0x80001234, release, kEmuTgtLinkFaultThrowOnRegister, false, {},
         {"E lumenarm_api: TARGET_ACCESS_ERR in ReleaseUnit()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        SetRegister(kControl, c.initial);
        GlacisComponent unit(cpu, 0, "COUNTER");
        const uint32_t id = Id(kControl);
        // KeepValue() gets the address of this variable as its context and puts the initial value
        // in place of the one written, so the read-back does not find the bit it looks for. The
        // variable has to outlive the operation called below.
        uint64_t kept = c.initial;
        if (c.faultKind == -1) {
            ASSERT_GT(EmuTgtLinkTesting::AddRegisterHook(cpuName, kControl, nullptr, KeepValue, &kept), 0);
        } else if (c.faultKind != 0) {
            InjectFault(c.faultKind, kControl);
        }
        // Made after SetRegister(), so that the preparation does not count among the unit's
        // writes.
        const auto tail = Tail();
        const QxTesting::TraceLogCapture log;
        EXPECT_EQ(c.operation(unit, id), c.answer);
        EXPECT_EQ(WritesOf(tail, kControl), c.writes);
        EXPECT_EQ(LoggedRecords(log), c.records);
    }
}

TEST_F(GlacisComponentTest, AUnitIsBuiltWithoutItsDebugRegisterAndFreesOnlyTheConditionsItTook)
{
    // With a closed register set the lookup of the debug register fails. The constructor must log
    // that and still finish, with the unit's number and name usable afterwards.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(cpuName, kEmuTgtLinkFeatureClosedRegisterSet, true));
    const QxTesting::TraceLogCapture log;
    GlacisComponent unit(cpu, 3, "HWBP");
    EXPECT_THAT(LoggedRecords(log), ElementsAre("E lumenarm_api: Get Register ID failed for the name: GLAC_DEBUG_CSR"));
    EXPECT_EQ(unit.GetUnitNumber(), 3);
    EXPECT_EQ(unit.GetUnitName(), "HWBP");

    auto root = LumenArmTesting::Operator(
        kOperatorWordAnd, LumenArmTesting::Pair(LumenArmTesting::Comparison(kOperatorWordEqual, 1, 0x1000),
                                                LumenArmTesting::Comparison(kOperatorWordEqual, 1, 0x2000)));
    // All three nodes start as taken by unit 3, and one child is then handed to unit 4. The
    // release has to walk the whole tree and compare the owner at each node: the taken flag does
    // not tell whose a node is, and going by it would give away an address that unit 4 still
    // serves.
    for (CIfCondition* node : {root.get(), root->children[0].get(), root->children[1].get()}) {
        node->taken = true;
        node->ownerUnit = 3;
    }
    root->children[1]->ownerUnit = 4;
    unit.ReleaseConditions(*root, 3);
    EXPECT_FALSE(root->taken);
    EXPECT_EQ(root->ownerUnit, -1);
    EXPECT_FALSE(root->children[0]->taken);
    EXPECT_TRUE(root->children[1]->taken) << "another unit's";
    EXPECT_EQ(root->children[1]->ownerUnit, 4);

    int32_t value = 0;
    bool overflow = false;
    // The plain component has no count to offer, so it refuses a reading, while a release is
    // simply agreed to.
    EXPECT_EQ(unit.ReadUnitCounter(-1, 0, &value, &overflow), kResultNotServed);
    EXPECT_TRUE(unit.ReleaseLumenTool(3));
}

}  // namespace
