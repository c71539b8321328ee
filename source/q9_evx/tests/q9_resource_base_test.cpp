// What the vector-DSP core's resource base has of its own: two bundles, the
// 64-bit CPU register read, the ownership handshake on EVX_OWN and a plain
// base that programs nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "EmuTgtLinkTesting.h"
#include "evx_testing/log_recorder.h"
#include "evx_testing/unit_fixture.h"
#include "q9_unit.h"

namespace q9_evx {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Checks the resource base through a resource built by the unit and through a plain base made by
// hand. Claiming and releasing write EVX_OWN and then judge what it reads back, so the tests
// script that reading to force each outcome. Register reads go through the register bundle and
// unit accesses through the memory bundle.
class Q9ResourceBase : public evx_testing::unit_fixture<q9_unit> {
protected:
    const std::unique_ptr<evx_resource_base> resource = q9_unit::make_resource(&core.access());
};

TEST_F(Q9ResourceBase, ClaimAcceptsTheClaimedStateWhateverBitZeroReads)
{
    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_FUNCTION_EXIT);
    EXPECT_EQ(resource->claim_evx(), 0);
    EXPECT_EQ(unit.ownership(), 0x3u);
    EXPECT_EQ(resource->release_evx(), 0);
    // The release between the claim and this check adds no entry or exit line of its own.
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_FUNCTION_EXIT),
                ElementsAre("4 q9_evx::evx_resource_base::claim_evx: (none)",
                            "8 q9_evx::evx_resource_base::claim_evx: EVX Claimed!"));

    // Bits 1 and 2 decide: bit 1 must be set and bit 2 clear. 0b011 therefore passes, while 0b110
    // fails on bit 2 although bit 1 is set.
    const std::uint32_t cases[][2] = {
        // EVX_OWN as it reads, claim result
        {0b010, 0}, {0b011, 0}, {0b101, 31}, {0b001, 31}, {0b110, 31},
    };
    for (const auto& [reads, result] : cases) {
        unit.script_ownership(reads);
        EXPECT_EQ(resource->claim_evx(), static_cast<std::int32_t>(result)) << "EVX_OWN " << reads;
    }
    unit.script_ownership(0b010);
    // The reading that satisfies a claim fails a release, since bit 1 is still set.
    EXPECT_EQ(resource->release_evx(), 31);
}

TEST_F(Q9ResourceBase, ReadsCpuRegistersOf64Bits)
{
    const evx_testing::log_recorder recorder(PLATFORM_LOG_TARGET_ACCESS);
    // The value needs more than 32 bits, so a read cut to one word would give 4.
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(q9_unit::processor, "PC", 0x100000004ull));
    std::uint64_t pc = 0;
    EXPECT_EQ(resource->direct_reg_read("PC", &pc), 0);
    EXPECT_EQ(pc, 0x100000004ull);
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_TARGET_ACCESS),
                ElementsAre(HasSubstr("direct_reg_read: READ_REG_64: reg.taerror= 0  reg.name=PC  reg.wkbname=PC  "
                                      "reg.value=0x100000004")));

    const std::size_t mark = core.mark();
    // A null register name is refused with 4 before the target is accessed.
    EXPECT_EQ(resource->direct_reg_read(nullptr, &pc), 4);
    EXPECT_THAT(core.access_log(mark), IsEmpty());
}

// The trace-control block: unit registers through the memory bundle, no CPU
// registers, and nothing to program.
TEST_F(Q9ResourceBase, APlainBaseWithOnlyAMemoryBundle)
{
    TargetAccess_t memory(EmuTgtLinkTesting::Adapter(q9_unit::processor), 6);
    evx_resource_base block(0, nullptr, &memory, 0x05000000);
    std::uint64_t pc = 0x55;

    EXPECT_EQ(block.direct_mem_write(0x08, 0x800, "TRC_CNTL"), 0);
    EXPECT_EQ(block.direct_reg_read("PC", &pc), 0);
    // Without a register bundle the read reports success and leaves the caller's variable alone,
    // so a result of 0 does not prove that a value arrived.
    EXPECT_EQ(pc, 0x55u);
    std::uint32_t stored = 0;
    // The offset is added to the block's base: 0x05000000 + 0x08. The peek bypasses the object
    // under test.
    ASSERT_TRUE(EmuTgtLinkTesting::Peek(q9_unit::processor, 6, 0x05000008, &stored));
    EXPECT_EQ(stored, 0x800u);

    EXPECT_EQ(block.resource_kind(), 0);
    // The plain base's program, unprogram and release do not need a descriptor; null gives 0.
    EXPECT_EQ(block.program(nullptr), 0);
    EXPECT_EQ(block.unprogram(nullptr), 0);
    EXPECT_EQ(block.release(nullptr), 0);
    EXPECT_FALSE(block.is_trace_source());
    EXPECT_FALSE(block.matches_event(0xFFFFFFFF));
}

}  // namespace
}  // namespace q9_evx
