#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cstf.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/coresight_cell_model.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::CoreSightCellModel;
using IpTesting::TraceFunnelModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint64_t kCtrl = kCellBase + 0x000;

class Cstf : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }

    int Open()
    {
        IpTargetAccess_t* access = &record;
        return CSTF_open(&access, &handle);
    }

    void TearDown() override { CSTF_close(handle); }

    SimulatedCells cells;
    TraceFunnelModel funnel{kProcessor, kPage, kCellBase, 8};
    IpTargetAccess_t record = cells.Record();
    cstf_state* handle = nullptr;
};

TEST_F(Cstf, AReplicatorIsNoFunnel)
{
    funnel.SetWord(CoreSightCellModel::kDevType, 0x22);
    EXPECT_EQ(Open(), kIpIdentityMismatch);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(Cstf, ThePortCountIsDevIdBits3To0)
{
    funnel.SetWord(CoreSightCellModel::kDevId, 0x36);
    ASSERT_EQ(Open(), kIpOk);
    uint8_t ports = 0;
    EXPECT_EQ(CSTF_get_num_ports(handle, &ports), kIpOk);
    EXPECT_EQ(ports, 6);
    EXPECT_EQ(CSTF_get_num_ports(handle, nullptr), kIpBadParameter);
}

TEST_F(Cstf, EnablingAPortSetsOnlyItsBitAndOnlyWhenClear)
{
    ASSERT_EQ(Open(), kIpOk);
    funnel.SetCtrl(0x300 | 0x4);  // hold time and port 2
    const std::size_t mark = cells.Mark();

    EXPECT_EQ(CSTF_enable_port(handle, 1), kIpOk);
    EXPECT_EQ(CSTF_enable_port(handle, 2), kIpOk);
    EXPECT_EQ(CSTF_enable_port(handle, 8), kIpBadParameter);
    EXPECT_THAT(cells.Log(mark),
                ElementsAre(mem_read_line(kPage, kCtrl, 0x304), mem_write_line(kPage, kCtrl, 0x306),
                            mem_read_line(kPage, kCtrl, 0x306)));
    EXPECT_EQ(funnel.Ctrl(), 0x306u);
}

TEST_F(Cstf, FailedControlAccessesGiveTheirCodes)
{
    ASSERT_EQ(Open(), kIpOk);
    funnel.FailWrites(TraceFunnelModel::kCtrl);
    EXPECT_EQ(CSTF_enable_port(handle, 0), kIpWriteFailure);
    funnel.FailReads(TraceFunnelModel::kCtrl);
    EXPECT_EQ(CSTF_enable_port(handle, 0), kIpReadFailure);
}

}  // namespace
