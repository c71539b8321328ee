// What the core debug units share: their register maps, discovery bounded
// by the map, and registers reached by name in register mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "arm_core_A15.h"
#include "arm_core_A53.h"
#include "arm_core_R5F.h"
#include "arm_core_fixture.h"
#include "arm_debug_testing/id_register_presets.h"
#include "arm_debug_testing/unit_models.h"

namespace ArmDebugTests {
namespace {

using ::testing::ElementsAre;
using namespace ArmDebugTesting;

// Checks what the R5F, A53 and A15 cores have in common. RegisterMap rows build each core through
// a factory and probe the first and last ids of its map and ids beyond it. The ArmCore tests then
// allocate units until the map runs out, and program units by register name instead of by address.
// ID register values are set up before the core that relies on them.
constexpr uint64_t kCoreBase = 0x80010000;

// The first and last rows of a core's register map and the texts past it.
struct RegisterMap {
    const char* core;
    // A factory rather than a core, because the access object exists only once the fixture is set
    // up.
    std::function<std::unique_ptr<arm_core_base>(TargetAccess_t*)> make;
    uint32_t lastId;
    const char* firstName;
    uint32_t firstOffset;
    const char* lastName;
    uint32_t lastOffset;
    const char* offsetOutOfBounds;
    const char* nameOutOfBounds;
};

// Shows the core's name in failure messages; it has to share a namespace with RegisterMap to be
// found.
void PrintTo(const RegisterMap& row, std::ostream* out)
{
    *out << row.core;
}

class CoreRegisterMaps : public ArmDebugTest, public ::testing::WithParamInterface<RegisterMap> {};

TEST_P(CoreRegisterMaps, MapIdsUpToTheirLastRegister)
{
    const RegisterMap& row = GetParam();
    const std::unique_ptr<arm_core_base> core = row.make(access.get());
    EXPECT_STREQ(core->get_reg_name(0), row.firstName);
    EXPECT_EQ(core->get_mem_offset(0), row.firstOffset);
    EXPECT_STREQ(core->get_reg_name(row.lastId), row.lastName);
    EXPECT_EQ(core->get_mem_offset(row.lastId), row.lastOffset);
    // The first id past the end catches an off-by-one bound, and 0xFFFFFFFF catches a check that
    // adds one to the id and wraps to 0.
    for (const uint32_t id : {row.lastId + 1, 0xFFFFFFFFu}) {
        try {
            core->get_mem_offset(id);
            ADD_FAILURE() << "offset of id " << id;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), row.offsetOutOfBounds);
        }
        try {
            core->get_reg_name(id);
            ADD_FAILURE() << "name of id " << id;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), row.nameOutOfBounds);
        }
    }
}

// The last id is the table size minus one: 48, 23 and 26 registers give 47, 22 and 25. The last
// A53 offset is 0x808 + 3 * 16 = 0x838. The A15 row is built in register mode, the other two in
// memory mode.
INSTANTIATE_TEST_SUITE_P(
    , CoreRegisterMaps,
    ::testing::Values(
        RegisterMap{"Cortex-R5F: the Armv7-R map of the base",
                    [](TargetAccess_t* access) { return std::make_unique<arm_core_R5F>(access, 3, false, kCoreBase); },
                    47, "DBGDIDR", 0x000, "DBGPRSR", 0x314, "arm_core_base::get_mem_offset out of bounds",
                    "arm_core_base::get_reg_name out of bounds"},
        RegisterMap{"Cortex-A53",
                    [](TargetAccess_t* access) { return std::make_unique<arm_core_A53>(access, 1, false, kCoreBase); },
                    22, "EDWAR", 0x030, "DBGWCR3", 0x838, "arm_core_A53::get_mem_offset out of bounds",
                    "arm_core_A53::get_reg_name out of bounds"},
        RegisterMap{"Cortex-A15",
                    [](TargetAccess_t* access) { return std::make_unique<arm_core_A15>(access, 2, true, kCoreBase); },
                    25, "DBGDIDR", 0x000, "DBGLSR", 0xFB4, "arm_core_A15::get_mem_offset out of bounds",
                    "arm_core_A15::get_reg_name out of bounds"}));

class ArmCore : public ArmDebugTest {};

// The ID registers read all ones and so claim more units than the maps have registers for.
// Allocation must stop with 65 at the map's end, or the next unit would have no register to write.
TEST_F(ArmCore, UnitsReportedPastTheRegisterMapAreNotHandedOut)
{
    // 0xD28 is the offset of the feature register that the A53 map calls EDFR0.
    const auto features = IdPreset{0xFFFFFFFF, 0xFFFFFFFF}.InMemory(kCpu, kPage, kCoreBase + 0xD28);
    arm_core_A53 core(access.get(), 1, false, kCoreBase);
    EXPECT_EQ(core.get_core_type(), 1u);
    arm_debug_resource_t id = 0;
    const arm_debug_a5x_core_breakpoint_config_t context{0, 0, 0, 1, 0x40, 0, 0, 3, 0};
    // Context units are handed out from the top, so the ids run from 0x10000005 down to
    // 0x10000000. Comparing before the decrement lets the unsigned counter reach 0 and stop.
    for (uint32_t unit = 6; unit-- > 0;) {
        ASSERT_EQ(core.add_breakpoint(&context, &id), 0);
        EXPECT_EQ(id, 0x10000000 + unit) << "every mapped unit matches a context";
    }
    EXPECT_EQ(core.add_breakpoint(&context, &id), 65);
    const arm_debug_a5x_core_watchpoint_config_t watch{0x3000, 0, 32, 0, 0, 0, 0, 3, 3, 0};
    for (uint32_t unit = 0; unit < 4; ++unit) {
        ASSERT_EQ(core.add_watchpoint(&watch, &id), 0);
    }
    EXPECT_EQ(core.add_watchpoint(&watch, &id), 65);

    // A base 0x1000 higher keeps this core's registers apart from those of the A53, whose ID value
    // is still in place.
    const auto identification = IdPreset{0xFFFFFFFF, 0xFFFFFFFF}.InMemory(kCpu, kPage, kCoreBase + 0x1000);
    arm_core_R5F r5(access.get(), 3, false, kCoreBase + 0x1000);
    const arm_debug_r5_core_watchpoint_config_t data{3, 0x3000, 0, 32, 0, 3, 3};
    for (uint32_t unit = 0; unit < 8; ++unit) {
        ASSERT_EQ(r5.add_watchpoint(&data, &id), 0);
        // The eighth unit gets 0x1000000F, the last value that fits in the low digit.
        EXPECT_EQ(id, 0x10000008 + unit);
    }
    EXPECT_EQ(r5.add_watchpoint(&data, &id), 65) << "eight watchpoint units mapped";
}

// No name map is passed to WritesSince, since the writes already carry register names. Both cores
// use the same CPU and base, but find their ID values under different names.
TEST_F(ArmCore, InRegisterModeUnitsAreReachedByTheirNames)
{
    ASSERT_TRUE(Armv7DebugId(6, 4, 2).InRegister(kCpu, "DBGDIDR"));
    ASSERT_TRUE(Armv8DebugFeatures(6, 4, 2).InRegister(kCpu, "EDFR0"));
    arm_core_R5F r5(access.get(), 3, true, kCoreBase);
    arm_core_A53 a53(access.get(), 1, true, kCoreBase);
    arm_debug_resource_t id = 0;

    std::size_t mark = Mark();
    const arm_debug_r5_core_breakpoint_config_t address{1, 0x1000, 0, 0, 3};
    EXPECT_EQ(r5.add_breakpoint(&address, &id), 0);
    EXPECT_THAT(WritesSince(mark, {}), ElementsAre("DBGBVR0=0x1000", "DBGBCR0=0x1e7"));

    // A new mark is needed because both cores write a DBGBVR0 and a DBGBCR0, and the R5F writes
    // would otherwise appear in the A53 list.
    mark = Mark();
    const arm_debug_a5x_core_breakpoint_config_t wide{1, 0x123456789000, 32, 0, 0, 0, 0, 3, 0};
    EXPECT_EQ(a53.add_breakpoint(&wide, &id), 0);
    EXPECT_THAT(WritesSince(mark, {}), ElementsAre("DBGBVR0=0x123456789000", "DBGBCR0=0x1e7"));
    uint64_t value = 0;
    // Reads the register back to show that the upper half arrived; a 32-bit write would have left
    // 0x56789000.
    ASSERT_TRUE(EmuTgtLinkTesting::GetRegister(kCpu, "DBGBVR0", &value));
    EXPECT_EQ(value, 0x123456789000u) << "through the 64-bit face";
}

}  // namespace
}  // namespace ArmDebugTests
