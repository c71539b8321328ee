#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_testing/coresight_cell_model.h"
#include "target_atbrep.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using evx_testing::mem_write_line;
using IpTesting::AtbReplicatorModel;
using IpTesting::CoreSightCellModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kReplicator = "DebugCellAtbRep_0";
constexpr uint8_t kPage = 1;
constexpr uint64_t kIdFilter0 = 0x9C004000;
constexpr uint64_t kIdFilter1 = 0x9C004004;

class TargetAtbRep : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    Testing::CellFixture cells;
    std::unique_ptr<AtbReplicatorModel> replicator = cells.Attach<AtbReplicatorModel>(kReplicator);
    TargetAtbRep_t* target = cells.Get<TargetAtbRep_t>(kReplicator);
    std::string error;
};

TEST_F(TargetAtbRep, ConnectingProgramsEachPortsFilter)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_THAT(cells.Writes(), ElementsAre(mem_write_line(kPage, 0x9C004FB0, 0xC5ACCE55),
                                            mem_write_line(kPage, kIdFilter0, 0x99),
                                            mem_write_line(kPage, kIdFilter1, 0x87)));
}

TEST_F(TargetAtbRep, AOnePortReplicatorFailsAfterPort0AndIsNotProgrammedAgain)
{
    replicator->SetWord(CoreSightCellModel::kDevId, 1);
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Bad parameter passed to IP driver");
    EXPECT_EQ(replicator->IdFilter(0), 0x99u);

    const std::size_t mark = cells.Mark();
    error.clear();
    EXPECT_TRUE(target->ConnectTrace(error)) << "the driver stayed open";
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());
}

TEST_F(TargetAtbRep, TheFirstDisconnectionClosesWhateverConnectedIt)
{
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    target->DisconnectTrace();

    // Closed: the next connection opens (the cell is unlocked by now) and
    // programs anew.
    const std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_THAT(cells.Writes(mark),
                ElementsAre(mem_write_line(kPage, kIdFilter0, 0x99), mem_write_line(kPage, kIdFilter1, 0x87)));
}

TEST_F(TargetAtbRep, AFailedOpenLeavesItClosedAndTheNextConnectionTriesAgain)
{
    replicator->SetWord(CoreSightCellModel::kDevType, 0x12);
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Hardware does not match intended software");
    EXPECT_THAT(cells.Writes(), ElementsAre(mem_write_line(kPage, 0x9C004FB0, 0xC5ACCE55)));

    replicator->SetWord(CoreSightCellModel::kDevType, AtbReplicatorModel::kDevTypeValue);
    EXPECT_TRUE(target->ConnectTrace(error)) << error;
    EXPECT_EQ(replicator->IdFilter(1), 0x87u);
}

TEST_F(TargetAtbRep, ALockThatStaysSetIsReported)
{
    replicator->SetLock(CoreSightCellModel::Lock::StaysLocked);
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "IP locked");
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
