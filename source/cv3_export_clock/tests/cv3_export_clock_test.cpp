/*
 * Drives the export clock entry points against simulated cells of the moraine SoC, checking
 * results as well as the exact register accesses. The fixture places a divider word and a
 * partition at the addresses the driver computes from its register base, and Open passes a record
 * over those cells. A test takes a mark in the log, acts, and compares only the lines after the
 * mark.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane3_ids.h"
#include "cv3_export_clock.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_identity.h"
#include "ip_testing/partition_model.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using EvxTrace::Corvane3::kMoraineDeviceId;
using IpTesting::CellModel;
using IpTesting::PartitionModel;
using ::testing::ElementsAre;

constexpr uint64_t kMoraineBase = 0x100000;
constexpr uint64_t kDebugClkSel = kMoraineBase + 0x8038;
constexpr uint64_t kLock2 = kMoraineBase + 0x9008;

// The moraine SoC's divider, set to factor 4, behind its partition.
class MoraineExportClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.core.ready());
        // Factor 4 is stored as 3 in the bits from 8 up, with bit 16 selecting the divided clock:
        // 0x300 + 0x10000.
        divider.SetWord(0, 0x10300);
    }
    // Also runs for tests that left the handle null; close then returns kIpBadParameter, which is
    // ignored here.
    void TearDown() override { CV3_EXPORT_CLOCK_close(handle); }

    int Open(uint32_t deviceId)
    {
        const SocCellOpen_t open{&record, deviceId};
        return CV3_EXPORT_CLOCK_open(&open, &handle);
    }

    // Members are built in this order, and record is made from cells, so cells has to be declared
    // before it.
    SimulatedCells cells;
    CellModel divider{kProcessor, kPage, kDebugClkSel, 4};
    PartitionModel partition{kProcessor, kPage, kLock2, kLock2UnlockValues[0], kLock2UnlockValues[1]};
    IpTargetAccess_t record = cells.Record(0);
    cv3_export_clock_state* handle = nullptr;
};

TEST_F(MoraineExportClock, AnyRevisionOfTheSocSelectsItsRow)
{
    for (const uint32_t version : {0x0u, 0x1u, 0xFu}) {
        // Cleared in each round, so that the check of the base proves this open wrote it and not
        // the one before.
        record.base = 0;
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(Open((version << 28) | (kMoraineDeviceId & 0x0FFFFFFF)), kIpOk) << version;
        EXPECT_EQ(record.base, kMoraineBase);
        // Opening costs one read of the divider and no write, so the partition stays untouched.
        EXPECT_THAT(cells.Log(mark), ElementsAre(mem_read_line(kPage, kDebugClkSel, 0x10300)));
        uint32_t factor = 0;
        ASSERT_EQ(CV3_EXPORT_CLOCK_get_max_div_factor(handle, &factor), kIpOk);
        EXPECT_EQ(factor, 32u);
        ASSERT_EQ(CV3_EXPORT_CLOCK_get_min_div_factor(handle, &factor), kIpOk);
        EXPECT_EQ(factor, 1u);
        EXPECT_EQ(CV3_EXPORT_CLOCK_close(handle), kIpOk);
        // The block is closed by now; without this TearDown would pass the stale pointer to close
        // again.
        handle = nullptr;
    }
}

TEST_F(MoraineExportClock, AnUnknownSocOrAFailedFirstReadOpensNothing)
{
    record.base = 0;
    EXPECT_EQ(Open(0x0C399001), kIpIdentityMismatch);
    EXPECT_EQ(handle, nullptr);
    // An unknown SoC is refused before the record is written, so the base is still 0.
    EXPECT_EQ(record.base, 0u);
    divider.FailReads(0);
    // The SoC is known this time, so the error is the divider read's own, passed on unchanged, and
    // still no handle comes out.
    EXPECT_EQ(Open(kMoraineDeviceId), kIpReadFailure);
    EXPECT_EQ(handle, nullptr);

    EXPECT_EQ(CV3_EXPORT_CLOCK_open(nullptr, &handle), kIpBadParameter);
    const SocCellOpen_t noRecord{nullptr, kMoraineDeviceId};
    EXPECT_EQ(CV3_EXPORT_CLOCK_open(&noRecord, &handle), kIpBadParameter);
    const SocCellOpen_t open{&record, kMoraineDeviceId};
    EXPECT_EQ(CV3_EXPORT_CLOCK_open(&open, nullptr), kIpBadParameter);
}

TEST_F(MoraineExportClock, AFactorIsWrittenInsideTheUnlockedPartition)
{
    ASSERT_EQ(Open(kMoraineDeviceId), kIpOk);
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(CV3_EXPORT_CLOCK_set_div_factor(handle, 0), kIpBadParameter);
    EXPECT_EQ(CV3_EXPORT_CLOCK_set_div_factor(handle, 33), kIpBadParameter);
    // Factors just outside 1 to 32 are turned away before the partition is even unlocked.
    EXPECT_TRUE(cells.Log(mark).empty());

    ASSERT_EQ(CV3_EXPORT_CLOCK_set_div_factor(handle, 32), kIpOk);
    // The two unlock values go in first, then the divider, 31 << 8 with bit 16 = 0x11F00, and then
    // both lock registers are overwritten to lock again. Only writes are listed, so the read-back
    // does not appear.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kLock2, kLock2UnlockValues[0]),
                                                mem_write_line(kPage, kLock2 + 4, kLock2UnlockValues[1]),
                                                mem_write_line(kPage, kDebugClkSel, 0x11F00),
                                                mem_write_line(kPage, kLock2, 0xFFFFFFFF),
                                                mem_write_line(kPage, kLock2 + 4, 0xFFFFFFFF)));
    EXPECT_FALSE(partition.Unlocked());
}

TEST_F(MoraineExportClock, ADividerThatDoesNotTakeTheValueGivesThree)
{
    ASSERT_EQ(Open(kMoraineDeviceId), kIpOk);
    divider.Stick(0);
    EXPECT_EQ(CV3_EXPORT_CLOCK_set_div_factor(handle, 8), kIpNotProgrammed);
    // The partition has to be locked again even when the programming in between reports a failure.
    EXPECT_FALSE(partition.Unlocked());
}

TEST_F(MoraineExportClock, EveryEntryPointRefusesABadHandle)
{
    uint32_t factor = 0;
    EXPECT_EQ(CV3_EXPORT_CLOCK_set_div_factor(nullptr, 8), kIpBadParameter);
    EXPECT_EQ(CV3_EXPORT_CLOCK_get_min_div_factor(nullptr, &factor), kIpBadParameter);
    EXPECT_EQ(CV3_EXPORT_CLOCK_get_max_div_factor(nullptr, &factor), kIpBadParameter);
    EXPECT_EQ(CV3_EXPORT_CLOCK_close(nullptr), kIpBadParameter);
    ASSERT_EQ(Open(kMoraineDeviceId), kIpOk);
    // With a valid handle, the null output pointer alone is the reason for the refusal.
    EXPECT_EQ(CV3_EXPORT_CLOCK_get_max_div_factor(handle, nullptr), kIpBadParameter);
}

}  // namespace
