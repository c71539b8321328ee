// The vector-DSP core's precise breakpoints: a block of eight registers per
// breakpoint in the core's precise-breakpoint block.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "evx_testing/access_lines.h"
#include "evx_testing/unit_fixture.h"
#include "precise_bp.h"
#include "q9_unit.h"

namespace q9_evx {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs precise_bp objects against a simulated core and checks the exact register accesses they
// make, order included, along with the state, job and control word each object reports. write()
// builds an expected log line, while poke_control() changes a control register without going
// through the object. In the control word, bit 0 enables and bit 3 is the armed bit, so 0x2A is
// defined and 0x2B is enabled. The object's state runs from 0 (free) to 3 (enabled), to 1 after a
// disable, and back to 0 on release.
constexpr std::uint64_t kBlock = kBreakpointBase;

class Q9PreciseBp : public evx_testing::unit_fixture<q9_unit> {
protected:
    // The second argument says whether the breakpoint has a counter; here ids 0 and 1 do and
    // higher ids do not.
    precise_bp breakpoint(std::int32_t id) { return precise_bp(id, id < 2, &core.access(), &core.access(), kBlock); }

    // The write of a register of breakpoint id at its offset.
    static std::string write(std::int32_t id, std::uint32_t offset, std::uint32_t value, int result = 0)
    {
        // Blocks lie 0x80 apart, so offset 0x100 of breakpoint 2 is kBlock + 0x200. A nonzero
        // result stands for a write that the link failed.
        return evx_testing::mem_write_line(q9_unit::page, kBlock + 0x80 * id + offset, value, result);
    }

    void poke_control(std::int32_t id, std::uint32_t value)
    {
        // A failed ASSERT in a void helper ends only the helper; the test that called it runs on.
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(q9_unit::processor, q9_unit::page, kBlock + 0x80 * id + 0x100, value));
    }
};

TEST_F(Q9PreciseBp, AnAddressBreakpointWritesItsBlockThenEnables)
{
    precise_bp second = breakpoint(1);
    // The address needs both words: 0x100000004 splits into 0x4 for _ADDR0 and 0x1 for _ADDR1. The
    // control word comes last and in two steps, so bit 0 goes on only after every other register
    // is written.
    EXPECT_EQ(second.set_bp(0x100000004ull, 0, 5), 0);
    EXPECT_THAT(core.access_log(), ElementsAre(write(1, 0x118, 0x4),  // _ADDR0
                                               write(1, 0x11C, 0x1),  // _ADDR1
                                               write(1, 0x120, 0xFFFFFFFF),  // _AMASK0
                                               write(1, 0x124, 0xFFFFFFFF),  // _AMASK1
                                               write(1, 0x110, 0x0),  // _CTXT2
                                               write(1, 0x100, 0x2A),  // _CNTL defined
                                               write(1, 0x100, 0x2B)));  // _CNTL enabled
    EXPECT_EQ(second.get_state(), 3);
    EXPECT_EQ(second.get_job(), 5);
    EXPECT_EQ(second.resource_kind(), 7);
}

TEST_F(Q9PreciseBp, AContextBreakpointWritesItsContextFields)
{
    precise_bp third = breakpoint(2);
    // With the address part off, no address or mask register is written. The _CTXT2 value 0x3FAB
    // is 0x7F at bit 7 (0x3F80) together with the low seven bits of 0x1AB (0x2B).
    EXPECT_EQ(third.set_bp_ex(false, 0, 0, true, 0x11, 0x22, true, 0x1AB, true, 0x7F, 0, 6), 0);
    EXPECT_THAT(core.access_log(), ElementsAre(write(2, 0x108, 0x11), write(2, 0x10C, 0x22), write(2, 0x110, 0x3FAB),
                                               write(2, 0x100, 0x1CA), write(2, 0x100, 0x1CB)));
}

TEST_F(Q9PreciseBp, OnlyBreakpointsWithACounterCount)
{
    precise_bp first = breakpoint(0);
    precise_bp third = breakpoint(2);
    // The count of 3 is refused with 18 before any register is touched, hence the empty log.
    EXPECT_EQ(third.set_bp(0x1000, 3, 5), 18);
    EXPECT_THAT(core.access_log(), IsEmpty());

    EXPECT_EQ(first.set_bp(0x1000, 3, 5), 0);
    // 3 << 12 is 0x3000, and the enabled word 0x2B fills the low bits.
    EXPECT_EQ(first.get_control(), 0x302Bu) << "the count in bits 31..12";
    EXPECT_EQ(first.set_bp(0x2000, 0, 6), 18) << "taken";
}

TEST_F(Q9PreciseBp, HitRearmAndReenableFollowTheControlRegister)
{
    precise_bp first = breakpoint(0);
    ASSERT_EQ(first.set_bp(0x1000, 0, 5), 0);

    // is_hit() follows bit 3 of the register as it reads now: 0x23 has it clear, 0x2B has it set.
    poke_control(0, 0x23);  // the hit took the armed bit away
    EXPECT_FALSE(first.is_hit());
    poke_control(0, 0x2B);
    EXPECT_TRUE(first.is_hit());

    poke_control(0, 0x23);
    EXPECT_EQ(first.disable_bp(), 0);
    EXPECT_EQ(first.get_state(), 1);
    // Disabling drops bit 0 only, 0x23 to 0x22, and keeps the breakpoint allocated in state 1,
    // which is what lets reenable_bp() bring it back.
    EXPECT_EQ(first.get_control(), 0x22u);
    std::size_t mark = core.mark();
    // Re-arming adds bit 3 to 0x22 in a single write with no read first, and leaves bit 0 clear.
    EXPECT_EQ(first.rearm(), 0);
    EXPECT_THAT(core.access_log(mark), ElementsAre(write(0, 0x100, 0x2A)));

    mark = core.mark();
    EXPECT_EQ(first.reenable_bp(), 0);
    EXPECT_EQ(first.get_state(), 3);
    // Re-enabling reads the register and writes it back with bit 0 added, so the armed bit set
    // just before survives.
    EXPECT_THAT(core.access_log(mark),
                ElementsAre(evx_testing::mem_read_line(q9_unit::page, kBlock + 0x100, 0x2A), write(0, 0x100, 0x2B)));

    EXPECT_EQ(first.release_bp(), 0);
    EXPECT_EQ(first.get_state(), 0);
    EXPECT_EQ(first.get_job(), -1);

    ASSERT_TRUE(
        EmuTgtLinkTesting::InjectFault(q9_unit::processor, kEmuTgtLinkFaultAddress, kBlock + 0x100, nullptr, 3));
    EXPECT_FALSE(first.is_hit()) << "a failed read";
}

TEST_F(Q9PreciseBp, AFreeBreakpointTouchesNothing)
{
    precise_bp first = breakpoint(0);
    EXPECT_EQ(first.release_bp(), 0);
    EXPECT_EQ(first.disable_bp(), 0);
    EXPECT_EQ(first.reenable_bp(), 0);
    EXPECT_THAT(core.access_log(), IsEmpty());
}

// A breakpoint whose enable fails is free again, not left allocated without
// a job; its registers stay as written.
TEST_F(Q9PreciseBp, AFailedEnableLeavesItFree)
{
    precise_bp third = breakpoint(2);
    // Four address words, _CTXT2, _CNTL, then the enabling write.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(q9_unit::processor, kEmuTgtLinkFaultNthCall, 7, nullptr, 3));
    EXPECT_EQ(third.set_bp(0x1000, 0, 5), 5);
    EXPECT_EQ(third.get_state(), 0);
    EXPECT_EQ(third.get_job(), -1);
    // The failed enable is the last access: no write follows to undo the registers. The link's
    // result 3 reaches the caller as 5.
    EXPECT_EQ(core.access_log().back(), write(2, 0x100, 0x2B, 3));

    // A failed register write before it leaves the breakpoint as it was.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(q9_unit::processor, kEmuTgtLinkFaultNthCall, 2, nullptr, 3));
    EXPECT_EQ(third.set_bp(0x1000, 0, 5), 5);
    EXPECT_EQ(third.get_state(), 0);
}

}  // namespace
}  // namespace q9_evx
