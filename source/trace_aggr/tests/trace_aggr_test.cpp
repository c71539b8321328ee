/*
 * Checks the trace aggregator driver against a simulated register model, judging each call by its
 * result and by the register accesses it logs. A test takes a mark, calls the driver and compares
 * the log from that mark on, so both the values and the order of the accesses count. The model is
 * also told to hold a register still, fail its reads or writes, or show another owner, which
 * drives the driver into its error results. The tests share one fixture, whose handle is closed
 * after each of them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "evx_testing/access_lines.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_identity.h"
#include "ip_testing/ownership_model.h"
#include "ip_testing/system_trace_source_models.h"
#include "trace_aggr.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::OwnershipModel;
using IpTesting::TraceAggrModel;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Driver offsets are relative to the cell, while the log holds full addresses.
constexpr uint64_t Register(uint32_t offset)
{
    return kCellBase + offset;
}

// The log line of an id read that returns the expected module. The id sits in bits 27:16, hence
// the shift by 16.
std::string IdRead()
{
    return mem_read_line(kPage, Register(TraceAggrModel::kAggregatorId), kTraceAggregatorModuleId << 16);
}

// Members are initialised in the order they are declared: record is made from cells, and access
// points at record, so cells has to stay first and record before access.
class TraceAggr : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    // Runs after tests that leave no handle as well, passing null then; the result is not checked.
    void TearDown() override { TRACE_AGGR_close(handle); }

    void Open() { ASSERT_EQ(TRACE_AGGR_open(&access, &handle), kIpOk); }

    SimulatedCells cells;
    TraceAggrModel aggregator{kProcessor, kPage, kCellBase, kTraceAggregatorModuleId};
    IpTargetAccess_t record = cells.Record();
    IpTargetAccess_t* access = &record;
    TraceAggrHandle* handle = nullptr;
};

TEST_F(TraceAggr, OpenClaimsTheAggregatorBeforeItChecksTheModule)
{
    // Both starting owners have to end in a claim by this debugger: a free aggregator, and one
    // that is already claimed.
    for (const uint32_t owner : {OwnershipModel::kFree, OwnershipModel::kThisDebugger}) {
        aggregator.SetOwner(owner);
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(TRACE_AGGR_open(&access, &handle), kIpOk) << owner;
        const std::vector<std::string> log = cells.Log(mark);
        // The first access reads the owner, which the register holds in bits 2:1, and the last one
        // reads the id. Checking both ends of the log fixes the order of claim and identity check.
        EXPECT_EQ(log.front(), mem_read_line(kPage, Register(TraceAggrModel::kAggregatorOwn), owner << 1));
        EXPECT_EQ(log.back(), IdRead());
        EXPECT_EQ(aggregator.Owner(), OwnershipModel::kThisDebugger);
        // Close keeps the claim and writes nothing.
        const std::size_t closing = cells.Mark();
        EXPECT_EQ(TRACE_AGGR_close(handle), kIpOk);
        // Cleared so that neither TearDown nor the next round works with a closed handle.
        handle = nullptr;
        EXPECT_THAT(cells.Log(closing), IsEmpty());
        EXPECT_EQ(aggregator.Owner(), OwnershipModel::kThisDebugger);
    }

    // Another owner that keeps the aggregator: its id is not read.
    aggregator.SetOwner(OwnershipModel::kAnotherOwner);
    // The owner register now ignores writes, so a claim request cannot take the aggregator from
    // the other owner.
    aggregator.Stick(TraceAggrModel::kAggregatorOwn);
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(TRACE_AGGR_open(&access, &handle), kIpOwnership);
    EXPECT_EQ(handle, nullptr);
    EXPECT_THAT(cells.Log(mark), Not(Contains(IdRead())));

    // Claimed, but another module.
    aggregator.Stick(TraceAggrModel::kAggregatorOwn, 0);
    aggregator.SetOwner(OwnershipModel::kFree);
    // One above the expected id, still in bits 27:16, so only the module comparison can fail.
    aggregator.SetWord(TraceAggrModel::kAggregatorId, (kTraceAggregatorModuleId + 1) << 16);
    EXPECT_EQ(TRACE_AGGR_open(&access, &handle), kIpIdentityMismatch);
    EXPECT_EQ(handle, nullptr);

    // The wrong id is still set, but a failed read has to be reported as such and not as a
    // mismatch.
    aggregator.FailReads(TraceAggrModel::kAggregatorId);
    EXPECT_EQ(TRACE_AGGR_open(&access, &handle), kIpReadFailure);
    IpTargetAccess_t* noRecord = nullptr;
    EXPECT_EQ(TRACE_AGGR_open(&noRecord, &handle), kIpBadParameter);
    EXPECT_EQ(TRACE_AGGR_open(&access, nullptr), kIpBadParameter);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(TraceAggr, ConfigureWritesTheTraceIdThenSyncFlushAndControl)
{
    Open();
    // The highest trace id that is accepted; 128 below is the first one refused.
    const uint32_t last = 127;
    std::size_t mark = cells.Mark();
    ASSERT_EQ(TRACE_AGGR_configure(handle, &last), kIpOk);
    // ElementsAre compares the order too: the trace control is written last, after the id, sync
    // and flush values are in place.
    EXPECT_THAT(cells.Writes(mark),
                ElementsAre(mem_write_line(kPage, Register(TraceAggrModel::kStpTraceId), 127),
                            mem_write_line(kPage, Register(TraceAggrModel::kStpSyncControl), 0x1000),
                            mem_write_line(kPage, Register(TraceAggrModel::kStpFlushControl), 1),
                            mem_write_line(kPage, Register(TraceAggrModel::kStpTraceControl), 2)));

    const uint32_t tooHigh = 128;
    mark = cells.Mark();
    EXPECT_EQ(TRACE_AGGR_configure(handle, &tooHigh), kIpBadParameter);
    EXPECT_EQ(TRACE_AGGR_configure(handle, nullptr), kIpBadParameter);
    // The whole log is empty, not just its writes: a bad argument is refused before any register
    // is accessed.
    EXPECT_THAT(cells.Log(mark), IsEmpty());

    // The first failing write ends the call.
    aggregator.FailWrites(TraceAggrModel::kStpSyncControl);
    mark = cells.Mark();
    EXPECT_EQ(TRACE_AGGR_configure(handle, &last), kIpWriteFailure);
    // The trace id write and the failing sync write are both logged; flush and trace control are
    // never attempted.
    EXPECT_EQ(cells.Writes(mark).size(), 2u);
}

TEST_F(TraceAggr, EnableWritesTheWholeControlAndDisableKeepsTheOtherBits)
{
    Open();
    // Bits 7:4 are set beforehand to show that enable writes plain 1 and does not carry them over.
    aggregator.SetWord(TraceAggrModel::kAggregatorCntl, 0xF0);
    std::size_t mark = cells.Mark();
    ASSERT_EQ(TRACE_AGGR_enable(handle), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, Register(TraceAggrModel::kAggregatorCntl), 1)));

    // Disable clears bit 0 alone: 0xF1 becomes 0xF0.
    aggregator.SetWord(TraceAggrModel::kAggregatorCntl, 0xF1);
    mark = cells.Mark();
    ASSERT_EQ(TRACE_AGGR_disable(handle), kIpOk);
    EXPECT_THAT(cells.Writes(mark),
                ElementsAre(mem_write_line(kPage, Register(TraceAggrModel::kAggregatorCntl), 0xF0)));

    // A control that does not follow the write.
    aggregator.Stick(TraceAggrModel::kAggregatorCntl);
    // The register stays at 0xF0, so bit 0 never appears after the write.
    EXPECT_EQ(TRACE_AGGR_enable(handle), kIpNotProgrammed);
    aggregator.Stick(TraceAggrModel::kAggregatorCntl, 0);
    // Enabled for real first, so that the register then sticks with bit 0 set and disable cannot
    // clear it.
    ASSERT_EQ(TRACE_AGGR_enable(handle), kIpOk);
    aggregator.Stick(TraceAggrModel::kAggregatorCntl);
    EXPECT_EQ(TRACE_AGGR_disable(handle), kIpNotProgrammed);

    aggregator.FailReads(TraceAggrModel::kAggregatorCntl);
    // Disable needs the current value to keep the other bits, so a failing read ends it.
    EXPECT_EQ(TRACE_AGGR_disable(handle), kIpReadFailure);
    EXPECT_EQ(TRACE_AGGR_enable(nullptr), kIpBadParameter);
}

}  // namespace
