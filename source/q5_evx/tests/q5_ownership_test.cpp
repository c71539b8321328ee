// The handshake on DP_PID by which the DSP core's driver claims, enables and
// releases its unit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "EmuTgtLinkTesting.h"
#include "evx_testing/log_recorder.h"
#include "evx_testing/unit_fixture.h"
#include "q5_unit.h"

namespace q5_evx {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The address of DP_PID, given to the fault injection so that accesses to this one register fail.
constexpr std::uint64_t kDpPid = 0x01BC002C;

class Q5Ownership : public evx_testing::unit_fixture<q5_unit> {
protected:
    // Being a member of the derived fixture, it is destroyed before the base's core, through whose
    // access it works.
    const std::unique_ptr<evx_resource_base> resource = q5_unit::make_resource(&core.access());
};

TEST_F(Q5Ownership, ClaimEnableAndReleaseReadTheirStateBack)
{
    // The register goes from 0 to 1 at the claim and back to 0 at the release; enabled is a
    // further state, which is_evx_enabled reads from the unit.
    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_FUNCTION_EXIT);
    EXPECT_FALSE(resource->is_evx_enabled());
    EXPECT_EQ(resource->claim_evx(), 0);
    EXPECT_EQ(unit.ownership(), 1u);
    EXPECT_EQ(resource->enable_evx(), 0);
    EXPECT_TRUE(resource->is_evx_enabled());
    EXPECT_EQ(resource->release_evx(), 0);
    EXPECT_EQ(unit.ownership(), 0u);

    // The release is called as well but adds neither an entry nor an exit line, and ElementsAre
    // accepts no extra ones.
    EXPECT_THAT(
        recorder.lines(PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_FUNCTION_EXIT),
        ElementsAre(
            "4 q5_evx::evx_resource_base::is_evx_enabled: (none)", "8 q5_evx::evx_resource_base::is_evx_enabled: ",
            "4 q5_evx::evx_resource_base::claim_evx: (none)", "8 q5_evx::evx_resource_base::claim_evx: EVX Claimed!",
            "4 q5_evx::evx_resource_base::enable_evx: (none)", "8 q5_evx::evx_resource_base::enable_evx: EVX Enabled!",
            "4 q5_evx::evx_resource_base::is_evx_enabled: (none)", "8 q5_evx::evx_resource_base::is_evx_enabled: "));
}

TEST_F(Q5Ownership, AStateThatDoesNotReadBackIsAnOwnershipError)
{
    // The register now reads 3 whatever was written. The writes succeed, but the read back differs
    // from the state asked for, which gives 8.
    unit.script_ownership(3);
    EXPECT_EQ(resource->claim_evx(), 8);
    EXPECT_EQ(resource->enable_evx(), 8);
    EXPECT_FALSE(resource->is_evx_enabled());
    // A unit that still reads as claimed has not been released.
    unit.script_ownership(1);
    EXPECT_EQ(resource->release_evx(), 8);
}

TEST_F(Q5Ownership, FailedAccessesGiveTheirCodes)
{
    // The second adapter call of the claim is its read back.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(q5_unit::processor, kEmuTgtLinkFaultNthCall, 2, nullptr, 3));
    // 4 stands for a failed read, 5 below for a failed write. With the fault on the address, the
    // write comes first and already fails.
    EXPECT_EQ(resource->claim_evx(), 4);

    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(q5_unit::processor, kEmuTgtLinkFaultAddress, kDpPid, nullptr, 3));
    EXPECT_EQ(resource->claim_evx(), 5);
    EXPECT_EQ(resource->release_evx(), 5);
    // The method returns a bool, so a failed read looks the same as a unit that is not enabled.
    EXPECT_FALSE(resource->is_evx_enabled());
}

// The release reads back without a name, so only its write leaves a trace.
TEST_F(Q5Ownership, ReleaseTracesOnlyItsWrite)
{
    const evx_testing::log_recorder recorder(PLATFORM_LOG_TARGET_ACCESS);
    EXPECT_EQ(resource->release_evx(), 0);
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_TARGET_ACCESS),
                ElementsAre(HasSubstr("direct_mem_write: WRITE_MEM_32: mem.taerror= 0  mem.name=DP_PID")));
}

}  // namespace
}  // namespace q5_evx
