/*
 * Checks the export clock target, which offers divide factors as numbered steps and programs them
 * into a divider register behind a locked partition. Models of the divider and the partition sit
 * on the same page, so tests can compare the exact order of unlocking, writing and locking again.
 * Steps can be listed without a connection, but setting one needs it, and connecting also widens
 * the range on offer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_identity.h"
#include "ip_testing/partition_model.h"
#include "target_cv3_export_clock.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using evx_testing::mem_write_line;
using IpTesting::CellModel;
using IpTesting::PartitionModel;
using ::testing::ElementsAre;

constexpr const char* kClock = "Pll_0";
// vell2's divider and its partition, on the clock's page.
constexpr uint8_t kPage = 2;
constexpr uint64_t kHsDiv3Ctrl = 0x68208C;
constexpr uint64_t kPll2LockKey = 0x682010;

class TargetExportClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
        // The register holds the factor minus one.
        divider.SetWord(0, 15);  // factor 16
    }

    Testing::CellFixture cells;
    CellModel divider{Testing::CellFixture::kDapProcessor, kPage, kHsDiv3Ctrl, 4};
    PartitionModel partition{Testing::CellFixture::kDapProcessor, kPage, kPll2LockKey, kPll2UnlockValues[0],
                             kPll2UnlockValues[1]};
    TargetCV3ExportClock_t* target = cells.Get<TargetCV3ExportClock_t>(kClock);
    std::string error;
};

TEST_F(TargetExportClock, StepsRunFromTheLargestFactorToTheSmallest)
{
    float factor = -1;
    // Both ends count: 16 - 8 + 1 = 9 steps.
    EXPECT_EQ(target->GetNumberOfClockSteps(), 9) << "16 down to 8 before a connection";
    ASSERT_TRUE(target->GetDivideFactor(0, factor, error));
    EXPECT_EQ(factor, 16.0f);

    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // Connected, the range runs from 32 down to 6, which is 32 - 6 + 1 = 27 steps. Step n
    // therefore stands for factor 32 - n, and step 26 gives 6.
    EXPECT_EQ(target->GetNumberOfClockSteps(), 27);
    ASSERT_TRUE(target->GetDivideFactor(0, factor, error));
    EXPECT_EQ(factor, 32.0f);
    ASSERT_TRUE(target->GetDivideFactor(26, factor, error));
    EXPECT_EQ(factor, 6.0f);
    EXPECT_FALSE(target->GetDivideFactor(27, factor, error));
    // A refused step sets the output to 0 instead of leaving the old factor in place.
    EXPECT_EQ(factor, 0.0f);
    EXPECT_EQ(error, "Step number is outside the range for this clock");
}

TEST_F(TargetExportClock, SettingAStepWritesTheDividerAndMakesItTakeTheValue)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    const std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->SetClockStep(3, error)) << error;
    // Step 3 is factor 32 - 3 = 29, written as 28. The partition must be unlocked by both words
    // before the divider is touched. The value goes out first alone, then again with 0x8000 added,
    // and both lock words are overwritten at the end.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kPll2LockKey, kPll2UnlockValues[0]),
                                                mem_write_line(kPage, kPll2LockKey + 4, kPll2UnlockValues[1]),
                                                mem_write_line(kPage, kHsDiv3Ctrl, 28),
                                                mem_write_line(kPage, kHsDiv3Ctrl, 28 | 0x8000),
                                                mem_write_line(kPage, kPll2LockKey, 0xFFFFFFFF),
                                                mem_write_line(kPage, kPll2LockKey + 4, 0xFFFFFFFF)));
    EXPECT_TRUE(target->SetClockStep(26, error)) << error;
    // Step 26 is factor 6, so 5 is stored, along with the added 0x8000.
    EXPECT_EQ(divider.Word(0), 5u | 0x8000);
    EXPECT_FALSE(target->SetClockStep(27, error));
    EXPECT_EQ(error, "Step number is outside the range for this clock");
}

TEST_F(TargetExportClock, ADisconnectedClockRefusesEveryStep)
{
    EXPECT_FALSE(target->SetClockStep(0, error));
    EXPECT_EQ(error, "Clock is not connected");
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // Connections are counted: after two connects, the first disconnect leaves the clock usable
    // and the second closes it.
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    target->DisconnectTrace();
    EXPECT_TRUE(target->SetClockStep(0, error)) << error;
    target->DisconnectTrace();
    error.clear();
    EXPECT_FALSE(target->SetClockStep(0, error));
    EXPECT_EQ(error, "Clock is not connected");
}

TEST_F(TargetExportClock, APartitionThatStaysLockedFailsTheStepAndIsLockedAgain)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // Set after connecting, so the failure falls on the step and not on the connection.
    partition.StayLocked();
    const std::size_t mark = cells.Mark();
    EXPECT_FALSE(target->SetClockStep(3, error));
    EXPECT_EQ(error, "Hardware could not be programmed");
    const std::vector<std::string> lines = cells.AccessLog(mark);
    // Guards the index two from the end below.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], evx_testing::mem_read_line(kPage, kPll2LockKey, 0)) << "the lock step reads";
    // Still the value from SetUp: the unlock result is checked before the divider is written. The
    // read checked above shows that the lock step runs even so.
    EXPECT_EQ(divider.Word(0), 15u) << "the divider is not written";
}

TEST_F(TargetExportClock, AClockWithoutAdapterCannotConnect)
{
    Testing::CellFixture noAdapter(false);
    auto* clock = noAdapter.Get<TargetCV3ExportClock_t>(kClock);
    // The target can be made without an adapter; the absence is reported on connecting.
    ASSERT_NE(clock, nullptr) << noAdapter.Error();
    EXPECT_FALSE(clock->ConnectTrace(error));
    EXPECT_EQ(error, "Internal Error: failed to create target access helper");
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
