#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/tallyset_model.h"
#include "qx_testing/platform_log_capture.h"
#include "tallyset2.h"
#include "tallyset2_access.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::TallySetModel;
using QxTesting::ChildRequire;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

uint64_t Ctcr(uint32_t counter)
{
    return kCellBase + TallySetModel::Ctcr(counter);
}

uint64_t Ctown(uint32_t counter)
{
    return kCellBase + TallySetModel::Ctown(counter);
}

class TallySet2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.core.ready());
        IpTargetAccess_t* access = &record;
        ASSERT_EQ(tallyset2_open(&access, &handle), kIpOk);
    }

    void TearDown() override { tallyset2_close(handle); }

    int Claim(bool chained)
    {
        index = -2;
        return tallyset2_ct_claim(handle, &index, chained);
    }

    SimulatedCells cells;
    TallySetModel block{kProcessor, kPage, kCellBase};
    IpTargetAccess_t record = cells.Record();
    Tallyset2Handle* handle = nullptr;
    int32_t index = -2;
};

TEST_F(TallySet2, OpenChecksItsPointersAndReachesNothing)
{
    Tallyset2Handle* other = nullptr;
    IpTargetAccess_t* none = nullptr;
    EXPECT_EQ(tallyset2_open(nullptr, &other), kIpBadParameter);
    EXPECT_EQ(tallyset2_open(&none, &other), kIpBadParameter);
    EXPECT_EQ(other, nullptr);
    EXPECT_THAT(cells.Log(), IsEmpty());
    EXPECT_EQ(tallyset2_ct_claim(nullptr, &index, false), kIpBadParameter);
    EXPECT_EQ(tallyset2_ct_release(nullptr, 0, false), kIpBadParameter);
}

TEST_F(TallySet2, ClaimsSearchFromTheTopByWhatOwnershipShows)
{
    struct Case {
        const char* what;
        uint32_t ownership7;
        uint32_t control7;
        bool claimedFirst;
        int32_t single;
        uint32_t ownershipAfter;
    };
    const Case cases[] = {
        {"free", TallySetModel::kFree, 0, false, 7, TallySetModel::kOurs},
        {"given up and stopped", TallySetModel::kAnotherOwnerGaveUp, 0x10000, false, 7, 0x60000000},
        {"given up but counting", TallySetModel::kAnotherOwnerGaveUp, 0x10001, false, 6, 0x50000000},
        {"ours already", TallySetModel::kOurs, 0, false, 6, TallySetModel::kOurs},
        {"another owner", TallySetModel::kAnotherOwner, 0, false, 6, TallySetModel::kAnotherOwner},
        {"taken before the claim", TallySetModel::kFree, 0, true, 6, 0x50000000},
    };
    for (const Case& c : cases) {
        for (uint32_t counter = 0; counter < 8; ++counter) {
            block.SetOwnership(counter, TallySetModel::kFree);
        }
        block.SetOwnership(7, c.ownership7);
        block.SetControl(7, c.control7);
        if (c.claimedFirst) {
            block.ClaimedFirstByAnother(7);
        }
        EXPECT_EQ(Claim(false), kIpOk) << c.what;
        EXPECT_EQ(index, c.single) << c.what;
        EXPECT_EQ(block.Ownership(7), c.ownershipAfter) << c.what;
    }
}

TEST_F(TallySet2, ATakeOverIsNotReadBack)
{
    block.SetOwnership(7, TallySetModel::kAnotherOwnerGaveUp);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(Claim(false), kIpOk);
    EXPECT_THAT(cells.Log(mark),
                ElementsAre(mem_read_line(kPage, Ctown(7), 0x50000000), mem_read_line(kPage, Ctcr(7), 0),
                            mem_write_line(kPage, Ctown(7), 0x60000000)));
}

TEST_F(TallySet2, PairsAreClaimedUpperFirstFromSixDown)
{
    ASSERT_EQ(Claim(true), kIpOk);
    EXPECT_EQ(index, 6);
    EXPECT_EQ(block.Ownership(7), TallySetModel::kOurs);
    EXPECT_EQ(block.Ownership(6), TallySetModel::kOurs);

    // A busy lower counter rules its pair out before any claim.
    block.SetOwnership(4, TallySetModel::kAnotherOwner);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(Claim(true), kIpOk);
    EXPECT_EQ(index, 2);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, Ctown(3), 0x40000000),
                                                mem_write_line(kPage, Ctown(2), 0x40000000)));
}

TEST_F(TallySet2, AnUpperCounterWhoseLowerOneIsLostGoesBack)
{
    block.ClaimedFirstByAnother(6);
    ASSERT_EQ(Claim(true), kIpOk);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(block.Ownership(7), TallySetModel::kFree);
    EXPECT_EQ(block.Ownership(6), TallySetModel::kAnotherOwnerGaveUp);
    EXPECT_EQ(block.Control(7), 0u);  // given back without touching its control
}

TEST_F(TallySet2, NoUsableCounterGives74AndAFailedClaimItsCode)
{
    for (uint32_t counter = 0; counter < 8; ++counter) {
        block.SetOwnership(counter, TallySetModel::kAnotherOwner);
    }
    EXPECT_EQ(Claim(false), kTallySet2NoCounter);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(Claim(true), kTallySet2NoCounter);
    EXPECT_EQ(index, -1);

    block.SetOwnership(0, TallySetModel::kFree);
    block.FailWrites(TallySetModel::Ctown(0));
    EXPECT_EQ(Claim(false), kIpWriteFailure);
    EXPECT_EQ(index, -1);
}

TEST_F(TallySet2, ConfigurationResetsProgramsThenStartsTheCounter)
{
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(tallyset2_ct_config(handle, 5, 1, false, 2), kIpOk);
    EXPECT_THAT(cells.Writes(mark),
                ElementsAre(mem_write_line(kPage, Ctcr(2), 0x2), mem_write_line(kPage, Ctcr(2), 0x60008),
                            mem_write_line(kPage, Ctcr(2), 0x60009)));

    ASSERT_EQ(tallyset2_ct_config(handle, 0, 0, true, 4), kIpOk);
    EXPECT_EQ(block.Control(5), 0x4u);
    EXPECT_EQ(block.Control(4), 0x10005u);
}

TEST_F(TallySet2, AFailedConfigurationReleasesTheCounter)
{
    block.SetOwnership(3, TallySetModel::kOurs);
    EXPECT_EQ(tallyset2_ct_config(handle, 1, 0, true, 3), kTallySet2BadIndex);
    EXPECT_EQ(block.Ownership(3), TallySetModel::kFree);
    EXPECT_EQ(block.Control(3), 0x2u);  // stopped and reset

    block.SetOwnership(1, TallySetModel::kOurs);
    block.FailWrites(TallySetModel::Ctcr(1), 0x7E);
    EXPECT_EQ(tallyset2_ct_config(handle, 1, 0, false, 1), kIpWriteFailure);
    EXPECT_EQ(block.Ownership(1), TallySetModel::kOurs);  // its stop failed first

    EXPECT_EQ(tallyset2_ct_config(handle, 1, 0, false, 8), kTallySet2BadIndex);
}

TEST_F(TallySet2, ReadsJoinAPairAndTellTheOverflow)
{
    block.SetCount(4, 0x11111111);
    block.SetCount(5, 0x2);
    block.SetControl(4, 0x40);
    uint64_t count = 0;
    uint8_t overflow = 0;
    ASSERT_EQ(tallyset2_ct_readcnt(handle, 4, true, &count, &overflow), kIpOk);
    EXPECT_EQ(count, 0x211111111u);
    EXPECT_EQ(overflow, 1);
    ASSERT_EQ(tallyset2_ct_readcnt(handle, 4, false, &count, &overflow), kIpOk);
    EXPECT_EQ(count, 0x11111111u);

    block.FailReads(TallySetModel::Ctcntr(4));
    EXPECT_EQ(tallyset2_ct_readcnt(handle, 4, true, &count, &overflow), kIpReadFailure);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(overflow, 0);
    EXPECT_EQ(tallyset2_ct_readcnt(handle, 7, true, &count, &overflow), kTallySet2BadIndex);
}

TEST_F(TallySet2, ReleaseStopsAndFreesOnlyOurCounters)
{
    block.SetOwnership(2, TallySetModel::kOurs);
    block.SetControl(2, 0x60009);
    ASSERT_EQ(tallyset2_ct_release(handle, 2, false), kIpOk);
    EXPECT_EQ(block.Control(2), 0x6000Au);
    EXPECT_EQ(block.Ownership(2), TallySetModel::kFree);

    // Another owner's counter, after a chained configuration at an odd
    // index for one, keeps counting.
    for (const uint32_t owner : {TallySetModel::kAnotherOwner, TallySetModel::kAnotherOwnerGaveUp}) {
        block.SetOwnership(5, owner);
        block.SetControl(5, 0x30001);
        const std::size_t mark = cells.Mark();
        EXPECT_EQ(tallyset2_ct_release(handle, 5, false), kIpOk);
        EXPECT_THAT(cells.Writes(mark), IsEmpty());
    }

    block.SetOwnership(6, TallySetModel::kOurs);
    block.SetOwnership(7, TallySetModel::kOurs);
    ASSERT_EQ(tallyset2_ct_release(handle, 6, true), kIpOk);
    EXPECT_EQ(block.Ownership(7), TallySetModel::kFree);
}

TEST_F(TallySet2, ACounterThatStaysClaimedGives75)
{
    block.SetOwnership(6, TallySetModel::kOurs);
    block.SetOwnership(7, TallySetModel::kOurs);
    block.Stick(TallySetModel::Ctown(7));
    EXPECT_EQ(tallyset2_ct_release(handle, 6, true), kTallySet2StillClaimed);
    EXPECT_EQ(block.Ownership(6), TallySetModel::kFree);

    block.FailReads(TallySetModel::Ctown(1));
    EXPECT_EQ(tallyset2_ct_release(handle, 1, false), kIpReadFailure);
}

// The accessors name each register after its counter.
TEST(TallySet2Access, TraceLinesNameTheCountersRegister)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        SimulatedCells cells;
        ChildRequire(cells.core.ready(), "the simulated processor");
        EmuTgtLinkTesting::Poke(kProcessor, kPage, kCellBase + 0xB9C, 0x1234);
        platform_log_bind();

        const IpTargetAccess_t record = cells.Record();
        uint32_t value = 0x40000000;
        tallyset2_RW_CTOWN(&record, 7, &value, 0);
        tallyset2_READ_CTCNTR(&record, 7, &value);

        const std::vector<std::string> expected = {
            "tallyset2_access.cpp tallyset2_RW_CTOWN|WRITE_MEM_32: mem.taerror= 0  mem.name=CTOWN7  "
            "mem.address=0x9c004a9c  mem.page=1  mem.value=0x40000000  "
            "wkb.script=liveSess.mem.write(1,0x9c004a9c,0x40000000,32)",
            "tallyset2_access.cpp tallyset2_READ_CTCNTR|READ_MEM_32: mem.taerror= 0  mem.name=CTCNTR7  "
            "mem.address=0x9c004b9c  mem.page=1  mem.value=0x1234  wkb.script=liveSess.mem.read(1,0x9c004b9c,32)",
        };
        const std::vector<std::string> lines = AccessTraceLines(logFile);
        ChildRequire(lines == expected, Joined(lines));
    });
}

}  // namespace
