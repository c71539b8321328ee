// The Cortex-A15's CPU register resource: registers read by name, no
// register ids.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "arm_core_A15.h"
#include "arm_debug_fixture.h"

namespace ArmDebugTests {
namespace {

class CpuRegisterA15 : public ArmDebugTest {};

TEST_F(CpuRegisterA15, ReadsA32BitRegisterByName)
{
    arm_cpu_reg_A15 registers(access.get(), 2, 0x80010000);
    EXPECT_EQ(registers.get_core_type(), 2u);
    // The top four bits of an id hold the resource type; the rest of this one is arbitrary.
    EXPECT_TRUE(registers.owns_register_id(0x0ABCDEF0)) << "resource type 0";
    // The upper word is not zero, so a read that mixed it into the result would show.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "CPSR", 0x12345678600001D3));
    uint32_t value = 0;
    EXPECT_EQ(registers.read_cpu_register("CPSR", &value), 0);
    EXPECT_EQ(value, 0x600001D3u) << "the low word";

    // The lookup by name fails with 7: the caller gets 4, and the link's own code stays available
    // from GetTaError.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultRegisterLookup, 0, "SPSR", 7));
    EXPECT_EQ(registers.read_cpu_register("SPSR", &value), 4);
    EXPECT_EQ(access->GetTaError(), 7);
    EXPECT_THROW(registers.read_register(0, &value), std::runtime_error) << "no register ids";
}

}  // namespace
}  // namespace ArmDebugTests
