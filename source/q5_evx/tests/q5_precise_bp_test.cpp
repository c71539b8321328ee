// The DSP core's precise breakpoints: two CPU registers each, reached by
// name, and their enable bits in BRKEN.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "evx_testing/unit_fixture.h"
#include "precise_bp.h"
#include "q5_unit.h"

namespace q5_evx {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class Q5PreciseBp : public evx_testing::unit_fixture<q5_unit> {
protected:
    // The second argument tells whether the breakpoint has a count register; here that holds for
    // number 0 alone.
    precise_bp breakpoint(std::int32_t id) { return precise_bp(id, id == 0, &core.access(), 0); }

    // The registers that adapter calls wrote, "name=value", in order.
    std::vector<std::string> register_writes(std::size_t from = 0) const
    {
        // Turns a line such as "WriteRegister name=BRKEN value=0x23" into "BRKEN=0x23"; 5 and 6
        // are the lengths of "name=" and "value=". When the value ends the line, find gives npos
        // and substr takes the rest.
        std::vector<std::string> writes;
        for (const std::string& line : core.access_log(from)) {
            if (line.rfind("WriteRegister ", 0) == 0) {
                const std::size_t name = line.find("name=") + 5;
                const std::size_t value = line.find("value=") + 6;
                writes.push_back(line.substr(name, line.find(' ', name) - name) + "=" +
                                 line.substr(value, line.find(' ', value) - value));
            }
        }
        return writes;
    }
};

TEST_F(Q5PreciseBp, SetWritesTheAddressAndEnables)
{
    // Two bits are set beforehand to show they survive. The enable bit of a breakpoint is 4 plus
    // its number, so number 1 adds 0x20 and 0x3 becomes 0x23.
    unit.set_brken(0x3);
    precise_bp second = breakpoint(1);

    EXPECT_EQ(second.set_bp(0x8000, 0, 7), 0);
    EXPECT_THAT(register_writes(), ElementsAre("HWBP1=0x8000", "BRKEN=0x23")) << "no count register";
    EXPECT_EQ(second.get_state(), 3);
    EXPECT_EQ(second.get_job(), 7);
    EXPECT_EQ(second.get_address(), 0x8000u);
    EXPECT_EQ(second.resource_kind(), 7);
}

TEST_F(Q5PreciseBp, OnlyBreakpointZeroSkips)
{
    precise_bp first = breakpoint(0);
    precise_bp second = breakpoint(1);
    // A skip count on a breakpoint without a count register is refused before the first adapter
    // call.
    EXPECT_EQ(second.set_bp(0x8000, 2, 7), 24);
    EXPECT_THAT(core.access_log(), IsEmpty());

    EXPECT_EQ(first.set_bp(0x9000, 2, 8), 0);
    EXPECT_THAT(register_writes(), ElementsAre("HWBP0=0x9000", "HWBP0_CNT=0x2", "BRKEN=0x10"));
    // From here on, only the writes of the re-arm are read. The breakpoint remembers its count and
    // writes 2 again without touching the address or BRKEN.
    const std::size_t mark = core.mark();
    EXPECT_EQ(first.rearm_count(), 0);
    EXPECT_THAT(register_writes(mark), ElementsAre("HWBP0_CNT=0x2"));
}

TEST_F(Q5PreciseBp, EnablingSetsItsBitAndKeepsTheOthers)
{
    // Breakpoint 2 owns bit 6: 0x0F0F becomes 0x0F4F when it is enabled and returns to 0x0F0F when
    // it is disabled or released.
    unit.set_brken(0x0F0F);
    precise_bp third = breakpoint(2);
    ASSERT_EQ(third.set_bp(0x100, 0, 1), 0);
    EXPECT_EQ(unit.brken(), 0x0F4Fu);

    // Disabling clears the bit but keeps the allocation, in state 1, so that enable_bp can restore
    // it; release_bp goes on to state 0 and clears the job.
    EXPECT_EQ(third.disable_bp(), 0);
    EXPECT_EQ(unit.brken(), 0x0F0Fu);
    EXPECT_EQ(third.get_state(), 1);
    EXPECT_EQ(third.set_bp(0x200, 0, 2), 18) << "a disabled breakpoint is not free";
    EXPECT_EQ(third.enable_bp(), 0);
    EXPECT_EQ(unit.brken(), 0x0F4Fu);

    EXPECT_EQ(third.release_bp(), 0);
    EXPECT_EQ(unit.brken(), 0x0F0Fu);
    EXPECT_EQ(third.get_state(), 0);
    EXPECT_EQ(third.get_job(), -1);
}

TEST_F(Q5PreciseBp, AFreeBreakpointTouchesNothing)
{
    // On a free breakpoint these calls succeed without an access, so cleaning up needs no check of
    // the state first.
    precise_bp first = breakpoint(0);
    EXPECT_EQ(first.release_bp(), 0);
    EXPECT_EQ(first.disable_bp(), 0);
    EXPECT_EQ(first.enable_bp(), 0);
    EXPECT_EQ(first.program(nullptr), 0);
    EXPECT_EQ(first.unprogram(nullptr), 0);
    EXPECT_EQ(first.release(nullptr), 0);
    EXPECT_THAT(core.access_log(), IsEmpty());
}

// A breakpoint whose enable fails is free again, not left allocated without
// a job; its registers stay as written.
TEST_F(Q5PreciseBp, AFailedEnableLeavesItFree)
{
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(q5_unit::processor, kEmuTgtLinkFaultRegister, 0, "BRKEN", 3));
    precise_bp first = breakpoint(0);
    // The address and the count are written first, then BRKEN is read to keep its other bits. That
    // read fails with 4, so BRKEN is not written.
    EXPECT_EQ(first.set_bp(0x9000, 1, 4), 4);
    EXPECT_EQ(first.get_state(), 0);
    EXPECT_EQ(first.get_job(), -1);
    EXPECT_THAT(register_writes(), ElementsAre("HWBP0=0x9000", "HWBP0_CNT=0x1"));
    EXPECT_THAT(core.access_log().back(), StartsWith("ReadRegister name=BRKEN"));

    // A failed address write leaves it as it was.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(q5_unit::processor, kEmuTgtLinkFaultRegister, 0, "HWBP1", 3));
    precise_bp second = breakpoint(1);
    // The address write is the first step and fails with 5, before the breakpoint is taken.
    EXPECT_EQ(second.set_bp(0x9000, 0, 4), 5);
    EXPECT_EQ(second.get_state(), 0);
}

}  // namespace
}  // namespace q5_evx
