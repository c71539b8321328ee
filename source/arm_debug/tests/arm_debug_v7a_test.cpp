// The Cortex-A15 breakpoint and watchpoint functions on a core whose debug
// unit has 6 breakpoint units (the top 2 match context IDs) and 4 watchpoint
// units, its software lock set; the PTM trace options and the CPU register
// read. Expected control words follow the Armv7-A/R debug register layouts:
// E bit 0, PMC/PAC bits 2:1, LSC bits 4:3, BAS from bit 5, HMC bit 13, SSC
// bits 15:14, LBN bits 19:16, BT bits 23:20 (0b0010 context ID, 0b0011
// linked context ID, 0b0001 linked address), MASK bits 28:24.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arm_debug_testing/id_register_presets.h"
#include "arm_debug_testing/unit_models.h"
#include "arm_etm_base.h"
#include "arm_system_fixture.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Labels for the write log. Each bank is an array of words, so unit n sits 4 * n above its base:
// DBGBVR5 is at 0x114 and DBGBCR1 at 0x144.
std::map<uint64_t, std::string> A15Names()
{
    std::map<uint64_t, std::string> names;
    for (uint32_t unit = 0; unit < 6; ++unit) {
        names[kCoreBase + 0x100 + 4 * unit] = "DBGBVR" + std::to_string(unit);
        names[kCoreBase + 0x140 + 4 * unit] = "DBGBCR" + std::to_string(unit);
    }
    for (uint32_t unit = 0; unit < 4; ++unit) {
        names[kCoreBase + 0x180 + 4 * unit] = "DBGWVR" + std::to_string(unit);
        names[kCoreBase + 0x1C0 + 4 * unit] = "DBGWCR" + std::to_string(unit);
    }
    names[kCoreBase + 0xFB0] = "DBGLAR";
    return names;
}

// The type selects a context match (0), an address match (1) or an address linked to a context
// (2). The fixed 3 is the privilege, which appears as bits 2:1 of the control word.
arm_debug_a15_core_breakpoint_config_t Breakpoint(uint32_t type, uint32_t address, uint8_t bits, uint32_t context)
{
    return {type, address, bits, context, 3, 0};
}

// A 32-bit access without a context. The last two values appear in the control word as 0b10 in the
// access field, stores only, and 0b11 in the privilege field.
arm_debug_a15_core_watchpoint_config_t Watchpoint(uint32_t type, uint32_t address, uint32_t mask)
{
    return {type, address, mask, 32, 0, 2, 3};
}

class A15Core : public ArmSystemTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the models, then the open, so whenever the driver
        // first looks at the unit it finds the counts and the lock already there.
        ArmSystemTest::SetUp();
        identification = ArmDebugTesting::Armv7DebugId(6, 4, 2).InMemory(kCpu, kPage, kCoreBase);
        lock = std::make_unique<ArmDebugTesting::CoreSightLock>(kCpu, kPage, kCoreBase + 0xFB0, kCoreBase + 0xFB4);
        arm_debug_init_t init = Init(SystemKind::A15);
        // Has the breakpoint registers reached through memory at kCoreBase, where the models sit
        // and the write log is taken.
        init.core_memory_mapped = 1;
        handle = Open(init);
    }

    // Pointers, because the models can be built only in SetUp, and because a test may drop the
    // lock early with reset().
    std::unique_ptr<ArmDebugTesting::ReadOnlyBits> identification;
    std::unique_ptr<ArmDebugTesting::CoreSightLock> lock;
    int handle = -1;
};

// One call of the four functions with its result, the id it hands out (0
// for a removal) and the words it writes.
struct A15Step {
    const char* description;
    // The handle and the output pointer are arguments, since the steps are built when the suite is
    // registered, long before a fixture has opened a system.
    std::function<int(int, arm_debug_resource_t*)> call;
    int result;
    // A plain id is 0x10000000 plus the unit, with watchpoints starting at 8, so 0x10000009 is
    // watchpoint 1. A linked id carries both units: 0x18000015 is address unit 1 in bits 7:4 and
    // context unit 5 in bits 3:0.
    arm_debug_resource_t id;
    // Compared in order and in full. An empty list therefore means that the step must write none
    // of the named registers.
    std::vector<std::string> writes;
};

// The config is captured by value, because the parameter is gone by the time the step runs.
std::function<int(int, arm_debug_resource_t*)> AddBreakpoint(arm_debug_a15_core_breakpoint_config_t config)
{
    return [config](int handle, arm_debug_resource_t* id) {
        return ARM_DEBUG_A15_core_add_breakpoint(handle, &config, id);
    };
}

std::function<int(int, arm_debug_resource_t*)> AddWatchpoint(arm_debug_a15_core_watchpoint_config_t config)
{
    return [config](int handle, arm_debug_resource_t* id) {
        return ARM_DEBUG_A15_core_add_watchpoint(handle, &config, id);
    };
}

// The output pointer is ignored, so the caller's sentinel must survive a removal. The call also
// accepts watchpoint ids: one scenario removes 0x10000009 through it and expects DBGWCR1 to be
// cleared.
std::function<int(int, arm_debug_resource_t*)> RemoveBreakpoint(arm_debug_resource_t id)
{
    return [id](int handle, arm_debug_resource_t*) { return ARM_DEBUG_A15_core_remove_breakpoint(handle, id); };
}

std::function<int(int, arm_debug_resource_t*)> RemoveWatchpoint(arm_debug_resource_t id)
{
    return [id](int handle, arm_debug_resource_t*) { return ARM_DEBUG_A15_core_remove_watchpoint(handle, id); };
}

// The steps run in order on one handle, so each starts from the units that the earlier ones hold.
// Adding or moving a step changes the ids and writes of those after it.
struct A15Scenario {
    const char* name;
    std::vector<A15Step> steps;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const A15Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class A15Scenarios : public A15Core, public ::testing::WithParamInterface<A15Scenario> {};

// Linked pairs point at each other through bits 19:16. For units 5 and 1, the context word
// 0x3121e7 is 0x21e7 with type 3 and link 1, and the address word 0x1521e7 is 0x21e7 with type 1
// and link 5.
TEST_P(A15Scenarios, ProgramTheUnitsOnAFreshHandle)
{
    // Byte selects follow the address. A halfword at 0x1002 uses value 0x1000 with 0b1100, so
    // 0x2187; a watched word at 0x3004 uses value 0x3000 with 0xF0, so 0x1e17. Mask 7 covers 3
    // address bits: 3 << 24 plus all eight byte selects gives 0x3001ff7.
    const std::map<uint64_t, std::string> names = A15Names();
    for (const A15Step& step : GetParam().steps) {
        SCOPED_TRACE(step.description);
        // Marked anew for every step, so that each list holds the writes of its own call.
        const std::size_t mark = Mark();
        // Reset to the sentinel for every step, so that an id handed out earlier cannot pass for
        // this step's result.
        arm_debug_resource_t id = 0xFFFFFFFF;
        EXPECT_EQ(step.call(handle, &id), step.result);
        // The sentinel is expected after a failure and after a removal, whose id in the table is
        // 0. The first step of the first scenario expects 0x10000001, while a step answering 65
        // expects 0xFFFFFFFF.
        EXPECT_EQ(id, step.result == 0 && step.id != 0 ? step.id : 0xFFFFFFFF) << "written only on success";
        // The order matters as well: a unit's value goes out before the control word that enables
        // it, so the unit never runs with a stale address.
        EXPECT_THAT(ArmDebugTest::WritesSince(mark, names), ElementsAreArray(step.writes));
    }
}

// The control words: E, privilege 3 and HMC with BAS 0b1111 are 0x21e7.
INSTANTIATE_TEST_SUITE_P(
    , A15Scenarios,
    ::testing::Values(
        A15Scenario{"AddressBreakpointsSkipUnit0AndOpenTheLockOnce",
                    {{"word at 0x1000", AddBreakpoint(Breakpoint(1, 0x1000, 32, 0)), 0, 0x10000001,
                      {"DBGLAR=0xc5acce55", "DBGBVR1=0x1000", "DBGBCR1=0x21e7"}},
                     {"halfword at 0x1002", AddBreakpoint(Breakpoint(1, 0x1002, 16, 0)), 0, 0x10000002,
                      {"DBGBVR2=0x1000", "DBGBCR2=0x2187"}},
                     {"unit 0 was never handed out", RemoveBreakpoint(0x10000000), 66, 0, {}}}},
        A15Scenario{"ContextBreakpointsTakeTheContextUnitsFromTheTop",
                    {{"first", AddBreakpoint(Breakpoint(0, 0, 32, 0x40)), 0, 0x10000005,
                      {"DBGLAR=0xc5acce55", "DBGBVR5=0x40", "DBGBCR5=0x2021e7"}},
                     {"second", AddBreakpoint(Breakpoint(0, 0, 32, 0x41)), 0, 0x10000004,
                      {"DBGBVR4=0x41", "DBGBCR4=0x2021e7"}},
                     {"third", AddBreakpoint(Breakpoint(0, 0, 32, 0x42)), 65, 0, {}}}},
        A15Scenario{"ALinkedBreakpointHoldsTwoUnitsUntilRemoved",
                    {{"linked", AddBreakpoint(Breakpoint(2, 0x2000, 32, 0x40)), 0, 0x18000015,
                      {"DBGLAR=0xc5acce55", "DBGBVR5=0x40", "DBGBCR5=0x3121e7", "DBGBVR1=0x2000",
                       "DBGBCR1=0x1521e7"}},
                     {"removed", RemoveBreakpoint(0x18000015), 0, 0, {"DBGBCR5=0x0", "DBGBCR1=0x0"}},
                     {"removed twice", RemoveBreakpoint(0x18000015), 66, 0, {}},
                     {"both units free again", AddBreakpoint(Breakpoint(2, 0x3000, 32, 0x41)), 0, 0x18000015,
                      {"DBGBVR5=0x41", "DBGBCR5=0x3121e7", "DBGBVR1=0x3000", "DBGBCR1=0x1521e7"}}}},
        A15Scenario{"WatchpointsUseTheLowestFreeUnit",
                    {{"write word at 0x3004", AddWatchpoint(Watchpoint(3, 0x3004, 0)), 0, 0x10000008,
                      {"DBGLAR=0xc5acce55", "DBGWVR0=0x3000", "DBGWCR0=0x1e17"}},
                     {"8 bytes masked", AddWatchpoint(Watchpoint(3, 0x4000, 7)), 0, 0x10000009,
                      {"DBGWVR1=0x4000", "DBGWCR1=0x3001ff7"}},
                     {"mask 1", AddWatchpoint(Watchpoint(3, 0x4000, 1)), 2, 0, {}},
                     {"mask 3", AddWatchpoint(Watchpoint(3, 0x4000, 3)), 2, 0, {}},
                     {"non-contiguous mask", AddWatchpoint(Watchpoint(3, 0x4000, 0xE)), 2, 0, {}},
                     {"mask with bit 31", AddWatchpoint(Watchpoint(3, 0x4000, 0xFFFFFFFF)), 2, 0, {}},
                     {"linked to a context", AddWatchpoint(Watchpoint(4, 0x4000, 0)), 65, 0, {}},
                     {"third", AddWatchpoint(Watchpoint(3, 0x5000, 0)), 0, 0x1000000A,
                      {"DBGWVR2=0x5000", "DBGWCR2=0x1f7"}},
                     {"fourth", AddWatchpoint(Watchpoint(3, 0x6000, 0)), 0, 0x1000000B,
                      {"DBGWVR3=0x6000", "DBGWCR3=0x1f7"}},
                     {"fifth", AddWatchpoint(Watchpoint(3, 0x7000, 0)), 65, 0, {}},
                     {"removed by the breakpoint function", RemoveBreakpoint(0x10000009), 0, 0, {"DBGWCR1=0x0"}},
                     {"another resource's id", RemoveWatchpoint(0x20000001), 66, 0, {}},
                     {"removed twice", RemoveWatchpoint(0x10000009), 66, 0, {}}}},
        A15Scenario{"BadRequestsAreRefusedBeforeAnyUnitIsProgrammed",
                    {{"breakpoint type 3", AddBreakpoint(Breakpoint(3, 0x1000, 32, 0)), 2, 0, {"DBGLAR=0xc5acce55"}},
                     {"watchpoint type 2", AddWatchpoint(Watchpoint(2, 0x1000, 0)), 2, 0, {}},
                     {"null request",
                      [](int h, arm_debug_resource_t* id) { return ARM_DEBUG_A15_core_add_breakpoint(h, nullptr, id); },
                      2, 0, {}},
                     {"null id", [](int h, arm_debug_resource_t*) {
                          // The request itself is valid, so only the null output pointer can cause
                          // the 2. No key write is expected, because the scenario's first step
                          // opened the lock although its request was refused.
                          const arm_debug_a15_core_watchpoint_config_t config = Watchpoint(3, 0x1000, 0);
                          return ARM_DEBUG_A15_core_add_watchpoint(h, &config, nullptr);
                      }, 2, 0, {}}}}),
    [](const ::testing::TestParamInfo<A15Scenario>& info) { return std::string(info.param.name); });

TEST_F(A15Core, AnOpenLockIsLeftAlone)
{
    // Takes the lock model away so that the status word can be set by hand.
    lock.reset();
    // Bit 0 says that a lock is implemented and bit 1 that it is set. A value of 1 is therefore a
    // lock that is already open, and no key write may appear.
    Poke(kCoreBase + 0xFB4, 1);
    const std::size_t mark = Mark();
    const arm_debug_a15_core_breakpoint_config_t config = Breakpoint(1, 0x1000, 32, 0);
    arm_debug_resource_t id = 0;
    EXPECT_EQ(ARM_DEBUG_A15_core_add_breakpoint(handle, &config, &id), 0);
    EXPECT_THAT(ArmDebugTest::WritesSince(mark, A15Names()), ElementsAreArray({"DBGBVR1=0x1000", "DBGBCR1=0x21e7"}));
}

TEST_F(A15Core, AFailedWriteGivesItsCodeAndHoldsNothing)
{
    const arm_debug_a15_core_breakpoint_config_t config = Breakpoint(2, 0x2000, 32, 0x40);
    arm_debug_resource_t id = 0;
    // One add and remove beforehand opens the lock and frees both units again, so the list below
    // starts at the first breakpoint register.
    ASSERT_EQ(ARM_DEBUG_A15_core_add_breakpoint(handle, &config, &id), 0);
    ASSERT_EQ(ARM_DEBUG_A15_core_remove_breakpoint(handle, id), 0);
    // The address is DBGBCR1, the last of the four writes of a linked breakpoint. By then the
    // context unit is already enabled, so the driver has something to undo.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kCoreBase + 0x144, nullptr, 9));
    const std::size_t mark = Mark();
    // The failed access gives 5, unlike the 2 of a bad request and the 65 of a lack of units.
    EXPECT_EQ(ARM_DEBUG_A15_core_add_breakpoint(handle, &config, &id), 5) << "DBGBCR1";
    EXPECT_THAT(ArmDebugTest::WritesSince(mark, A15Names()),
                ElementsAreArray({"DBGBVR5=0x40", "DBGBCR5=0x3121e7", "DBGBVR1=0x2000", "DBGBCR1=0x1521e7 failed",
                                  "DBGBCR5=0x0"}))
        << "the context unit is disabled again";
}

TEST_F(A15Core, TheFailureLinesNameTheFunction)
{
    const auto records = Record([&] {
        // An id of another kind of resource, which neither removal function accepts.
        ARM_DEBUG_A15_core_remove_breakpoint(handle, 0x20000000);
        ARM_DEBUG_A15_core_remove_watchpoint(handle, 0x20000000);
        // Both requests need a context unit: type 0 takes one for itself, and watchpoint type 4 is
        // linked to one.
        const arm_debug_a15_core_breakpoint_config_t breakpoint = Breakpoint(0, 0, 32, 0);
        const arm_debug_a15_core_watchpoint_config_t watchpoint = Watchpoint(4, 0, 0);
        arm_debug_resource_t id = 0;
        // The core has two context units, so the first two adds succeed silently and the third
        // gives the one breakpoint line expected. The units stay taken, which makes the linked
        // watchpoint below fail too.
        for (int taken = 0; taken < 3; ++taken) {
            ARM_DEBUG_A15_core_add_breakpoint(handle, &breakpoint, &id);
        }
        ARM_DEBUG_A15_core_add_watchpoint(handle, &watchpoint, &id);
    });
    std::vector<std::string> failures;
    for (const auto& record : records) {
        // Other levels may be recorded during the same calls; only the driver-level lines are
        // compared.
        if (record.level == PLATFORM_LOG_DRIVER) {
            failures.push_back(record.message);
        }
    }
    // The handle number is put in at run time because it depends on the system that the fixture
    // opened.
    const std::string tail = ": handle=" + std::to_string(handle) + ", err=";
    EXPECT_THAT(failures,
                ElementsAreArray({"Unable to remove hardware breakpoint" + tail +
                                      "Internal error: Core debug resource is invalid.",
                                  "Unable to remove watchpoint" + tail +
                                      "Internal error: Core debug resource is invalid.",
                                  "Unable to create breakpoint" + tail + "All resources are in use.",
                                  "Unable to create watchpoint" + tail + "All resources are in use."}));
}

TEST_F(A15Core, BadRequestsLogTheirTextAtErrorLevel)
{
    const auto records = Record([&] {
        arm_debug_resource_t id = 0;
        ARM_DEBUG_A15_core_add_breakpoint(handle, nullptr, &id);
        const arm_debug_a15_core_breakpoint_config_t type3 = Breakpoint(3, 0, 32, 0);
        ARM_DEBUG_A15_core_add_breakpoint(handle, &type3, &id);
        // One mask for each separate check: 3 is contiguous but below 7, the smallest mask
        // accepted, 0xE has a gap at bit 0, and 0xFFFFFFFF reaches bit 31.
        for (const uint32_t mask : {3u, 0xEu, 0xFFFFFFFFu}) {
            const arm_debug_a15_core_watchpoint_config_t masked = Watchpoint(3, 0, mask);
            ARM_DEBUG_A15_core_add_watchpoint(handle, &masked, &id);
        }
        ARM_DEBUG_A15_core_add_watchpoint(handle, nullptr, &id);
    });
    std::vector<std::string> errors;
    for (const auto& record : records) {
        // Keeps the error-level texts only, in call order, so each bad request above has to give
        // exactly one line.
        if (record.level == PLATFORM_LOG_ERROR) {
            errors.push_back(record.message);
        }
    }
    EXPECT_THAT(errors, ElementsAreArray({
                            "arm_debug_a15_core_breakpoint_config_t or arm_debug_resource_t pointer was NULL",
                            "arm_debug_a15_core_breakpoint_config_t::type is not supported",
                            "arm_debug_a15_core_watchpoint_config_t::add_mask invalid encoding",
                            "arm_debug_a15_core_watchpoint_config_t::add_mask invalid encoding (non-contiguous 1s)",
                            "arm_debug_a15_core_watchpoint_config_t::add_mask invalid encoding (bit-31 is set)",
                            "arm_debug_a15_core_watchpoint_config_t or arm_debug_resource_t pointer was NULL",
                        }));
}

// The PTM's trace options: the ETMCR image each flag sets, the image's
// other bits kept.
struct TraceOptionCase {
    const char* flag;
    // Short initialisers leave the remaining flags false, so {false, true} asks for the return
    // stack alone.
    bool options[7];  // stall, return stack, branch broadcast, cycle accurate, context ID, VMID, timestamp
    uint32_t bits;
};

// Uses the base fixture, not A15Core, because these options live in the PTM's control image and
// need no breakpoint unit.
class A15TraceOptions : public ArmSystemTest, public ::testing::WithParamInterface<TraceOptionCase> {};

// Taking the array by reference fixes its length at 7, so a list of another length does not
// compile.
int SetOptions(int handle, const bool (&options)[7])
{
    return ARM_DEBUG_A15_etm_set_trace_options(handle, options[0], options[1], options[2], options[3], options[4],
                                               options[5], options[6]);
}

TEST_P(A15TraceOptions, SetTheirBitsInTheControlImage)
{
    const int handle = Open(SystemKind::Ptm);
    const arm_etm_base& unit = *get_arm_system(handle)->etm;
    // Every option except the return stack, which is refused together with branch broadcast.
    const bool all[7] = {true, false, true, true, true, true, true};
    ASSERT_EQ(SetOptions(handle, all), 0);
    // The mask clears exactly the option bits, 0x7000D180, which is all the bits of the table
    // combined. What is left are the bits that the call must not change.
    const uint32_t before = static_cast<uint32_t>(unit.control_register().value) & 0x8FFF2E7F;
    // The call before had set the other options, so this one must also clear those not asked for.
    // The row without flags checks the clearing alone.
    ASSERT_EQ(SetOptions(handle, GetParam().options), 0);
    EXPECT_EQ(static_cast<uint32_t>(unit.control_register().value), before | GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(, A15TraceOptions,
                         ::testing::Values(TraceOptionCase{"stall", {true}, 0x80},
                                           TraceOptionCase{"return stack", {false, true}, 0x20000000},
                                           TraceOptionCase{"branch broadcast", {false, false, true}, 0x100},
                                           TraceOptionCase{"cycle accurate", {false, false, false, true}, 0x1000},
                                           TraceOptionCase{"context ID", {false, false, false, false, true}, 0xC000},
                                           TraceOptionCase{"VMID", {false, false, false, false, false, true},
                                                           0x40000000},
                                           TraceOptionCase{"timestamp",
                                                           {false, false, false, false, false, false, true},
                                                           0x10000000},
                                           TraceOptionCase{"none", {}, 0}),
                         [](const ::testing::TestParamInfo<TraceOptionCase>& info) {
                             std::string name = info.param.flag;
                             for (char& c : name) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // "branch broadcast" becomes "branch_broadcast".
                                 c = c == ' ' ? '_' : c;
                             }
                             return name;
                         });

TEST_F(ArmSystemTest, TraceOptionsRefuseReturnStackWithBranchBroadcastAndOtherUnits)
{
    const int ptm = Open(SystemKind::Ptm);
    // Stall is set first so that the image is not in its initial state. The refused call below
    // passes stall as false, and a partial update would show as a lost bit 0x80.
    ASSERT_EQ(ARM_DEBUG_A15_etm_set_trace_options(ptm, true, false, false, false, false, false, false), 0);
    const uint64_t image = get_arm_system(ptm)->etm->control_register().value;
    EXPECT_EQ(ARM_DEBUG_A15_etm_set_trace_options(ptm, false, true, true, false, false, false, false), 2);
    EXPECT_EQ(get_arm_system(ptm)->etm->control_register().value, image) << "nothing changed";
    const int etm4 = Open(SystemKind::A53);
    // Even a request with every flag off is refused on an ETMv4 unit, so the unit's kind decides
    // and not the options.
    EXPECT_EQ(ARM_DEBUG_A15_etm_set_trace_options(etm4, false, false, false, false, false, false, false), 68);
}

TEST_F(ArmSystemTest, TraceOptionsTakeEffectAtTheNextProgrammingPass)
{
    const int handle = Open(SystemKind::Ptm);
    ASSERT_EQ(ARM_DEBUG_A15_etm_set_trace_options(handle, false, false, false, false, false, false, true), 0);
    // The setter changes only the image kept for the unit. Timestamp, bit 28, reaches the register
    // with the programming pass below.
    EXPECT_EQ(Word(kEtmcr) & 0x10000000, 0u) << "not written yet";
    ASSERT_EQ(ARM_DEBUG_etm_program_etm(handle, {}), 0);
    EXPECT_EQ(Word(kEtmcr) & 0x10000000, 0x10000000u);
}

TEST_F(ArmSystemTest, CpuRegistersAreReadThroughTheA15Resource)
{
    const int a15 = Open(SystemKind::A15);
    // The register is set by name on the simulated processor, and the driver has to find it under
    // the same name.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "CPSR", 0x600001F3));
    uint32_t value = 0;
    EXPECT_EQ(ARM_DEBUG_cpu_reg_read_32(a15, "CPSR", &value), 0);
    EXPECT_EQ(value, 0x600001F3u);
    // A null name and a null output pointer are both bad requests and answer 2.
    EXPECT_EQ(ARM_DEBUG_cpu_reg_read_32(a15, nullptr, &value), 2);
    EXPECT_EQ(ARM_DEBUG_cpu_reg_read_32(a15, "CPSR", nullptr), 2);
    const int r5 = Open(SystemKind::R5F);
    // Name and pointer are valid here, so the 63 comes from the system: one opened as R5F does not
    // offer this read.
    EXPECT_EQ(ARM_DEBUG_cpu_reg_read_32(r5, "CPSR", &value), 63);
}

}  // namespace
}  // namespace ArmDebugTests
