// The unit model that driver tests attach, driven through an access bundle
// as the drivers drive it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "evx_testing/simulated_core.h"
#include "evx_testing/unit_model.h"
#include "target_access.h"

namespace evx_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

constexpr const char* kCpu = "Board/Q9x_model";
constexpr std::uint8_t kPage = 4;
constexpr std::uint64_t kUnit = 0x04100000;

// Every test starts with a fresh simulated core and a unit model on the same processor name and
// page. Accesses go through the core's bundle, while the model's own methods preset registers and
// report what arrived.
class UnitModel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(core.ready() && unit.attached()); }

    // An ASSERT in a void helper ends only the helper, so the calling test carries on after a
    // failed write.
    void Write(std::uint64_t address, std::uint32_t value)
    {
        ASSERT_EQ(core.access().mem[kTaWrite32].Write32(address, &value), 0);
    }

    std::uint32_t Read(std::uint64_t address)
    {
        std::uint32_t value = 0;
        EXPECT_EQ(core.access().mem[kTaRead32].Read32(address, &value), 0);
        return value;
    }

    // Declared before the unit, so the core is constructed first and destroyed last.
    simulated_core core{kCpu, kPage};
    unit_model unit{kCpu, kPage, unit_model::q9_words(kUnit)};
};

TEST_F(UnitModel, TheIndexPairReachesTheInternalRegisters)
{
    unit.set_unit_register(3, 0x33);
    Write(kUnit + 0x20, 3);
    EXPECT_EQ(Read(kUnit + 0x24), 0x33u);
    Write(kUnit + 0x20, 8);
    Write(kUnit + 0x24, 0xFFFFFFFF);
    // Both this value and the next are recorded as control writes and not as indirect ones, but
    // only this one counts as a reset. The selection goes from 8 back to 0, which is why the later
    // 0x5 lands in register 0.
    Write(kUnit + 0x20, 0x80000000);  // reset: selects register 0 again
    Write(kUnit + 0x20, 0x00400000);  // another control write
    Write(kUnit + 0x24, 0x5);

    EXPECT_EQ(unit.unit_register(8), 0xFFFFFFFFu);
    EXPECT_THAT(unit.indirect_writes(), ElementsAre(Pair(8u, 0xFFFFFFFFu), Pair(0u, 0x5u)));
    EXPECT_THAT(unit.control_writes(), ElementsAre(0x80000000u, 0x00400000u));
    EXPECT_EQ(unit.resets(), 1);
}

TEST_F(UnitModel, IndexReadsCarryTheCounterStatus)
{
    unit.set_counter_status(1, true);
    // Counter 1 shows in bit 26 and counter 0, below, in bit 24.
    EXPECT_EQ(Read(kUnit + 0x20), 0x04000000u);
    unit.set_counter_status(0, true);
    unit.set_counter_status(1, false);
    EXPECT_EQ(Read(kUnit + 0x20), 0x01000000u);
}

TEST_F(UnitModel, OwnershipReadsTheRequestUnlessScripted)
{
    Write(kUnit + 0x04, 1);
    EXPECT_EQ(Read(kUnit + 0x04), 0x3u) << "claimed in bits 2..1, the request echoed in bit 0";
    unit.script_ownership(0x5);
    // The script hides this write from reads but does not drop it: once the script is gone the
    // word reads 0x0, not the 0x3 of the earlier request.
    Write(kUnit + 0x04, 0);
    EXPECT_EQ(Read(kUnit + 0x04), 0x5u);
    unit.script_ownership(std::nullopt);
    EXPECT_EQ(Read(kUnit + 0x04), 0x0u);

    // In this layout the ownership word reads back just as written, without the claim bits seen
    // above.
    unit_model dsp(std::string(kCpu), kPage, unit_model::q5_words());
    ASSERT_TRUE(dsp.attached());
    Write(0x01BC002C, 2);
    EXPECT_EQ(Read(0x01BC002C), 2u);
}

TEST_F(UnitModel, BrkenIsTheSimulatedRegister)
{
    unit.set_brken(0x42);
    std::uint64_t value = 0;
    // Read by name from the simulation, so a value kept only inside the model would fail here.
    ASSERT_TRUE(EmuTgtLinkTesting::GetRegister(kCpu, "BRKEN", &value));
    EXPECT_EQ(value, 0x42u);
    EXPECT_EQ(unit.brken(), 0x42u);
}

}  // namespace
}  // namespace evx_testing
