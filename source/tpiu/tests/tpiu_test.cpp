#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/tpiu_model.h"
#include "tpiu.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::CoreSightCellModel;
using IpTesting::TpiuModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint64_t kFfsr = kCellBase + TpiuModel::kFfsr;
constexpr uint64_t kFfcr = kCellBase + TpiuModel::kFfcr;

// What the target passes for normal trace: flush on trigger, trigger on
// trigger-in, continuous.
TpiuConfig_t TraceConfig(uint32_t stopMode)
{
    TpiuConfig_t config{};
    config.flushMode = 2;
    config.stopMode = stopMode;
    config.triggerOnTrigIn = true;
    config.continuous = true;
    config.syncCount = 64;
    config.testPatternMode = 0x20000;
    return config;
}

class Tpiu : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    void TearDown() override { TPIU_close(handle); }

    int Open()
    {
        IpTargetAccess_t* access = &record;
        return TPIU_open(&access, &handle);
    }

    SimulatedCells cells;
    TpiuModel tpiu{kProcessor, kPage, kCellBase};
    IpTargetAccess_t record = cells.Record();
    tpiu_state* handle = nullptr;
};

TEST_F(Tpiu, OpenChecksTheUnitReadsItsCapabilitiesAndStopsOnFlush)
{
    tpiu.SetWord(TpiuModel::kSupportedPortSizes, 0x8000000B);
    tpiu.SetWord(TpiuModel::kSupportedTriggerModes, 0x105);
    tpiu.SetWord(TpiuModel::kSupportedTestModes, 0x10006);
    ASSERT_EQ(Open(), kIpOk);
    EXPECT_THAT(cells.Log(), ElementsAre(mem_read_line(kPage, kCellBase + 0xFB4, 0x3),
                                         mem_write_line(kPage, kCellBase + 0xFB0, 0xC5ACCE55),
                                         mem_read_line(kPage, kCellBase + 0xFB4, 0x1),
                                         mem_read_line(kPage, kCellBase + 0xFCC, 0x11),
                                         mem_read_line(kPage, kCellBase + 0xFE0, 0x12),
                                         mem_read_line(kPage, kCellBase + 0xFE4, 0x09),
                                         mem_read_line(kPage, kCellBase + 0x000, 0x8000000B),
                                         mem_read_line(kPage, kCellBase + 0x100, 0x105),
                                         mem_read_line(kPage, kCellBase + 0x200, 0x10006),
                                         mem_read_line(kPage, kCellBase + 0xFC8, 0),
                                         mem_write_line(kPage, kCellBase + 0x204, 0),
                                         mem_write_line(kPage, kFfcr, 0x1000),
                                         mem_write_line(kPage, kFfcr, 0x1040)));
    TpiuCapabilities_t capabilities{};
    ASSERT_EQ(TPIU_get_capabilities(handle, &capabilities), kIpOk);
    EXPECT_TRUE(capabilities.triggerCounter8);
    EXPECT_EQ(capabilities.supportedMultipliers, 0x5);
    EXPECT_EQ(capabilities.supportedPortSizes, 0x8000000Bu);
    EXPECT_EQ(capabilities.supportedPatterns, 0x6u);
    EXPECT_EQ(capabilities.supportedPatternModes, 0x10000u);
    EXPECT_EQ(TPIU_get_capabilities(handle, nullptr), kIpBadParameter);
}

TEST(TpiuOpen, AWrongUnitALockedUnitAndFailedAccessesGiveTheirCodes)
{
    const struct {
        const char* what;
        uint32_t offset;
        uint32_t value;
        bool staysLocked;
        uint32_t failedRead;
        int result;
    } cases[] = {
        {"part 0x913", CoreSightCellModel::kPidr0, 0x13, false, 0, kIpIdentityMismatch},
        {"a funnel", CoreSightCellModel::kDevType, 0x12, false, 0, kIpIdentityMismatch},
        {"locked after the key", 0, 0, true, 0, kIpLocked},
        {"capabilities unread", 0, 0, false, TpiuModel::kSupportedTestModes, kIpReadFailure},
        {"DEVID unread", 0, 0, false, CoreSightCellModel::kDevId, kIpReadFailure},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        TpiuModel tpiu(kProcessor, kPage, kCellBase);
        if (row.offset != 0) {
            tpiu.SetWord(row.offset, row.value);
        }
        if (row.staysLocked) {
            tpiu.SetLock(CoreSightCellModel::Lock::StaysLocked);
        }
        if (row.failedRead != 0) {
            tpiu.FailReads(row.failedRead);
        }
        IpTargetAccess_t record = cells.Record();
        IpTargetAccess_t* access = &record;
        auto* handle = reinterpret_cast<tpiu_state*>(&record);
        EXPECT_EQ(TPIU_open(&access, &handle), row.result) << row.what;
        EXPECT_EQ(handle, nullptr) << row.what;
    }
}

TEST_F(Tpiu, OnlyAUnitWithASerialWireProtocolGetsThePinProtocolWritten)
{
    for (const uint32_t devId : {0x800u, 0x400u, 0x3FFu}) {
        tpiu.SetWord(CoreSightCellModel::kDevId, devId);
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(Open(), kIpOk);
        const std::vector<std::string> writes = cells.Writes(mark);
        const bool written = std::find(writes.begin(), writes.end(), mem_write_line(kPage, kCellBase + 0xF0, 0)) !=
                             writes.end();
        EXPECT_EQ(written, devId != 0x3FF) << std::hex << devId;
        TPIU_close(handle);
        handle = nullptr;
    }
}

TEST_F(Tpiu, FailedWritesOfTheLastOpenStepsDoNotFailTheOpen)
{
    tpiu.FailWrites(TpiuModel::kTestMode);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(Open(), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kCellBase + 0xFB0, 0xC5ACCE55),
                                                mem_write_line(kPage, kCellBase + 0x204, 0, IpTesting::kModelFault)))
        << "FFCR is left alone when the test mode did not take";
}

TEST_F(Tpiu, EveryEntryPointRefusesANullOrClosedHandle)
{
    TpiuStatus_t status{};
    TpiuCapabilities_t capabilities{};
    TpiuConfig_t config = TraceConfig(0);
    EXPECT_EQ(TPIU_set_port_size(nullptr, 1), kIpBadParameter);
    EXPECT_EQ(TPIU_get_capabilities(nullptr, &capabilities), kIpBadParameter);
    EXPECT_EQ(TPIU_get_status(nullptr, &status), kIpBadParameter);
    EXPECT_EQ(TPIU_configure(nullptr, &config), kIpBadParameter);
    EXPECT_EQ(TPIU_flush(nullptr), kIpBadParameter);
    EXPECT_EQ(TPIU_disable(nullptr), kIpBadParameter);
    TPIU_close(nullptr);
    uint32_t foreign[16] = {0x22};
    TPIU_close(reinterpret_cast<tpiu_state*>(foreign));
    EXPECT_EQ(foreign[0], 0x22u) << "a block of another kind is not touched";

    ASSERT_EQ(Open(), kIpOk);
    EXPECT_EQ(TPIU_configure(handle, nullptr), kIpBadParameter);
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(TPIU_get_status(handle, nullptr), kIpOk);
    EXPECT_THAT(cells.Log(mark), IsEmpty());
    EXPECT_EQ(TPIU_set_port_size(handle, 0x8), kIpOk);
    EXPECT_EQ(tpiu.Word(TpiuModel::kCurrentPortSize), 0x8u);
}

TEST_F(Tpiu, StatusFollowsTheFormatter)
{
    ASSERT_EQ(Open(), kIpOk);
    TpiuStatus_t status{};
    ASSERT_EQ(TPIU_get_status(handle, &status), kIpOk);
    EXPECT_TRUE(status.stopped);
    EXPECT_FALSE(status.running);
    tpiu.SetRunning(true);
    ASSERT_EQ(TPIU_get_status(handle, &status), kIpOk);
    EXPECT_TRUE(status.running);
    EXPECT_FALSE(status.stopped);
    EXPECT_FALSE(status.flushInProgress);
    tpiu.FailReads(TpiuModel::kFfsr);
    EXPECT_EQ(TPIU_get_status(handle, &status), kIpReadFailure);
}

TEST_F(Tpiu, StopOnFlushIsClearedForTheStartAndSetAgainOnceRunning)
{
    ASSERT_EQ(Open(), kIpOk);
    const TpiuConfig_t config = TraceConfig(1);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(TPIU_configure(handle, &config), kIpOk);
    EXPECT_TRUE(tpiu.Running());
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kCellBase + 0x104, 0),
                                                mem_write_line(kPage, kCellBase + 0x108, 0),
                                                mem_write_line(kPage, kCellBase + 0x404, 0),
                                                mem_write_line(kPage, kFfcr, 0x1120),
                                                mem_write_line(kPage, kCellBase + 0x308, 64),
                                                mem_write_line(kPage, kFfcr, 0x0123),
                                                mem_write_line(kPage, kFfcr, 0x1123)));
}

TEST_F(Tpiu, ConfigureStopsARunningFormatterFirst)
{
    ASSERT_EQ(Open(), kIpOk);
    tpiu.SetRunning(true);
    tpiu.SetWord(TpiuModel::kFfcr, 0x0123);
    TpiuConfig_t config = TraceConfig(0);
    config.triggerCounter = 0x1C8;
    config.flushOnFlushIn = true;
    config.continuous = false;
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(TPIU_configure(handle, &config), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kFfcr, 0x1123),
                                                mem_write_line(kPage, kFfcr, 0x1123 | 0x40),
                                                mem_write_line(kPage, kCellBase + 0x104, 0xC8),
                                                mem_write_line(kPage, kCellBase + 0x108, 0),
                                                mem_write_line(kPage, kCellBase + 0x404, 0),
                                                mem_write_line(kPage, kFfcr, 0x0130),
                                                mem_write_line(kPage, kCellBase + 0x308, 64),
                                                mem_write_line(kPage, kFfcr, 0x0131)));
    EXPECT_TRUE(tpiu.Running());
}

TEST_F(Tpiu, AnUnsupportedPatternIsRefusedAfterTheStopAndASupportedOneDrivesThePort)
{
    tpiu.SetWord(TpiuModel::kSupportedTestModes, 0x2000B);
    ASSERT_EQ(Open(), kIpOk);
    tpiu.SetRunning(true);
    TpiuConfig_t config = TraceConfig(0);
    config.testPattern = 4;
    std::size_t mark = cells.Mark();
    EXPECT_EQ(TPIU_configure(handle, &config), kIpBadParameter);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kFfcr, 0x1040))) << "only the stop's flush";
    EXPECT_FALSE(tpiu.Running());

    config.testPattern = 8;
    mark = cells.Mark();
    EXPECT_EQ(TPIU_configure(handle, &config), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kCellBase + 0x208, 0),
                                                mem_write_line(kPage, kCellBase + 0x204, 0x20008)));
    EXPECT_FALSE(tpiu.Running()) << "a pattern does not start the formatter";
    config.testPatternMode = 0x10000;
    EXPECT_EQ(TPIU_configure(handle, &config), kIpBadParameter);
}

TEST_F(Tpiu, AFormatterThatDoesNotStartGivesThreeAfterAHundredReads)
{
    ASSERT_EQ(Open(), kIpOk);
    tpiu.StuckStart();
    const TpiuConfig_t config = TraceConfig(1);
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(TPIU_configure(handle, &config), kIpNotProgrammed);
    const std::vector<std::string> lines = cells.Log(mark);
    const auto start = std::find(lines.begin(), lines.end(), mem_write_line(kPage, kFfcr, 0x0123));
    ASSERT_NE(start, lines.end());
    EXPECT_EQ(ReadsOf({start, lines.end()}, kFfsr), 100u);
    EXPECT_EQ(lines.back(), mem_read_line(kPage, kFfsr, 0x2));
}

TEST_F(Tpiu, AFailedStartWriteGivesThree)
{
    ASSERT_EQ(Open(), kIpOk);
    const TpiuConfig_t config = TraceConfig(0);
    tpiu.FailStartWrite();
    EXPECT_EQ(TPIU_configure(handle, &config), kIpNotProgrammed);
    EXPECT_FALSE(tpiu.Running());
    EXPECT_EQ(TPIU_configure(handle, &config), kIpWriteFailure) << "now the control write fails too";
}

TEST_F(Tpiu, AFlushThatDoesNotEndGivesThree)
{
    ASSERT_EQ(Open(), kIpOk);
    ASSERT_EQ(TPIU_flush(handle), kIpOk);
    tpiu.StuckFlush();
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(TPIU_flush(handle), kIpNotProgrammed);
    EXPECT_EQ(ReadsOf(cells.Log(mark), kFfsr), 100u);
}

TEST_F(Tpiu, DisableEndsThePatternAndStopsOnlyARunningFormatter)
{
    ASSERT_EQ(Open(), kIpOk);
    std::size_t mark = cells.Mark();
    EXPECT_EQ(TPIU_disable(handle), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kCellBase + 0x204, 0)));

    tpiu.SetRunning(true);
    tpiu.SetWord(TpiuModel::kFfcr, 0x1003);
    mark = cells.Mark();
    EXPECT_EQ(TPIU_disable(handle), kIpOk);
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, kCellBase + 0x204, 0),
                                                mem_write_line(kPage, kFfcr, 0x1043)));
    EXPECT_FALSE(tpiu.Running());

    tpiu.SetRunning(true);
    tpiu.StuckFlush();
    EXPECT_EQ(TPIU_disable(handle), kIpNotProgrammed);
}

}  // namespace
