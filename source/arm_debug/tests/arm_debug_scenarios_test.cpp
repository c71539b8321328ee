// What the core targets ask of their Arm systems, through the interface of
// arm_debug.h alone, on the models of the units; and the operations the
// interface does itself rather than through a unit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "arm_debug_testing/unit_models.h"
#include "arm_system_fixture.h"

namespace ArmDebugTests {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ArmDebugTesting::CoreSightLock;
using ArmDebugTesting::ReadOnlyBits;

// ITM trace control register: the enable is bit 0 and the trace ID sits in bits 22:16.
constexpr uint64_t kItmTcr = kItmBase + 0xE80;

using Scenario = ArmSystemTest;

TEST_F(Scenario, CortexR5fProgramAddressTrace)
{
    const int handle = Open(SystemKind::R5F);
    arm_debug_resource_t traceEnable = 0;
    ASSERT_EQ(ARM_DEBUG_etm_acquire_rsc(handle, e_ETM_RSC_TRACE_ENABLE, &traceEnable), 0);
    // Trace while the start/stop logic is started, which it is from the start.
    const arm_debug_etm_event_t started{{95, 0}, {111, 0}, 0};
    EXPECT_EQ(ARM_DEBUG_etm_set_TraceEnable_event(handle, traceEnable, started), 0);
    arm_debug_etm_startstop_t startStop{};
    startStop.started = true;
    EXPECT_EQ(ARM_DEBUG_etm_set_TraceEnable_startstop(handle, traceEnable, startStop), 0);
    EXPECT_EQ(ARM_DEBUG_etm_set_trace_id(handle, 0x12), 0);

    // The settings were made before this mark, so finding their registers after it shows that the
    // programming pass wrote them.
    const std::size_t mark = Mark();
    EXPECT_EQ(ARM_DEBUG_etm_program_etm(handle, {true, false, 0}), 0);
    // The event word holds the first code in bits 6:0, the second in bits 13:7 and the function
    // above them: 95 is 0x5F, 111 << 7 is 0x3780, and together they give 0x37DF.
    EXPECT_THAT(WritesSince(mark), Contains("ETMTEEVR=0x37df"));
    EXPECT_THAT(WritesSince(mark), Contains("ETMTRACEIDR=0x12"));
    EXPECT_EQ(ARM_DEBUG_etm_enable(handle), 0);
    EXPECT_EQ(Word(kEtmcr) & kProgrammingBit, 0u);
    EXPECT_EQ(ARM_DEBUG_etm_release_rsc(handle, traceEnable), 0);
}

TEST_F(Scenario, CortexA53Etmv4Trace)
{
    const int handle = Open(SystemKind::A53);
    arm_debug_resource_t viewInst = 0;
    arm_debug_resource_t always = 0;
    ASSERT_EQ(ARM_DEBUG_etm_acquire_rsc(handle, e_ETM_RSC_VIEW_INST, &viewInst), 0);
    ASSERT_EQ(ARM_DEBUG_etm_acquire_rsc(handle, e_ETM_RSC_TRUE_SELECTOR, &always), 0);
    EXPECT_EQ(ARM_DEBUG_etm_set_ViewInst_event(handle, viewInst, always), 0);
    arm_debug_etm_startstop_t startStop{};
    startStop.started = true;
    EXPECT_EQ(ARM_DEBUG_etm_set_ViewInst_startstop(handle, viewInst, startStop), 0);
    EXPECT_EQ(ARM_DEBUG_etm_set_trace_options(handle, {false, true, false, true}), 0);

    EXPECT_EQ(ARM_DEBUG_etm_program_etm(handle, {}), 0);
    // The low byte selects the resource for the ViewInst event. Selector 1 is the one that ETMv4
    // fixes to true.
    EXPECT_EQ(Word(kTrcvictlr) & 0xFF, 1u) << "the TRUE selector";
    // The mask covers context ID (bit 6), VMID (bit 7), timestamp (bit 11) and return stack (bit
    // 12). Only bits 6 and 11 were asked for, so 0x840 also proves that the other two stay clear.
    EXPECT_EQ(Word(kTrcconfigr) & 0x18C0, 0x840u) << "context id and timestamps";
    EXPECT_EQ(ARM_DEBUG_etm_release_rsc(handle, always), 0);
    EXPECT_EQ(ARM_DEBUG_etm_release_rsc(handle, viewInst), 0);
}

TEST_F(Scenario, CortexMBreakpointsItmAndDwtCounter)
{
    // These models fix the unit counts that the driver can read, so they are set up before the
    // system is opened and kept as locals until the test ends.
    const ReadOnlyBits fpbControl(kCpu, kPage, kFpbBase, 0x7FF0, 0x20);         // NUM_CODE 2
    const ReadOnlyBits dwtControl(kCpu, kPage, kDwtBase, 0xFF000000, 0x40000000);  // NUMCOMP 4
    const int handle = Open(SystemKind::CortexM);

    const arm_debug_fpb_breakpoint_config_t breakpoint{0x1000, 16};
    arm_debug_resource_t breakpointId = 0;
    ASSERT_EQ(ARM_DEBUG_V7M_fpb_add_breakpoint(handle, &breakpoint, &breakpointId), 0);
    // The comparator word is the address 0x1000, the enable in bit 0, and 0b01 in bits 31:30,
    // which selects the lower halfword.
    EXPECT_EQ(Word(kFpbBase + 0x8), 0x40001001u);
    EXPECT_EQ(ARM_DEBUG_V7M_fpb_remove_breakpoint(handle, breakpointId), 0);
    EXPECT_EQ(Word(kFpbBase + 0x8), 0u);
    // Once removed, the id is no longer held, and a second removal answers 51 instead of clearing
    // the comparator again.
    EXPECT_EQ(ARM_DEBUG_V7M_fpb_remove_breakpoint(handle, breakpointId), 51);

    EXPECT_EQ(ARM_DEBUG_V7M_itm_set_trace_id(handle, 16), 0);
    EXPECT_EQ((Word(kItmTcr) >> 16) & 0x7F, 16u);
    arm_debug_v7m_itm_control_t ports{};
    ports.enables[0] = 0xFFFFFFFF;
    ports.privilege = 0xF;
    EXPECT_EQ(ARM_DEBUG_V7M_itm_sp_program(handle, &ports), 0);
    EXPECT_EQ(Word(kItmBase + 0xE00), 0xFFFFFFFFu);
    EXPECT_EQ(Word(kItmBase + 0xE40), 0xFu);

    const arm_debug_dwt_counter_config_t cpi{2};
    arm_debug_resource_t counter = 0;
    ASSERT_EQ(ARM_DEBUG_V7M_dwt_add_counter(handle, &cpi, &counter), 0);
    // Poked after the add, so the 7 read back below must come from the count register at this
    // moment and not from a value kept by the add.
    Poke(kDwtBase + 0x8, 7);
    // The flag starts at 1 and the count at 0, the opposite of what is expected, so a read that
    // leaves either field untouched fails the test.
    arm_debug_dwt_counter_status_t status{1, 0};
    EXPECT_EQ(ARM_DEBUG_V7M_dwt_read_counter(handle, counter, &status), 0);
    EXPECT_EQ(status.flag, 0);
    EXPECT_EQ(status.count, 7u);
    EXPECT_EQ(ARM_DEBUG_V7M_dwt_remove_counter(handle, counter), 0);
}

TEST_F(Scenario, CortexMTraceEnableSetsTrcenaAndOpensALockedItmOnce)
{
    constexpr uint64_t kLar = kItmBase + 0xFB0;
    constexpr uint64_t kLsr = kItmBase + 0xFB4;
    const CoreSightLock lock(kCpu, kPage, kLar, kLsr);
    const int handle = Open(SystemKind::CortexM);
    const std::map<uint64_t, std::string> names = {{kDemcr, "DEMCR"}, {kLar, "ITM_LAR"}};

    // The core was reset: trace off, the ITM locked again.
    Poke(kDemcr, 0x10000);
    // With the status word showing locked, the trace enable has to write the key before it can
    // reach the ITM.
    Poke(kLsr, CoreSightLock::kLocked);
    std::size_t mark = Mark();
    EXPECT_EQ(ARM_DEBUG_V7M_trace_enable(handle), 0);
    // TRCENA is bit 24, so 0x10000 becomes 0x1010000 with the old bit kept. It comes first because
    // the ITM is not usable before TRCENA is set.
    EXPECT_THAT(ArmDebugTest::WritesSince(mark, names), ElementsAre("DEMCR=0x1010000", "ITM_LAR=0xc5acce55"));
    EXPECT_EQ(Word(kLsr), CoreSightLock::kUnlocked);

    mark = Mark();
    EXPECT_EQ(ARM_DEBUG_V7M_trace_enable(handle), 0);
    EXPECT_THAT(ArmDebugTest::WritesSince(mark, names), ElementsAre("DEMCR=0x1010000")) << "an open ITM keeps its lock";
}

TEST_F(Scenario, AFailedAddLeavesTheOutIdAlone)
{
    const ReadOnlyBits fpbControl(kCpu, kPage, kFpbBase, 0x7FF0, 0x20);
    const int handle = Open(SystemKind::CortexM);
    // 0x20000000 is the first address above the code region, which is where FPB comparators can
    // match.
    const arm_debug_fpb_breakpoint_config_t outside{0x20000000, 16};
    // The sentinel is a value that no successful add in these tests returns, so any write to it
    // would show.
    arm_debug_resource_t id = 0xFFFFFFFF;
    EXPECT_EQ(ARM_DEBUG_V7M_fpb_add_breakpoint(handle, &outside, &id), 2);
    EXPECT_EQ(id, 0xFFFFFFFFu);
}

TEST_F(Scenario, ResourceInstancesAreDecodedWithoutTouchingTheTarget)
{
    const int handle = Open(SystemKind::A53);
    int32_t instance = -1;
    // The first call may read the target to find the unit's resources. It is made before the mark
    // so that the later calls can be held to no access at all.
    ASSERT_EQ(ARM_DEBUG_etm_get_rsc_instance(handle, Id(e_ETM_RSC_SELECTOR, 5), &instance), 0) << "discovers";
    const std::size_t mark = Mark();
    // Reset so that the 5 below is the second call's own answer and not one left over from the
    // first.
    instance = -1;
    EXPECT_EQ(ARM_DEBUG_etm_get_rsc_instance(handle, Id(e_ETM_RSC_SELECTOR, 5), &instance), 0);
    EXPECT_EQ(instance, 5);
    // A refused id gives 71 and leaves the output at the 5 from the call before.
    EXPECT_EQ(ARM_DEBUG_etm_get_rsc_instance(handle, Id(e_ETM_RSC_ADDRESS_RANGE, 1), &instance), 71);
    EXPECT_EQ(instance, 5);
    EXPECT_THAT(CallsSince(mark), IsEmpty());
}

TEST_F(Scenario, Etmv4EnableAndDisableWriteTheProgrammingControlAtOnce)
{
    const int handle = Open(SystemKind::A53);
    // The trace ID does not matter here. The call gets discovery out of the way, so that the lists
    // below hold the single control write of each operation.
    ASSERT_EQ(ARM_DEBUG_etm_set_trace_id(handle, 3), 0) << "discovers";
    std::size_t mark = Mark();
    EXPECT_EQ(ARM_DEBUG_etm_enable(handle), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("TRCPRGCTLR=0x1"));
    mark = Mark();
    EXPECT_EQ(ARM_DEBUG_etm_disable(handle), 0);
    EXPECT_THAT(WritesSince(mark), ElementsAre("TRCPRGCTLR=0x0"));
}

TEST_F(Scenario, ItmEnableAndDisableChangeItmenaOnly)
{
    const int handle = Open(SystemKind::CortexM);
    // The starting value carries bit 2 and a trace ID of 1. Both must survive the enable and the
    // disable, which change bit 0 alone.
    Poke(kItmTcr, 0x00010004);
    EXPECT_EQ(ARM_DEBUG_V7M_itm_enable(handle), 0);
    EXPECT_EQ(Word(kItmTcr), 0x00010005u);
    EXPECT_EQ(ARM_DEBUG_V7M_itm_disable(handle), 0);
    EXPECT_EQ(Word(kItmTcr), 0x00010004u);
}

TEST_F(Scenario, TraceOptionsAreEtmv4OnlyAndAnswer68AfterDiscovery)
{
    const int handle = Open(SystemKind::R5F);
    // The unit's kind is known only after discovery, so even this refused call has to discover
    // first; the second call then answers without touching the target.
    EXPECT_EQ(ARM_DEBUG_etm_set_trace_options(handle, {true, true, true, true}), 68);
    const std::size_t mark = Mark();
    EXPECT_EQ(ARM_DEBUG_etm_set_trace_options(handle, {true, true, true, true}), 68);
    EXPECT_THAT(CallsSince(mark), IsEmpty()) << "discovered by the first call";
}

}  // namespace
}  // namespace ArmDebugTests
