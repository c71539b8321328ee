#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_handle_registry.h"
#include "ip_testing/cell_model.h"
#include "q9_trc.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_write_line;
using IpTesting::CellModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kPid = 0x00;
constexpr uint32_t kOwn = 0x04;
constexpr uint32_t kCntl = 0x08;
constexpr uint32_t kPerCnt = 0x0C;
constexpr uint32_t kExptCntl = 0x24;
constexpr uint32_t kExptAtid = 0x2C;

// A transmitter whose OWN word reads a written 1 (the debugger's claim) as
// the state owned by the debugger.
class TransmitterModel : public CellModel {
public:
    TransmitterModel() : CellModel(kProcessor, kPage, kCellBase, 0x30) { SetWord(kPid, 0x6A010123); }

protected:
    void OnRead(uint32_t offset, uint32_t& value) override
    {
        if (offset == kOwn && value == 1) {
            value = 0x2;
        }
    }
};

class Q9Trc : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    void TearDown() override
    {
        if (handle != nullptr) {
            Q9_TRC_close(handle);
        }
    }

    int Open()
    {
        const Q9TrcOpenParams params{&record, 0x21};
        return Q9_TRC_open(&params, &handle);
    }

    uint64_t At(uint32_t offset) const { return kCellBase + offset; }

    SimulatedCells cells;
    TransmitterModel unit;
    IpTargetAccess_t record = cells.Record();
    Q9TrcState* handle = nullptr;
};

TEST_F(Q9Trc, OpenClaimsTheBlockByItsOwnershipState)
{
    const struct {
        uint32_t own;
        int result;
        std::vector<std::string> writes;
    } cases[] = {
        {0x2, kIpOk, {}},
        {0x0, kIpOk, {mem_write_line(kPage, kCellBase + kOwn, 1)}},
        {0x4, kIpOk, {mem_write_line(kPage, kCellBase + kOwn, 0), mem_write_line(kPage, kCellBase + kOwn, 1)}},
        {0x6, kIpOwnership, {}},
    };
    for (const auto& row : cases) {
        unit.SetWord(kOwn, row.own);
        const std::size_t mark = cells.Mark();
        Q9TrcState* opened = nullptr;
        const Q9TrcOpenParams params{&record, 0x21};
        EXPECT_EQ(Q9_TRC_open(&params, &opened), row.result) << row.own;
        EXPECT_EQ(cells.Writes(mark), row.writes) << row.own;
        EXPECT_EQ(opened != nullptr, row.result == kIpOk) << row.own;
        if (opened != nullptr) {
            EXPECT_EQ(Q9_TRC_close(opened), kIpOk);
            EXPECT_EQ(unit.Word(kOwn), 0u);
        }
    }
}

TEST_F(Q9Trc, OpenRefusesAWrongModuleBadParametersAndAFailedRead)
{
    unit.SetWord(kPid, 0x62020000);
    EXPECT_EQ(Open(), kIpIdentityMismatch);
    EXPECT_EQ(handle, nullptr);
    unit.SetWord(kPid, 0x62010000);
    EXPECT_EQ(Q9_TRC_open(nullptr, &handle), kIpBadParameter);
    const Q9TrcOpenParams params{&record, 0};
    EXPECT_EQ(Q9_TRC_open(&params, nullptr), kIpBadParameter);
    unit.FailReads(kOwn);
    EXPECT_EQ(Open(), kIpReadFailure);
    EXPECT_EQ(handle, nullptr);
    EXPECT_THAT(cells.Writes(), IsEmpty());
}

TEST_F(Q9Trc, EnableSetsEachFlagsBitKeepsTheEventBitsAndStartsTheExport)
{
    ASSERT_EQ(Open(), kIpOk);
    const struct {
        int byte;  // -1: no flag
        uint32_t bits;
    } cases[] = {{-1, 0}, {18, 1u << 0}, {0, 1u << 22}, {3, 1u << 19}, {5, 1u << 18}, {12, 1u << 2}};
    for (const auto& row : cases) {
        unit.SetWord(kCntl, 0xFFFFFFFF);
        unit.SetWord(kExptCntl, 0);
        Q9TrcEnableConfig config{};
        if (row.byte >= 0) {
            config.flags[row.byte] = 1;
        }
        config.syncPeriod = 1024;
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(Q9_TRC_enable(handle, &config), kIpOk);
        EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, At(kCntl), 0xF8001800 | row.bits),
                                                    mem_write_line(kPage, At(kPerCnt), 1024),
                                                    mem_write_line(kPage, At(kExptAtid), 0x21),
                                                    mem_write_line(kPage, At(kExptCntl), 1)))
            << row.byte;
    }
}

TEST_F(Q9Trc, FlushKeepsItsBitAndDisableClearsTheExport)
{
    ASSERT_EQ(Open(), kIpOk);
    unit.SetWord(kExptCntl, 1);
    ASSERT_EQ(Q9_TRC_flush(handle), kIpOk);
    ASSERT_EQ(Q9_TRC_flush(handle), kIpOk);
    EXPECT_EQ(unit.Word(kExptCntl), 0x5u);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(Q9_TRC_disable(handle), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, At(kExptCntl), 0)));
}

TEST_F(Q9Trc, AFailedAccessStopsTheOperationAndCloseStillReleases)
{
    ASSERT_EQ(Open(), kIpOk);
    unit.FailWrites(kPerCnt);
    Q9TrcEnableConfig config{};
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(Q9_TRC_enable(handle, &config), kIpWriteFailure);
    EXPECT_EQ(cells.Writes(mark).size(), 2u);  // CNTL, then the failed PER_CNT
    EXPECT_EQ(Q9_TRC_enable(handle, nullptr), kIpBadParameter);
    unit.FailWrites(kOwn);
    EXPECT_EQ(Q9_TRC_close(handle), kIpWriteFailure);
    EXPECT_EQ(Q9_TRC_flush(handle), kIpInvalidHandle);
    handle = nullptr;
}

TEST_F(Q9Trc, AClosedOrUnknownHandleGivesInvalidHandleEverywhere)
{
    ASSERT_EQ(Open(), kIpOk);
    Q9TrcState* closed = handle;
    ASSERT_EQ(Q9_TRC_close(handle), kIpOk);
    handle = nullptr;
    Q9TrcEnableConfig config{};
    for (Q9TrcState* bad : {closed, static_cast<Q9TrcState*>(nullptr)}) {
        const std::size_t mark = cells.Mark();
        EXPECT_EQ(Q9_TRC_enable(bad, &config), kIpInvalidHandle);
        EXPECT_EQ(Q9_TRC_flush(bad), kIpInvalidHandle);
        EXPECT_EQ(Q9_TRC_disable(bad), kIpInvalidHandle);
        EXPECT_EQ(Q9_TRC_close(bad), kIpInvalidHandle);
        EXPECT_THAT(cells.Log(mark), IsEmpty());
    }
}

}  // namespace
