/*
 * Runs the counter target against a register model and judges it by its return values, its error
 * texts and the memory accesses that the cell fixture logs. Model and target are made for the same
 * component name, so a value set in the model is what the target reads. Mark() notes a place in
 * the log, and the checks then look only at what came after it. Enable and disable succeed only on
 * a connected target.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_testing/gtc_model.h"
#include "target_gtc.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::GtcModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kCounter = "GlobalTimestampCounter";
constexpr uint8_t kPage = 2;
constexpr uint64_t kCntcr = 0xA90000;

class TargetGtc : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    Testing::CellFixture cells;
    std::unique_ptr<GtcModel> counter = cells.Attach<GtcModel>(kCounter);
    // Null when the device cannot make the target. SetUp stops the test in that case, before a
    // body uses the pointer.
    TargetGtc_t* target = cells.Get<TargetGtc_t>(kCounter);
    std::string error;
};

TEST_F(TargetGtc, EnableWritesTheEnableBitOnlyWhenTheCounterStands)
{
    // Each pass ends with a disable because a target that is still enabled does not read the
    // register again, and the second pass depends on the preset 1 being read.
    for (const uint32_t cntcr : {0u, 1u}) {
        counter->SetWord(GtcModel::kCntcr, cntcr);
        ASSERT_TRUE(target->ConnectTrace(error)) << error;
        const std::size_t mark = cells.Mark();
        EXPECT_TRUE(target->EnableTrace(error)) << error;
        EXPECT_EQ(cells.Writes(mark),
                  cntcr == 0 ? std::vector<std::string>{mem_write_line(kPage, kCntcr, 1)} : std::vector<std::string>{});
        EXPECT_TRUE(target->DisableTrace(error));
        target->DisconnectTrace();
    }
}

TEST_F(TargetGtc, AnEnabledCounterIsReadAgainOnlyAfterDisable)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    const std::size_t mark = cells.Mark();
    EXPECT_TRUE(target->EnableTrace(error));
    EXPECT_TRUE(target->EnableTrace(error));
    EXPECT_THAT(cells.AccessLog(mark),
                ElementsAre(mem_read_line(kPage, kCntcr, 0), mem_write_line(kPage, kCntcr, 1)));

    const std::size_t disabled = cells.Mark();
    EXPECT_TRUE(target->DisableTrace(error));
    EXPECT_THAT(cells.AccessLog(disabled), IsEmpty()) << "the counter is never stopped";
    // The model still holds the 1 written by the first enable, so this one reads 1 and has nothing
    // to write.
    EXPECT_TRUE(target->EnableTrace(error));
    EXPECT_THAT(cells.AccessLog(disabled), ElementsAre(mem_read_line(kPage, kCntcr, 1)));
    EXPECT_EQ(counter->Cntcr(), 1u);
}

TEST_F(TargetGtc, ConnectionsAreCountedAndADisconnectedCounterRefuses)
{
    EXPECT_FALSE(target->EnableTrace(error));
    EXPECT_EQ(error, "Global timestamp counter not connected");
    error.clear();
    EXPECT_FALSE(target->DisableTrace(error));
    EXPECT_EQ(error, "Global timestamp counter not connected");

    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // Two connects less one disconnect leave one connection, so enable still works. The next
    // disconnect takes the last one.
    target->DisconnectTrace();
    EXPECT_TRUE(target->EnableTrace(error)) << "still connected once";
    target->DisconnectTrace();
    error.clear();
    EXPECT_FALSE(target->DisableTrace(error));
    EXPECT_EQ(error, "Global timestamp counter not connected");
}

TEST_F(TargetGtc, AFailedEnableGivesTheDriversText)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    // Set after the connect, so that the enable is the call that meets the failing read.
    counter->FailReads(GtcModel::kCntcr);
    EXPECT_FALSE(target->EnableTrace(error));
    EXPECT_EQ(error, "Register/memory read failure");
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
