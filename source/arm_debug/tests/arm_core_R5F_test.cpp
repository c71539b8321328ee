// Breakpoints and watchpoints of a Cortex-R5F core in memory: six
// breakpoint units, units 4 and 5 able to match a context ID, and four
// watchpoint units.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "arm_core_R5F.h"
#include "arm_core_fixture.h"
#include "arm_debug_testing/id_register_presets.h"
#include "arm_debug_testing/unit_models.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace ArmDebugTesting;

// Drives arm_core_R5F through add and remove requests and checks the result code, the id handed
// out and the exact register writes in order. CoreR5F places an Armv7 ID register in target memory
// and builds a new core on it for each test, so allocation starts empty. Single requests run as
// table rows through R5Requests. Sequences that depend on earlier allocations run as steps through
// Run and share one core, so their order matters. Injected faults show which units stay allocated
// after an access fails.
constexpr uint64_t kCoreBase = 0x80020000;

// Names eight units of each kind although the core reports six and four, so a write past the
// reported units would still show up by name. Unit 5's breakpoint control, for example, is at
// 0x80020000 + 0x140 + 4 * 5 = 0x80020154.
std::map<uint64_t, std::string> R5FNames()
{
    std::map<uint64_t, std::string> names;
    for (uint32_t unit = 0; unit < 8; ++unit) {
        const std::string number = std::to_string(unit);
        names[kCoreBase + 0x100 + 4 * unit] = "DBGBVR" + number;
        names[kCoreBase + 0x140 + 4 * unit] = "DBGBCR" + number;
        names[kCoreBase + 0x180 + 4 * unit] = "DBGWVR" + number;
        names[kCoreBase + 0x1C0 + 4 * unit] = "DBGWCR" + number;
    }
    return names;
}

// In the control values: 0x3001e7 is a linked context ID match (BT 0b0011)
// linked to unit 0, all bytes, any privilege, enabled.

arm_debug_r5_core_breakpoint_config_t Breakpoint(uint32_t type, uint32_t address, uint32_t mask, uint32_t contextId)
{
    // The final 3 lands in control bits 2:1 and, with the enable bit, makes the 7 that ends 0x1e7.
    return {type, address, mask, contextId, 3};
}

arm_debug_r5_core_watchpoint_config_t Watch(uint32_t type, uint32_t address, uint32_t mask, uint32_t contextId)
{
    // Size 16 is in bits and selects two byte lanes, 2 selects stores (control bits 4:3) and 3 any
    // privilege (bits 2:1). With the enable bit that is 0x17; lanes 0b11 from bit 5 up add 0x60,
    // which gives the 0x77 expected at 0x3000.
    return {type, address, mask, 16, contextId, 2, 3};
}

class CoreR5F : public ArmCoreTest<arm_core_R5F> {
protected:
    void SetUp() override
    {
        ArmDebugTest::SetUp();
        // Must be in place before the core discovers its units. It sits at the base itself because
        // DBGDIDR has offset 0.
        identification = Armv7DebugId(6, 4, 2).InMemory(kCpu, kPage, kCoreBase);
        core = std::make_unique<arm_core_R5F>(access.get(), 3, false, kCoreBase);
    }

    void Run(const std::vector<CoreStep<arm_core_R5F>>& steps) { RunSteps(*core, steps, names); }

    static inline const std::map<uint64_t, std::string> names = R5FNames();
    std::unique_ptr<ReadOnlyBits> identification;
    // Declared after identification, so it is destroyed first.
    std::unique_ptr<arm_core_R5F> core;
};

// One request of either kind: refused with a text before any access, or
// programmed into unit 0 of its kind.
struct R5Request {
    const char* description;
    bool watchpoint;
    // The meaning depends on the kind: 1 is a plain address breakpoint but is refused for a
    // watchpoint, whose unlinked type is 3.
    uint32_t type;
    uint32_t address;
    uint32_t mask;
    // Null marks a request that must be accepted; writes is compared for those rows alone.
    const char* refusal;
    std::vector<std::string> writes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// R5Request; without it a failure would dump the row's raw bytes.
void PrintTo(const R5Request& row, std::ostream* out)
{
    *out << row.description;
}

// Each row gets its own fixture and core, which is why every accepted row can expect unit 0.
class R5Requests : public CoreR5F, public ::testing::WithParamInterface<R5Request> {};

TEST_P(R5Requests, AreCheckedThenProgrammed)
{
    const R5Request& row = GetParam();
    // Taken after SetUp, so accesses made while building the core do not count against the
    // request.
    const std::size_t mark = Mark();
    arm_debug_resource_t id = 0;
    const auto add = [&] {
        if (row.watchpoint) {
            const arm_debug_r5_core_watchpoint_config_t config = Watch(row.type, row.address, row.mask, 0);
            return core->add_watchpoint(&config, &id);
        }
        const arm_debug_r5_core_breakpoint_config_t config = Breakpoint(row.type, row.address, row.mask, 0);
        return core->add_breakpoint(&config, &id);
    };
    if (row.refusal != nullptr) {
        try {
            add();
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), row.refusal);
        }
        EXPECT_THAT(CallsSince(mark), IsEmpty());
        return;
    }
    EXPECT_EQ(add(), 0);
    // Watchpoint units are numbered from 8 in the low digit, which keeps unit 0 of the two kinds
    // apart.
    EXPECT_EQ(id, row.watchpoint ? 0x10000008u : 0x10000000u);
    EXPECT_THAT(WritesSince(mark, names), ElementsAreArray(row.writes));
}

// Mask 0x7 has three one bits, so 3 goes to bits 28:24 and 0x1e7 becomes 0x30001e7. The upper
// halfword at 0x1002 selects bytes 0b1100, which is 0x180 from bit 5 up, plus 7. The store at
// 0x3004 selects lanes 4 and 5, so 0x30 << 5 = 0x600 joins 0x17, and the value register gets the
// address rounded down to 0x3000. Mask 0x80000000 also has bit 31 set but must get the
// non-contiguous text, so the contiguity check takes precedence.
INSTANTIATE_TEST_SUITE_P(
    , R5Requests,
    ::testing::Values(
        // Masks: MASK is the number of low one bits; BAS covers the word.
        R5Request{"mask 0x7", false, 1, 0x1000, 0x7, nullptr, {"DBGBVR0=0x1000", "DBGBCR0=0x30001e7"}},
        R5Request{"mask 0x5", false, 1, 0x1000, 0x5,
                  "arm_debug_r5_core_breakpoint_config_t::ins_add_mask invalid encoding (non-contiguous 1s)", {}},
        R5Request{"mask 0xFFFFFFFF", false, 1, 0x1000, 0xFFFFFFFF,
                  "arm_debug_r5_core_breakpoint_config_t::ins_add_mask invalid encoding (bit-31 is set)", {}},
        R5Request{"mask 3", false, 1, 0x1000, 3,
                  "arm_debug_r5_core_breakpoint_config_t::ins_add_mask invalid encoding", {}},
        R5Request{"mask 1", false, 1, 0x1000, 1,
                  "arm_debug_r5_core_breakpoint_config_t::ins_add_mask invalid encoding", {}},
        R5Request{"breakpoint type 5", false, 5, 0x1000, 0,
                  "arm_debug_r5_core_breakpoint_config_t::type is not supported", {}},
        // BAS of an unmasked instruction by its address bits 1:0.
        R5Request{"Arm instruction", false, 1, 0x1000, 0, nullptr, {"DBGBVR0=0x1000", "DBGBCR0=0x1e7"}},
        R5Request{"Thumb, lower halfword", false, 1, 0x1001, 0, nullptr, {"DBGBVR0=0x1000", "DBGBCR0=0x67"}},
        R5Request{"Thumb, upper halfword", false, 1, 0x1002, 0, nullptr, {"DBGBVR0=0x1000", "DBGBCR0=0x187"}},
        R5Request{"Thumb, upper halfword, bit 0 set", false, 1, 0x1003, 0, nullptr,
                  {"DBGBVR0=0x1000", "DBGBCR0=0x187"}},
        // Watchpoints: BAS by size from the address's byte, or all bytes
        // with a mask.
        R5Request{"halfword store at +4", true, 3, 0x3004, 0, nullptr, {"DBGWVR0=0x3000", "DBGWCR0=0x617"}},
        R5Request{"31 mask bits", true, 3, 0x3000, 0x7FFFFFFF, nullptr, {"DBGWVR0=0x3000", "DBGWCR0=0x1f001ff7"}},
        R5Request{"add_mask 0x80000000", true, 3, 0x3000, 0x80000000,
                  "arm_debug_r5_core_watchpoint_config_t::add_mask invalid encoding (non-contiguous 1s)", {}},
        R5Request{"add_mask 0xFFFFFFFF", true, 3, 0x3000, 0xFFFFFFFF,
                  "arm_debug_r5_core_watchpoint_config_t::add_mask invalid encoding (bit-31 is set)", {}},
        R5Request{"add_mask 3", true, 3, 0x3000, 3,
                  "arm_debug_r5_core_watchpoint_config_t::add_mask invalid encoding", {}},
        R5Request{"watchpoint type 1", true, 1, 0x3000, 0,
                  "arm_debug_r5_core_watchpoint_config_t::type is not supported", {}}));

// A linked id holds both units: in 0x18000085 the last digit is context unit 5 and the 8 before it
// is watchpoint unit 0. In 0x18000004 they are context unit 4 and breakpoint unit 0. The plain id
// 0x10000005 is refused while unit 5 belongs to a link, and becomes valid once an unlinked context
// breakpoint takes that unit.
TEST_F(CoreR5F, LinkedRequestsTakeAContextUnitFromTheTopAndRemovalFreesBothUnits)
{
    // The context unit is written before the unit that refers to it. In 0x150617 bit 20 marks the
    // link and bits 19:16 hold 5, the context unit; the rest is the unlinked 0x617. Removal clears
    // the controls in the same order, context unit first.
    Run({
        {"linked watchpoint: context unit 5, watchpoint unit 0", AddWatchpoint(Watch(4, 0x3004, 0, 0x40)), 0,
         0x18000085, {"DBGBVR5=0x40", "DBGBCR5=0x3001e7", "DBGWVR0=0x3000", "DBGWCR0=0x150617"}},
        {"linked breakpoint: context unit 4, address unit 0", AddBreakpoint(Breakpoint(2, 0x2000, 0, 0x41)), 0,
         0x18000004, {"DBGBVR4=0x41", "DBGBCR4=0x3001e7", "DBGBVR0=0x2000", "DBGBCR0=0x1401e7"}},
        {"no context unit is left", AddBreakpoint(Breakpoint(0, 0, 0, 0x42)), 65, 0, {}},
        {"the watchpoint's context part alone was never handed out", Remove(0x10000005), 66, 0, {}},
        {"remove the linked watchpoint", Remove(0x18000085), 0, 0, {"DBGBCR5=0x0", "DBGWCR0=0x0"}},
        {"its context unit is free", AddBreakpoint(Breakpoint(0, 0, 0, 0x42)), 0, 0x10000005,
         {"DBGBVR5=0x42", "DBGBCR5=0x2001e7"}},
        {"its watchpoint unit is free", AddWatchpoint(Watch(3, 0x3000, 0, 0)), 0, 0x10000008,
         {"DBGWVR0=0x3000", "DBGWCR0=0x77"}},
        {"an id of the performance monitor", Remove(0x30000000), 66, 0, {}},
        {"a well-formed id never handed out", Remove(0x10000003), 66, 0, {}},
        {"remove the linked breakpoint", Remove(0x18000004), 0, 0, {"DBGBCR4=0x0", "DBGBCR0=0x0"}},
    });
}

// The second add getting unit 5 again shows that the first failure released it, and the last two
// steps show that neither context unit leaked.
TEST_F(CoreR5F, AFailedAddAfterItsContextUnitWasProgrammedDisablesThatUnitAgain)
{
    // The faults sit on DBGWVR0 and DBGBCR0, so each linked add meets one of them after its
    // context unit is already enabled.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kCoreBase + 0x180, nullptr, 9));
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kCoreBase + 0x140, nullptr, 9));
    Run({
        {"linked watchpoint, its watchpoint value fails", AddWatchpoint(Watch(4, 0x3000, 0, 0x40)), 5, 0,
         {"DBGBVR5=0x40", "DBGBCR5=0x3001e7", "DBGWVR0=0x3000 failed", "DBGBCR5=0x0"}},
        {"linked breakpoint, its address control fails", AddBreakpoint(Breakpoint(2, 0x2000, 0, 0x41)), 5, 0,
         {"DBGBVR5=0x41", "DBGBCR5=0x3001e7", "DBGBVR0=0x2000", "DBGBCR0=0x1501e7 failed", "DBGBCR5=0x0"}},
        {"both context units are free", AddBreakpoint(Breakpoint(0, 0, 0, 0x1)), 0, 0x10000005,
         {"DBGBVR5=0x1", "DBGBCR5=0x2001e7"}},
        {"and unit 4", AddBreakpoint(Breakpoint(0, 0, 0, 0x2)), 0, 0x10000004, {"DBGBVR4=0x2", "DBGBCR4=0x2001e7"}},
    });
}

// Both units have to be found before the first write; otherwise the refused request would leave
// context unit 5 programmed or allocated.
TEST_F(CoreR5F, ALinkedWatchpointWithoutAFreeWatchpointUnitWritesNothing)
{
    arm_debug_resource_t id = 0;
    for (uint32_t unit = 0; unit < 4; ++unit) {
        const arm_debug_r5_core_watchpoint_config_t watch = Watch(3, 0x3000 + 8 * unit, 0, 0);
        ASSERT_EQ(core->add_watchpoint(&watch, &id), 0);
    }
    Run({
        {"no watchpoint unit", AddWatchpoint(Watch(4, 0x4000, 0, 0x40)), 65, 0, {}},
        {"nor for an unlinked one", AddWatchpoint(Watch(3, 0x4000, 0, 0)), 65, 0, {}},
        {"the context unit stayed free", AddBreakpoint(Breakpoint(0, 0, 0, 0x40)), 0, 0x10000005,
         {"DBGBVR5=0x40", "DBGBCR5=0x2001e7"}},
    });
}

// After the context control write fails, the address control is not attempted, yet the id is
// dropped and both units can be allocated again.
TEST_F(CoreR5F, AFailedRemovalStillFreesTheUnits)
{
    arm_debug_resource_t id = 0;
    const arm_debug_r5_core_breakpoint_config_t linked = Breakpoint(2, 0x2000, 0, 0x41);
    ASSERT_EQ(core->add_breakpoint(&linked, &id), 0);
    // Armed after the add, so the first call it counts is the removal's control write.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 1, nullptr, 9));
    // Remove copies the id when this list is built, so the add above must already have filled it
    // in.
    Run({
        {"the first control write fails", Remove(id), 5, 0, {"DBGBCR5=0x0 failed"}},
        {"the id is gone", Remove(id), 66, 0, {}},
        {"both units are free", AddBreakpoint(linked), 0, id,
         {"DBGBVR5=0x41", "DBGBCR5=0x3001e7", "DBGBVR0=0x2000", "DBGBCR0=0x1501e7"}},
    });
}

}  // namespace
}  // namespace ArmDebugTests
