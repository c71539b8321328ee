// What every tagged cell driver does the same way, over the replicator and
// the funnel: the handle test of each entry point, the CoreSight lock at
// open, and which operations write an entry record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "atbrep.h"
#include "cstf.h"
#include "evx_testing/log_recorder.h"
#include "gtc.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/gtc_model.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_write_line;
using IpTesting::AtbReplicatorModel;
using IpTesting::CoreSightCellModel;
using IpTesting::GtcModel;
using IpTesting::TraceFunnelModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint64_t kFunnelBase = kCellBase + 0x10000;
constexpr uint64_t kGtcBase = kCellBase + 0x20000;

// A replicator and a funnel, both open.
class TaggedHandles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.core.ready());
        IpTargetAccess_t* replicatorAccess = &replicatorRecord;
        IpTargetAccess_t* funnelAccess = &funnelRecord;
        ASSERT_EQ(ATBREP_open(&replicatorAccess, &replicatorHandle), kIpOk);
        ASSERT_EQ(CSTF_open(&funnelAccess, &funnelHandle), kIpOk);
    }

    void TearDown() override
    {
        ATBREP_close(replicatorHandle);
        CSTF_close(funnelHandle);
    }

    SimulatedCells cells;
    AtbReplicatorModel replicator{kProcessor, kPage, kCellBase, 2};
    TraceFunnelModel funnel{kProcessor, kPage, kFunnelBase, 2};
    IpTargetAccess_t replicatorRecord = cells.Record(kCellBase);
    IpTargetAccess_t funnelRecord = cells.Record(kFunnelBase);
    atbrep_state* replicatorHandle = nullptr;
    cstf_state* funnelHandle = nullptr;
};

TEST_F(TaggedHandles, EveryEntryPointRefusesWhatIsNotItsOpenBlock)
{
    // A block whose close cleared the tag; its memory still there.
    alignas(8) unsigned char closedBlock[64] = {};
    const struct {
        const char* what;
        void* replicatorSide;
        void* funnelSide;
    } handles[] = {
        {"null", nullptr, nullptr},
        {"a closed block", closedBlock, closedBlock},
        {"the other driver's block", funnelHandle, replicatorHandle},
    };
    const std::size_t mark = cells.Mark();
    for (const auto& handle : handles) {
        auto* asReplicator = static_cast<atbrep_state*>(handle.replicatorSide);
        auto* asFunnel = static_cast<cstf_state*>(handle.funnelSide);
        uint8_t ports = 0xAA;
        EXPECT_EQ(ATBREP_set_id_filter(asReplicator, 0, 0x99), kIpBadParameter) << handle.what;
        EXPECT_EQ(CSTF_get_num_ports(asFunnel, &ports), kIpBadParameter) << handle.what;
        EXPECT_EQ(ports, 0xAA) << handle.what;
        EXPECT_EQ(CSTF_enable_port(asFunnel, 0), kIpBadParameter) << handle.what;
        ATBREP_close(asReplicator);
        CSTF_close(asFunnel);
    }
    EXPECT_THAT(cells.Log(mark), IsEmpty()) << "nothing reaches the target";

    // The blocks handed across are still open: their own driver takes them.
    EXPECT_EQ(ATBREP_set_id_filter(replicatorHandle, 0, 0x99), kIpOk);
    EXPECT_EQ(CSTF_enable_port(funnelHandle, 0), kIpOk);
}

TEST_F(TaggedHandles, NullArgumentsAtOpenAllocateNothing)
{
    IpTargetAccess_t* noRecord = nullptr;
    IpTargetAccess_t* record = &replicatorRecord;
    atbrep_state* replicatorOut = replicatorHandle;
    cstf_state* funnelOut = funnelHandle;
    const std::size_t mark = cells.Mark();

    EXPECT_EQ(ATBREP_open(nullptr, &replicatorOut), kIpBadParameter);
    EXPECT_EQ(replicatorOut, nullptr) << "the replicator clears its output first";
    EXPECT_EQ(ATBREP_open(&noRecord, &replicatorOut), kIpBadParameter);
    EXPECT_EQ(ATBREP_open(&record, nullptr), kIpBadParameter);
    EXPECT_EQ(CSTF_open(nullptr, &funnelOut), kIpBadParameter);
    EXPECT_EQ(CSTF_open(&noRecord, &funnelOut), kIpBadParameter);
    EXPECT_EQ(CSTF_open(&record, nullptr), kIpBadParameter);
    EXPECT_EQ(funnelOut, funnelHandle) << "the funnel writes its output only on success";
    EXPECT_THAT(cells.Log(mark), IsEmpty());
}

// Opening through each driver, with the lock in each state.
TEST(CoreSightLock, OpenUnlocksALockThatIsSetAndRefusesOneThatStays)
{
    using Lock = CoreSightCellModel::Lock;
    const struct {
        const char* what;
        Lock lock;
        int result;
        bool keyWritten;
    } cases[] = {
        {"not implemented", Lock::NotImplemented, kIpOk, false},
        {"implemented, open", Lock::Open, kIpOk, false},
        {"set until the key", Lock::LockedUntilKey, kIpOk, true},
        {"staying set", Lock::StaysLocked, kIpLocked, true},
    };
    const std::vector<std::string> keyWrite = {mem_write_line(kPage, kCellBase + 0xFB0, 0xC5ACCE55)};
    for (const auto& row : cases) {
        for (const bool replicator : {true, false}) {
            SimulatedCells cells;
            ASSERT_TRUE(cells.core.ready());
            CoreSightCellModel cell(kProcessor, kPage, kCellBase,
                                    {replicator ? AtbReplicatorModel::kDevTypeValue : TraceFunnelModel::kDevTypeValue, 2});
            cell.SetLock(row.lock);
            IpTargetAccess_t record = cells.Record();
            IpTargetAccess_t* access = &record;
            atbrep_state* replicatorHandle = nullptr;
            cstf_state* funnelHandle = nullptr;

            const int result =
                replicator ? ATBREP_open(&access, &replicatorHandle) : CSTF_open(&access, &funnelHandle);
            EXPECT_EQ(result, row.result) << row.what << (replicator ? " replicator" : " funnel");
            EXPECT_EQ(cells.Writes(), row.keyWritten ? keyWrite : std::vector<std::string>{}) << row.what;
            EXPECT_EQ(replicatorHandle != nullptr || funnelHandle != nullptr, result == kIpOk) << row.what;
            ATBREP_close(replicatorHandle);
            CSTF_close(funnelHandle);
        }
    }
}

TEST(CoreSightLock, FailedLockAccessesGiveTheirCodes)
{
    const struct {
        uint32_t offset;
        bool write;
        int result;
    } cases[] = {
        {CoreSightCellModel::kLockStatus, false, kIpReadFailure},
        {CoreSightCellModel::kLockAccess, true, kIpWriteFailure},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        AtbReplicatorModel cell(kProcessor, kPage, kCellBase);
        row.write ? cell.FailWrites(row.offset) : cell.FailReads(row.offset);
        IpTargetAccess_t record = cells.Record();
        IpTargetAccess_t* access = &record;
        atbrep_state* handle = nullptr;
        EXPECT_EQ(ATBREP_open(&access, &handle), row.result) << row.offset;
        EXPECT_EQ(handle, nullptr);
    }
}

// Only the operations each driver lists write an entry record: the
// replicator's open, none of the funnel's, all of the timestamp counter's.
TEST(EntryRecords, OnlyTheListedOperationsWriteOne)
{
    SimulatedCells cells;
    ASSERT_TRUE(cells.core.ready());
    AtbReplicatorModel replicatorCell(kProcessor, kPage, kCellBase, 2);
    TraceFunnelModel funnelCell(kProcessor, kPage, kFunnelBase, 2);
    GtcModel gtcCell(kProcessor, kPage, kGtcBase);
    IpTargetAccess_t replicatorRecord = cells.Record(kCellBase);
    IpTargetAccess_t funnelRecord = cells.Record(kFunnelBase);
    IpTargetAccess_t gtcRecord = cells.Record(kGtcBase);
    IpTargetAccess_t* replicatorAccess = &replicatorRecord;
    IpTargetAccess_t* funnelAccess = &funnelRecord;
    IpTargetAccess_t* gtcAccess = &gtcRecord;

    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_ENTRY);
    atbrep_state* replicator = nullptr;
    ASSERT_EQ(ATBREP_open(&replicatorAccess, &replicator), kIpOk);
    EXPECT_EQ(ATBREP_set_id_filter(replicator, 1, 0x87), kIpOk);
    ATBREP_close(replicator);
    cstf_state* funnel = nullptr;
    ASSERT_EQ(CSTF_open(&funnelAccess, &funnel), kIpOk);
    uint8_t ports = 0;
    EXPECT_EQ(CSTF_get_num_ports(funnel, &ports), kIpOk);
    EXPECT_EQ(CSTF_enable_port(funnel, 1), kIpOk);
    CSTF_close(funnel);
    gtc_state* gtc = nullptr;
    ASSERT_EQ(GTC_open(&gtcAccess, &gtc), kIpOk);
    EXPECT_EQ(GTC_configure(gtc, 0), kIpOk);
    EXPECT_EQ(GTC_enable(gtc), kIpOk);
    EXPECT_EQ(GTC_close(gtc), kIpOk);

    EXPECT_THAT(recorder.lines(PLATFORM_LOG_FUNCTION_ENTRY),
                ElementsAre("4 ATBREP_open: (none)", "4 GTC_open: (none)", "4 GTC_configure: (none)",
                            "4 GTC_enable: (none)", "4 GTC_close: (none)"));
}

}  // namespace
