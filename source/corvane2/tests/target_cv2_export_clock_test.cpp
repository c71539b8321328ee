/*
 * Checks the export-clock target of the PLL against a simulated PLL, by its register contents and
 * by the log of accesses. A step number is turned into a divide factor, and the factor is
 * programmed into divider 3. Asking for factors works at any time, but setting one needs
 * ConnectTrace first. The target remembers the factor it last set and skips an equal one, until a
 * disconnection makes it forget.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "corvane2_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_testing/pll_model.h"
#include "target_cv2_export_clock.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using evx_testing::mem_write_line;
using IpTesting::PllModel;
using Testing::CellFixture;
using ::testing::Contains;
using ::testing::IsEmpty;

// The PLL's export-clock record: page 2, base 0x02310000, divide factors 3
// to 8, divider 3.
constexpr uint8_t kPage = 2;
constexpr uint64_t kPllBase = 0x02310000;

class TargetCV2ExportClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    // The order of these members matters: the model and the target are both made from cells, which
    // therefore has to be built first and is destroyed last.
    CellFixture cells;
    std::unique_ptr<PllModel> pll = cells.Attach<PllModel>("PLL");
    TargetCV2ExportClock_t* target = cells.Get<TargetCV2ExportClock_t>("PLL");
    std::string error;
};

TEST_F(TargetCV2ExportClock, TheStepsRunFromTheSmallestDivideFactor)
{
    // Factors 3 to 8 inclusive make 8 - 3 + 1 = 6 steps, numbered 0 to 5, and step n stands for
    // factor 3 + n.
    EXPECT_EQ(target->GetNumberOfClockSteps(), 6);
    float factor = -1;
    EXPECT_TRUE(target->GetDivideFactor(0, factor, error)) << "no connection needed";
    EXPECT_EQ(factor, 3.0f);
    EXPECT_TRUE(target->GetDivideFactor(5, factor, error));
    EXPECT_EQ(factor, 8.0f);
    EXPECT_FALSE(target->GetDivideFactor(6, factor, error));
    EXPECT_EQ(error, "Step number is outside the range for this clock");
    // A refused step number still writes the output: the 8 of the call before is replaced by 0.
    EXPECT_EQ(factor, 0.0f);
}

TEST_F(TargetCV2ExportClock, AStepProgramsItsDivideFactorOncePerOpening)
{
    EXPECT_FALSE(target->SetClockStep(0, error));
    EXPECT_EQ(error, "Clock is not connected");
    EXPECT_FALSE(target->SetMinimumDivideFactor(error));
    EXPECT_EQ(error, "Clock is not connected");
    EXPECT_FALSE(target->SetMaximumDivideFactor(error));
    EXPECT_EQ(error, "Clock is not connected");
    EXPECT_THAT(cells.AccessLog(), IsEmpty());

    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_THAT(cells.AccessLog(), IsEmpty()) << "the opening touches no register";
    ASSERT_TRUE(target->SetClockStep(2, error)) << error;
    // Step 2 is factor 5, and the register takes the factor less one together with 0x8000, giving
    // 0x8004. In the same way the maximum 8 gives 0x8007 and the minimum 3 gives 0x8002.
    EXPECT_EQ(pll->Divider(3), 0x8004u);
    std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->SetClockStep(2, error)) << error;
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());
    EXPECT_FALSE(target->SetClockStep(6, error));
    EXPECT_EQ(error, "Step number is outside the range for this clock");

    ASSERT_TRUE(target->SetMaximumDivideFactor(error)) << error;
    EXPECT_EQ(pll->Divider(3), 0x8007u);
    ASSERT_TRUE(target->SetMinimumDivideFactor(error)) << error;
    EXPECT_EQ(pll->Divider(3), 0x8002u);
    // One go each for step 2, the maximum and the minimum; the repeated step and the refused one
    // add none.
    EXPECT_EQ(pll->GoCount(), 3u);

    // A new opening starts without a factor set.
    target->DisconnectTrace();
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    mark = cells.Mark();
    // The divider already holds 0x8002 from before, but the new opening knows of no factor, so the
    // write has to happen again.
    ASSERT_TRUE(target->SetMinimumDivideFactor(error)) << error;
    EXPECT_THAT(cells.Writes(mark), Contains(mem_write_line(kPage, kPllBase + PllModel::PllDiv(3), 0x8002)));
}

TEST_F(TargetCV2ExportClock, AGoThatNeverEndsGivesTheDriversText)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // The go bit stays busy on every read, so the wait for it has to give up and report instead of
    // hanging.
    pll->SetGoReads(PllModel::kForever);
    EXPECT_FALSE(target->SetClockStep(1, error));
    EXPECT_EQ(error, "PLL programming issue");
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
