#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cs_stm_500.h"
#include "evx_testing/access_lines.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/system_trace_source_models.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_write_line;
using IpTesting::Stm500Model;
using ::testing::ElementsAre;

constexpr uint64_t Register(uint32_t offset)
{
    return kCellBase + offset;
}

class CsStm500 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    void TearDown() override { CS_STM_500_close(handle); }

    void Open() { ASSERT_EQ(CS_STM_500_open(&access, &handle), kIpOk); }

    SimulatedCells cells;
    Stm500Model stm{kProcessor, kPage, kCellBase};
    IpTargetAccess_t record = cells.Record();
    IpTargetAccess_t* access = &record;
    CsStm500Handle* handle = nullptr;
};

TEST_F(CsStm500, OpenChecksThePartNumber)
{
    const struct {
        uint32_t pidr0;
        uint32_t pidr1;
        int result;
    } cases[] = {
        {0x63, 0xB9, kIpOk},
        {0x62, 0xB9, kIpIdentityMismatch},
        {0x63, 0xB8, kIpIdentityMismatch},
    };
    for (const auto& row : cases) {
        stm.SetWord(Stm500Model::kStmPidr0, row.pidr0);
        stm.SetWord(Stm500Model::kStmPidr1, row.pidr1);
        EXPECT_EQ(CS_STM_500_open(&access, &handle), row.result) << row.pidr0 << " " << row.pidr1;
        EXPECT_EQ(handle != nullptr, row.result == kIpOk);
        CS_STM_500_close(handle);
        handle = nullptr;
    }
    stm.FailReads(Stm500Model::kStmPidr0);
    EXPECT_EQ(CS_STM_500_open(&access, &handle), kIpReadFailure);
    IpTargetAccess_t* noRecord = nullptr;
    EXPECT_EQ(CS_STM_500_open(&noRecord, &handle), kIpBadParameter);
    EXPECT_EQ(CS_STM_500_open(&access, nullptr), kIpBadParameter);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(CsStm500, EnableOpensThePortsSetsTheTraceIdAndSyncWhereTheCellHasIt)
{
    for (const uint32_t feature : {0x3u, 0x2u}) {
        SCOPED_TRACE(feature);
        Open();
        stm.SetSyncFeature(feature);
        stm.SetWord(Stm500Model::kStmTcsr, 0);
        ASSERT_EQ(CS_STM_500_configure(handle, 35, 4095), kIpOk);
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(CS_STM_500_enable(handle), kIpOk);
        const uint32_t control = 35u << 16 | 0x6;
        std::vector<std::string> expected = {
            mem_write_line(kPage, Register(Stm500Model::kStmSper), 0xFFFFFFFF),
            mem_write_line(kPage, Register(Stm500Model::kStmSpter), 0xFFFFFFFF),
            mem_write_line(kPage, Register(Stm500Model::kStmSpscr), 0),
            mem_write_line(kPage, Register(Stm500Model::kStmSpmscr), 0),
            mem_write_line(kPage, Register(Stm500Model::kStmTcsr), control),
        };
        if (feature == 0x3) {
            expected.push_back(mem_write_line(kPage, Register(Stm500Model::kStmSyncr), 0x400));
        }
        expected.push_back(mem_write_line(kPage, Register(Stm500Model::kStmTcsr), control | 1));
        EXPECT_EQ(cells.Writes(mark), expected);
        EXPECT_EQ(CS_STM_500_disable(handle), kIpOk);
        EXPECT_EQ(stm.Control(), control);
        EXPECT_EQ(CS_STM_500_close(handle), kIpOk);
        handle = nullptr;
    }
}

TEST_F(CsStm500, AMacrocellThatStaysBusyIsEnabledAfterTheWaitButItsFlushFails)
{
    Open();
    ASSERT_EQ(CS_STM_500_configure(handle, 1, 0), kIpOk);
    stm.SetBusyReads(Stm500Model::kBusyForever);
    const unsigned before = stm.Reads(Stm500Model::kStmTcsr);
    ASSERT_EQ(CS_STM_500_enable(handle), kIpOk);
    // 100 polls, then the read before EN is set.
    EXPECT_EQ(stm.Reads(Stm500Model::kStmTcsr) - before, 101u);
    EXPECT_EQ(stm.Control() & 1, 1u);

    EXPECT_EQ(CS_STM_500_flush(handle), kCsStm500FlushIncomplete);
    EXPECT_EQ(stm.Control() & 1, 1u);

    // A macrocell that drains after a few reads flushes.
    stm.SetBusyReads(3);
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(CS_STM_500_flush(handle), kIpOk);
    const uint32_t running = stm.Control();
    EXPECT_EQ(running & 1, 1u);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, Register(Stm500Model::kStmTcsr), running & ~1u),
                                                mem_write_line(kPage, Register(Stm500Model::kStmTcsr), running)));

    stm.FailReads(Stm500Model::kStmTcsr);
    EXPECT_EQ(CS_STM_500_flush(handle), kIpReadFailure);
    EXPECT_EQ(CS_STM_500_enable(handle), kIpReadFailure);
    EXPECT_EQ(CS_STM_500_enable(nullptr), kIpBadParameter);
}

}  // namespace
