// Hardware breakpoints on the flash patch and breakpoint unit, whose
// FP_CTRL keeps its NUM_CODE bits whatever is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "arm_debug_fixture.h"
#include "arm_debug_testing/unit_models.h"
#include "arm_v7m_fpb.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ArmDebugTesting::ReadOnlyBits;

// Exercises breakpoint adds and removals against emulated registers, comparing return codes, ids
// and the ordered list of writes. The unit reads its comparator count during the first add, sets
// FP_CTRL before the first comparator and clears it after the last removal. ReadOnlyBits is
// installed before the unit is used, so the count survives control writes such as 0x3. Mark notes
// a position in the access log and WritesSince lists the writes after it, so a mark must be taken
// before the call being checked.
constexpr uint32_t kNumCodeBits = 0x7FF0;  // FP_CTRL 14:4

// Comparator n sits at 0x8 + 4 * n, because offset 0x4 belongs to FP_REMAP.
const std::map<uint64_t, std::string> kNames = {
    {kFpbBase, "FP_CTRL"}, {kFpbBase + 0x8, "FP_COMP0"}, {kFpbBase + 0xC, "FP_COMP1"}};

class Fpb : public ArmDebugTest {
protected:
    // Taking the base class lets the v6-M, v7-M and v8-M units share this helper. The id pointer
    // is passed straight through, so a caller can tell whether it was written.
    int Add(arm_fpb_base& unit, uint32_t address, uint32_t size, arm_debug_resource_t* id)
    {
        const arm_debug_fpb_breakpoint_config_t config{address, size};
        return unit.add_breakpoint(&config, id);
    }
};

// The steps run in order on one unit, so each expectation depends on the comparators left in use
// by the steps before it.
struct FpbStep {
    const char* description;
    bool add;                       // else remove
    uint32_t address_or_id;
    uint32_t size;
    // 0 is success, 2 a refused address or size, 51 an id with no active breakpoint, and 62 no
    // comparator left.
    int result;
    arm_debug_resource_t id;        // handed out by a successful add
    std::vector<std::string> writes;
};

TEST_F(Fpb, BreakpointsShareAComparatorPerWordAndEnableTheUnitWhileAnyIsActive)
{
    const ReadOnlyBits control(kCpu, kPage, kFpbBase, kNumCodeBits, 0x20);  // NUM_CODE 2
    arm_v7m_fpb fpb(access.get(), 1, kFpbBase);
    // Bits 31:30 of a comparator select the halfword: 0x1000 gives 0x40001001, adding 0x1002 gives
    // 0xc0001001, and removing the lower one leaves 0x80001001. The id carries the comparator
    // number in its low bits and 0x100000 for the upper halfword, so two breakpoints in one
    // comparator stay distinct.
    const FpbStep steps[] = {
        {"lower halfword", true, 0x1000, 16, 0, 0x50000000, {"FP_CTRL=0x3", "FP_COMP0=0x40001001"}},
        {"upper halfword of the same word", true, 0x1002, 16, 0, 0x50100000, {"FP_COMP0=0xc0001001"}},
        {"remove the lower", false, 0x50000000, 0, 0, 0, {"FP_COMP0=0x80001001"}},
        {"remove the upper, the last", false, 0x50100000, 0, 0, 0, {"FP_COMP0=0x0", "FP_CTRL=0x2"}},
        {"outside the code region", true, 0x20000000, 16, 2, 0, {}},
        {"an 18-bit instruction", true, 0x1000, 18, 2, 0, {}},
        {"a 32-bit instruction", true, 0x1000, 32, 0, 0x50000000, {"FP_CTRL=0x3", "FP_COMP0=0x40001001"}},
        {"the same halfword again takes a comparator of its own", true, 0x1000, 16, 0, 0x50000001,
         {"FP_COMP1=0x40001001"}},
        {"a third word", true, 0x2002, 16, 62, 0, {}},
        {"a halfword never added", false, 0x50100000, 0, 51, 0, {}},
        {"remove the second at 0x1000", false, 0x50000001, 0, 0, 0, {"FP_COMP1=0x0"}},
        {"a removed id", false, 0x50000001, 0, 51, 0, {}},
        {"an id of another resource", false, 0x40000000, 0, 51, 0, {}},
        {"an id with bits 17:16 set", false, 0x50010000, 0, 51, 0, {}},
        {"remove the first at 0x1000", false, 0x50000000, 0, 0, 0, {"FP_COMP0=0x0", "FP_CTRL=0x2"}},
    };
    for (const FpbStep& step : steps) {
        SCOPED_TRACE(step.description);
        const std::size_t mark = Mark();
        arm_debug_resource_t id = 0xFFFFFFFF;
        const int result = step.add ? Add(fpb, step.address_or_id, step.size, &id)
                                    : fpb.remove_breakpoint(step.address_or_id);
        EXPECT_EQ(result, step.result);
        if (step.add) {
            EXPECT_EQ(id, result == 0 ? step.id : 0xFFFFFFFF) << "the id is written only on success";
        }
        // The order of writes matters here, and an empty list demands that a refused step writes
        // nothing.
        EXPECT_THAT(WritesSince(mark, kNames), ElementsAreArray(step.writes));
    }
}

TEST_F(Fpb, NumCodeJoinsControlBits14To12And7To4)
{
    // Bits 14:12 are the high part of the count and bits 7:4 the low part: 1 * 16 + 1 = 17.
    const ReadOnlyBits control(kCpu, kPage, kFpbBase, kNumCodeBits, 0x1010);  // 1 and 1: 17 comparators
    arm_v7m_fpb fpb(access.get(), 1, kFpbBase);
    arm_debug_resource_t id = 0;
    for (uint32_t number = 0; number < 17; ++number) {
        // Stepping by 4 puts every breakpoint in a new word, so none can share and all 17
        // comparators fill up.
        ASSERT_EQ(Add(fpb, 0x1000 + 4 * number, 16, &id), 0);
        EXPECT_EQ(id, 0x50000000 + number);
    }
    EXPECT_EQ(Add(fpb, 0x2000, 16, &id), 62);

    // Comparator 16's id names comparator 16, not comparator 0.
    const std::size_t mark = Mark();
    EXPECT_EQ(fpb.remove_breakpoint(0x50000010), 0);
    EXPECT_THAT(WritesSince(mark, {{kFpbBase + 0x8 + 4 * 16, "FP_COMP16"}}), ElementsAre("FP_COMP16=0x0"));
    EXPECT_EQ(Word(kFpbBase + 0x8), 0x40001001u);
}

TEST_F(Fpb, AFailedAccessMarksNothing)
{
    const ReadOnlyBits control(kCpu, kPage, kFpbBase, kNumCodeBits, 0x10);  // one comparator
    arm_v7m_fpb fpb(access.get(), 1, kFpbBase);
    arm_debug_resource_t id = 0;

    // The fault is armed after construction and hits the first access of the add, which shows that
    // the count is read then and not in the constructor.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    EXPECT_EQ(Add(fpb, 0x1000, 16, &id), 4) << "discovery fails";

    // The control write, then the comparator write, which fails.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 3, nullptr, 9));
    std::size_t mark = Mark();
    EXPECT_EQ(Add(fpb, 0x1000, 16, &id), 5);
    EXPECT_THAT(WritesSince(mark, kNames), ElementsAre("FP_CTRL=0x3", "FP_COMP0=0x40001001 failed"));

    mark = Mark();
    EXPECT_EQ(Add(fpb, 0x1000, 16, &id), 0) << "the comparator is still free";
    EXPECT_EQ(id, 0x50000000u);
    EXPECT_THAT(WritesSince(mark, kNames), ElementsAre("FP_CTRL=0x3", "FP_COMP0=0x40001001"))
        << "no breakpoint was active yet";

    // Removal starts with the comparator write, so failing call 1 leaves the breakpoint recorded
    // and the same id can be removed again.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    EXPECT_EQ(fpb.remove_breakpoint(id), 5);
    EXPECT_EQ(fpb.remove_breakpoint(id), 0) << "the failed removal kept the breakpoint";
}

TEST_F(Fpb, EveryClassUsesTheSameComparatorFormatUnderItsOwnNames)
{
    const ReadOnlyBits control(kCpu, kPage, kFpbBase, kNumCodeBits, 0x10);
    arm_v6m_bpu bpu(access.get(), 3, kFpbBase);
    EXPECT_STREQ(bpu.get_reg_name(1), "BP_CTRL");
    EXPECT_STREQ(bpu.get_reg_name(2), "BP_COMP0");
    EXPECT_EQ(bpu.get_mem_offset(2), 0x008u);
    // Register numbers start at 1 with the control register, so comparator n is number n + 2 here.
    // The 7-bit count allows at most 127 comparators, which makes BP_COMP126 the last name.
    EXPECT_STREQ(bpu.get_reg_name(128), "BP_COMP126");
    EXPECT_THROW(bpu.get_reg_name(129), std::runtime_error);

    arm_debug_resource_t id = 0;
    std::size_t mark = Mark();
    EXPECT_EQ(Add(bpu, 0x1000, 16, &id), 0);
    EXPECT_THAT(WritesSince(mark, {{kFpbBase, "BP_CTRL"}, {kFpbBase + 0x8, "BP_COMP0"}}),
                ElementsAre("BP_CTRL=0x3", "BP_COMP0=0x40001001"));

    // Starting again from reset registers keeps the first unit's enabled comparator out of the
    // second half.
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
    const ReadOnlyBits resetControl(kCpu, kPage, kFpbBase, kNumCodeBits, 0x10);
    arm_v8m_fpb fpb(access.get(), 2, kFpbBase);
    // FP_REMAP takes number 2 in this class, which moves comparator n to number n + 3 and the
    // first invalid number to 130.
    EXPECT_STREQ(fpb.get_reg_name(2), "FP_REMAP");
    EXPECT_EQ(fpb.get_mem_offset(2), 0x004u);
    EXPECT_STREQ(fpb.get_reg_name(129), "FP_COMP126");
    EXPECT_THROW(fpb.get_mem_offset(130), std::runtime_error);
    mark = Mark();
    EXPECT_EQ(Add(fpb, 0x1002, 16, &id), 0);
    EXPECT_EQ(id, 0x50100000u);
    EXPECT_THAT(WritesSince(mark, kNames), ElementsAre("FP_CTRL=0x3", "FP_COMP0=0x80001001"));
}

}  // namespace
}  // namespace ArmDebugTests
