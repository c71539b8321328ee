#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cscti.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/coresight_cell_model.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::CoreSightCellModel;
using IpTesting::CrossTriggerModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint64_t kCtiControl = kCellBase + CrossTriggerModel::kCtiControl;
constexpr uint64_t kCtiIntAck = kCellBase + CrossTriggerModel::kCtiIntAck;
constexpr uint64_t kLockAccess = kCellBase + CoreSightCellModel::kLockAccess;

class Cscti : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }

    int Open()
    {
        IpTargetAccess_t* access = &record;
        return CSCTI_open(&access, &handle, &channels, &triggers);
    }

    void TearDown() override { CSCTI_close(handle); }

    SimulatedCells cells;
    CrossTriggerModel cti{kProcessor, kPage, kCellBase};
    IpTargetAccess_t record = cells.Record();
    cscti_state* handle = nullptr;
    uint32_t channels = 0;
    uint32_t triggers = 0;
};

TEST_F(Cscti, AnUnlockedOrLocklessInterfaceGetsNoKey)
{
    for (auto lock : {CoreSightCellModel::Lock::Open, CoreSightCellModel::Lock::NotImplemented}) {
        cti.SetLock(lock);
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(Open(), kIpOk);
        EXPECT_THAT(cells.Writes(mark), IsEmpty());
        CSCTI_close(handle);
        handle = nullptr;
    }
}

TEST_F(Cscti, OpeningUnlocksChecksTheTypeAndCounts)
{
    cti.SetWord(CoreSightCellModel::kDevId, 0x00040800);
    ASSERT_EQ(Open(), kIpOk);
    EXPECT_EQ(channels, 4u);
    EXPECT_EQ(triggers, 8u);
    EXPECT_THAT(cells.Writes(), ElementsAre(mem_write_line(kPage, kLockAccess, 0xC5ACCE55)));
}

TEST_F(Cscti, RefusalsAtOpenAllocateNothing)
{
    cti.SetWord(CoreSightCellModel::kDevType, 0x24);
    EXPECT_EQ(Open(), kIpIdentityMismatch);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(cti.LockStatus(), 0x1u);  // refused after the unlock step

    cti.SetWord(CoreSightCellModel::kDevType, CrossTriggerModel::kDevTypeValue);
    cti.SetLock(CoreSightCellModel::Lock::StaysLocked);
    EXPECT_EQ(Open(), kIpLocked);
    EXPECT_EQ(handle, nullptr);

    IpTargetAccess_t* none = nullptr;
    EXPECT_EQ(CSCTI_open(&none, &handle, nullptr, nullptr), kIpBadParameter);
    EXPECT_EQ(CSCTI_open(nullptr, &handle, nullptr, nullptr), kIpBadParameter);
}

TEST_F(Cscti, EnableSetsTheChannelBitThenEnablesAndDisableClearsItOnly)
{
    ASSERT_EQ(Open(), kIpOk);
    const uint64_t inEn5 = kCellBase + CrossTriggerModel::InEn(5);
    cti.SetWord(CrossTriggerModel::InEn(5), 0x1);
    std::size_t mark = cells.Mark();
    EXPECT_EQ(CSCTI_enable(handle, 2, kCsCtiTriggerInToChannel, 5), kIpOk);
    EXPECT_THAT(cells.Log(mark), ElementsAre(mem_read_line(kPage, inEn5, 0x1), mem_write_line(kPage, inEn5, 0x5),
                                             mem_write_line(kPage, kCtiControl, 0x1)));

    mark = cells.Mark();
    EXPECT_EQ(CSCTI_disable(handle, 2, kCsCtiTriggerInToChannel, 5), kIpOk);
    EXPECT_THAT(cells.Log(mark), ElementsAre(mem_read_line(kPage, inEn5, 0x5), mem_write_line(kPage, inEn5, 0x1)));
    EXPECT_EQ(cti.Control(), 1u);

    EXPECT_EQ(CSCTI_enable(handle, 1, kCsCtiChannelToTriggerOut, 7), kIpOk);
    EXPECT_EQ(cti.Word(CrossTriggerModel::OutEn(7)), 0x2u);
}

TEST_F(Cscti, RangeChecksComeBeforeAnyAccess)
{
    cti.SetWord(CoreSightCellModel::kDevId, 0x00042000);  // 4 channels, 32 triggers
    ASSERT_EQ(Open(), kIpOk);
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(CSCTI_enable(handle, 0, kCsCtiTriggerInToChannel, 8), kCsCtiBadTrigger);
    EXPECT_EQ(CSCTI_disable(handle, 0, kCsCtiChannelToTriggerOut, 8), kCsCtiBadTrigger);
    EXPECT_EQ(CSCTI_enable(handle, 4, kCsCtiTriggerInToChannel, 0), kCsCtiBadChannel);
    EXPECT_THAT(cells.Log(mark), IsEmpty());

    // Another direction changes no mapping; enable still enables.
    EXPECT_EQ(CSCTI_enable(handle, 0, 2, 0), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kCtiControl, 0x1)));
}

TEST_F(Cscti, AcknowledgeWritesTheTriggerBit)
{
    ASSERT_EQ(Open(), kIpOk);
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(CSCTI_ack_trigger(handle, 0, 3), kIpOk);
    EXPECT_EQ(CSCTI_ack_trigger(handle, 4, 3), kCsCtiBadChannel);
    EXPECT_EQ(CSCTI_ack_trigger(handle, 0, 8), kCsCtiBadTrigger);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kCtiIntAck, 0x8)));
}

TEST_F(Cscti, StatusQueriesReadTheirBitAndCheckTheCounts)
{
    ASSERT_EQ(Open(), kIpOk);  // 4 channels, 8 triggers
    using Query = int (*)(cscti_state*, uint32_t, bool*);
    struct Case {
        Query query;
        uint32_t status;
        uint32_t count;
        int badIndex;
    };
    const Case cases[] = {
        {CSCTI_is_trigger_in_active, CrossTriggerModel::kCtiTrigInStatus, 8, kCsCtiBadTrigger},
        {CSCTI_is_trigger_out_active, CrossTriggerModel::kCtiTrigOutStatus, 8, kCsCtiBadTrigger},
        {CSCTI_is_channel_in_active, CrossTriggerModel::kCtiChInStatus, 4, kCsCtiBadChannel},
        {CSCTI_is_channel_out_active, CrossTriggerModel::kCtiChOutStatus, 4, kCsCtiBadChannel},
    };
    for (const Case& c : cases) {
        cti.SetWord(c.status, 0x2);
        bool active = true;
        EXPECT_EQ(c.query(handle, 0, &active), kIpOk);
        EXPECT_FALSE(active);
        EXPECT_EQ(c.query(handle, 1, &active), kIpOk);
        EXPECT_TRUE(active);
        EXPECT_EQ(c.query(handle, c.count, &active), c.badIndex);
        EXPECT_TRUE(active);  // untouched
        EXPECT_EQ(c.query(handle, 0, nullptr), kIpBadParameter);
    }
}

TEST_F(Cscti, TheSnapshotReadsControlAndBothEnableFamiliesInOrder)
{
    ASSERT_EQ(Open(), kIpOk);
    cti.SetWord(CrossTriggerModel::kCtiControl, 1);
    for (uint32_t i = 0; i < 8; ++i) {
        cti.SetWord(CrossTriggerModel::InEn(i), 0x10 + i);
        cti.SetWord(CrossTriggerModel::OutEn(i), 0x20 + i);
    }
    uint32_t words[kCsCtiRegisterSnapshotWords] = {};
    ASSERT_EQ(CSCTI_read_registers(handle, words), kIpOk);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 0x10u);
    EXPECT_EQ(words[8], 0x17u);
    EXPECT_EQ(words[9], 0x20u);
    EXPECT_EQ(words[16], 0x27u);

    cti.FailReads(CrossTriggerModel::InEn(3));
    EXPECT_EQ(CSCTI_read_registers(handle, words), kIpReadFailure);
}

TEST_F(Cscti, FailedMappingAccessesStopBeforeTheEnable)
{
    ASSERT_EQ(Open(), kIpOk);
    cti.FailWrites(CrossTriggerModel::OutEn(1));
    EXPECT_EQ(CSCTI_enable(handle, 0, kCsCtiChannelToTriggerOut, 1), kIpWriteFailure);
    EXPECT_EQ(cti.Control(), 0u);
    cti.FailReads(CrossTriggerModel::InEn(1));
    EXPECT_EQ(CSCTI_disable(handle, 0, kCsCtiTriggerInToChannel, 1), kIpReadFailure);
}

}  // namespace
