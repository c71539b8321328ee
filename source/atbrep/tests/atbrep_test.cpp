#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "atbrep.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/coresight_cell_model.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::AtbReplicatorModel;
using IpTesting::CoreSightCellModel;
using ::testing::ElementsAre;

constexpr uint64_t kIdFilter0 = kCellBase + 0x000;

class Atbrep : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }

    // 0 or the open's code; the handle is kept for the test.
    int Open()
    {
        IpTargetAccess_t* access = &record;
        return ATBREP_open(&access, &handle);
    }

    void TearDown() override { ATBREP_close(handle); }

    SimulatedCells cells;
    AtbReplicatorModel replicator{kProcessor, kPage, kCellBase, 2};
    IpTargetAccess_t record = cells.Record();
    atbrep_state* handle = nullptr;
};

TEST_F(Atbrep, OpenUnlocksChecksTheTypeAndReadsThePorts)
{
    ASSERT_EQ(Open(), kIpOk);
    EXPECT_NE(handle, nullptr);
    EXPECT_THAT(cells.Log(), ElementsAre(mem_read_line(kPage, kCellBase + 0xFB4, 0x3),
                                         mem_write_line(kPage, kCellBase + 0xFB0, 0xC5ACCE55),
                                         mem_read_line(kPage, kCellBase + 0xFB4, 0x1),
                                         mem_read_line(kPage, kCellBase + 0xFCC, 0x22),
                                         mem_read_line(kPage, kCellBase + 0xFC8, 0x2),
                                         mem_read_line(kPage, kCellBase + 0xFCC, 0x22)));
}

TEST_F(Atbrep, AFunnelIsNoReplicator)
{
    replicator.SetWord(CoreSightCellModel::kDevType, 0x12);
    handle = reinterpret_cast<atbrep_state*>(&record);
    EXPECT_EQ(Open(), kIpIdentityMismatch);
    EXPECT_EQ(handle, nullptr);
}

TEST(AtbrepOpen, FailedAccessesGiveTheirCodes)
{
    const struct {
        uint32_t offset;
        int result;
    } cases[] = {
        {CoreSightCellModel::kDevType, kIpReadFailure},
        {CoreSightCellModel::kDevId, kIpReadFailure},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        AtbReplicatorModel replicator(kProcessor, kPage, kCellBase);
        replicator.FailReads(row.offset);
        IpTargetAccess_t record = cells.Record();
        IpTargetAccess_t* access = &record;
        atbrep_state* handle = nullptr;
        EXPECT_EQ(ATBREP_open(&access, &handle), row.result) << row.offset;
        EXPECT_EQ(handle, nullptr);
    }
}

TEST_F(Atbrep, FiltersGoToTheirPortsAndOnlyToPortsThereAre)
{
    replicator.SetWord(CoreSightCellModel::kDevId, 0xA);  // bits 2:0: 2 ports
    ASSERT_EQ(Open(), kIpOk);
    EXPECT_EQ(ATBREP_set_id_filter(handle, 0, 0x99), kIpOk);
    EXPECT_EQ(ATBREP_set_id_filter(handle, 1, 0x87), kIpOk);
    EXPECT_EQ(ATBREP_set_id_filter(handle, 2, 0x01), kIpBadParameter);
    EXPECT_EQ(replicator.IdFilter(0), 0x99u);
    EXPECT_EQ(replicator.IdFilter(1), 0x87u);

    replicator.FailWrites(AtbReplicatorModel::kIdFilter1);
    EXPECT_EQ(ATBREP_set_id_filter(handle, 1, 0x87), kIpWriteFailure);
}

TEST_F(Atbrep, AOnePortReplicatorRefusesPortOne)
{
    replicator.SetWord(CoreSightCellModel::kDevId, 1);
    ASSERT_EQ(Open(), kIpOk);
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(ATBREP_set_id_filter(handle, 0, 0x99), kIpOk);
    EXPECT_EQ(ATBREP_set_id_filter(handle, 1, 0x87), kIpBadParameter);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kIdFilter0, 0x99)));
    EXPECT_EQ(replicator.IdFilter(1), 0u);
}

}  // namespace
