// Breakpoints and watchpoints of a Cortex-A53 core in memory: six
// breakpoint units, units 4 and 5 able to match a context, and four
// watchpoint units.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "arm_core_A53.h"
#include "arm_core_fixture.h"
#include "arm_debug_testing/id_register_presets.h"
#include "arm_debug_testing/unit_models.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace ArmDebugTesting;

constexpr uint64_t kCoreBase = 0x80010000;
// EDFR0, the word that tells discovery how many units the core has.
constexpr uint64_t kEdfr0 = kCoreBase + 0xD28;

// A unit takes 16 bytes, its value register at +0 and its control register at +8: unit 5 has them
// at 0x80010450 and 0x80010458.
uint64_t BreakpointValue(uint32_t unit)
{
    return kCoreBase + 0x400 + 16 * unit;
}

uint64_t BreakpointControl(uint32_t unit)
{
    return kCoreBase + 0x408 + 16 * unit;
}

// Same spacing as the breakpoint units, from +0x800; the control register again follows 8 bytes
// later.
uint64_t WatchpointValue(uint32_t unit)
{
    return kCoreBase + 0x800 + 16 * unit;
}

// Turns addresses into register names, so that the expected writes below can be read as text. The
// unit counts have to agree with the preset in SetUp.
std::map<uint64_t, std::string> A53Names()
{
    std::map<uint64_t, std::string> names;
    for (uint32_t unit = 0; unit < 6; ++unit) {
        names[BreakpointValue(unit)] = "DBGBVR" + std::to_string(unit);
        names[BreakpointControl(unit)] = "DBGBCR" + std::to_string(unit);
    }
    for (uint32_t unit = 0; unit < 4; ++unit) {
        names[WatchpointValue(unit)] = "DBGWVR" + std::to_string(unit);
        names[WatchpointValue(unit) + 8] = "DBGWCR" + std::to_string(unit);
    }
    return names;
}

// In the control values: 0x3021e7 is a linked context ID match (BT 0b0011)
// with HMC, all bytes, any privilege, enabled; 0x1501e7 a linked address
// match (BT 0b0001) to context unit 5, all bytes, any privilege.

arm_debug_a5x_core_breakpoint_config_t AddressInContext(uint64_t address, uint32_t contextId)
{
    // The fields in order: match the address, address, size, match the context ID, context ID,
    // match the VMID, VMID, privilege, security.
    return {1, address, 32, 1, contextId, 0, 0, 3, 0};
}

arm_debug_a5x_core_breakpoint_config_t ContextOnly(uint8_t contextIdMatch, uint32_t contextId, uint8_t vmidMatch,
                                                   uint16_t vmid)
{
    // Without an address match the request needs a context unit only, and its id names just that
    // one.
    return {0, 0, 0, contextIdMatch, contextId, vmidMatch, vmid, 3, 0};
}

arm_debug_a5x_core_watchpoint_config_t Watch(uint64_t address, uint8_t contextIdMatch, uint32_t contextId)
{
    // The mask comes before the size here, unlike in the breakpoint record. After the context and
    // VMID fields follow load/store (2, stores), privilege and security.
    return {address, 0, 32, contextIdMatch, contextId, 0, 0, 2, 3, 0};
}

class CoreA53 : public ArmCoreTest<arm_core_A53> {
protected:
    void SetUp() override
    {
        ArmDebugTest::SetUp();
        // In place before the core is created, because discovery takes the unit counts from it.
        features = Armv8DebugFeatures(6, 4, 2).InMemory(kCpu, kPage, kEdfr0);
        core = std::make_unique<arm_core_A53>(access.get(), 1, false, kCoreBase);
    }

    void Run(const std::vector<CoreStep<arm_core_A53>>& steps) { RunSteps(*core, steps, names); }

    static std::vector<std::string> WritesSince(std::size_t mark) { return ArmDebugTest::WritesSince(mark, names); }

    static inline const std::map<uint64_t, std::string> names = A53Names();
    // Held for the whole test: releasing it would end the read-only behaviour of EDFR0.
    std::unique_ptr<ReadOnlyBits> features;
    std::unique_ptr<arm_core_A53> core;
};

// The ids can be read by nibble: 0x18000015 has the link flag 0x08000000, address unit 1 and
// context unit 5. The context unit is written before the address unit that links to it, so the
// link does not point at a unit still to be programmed.
TEST_F(CoreA53, AddressBreakpointsInOneContextShareTheContextUnitUntilTheLastIsRemoved)
{
    // Each step gives a description, the request, the expected result, the expected id and the
    // exact register writes. In the last one the VMID 7 sits above the context ID in one value,
    // 0x700000040, and the type field changes from 0b0011 to 0b1011.
    Run({
        {"first", AddBreakpoint(AddressInContext(0x1000, 0x40)), 0, 0x18000005,
         {"DBGBVR5=0x40", "DBGBCR5=0x3021e7", "DBGBVR0=0x1000", "DBGBCR0=0x1501e7"}},
        {"second: the context unit is found and programmed again", AddBreakpoint(AddressInContext(0x2000, 0x40)),
         0, 0x18000015, {"DBGBVR5=0x40", "DBGBCR5=0x3021e7", "DBGBVR1=0x2000", "DBGBCR1=0x1501e7"}},
        {"remove the first: the context unit stays enabled", Remove(0x18000005), 0, 0, {"DBGBCR0=0x0"}},
        {"remove the second", Remove(0x18000015), 0, 0, {"DBGBCR5=0x0", "DBGBCR1=0x0"}},
        {"remove it again", Remove(0x18000015), 66, 0, {}},
        {"context ID and VMID in one unit", AddBreakpoint(arm_debug_a5x_core_breakpoint_config_t{1, 0x1000, 32, 1, 0x40, 1, 7, 3, 0}), 0, 0x18000005,
         {"DBGBVR5=0x700000040", "DBGBCR5=0xb021e7", "DBGBVR0=0x1000", "DBGBCR0=0x1501e7"}},
    });
}

// Context requests start at unit 5 and address requests at unit 0, which keeps the two units that
// can match a context free for longer. With both taken, a further context request answers 65 and
// writes nothing, even for a context ID already being matched.
TEST_F(CoreA53, ContextOnlyBreakpointsTakeTheContextUnitsFromTheTopDown)
{
    // The type field tells the unlinked kinds apart: 0x2021e7 is 0b0010, a context ID, and
    // 0x8021e7 is 0b1000, a VMID.
    Run({
        {"context ID", AddBreakpoint(ContextOnly(1, 0x40, 0, 0)), 0, 0x10000005,
         {"DBGBVR5=0x40", "DBGBCR5=0x2021e7"}},
        {"VMID", AddBreakpoint(ContextOnly(0, 0, 1, 7)), 0, 0x10000004,
         {"DBGBVR4=0x700000000", "DBGBCR4=0x8021e7"}},
        {"the same context ID is not shared", AddBreakpoint(ContextOnly(1, 0x40, 0, 0)), 65, 0, {}},
        {"an address breakpoint takes unit 0", AddBreakpoint(arm_debug_a5x_core_breakpoint_config_t{1, 0x1000, 32, 0, 0, 0, 0, 3, 0}), 0,
         0x10000000, {"DBGBVR0=0x1000", "DBGBCR0=0x1e7"}},
    });
}

// In these ids a watchpoint unit has 8 added to its number: 0x10000008 is watchpoint 0 alone,
// 0x180000a4 watchpoint 2 linked to context unit 4. Unlike a breakpoint, a watchpoint that shares
// a context unit does not program it again.
TEST_F(CoreA53, WatchpointsTakeAWatchpointUnitAndShareALinkedContextUnit)
{
    // The watched word at 0x3004 is the upper half of the doubleword at 0x3000: the value register
    // gets 0x3000 and the byte select 0xF0, which makes 0x1e00 of the control value 0x1e17.
    // Stores, any privilege and enable add 0x17.
    Run({
        {"without context: the watchpoint nibble only", AddWatchpoint(Watch(0x3004, 0, 0)), 0, 0x10000008,
         {"DBGWVR0=0x3000", "DBGWCR0=0x1e17"}},
        {"no breakpoint unit was claimed", AddBreakpoint(ContextOnly(1, 0x40, 0, 0)), 0, 0x10000005,
         {"DBGBVR5=0x40", "DBGBCR5=0x2021e7"}},
        {"linked: an unlinked context unit is not shared", AddWatchpoint(Watch(0x5000, 1, 0x40)), 0,
         0x18000094, {"DBGBVR4=0x40", "DBGBCR4=0x3021e7", "DBGWVR1=0x5000", "DBGWCR1=0x1401f7"}},
        {"linked again: the context unit is shared and left as it is", AddWatchpoint(Watch(0x6000, 1, 0x40)),
         0, 0x180000a4, {"DBGWVR2=0x6000", "DBGWCR2=0x1401f7"}},
        {"remove the first linked", Remove(0x18000094), 0, 0, {"DBGWCR1=0x0"}},
        {"remove the second linked", Remove(0x180000a4), 0, 0, {"DBGBCR4=0x0", "DBGWCR2=0x0"}},
    });
}

// One request and the two register values it must lead to. mask and loadStore are used for
// watchpoints only.
struct ControlCase {
    const char* description;
    bool watchpoint;
    uint64_t address;
    uint8_t size;
    uint32_t mask;
    uint32_t loadStore;
    uint32_t privilege;
    uint32_t security;
    uint64_t value;
    uint32_t control;
};

// GoogleTest finds this by argument-dependent lookup and shows the description instead of the
// row's raw bytes.
void PrintTo(const ControlCase& row, std::ostream* out)
{
    *out << row.description;
}

class A53ControlValues : public CoreA53, public ::testing::WithParamInterface<ControlCase> {};

// Each row runs on a new core, so its request lands in unit 0. The writes are compared exactly,
// value before control, so an extra write made by the request would fail the row.
TEST_P(A53ControlValues, FollowSizeAddressPrivilegeAndSecurity)
{
    const ControlCase& row = GetParam();
    const std::size_t mark = Mark();
    arm_debug_resource_t id = 0;
    if (row.watchpoint) {
        const arm_debug_a5x_core_watchpoint_config_t config{row.address, row.mask, row.size, 0, 0, 0, 0,
                                                            row.loadStore, row.privilege, row.security};
        ASSERT_EQ(core->add_watchpoint(&config, &id), 0);
    } else {
        const arm_debug_a5x_core_breakpoint_config_t config{1, row.address, row.size, 0, 0, 0, 0, row.privilege,
                                                            row.security};
        ASSERT_EQ(core->add_breakpoint(&config, &id), 0);
    }
    char value[64];
    char control[64];
    std::snprintf(value, sizeof(value), "VR0=0x%llx", static_cast<unsigned long long>(row.value));
    std::snprintf(control, sizeof(control), "CR0=0x%x", row.control);
    const std::string kind = row.watchpoint ? "DBGW" : "DBGB";
    EXPECT_THAT(WritesSince(mark), ElementsAre(kind + value, kind + control));
}

// Privilege 6 is 0b110: its top bit becomes HMC (0x2000) and the low two become PMC 2 (0x4). With
// security 2 (0x8000), the lower halfword (0x60) and enable, that gives 0xA065. In the masked row
// 0x23 is cut to 3, which gives 0x3000000, and the byte select is 0xFF although the size is 8.
INSTANTIATE_TEST_SUITE_P(
    , A53ControlValues,
    ::testing::Values(
        // description, watchpoint, address, size, mask, load/store, privilege, security, value, control
        ControlCase{"word instruction, any privilege", false, 0x1000, 32, 0, 0, 3, 0, 0x1000, 0x1E7},
        ControlCase{"upper halfword, privileged, security 1", false, 0x1002, 16, 0, 0, 1, 1, 0x1000, 0x4183},
        ControlCase{"lower halfword, PMC 2 with HMC, security 2", false, 0x1000, 16, 0, 0, 6, 2, 0x1000, 0xA065},
        ControlCase{"a word at +2 selects the bytes of its own word only", false, 0x1002, 32, 0, 0, 3, 0, 0x1000,
                    0x187},
        ControlCase{"an address above 4 GiB", false, 0xFFFF000012345678, 32, 0, 0, 3, 0, 0xFFFF000012345678,
                    0x1E7},
        ControlCase{"byte load", true, 0x3000, 8, 0, 1, 3, 0, 0x3000, 0x2F},
        ControlCase{"halfword store at +6, HMC, security 1", true, 0x3006, 16, 0, 2, 7, 1, 0x3000, 0x7817},
        ControlCase{"a word at +6 leaves HMC and SSC alone", true, 0x3006, 32, 0, 3, 3, 0, 0x3000, 0x181F},
        ControlCase{"masked: all bytes, MASK from the low five bits", true, 0x3000, 8, 0x23, 3, 3, 0, 0x3000,
                    0x3001FFF}));

TEST_F(CoreA53, AFailedAddAfterItsContextUnitWasProgrammedDisablesThatUnitAgain)
{
    arm_debug_resource_t id = 0;
    const arm_debug_a5x_core_breakpoint_config_t first = AddressInContext(0x1000, 0x40);
    ASSERT_EQ(core->add_breakpoint(&first, &id), 0);
    // The first breakpoint holds unit 0, so the next address request goes to unit 1 and fails
    // there. Faults set on an address stay in force, which is why two of the steps below meet this
    // one.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, BreakpointValue(1), nullptr, 9));
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, WatchpointValue(0), nullptr, 9));
    // The steps check the claims on the context units through what can be done afterwards.
    // Removing the first breakpoint must disable unit 5, which it would not do if the failed
    // second request still counted as a user. The two context requests at the end succeed only if
    // units 5 and 4 were both given back.
    Run({
        {"a shared context unit only loses this request's claim", AddBreakpoint(AddressInContext(0x2000, 0x40)),
         65, 0, {"DBGBVR5=0x40", "DBGBCR5=0x3021e7", "DBGBVR1=0x2000 failed"}},
        {"a newly claimed context unit is disabled", AddBreakpoint(AddressInContext(0x3000, 0x99)), 65, 0,
         {"DBGBVR4=0x99", "DBGBCR4=0x3021e7", "DBGBVR1=0x3000 failed", "DBGBCR4=0x0"}},
        {"the same for a watchpoint, which answers the access's code", AddWatchpoint(Watch(0x5000, 1, 0x77)),
         5, 0, {"DBGBVR4=0x77", "DBGBCR4=0x3021e7", "DBGWVR0=0x5000 failed", "DBGBCR4=0x0"}},
        {"the first breakpoint held unit 5 alone", Remove(id), 0, 0, {"DBGBCR5=0x0", "DBGBCR0=0x0"}},
        {"both context units are free", AddBreakpoint(ContextOnly(1, 0x1, 0, 0)), 0, 0x10000005,
         {"DBGBVR5=0x1", "DBGBCR5=0x2021e7"}},
        {"and unit 4", AddBreakpoint(ContextOnly(1, 0x2, 0, 0)), 0, 0x10000004, {"DBGBVR4=0x2", "DBGBCR4=0x2021e7"}},
    });
}

TEST_F(CoreA53, ARequestWithNothingToMatchIsRefusedWithoutAnyAccess)
{
    const std::size_t mark = Mark();
    // A value that no request here returns, so a write to the id would be noticed.
    arm_debug_resource_t id = 0xFFFFFFFF;
    // The three match flags are 0 while address, context ID and VMID are filled in: the flags
    // decide, not the values.
    const arm_debug_a5x_core_breakpoint_config_t nothing{0, 0x1000, 32, 0, 0x40, 0, 7, 3, 0};
    EXPECT_EQ(core->add_breakpoint(&nothing, &id), 2);
    EXPECT_EQ(id, 0xFFFFFFFFu);
    // Reads count as calls too, so the refusal has to come before discovery.
    EXPECT_THAT(CallsSince(mark), IsEmpty());
}

TEST_F(CoreA53, DiscoveryIsRepeatedUntilItSucceedsAndReadFailuresAnswer65)
{
    arm_debug_resource_t id = 0;
    const arm_debug_a5x_core_watchpoint_config_t watch = Watch(0x3000, 0, 0);
    const arm_debug_a5x_core_breakpoint_config_t first = AddressInContext(0x1000, 0x40);
    const arm_debug_a5x_core_breakpoint_config_t second = AddressInContext(0x2000, 0x40);
    // Fails the next call to the target, the first read of discovery. The watchpoint request
    // answers 65 for it, the breakpoint request below the read's own code. Such a fault is used up
    // when it fires, so it is set again for the second request and the third one succeeds.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    EXPECT_EQ(core->add_watchpoint(&watch, &id), 65);
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    EXPECT_EQ(core->add_breakpoint(&first, &id), 4) << "the read's code";
    ASSERT_EQ(core->add_breakpoint(&first, &id), 0);

    // Looking for a context unit to share reads unit 5's value.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, BreakpointValue(5), nullptr, 9));
    const std::size_t mark = Mark();
    EXPECT_EQ(core->add_breakpoint(&second, &id), 65);
    // The search failed before a unit was chosen, so neither a context unit nor an address unit
    // may have been written.
    EXPECT_THAT(WritesSince(mark), IsEmpty());
}

}  // namespace
}  // namespace ArmDebugTests
