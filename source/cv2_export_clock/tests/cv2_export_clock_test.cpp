#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cv2_export_clock.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/pll_model.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_write_line;
using IpTesting::PllModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint64_t Register(uint32_t offset)
{
    return kCellBase + offset;
}

// Divider 3 of a PLL controller, divide factors 2 to 17.
class Cv2ExportClock : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    void TearDown() override { CV2_EXPORT_CLOCK_close(handle); }

    void Open() { ASSERT_EQ(CV2_EXPORT_CLOCK_open(&params, &handle), kIpOk); }

    SimulatedCells cells;
    PllModel pll{kProcessor, kPage, kCellBase};
    IpTargetAccess_t record = cells.Record();
    Cv2ExportClockOpenParams_t params{&record, 2, 17, 3, 3};
    cv2_export_clock_state* handle = nullptr;
};

TEST_F(Cv2ExportClock, OpenRefusesLimitsOutsideThePll)
{
    const struct {
        uint32_t minimum;
        uint32_t maximum;
        uint32_t defaultFactor;
        uint32_t divider;
        int result;
    } cases[] = {
        {1, 256, 1, 1, kIpOk},           {1, 256, 256, 16, kIpOk},      {5, 5, 5, 7, kIpOk},
        {1, 256, 1, 0, kIpBadParameter}, {1, 256, 1, 17, kIpBadParameter}, {0, 8, 3, 3, kIpBadParameter},
        {9, 8, 8, 3, kIpBadParameter},   {1, 257, 3, 3, kIpBadParameter}, {3, 8, 2, 3, kIpBadParameter},
        {3, 8, 9, 3, kIpBadParameter},
    };
    for (const auto& row : cases) {
        const Cv2ExportClockOpenParams_t limits{&record, row.minimum, row.maximum, row.defaultFactor, row.divider};
        EXPECT_EQ(CV2_EXPORT_CLOCK_open(&limits, &handle), row.result)
            << row.minimum << ".." << row.maximum << " default " << row.defaultFactor << " divider " << row.divider;
        EXPECT_EQ(handle != nullptr, row.result == kIpOk);
        EXPECT_EQ(CV2_EXPORT_CLOCK_close(handle), row.result == kIpOk ? kIpOk : kIpBadParameter);
        handle = nullptr;
    }
    const Cv2ExportClockOpenParams_t noRecord{nullptr, 2, 17, 3, 3};
    EXPECT_EQ(CV2_EXPORT_CLOCK_open(&noRecord, &handle), kIpBadParameter);
    EXPECT_EQ(CV2_EXPORT_CLOCK_open(nullptr, &handle), kIpBadParameter);
    EXPECT_EQ(CV2_EXPORT_CLOCK_open(&params, nullptr), kIpBadParameter);
    EXPECT_EQ(handle, nullptr);
    EXPECT_THAT(cells.Log(), IsEmpty()) << "open touches no register";
}

TEST_F(Cv2ExportClock, AChangeWritesTheDividerBetweenTheWaitsOfTheGoSequence)
{
    Open();
    pll.SetWord(PllModel::kAlnCntl, 0x4);
    pll.SetWord(PllModel::kPllCmd, 0x100);
    pll.SetGoReads(2);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, 5), kIpOk);
    EXPECT_THAT(cells.Log(mark),
                ElementsAre(evx_testing::mem_read_line(kPage, Register(PllModel::kPllStat), 0),
                            mem_write_line(kPage, Register(PllModel::PllDiv(3)), 0x8004),
                            evx_testing::mem_read_line(kPage, Register(PllModel::kAlnCntl), 0x4),
                            mem_write_line(kPage, Register(PllModel::kAlnCntl), 0x14),
                            evx_testing::mem_read_line(kPage, Register(PllModel::kPllCmd), 0x100),
                            mem_write_line(kPage, Register(PllModel::kPllCmd), 0x101),
                            evx_testing::mem_read_line(kPage, Register(PllModel::kPllStat), 1),
                            evx_testing::mem_read_line(kPage, Register(PllModel::kPllStat), 1),
                            evx_testing::mem_read_line(kPage, Register(PllModel::kPllStat), 0)));
    EXPECT_EQ(pll.GoCount(), 1u);
}

TEST_F(Cv2ExportClock, TheDividerWordHoldsTheFactorLessOneAndItsEnable)
{
    const struct {
        uint32_t divider;
        uint32_t factor;
        uint32_t word;
    } cases[] = {{1, 1, 0x8000}, {16, 256, 0x80FF}, {3, 2, 0x8001}, {4, 17, 0x8010}};
    for (const auto& row : cases) {
        const Cv2ExportClockOpenParams_t limits{&record, 1, 256, 1, row.divider};
        ASSERT_EQ(CV2_EXPORT_CLOCK_open(&limits, &handle), kIpOk);
        ASSERT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, row.factor), kIpOk);
        EXPECT_EQ(pll.Divider(row.divider), row.word) << "divider " << row.divider << " factor " << row.factor;
        EXPECT_EQ(CV2_EXPORT_CLOCK_close(handle), kIpOk);
        handle = nullptr;
    }
}

// Each accessor traces its register under the controller's name for it;
// dividers 1 to 3 lie below the command registers, 4 to 16 above them.
TEST_F(Cv2ExportClock, TheAccessTraceNamesEveryRegister)
{
    Open();
    {
        const evx_testing::log_recorder recorder(PLATFORM_LOG_TARGET_ACCESS);
        ASSERT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, 5), kIpOk);
        EXPECT_THAT(AccessedRegisters(recorder),
                ElementsAre("CV2_EXPORT_CLOCK_READ_PLL_PLLSTAT PLL_PLLSTAT 0x13C",
                            "CV2_EXPORT_CLOCK_WRITE_PLL_PLLDIV PLL_PLLDIV3 0x120",
                            "CV2_EXPORT_CLOCK_READ_PLL_ALNCNTL PLL_ALNCNTL 0x140",
                            "CV2_EXPORT_CLOCK_WRITE_PLL_ALNCNTL PLL_ALNCNTL 0x140",
                            "CV2_EXPORT_CLOCK_READ_PLL_PLLCMD PLL_PLLCMD 0x138",
                            "CV2_EXPORT_CLOCK_WRITE_PLL_PLLCMD PLL_PLLCMD 0x138",
                            "CV2_EXPORT_CLOCK_READ_PLL_PLLSTAT PLL_PLLSTAT 0x13C"));
    }

    const struct {
        uint32_t divider;
        const char* write;
    } dividers[] = {
        {1, "CV2_EXPORT_CLOCK_WRITE_PLL_PLLDIV PLL_PLLDIV1 0x118"},
        {2, "CV2_EXPORT_CLOCK_WRITE_PLL_PLLDIV PLL_PLLDIV2 0x11C"},
        {4, "CV2_EXPORT_CLOCK_WRITE_PLL_PLLDIV PLL_PLLDIV4 0x160"},
        {16, "CV2_EXPORT_CLOCK_WRITE_PLL_PLLDIV PLL_PLLDIV16 0x190"},
    };
    for (const auto& row : dividers) {
        const evx_testing::log_recorder dividerRecorder(PLATFORM_LOG_TARGET_ACCESS);
        const Cv2ExportClockOpenParams_t limits{&record, 2, 17, 3, row.divider};
        cv2_export_clock_state* divider = nullptr;
        ASSERT_EQ(CV2_EXPORT_CLOCK_open(&limits, &divider), kIpOk);
        ASSERT_EQ(CV2_EXPORT_CLOCK_set_div_factor(divider, 5), kIpOk);
        EXPECT_THAT(AccessedRegisters(dividerRecorder), ::testing::Contains(row.write)) << row.divider;
        EXPECT_EQ(CV2_EXPORT_CLOCK_close(divider), kIpOk);
    }
}

TEST_F(Cv2ExportClock, TheSameFactorTwiceWritesOncePerOpen)
{
    Open();
    ASSERT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, 4), kIpOk);
    std::size_t mark = cells.Mark();
    ASSERT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, 4), kIpOk);
    EXPECT_THAT(cells.Log(mark), IsEmpty());

    ASSERT_EQ(CV2_EXPORT_CLOCK_close(handle), kIpOk);
    Open();
    mark = cells.Mark();
    ASSERT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, 4), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ::testing::Contains(mem_write_line(kPage, Register(PllModel::PllDiv(3)), 0x8003)));
    EXPECT_EQ(pll.GoCount(), 2u);
}

TEST_F(Cv2ExportClock, AGoThatNeverEndsTimesOut)
{
    Open();
    // A GO in progress before the change: nothing is written.
    pll.SetBusyReads(PllModel::kForever);
    std::size_t mark = cells.Mark();
    EXPECT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, 5), kCv2ExportClockPllTimeout);
    EXPECT_THAT(cells.Writes(mark), IsEmpty());
    EXPECT_EQ(pll.StatusReads(), 3000u);

    // The change's own GO never ends: the divider is written, but the factor
    // is not taken as set, so the same request runs the sequence again.
    pll.SetBusyReads(0);
    pll.SetGoReads(PllModel::kForever);
    EXPECT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, 5), kCv2ExportClockPllTimeout);
    EXPECT_EQ(pll.Divider(3), 0x8004u);
    EXPECT_EQ(pll.GoCount(), 1u);
    pll.SetGoReads(0);
    pll.SetBusyReads(0);
    mark = cells.Mark();
    EXPECT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, 5), kIpOk);
    EXPECT_EQ(cells.Writes(mark).size(), 3u);
}

TEST_F(Cv2ExportClock, AFailedAccessEndsTheChange)
{
    // The register that fails, and the writes that took before it.
    const struct {
        uint32_t offset;
        bool failRead;
        int result;
        std::size_t writesTaken;
    } cases[] = {
        {PllModel::kPllStat, true, kIpReadFailure, 0},
        {PllModel::PllDiv(3), false, kIpWriteFailure, 0},
        {PllModel::kAlnCntl, true, kIpReadFailure, 1},
        {PllModel::kAlnCntl, false, kIpWriteFailure, 1},
        {PllModel::kPllCmd, true, kIpReadFailure, 2},
        {PllModel::kPllCmd, false, kIpWriteFailure, 2},
    };
    uint64_t base = kCellBase;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.offset);
        base += 0x1000;
        PllModel failing{kProcessor, kPage, base};
        row.failRead ? failing.FailReads(row.offset) : failing.FailWrites(row.offset);
        IpTargetAccess_t failingRecord = cells.Record(base);
        const Cv2ExportClockOpenParams_t limits{&failingRecord, 2, 17, 3, 3};
        cv2_export_clock_state* failingHandle = nullptr;
        ASSERT_EQ(CV2_EXPORT_CLOCK_open(&limits, &failingHandle), kIpOk);
        const std::size_t mark = cells.Mark();
        EXPECT_EQ(CV2_EXPORT_CLOCK_set_div_factor(failingHandle, 5), row.result);
        std::size_t taken = 0;
        for (const std::string& write : cells.Writes(mark)) {
            taken += write.find("result=0") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(taken, row.writesTaken);
        EXPECT_EQ(CV2_EXPORT_CLOCK_close(failingHandle), kIpOk);
    }
}

TEST_F(Cv2ExportClock, AFactorOutsideTheRangeOrAClosedHandleIsRefused)
{
    Open();
    EXPECT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, 1), kIpBadParameter);
    EXPECT_EQ(CV2_EXPORT_CLOCK_set_div_factor(handle, 18), kIpBadParameter);
    EXPECT_EQ(CV2_EXPORT_CLOCK_set_div_factor(nullptr, 5), kIpBadParameter);
    EXPECT_THAT(cells.Log(), IsEmpty());
    EXPECT_EQ(CV2_EXPORT_CLOCK_close(nullptr), kIpBadParameter);
}

}  // namespace
