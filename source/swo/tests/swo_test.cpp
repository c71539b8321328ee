#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/tpiu_model.h"
#include "swo.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_failed_line;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::CoreSightCellModel;
using IpTesting::TpiuModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Where a microcontroller's trace port sits.
constexpr uint64_t kSwoBase = 0xE0040000;
constexpr uint64_t kLsr = kSwoBase + CoreSightCellModel::kLockStatus;
constexpr uint64_t kLar = kSwoBase + CoreSightCellModel::kLockAccess;
constexpr uint64_t kDevType = kSwoBase + CoreSightCellModel::kDevType;
constexpr uint64_t kFfsr = kSwoBase + TpiuModel::kFfsr;
constexpr uint64_t kFfcr = kSwoBase + TpiuModel::kFfcr;

// The set-up of serial-wire output: no test pattern, formatter bypassed,
// prescaler 0, asynchronous NRZ, one pin.
const std::vector<std::string> kSetUpWrites = {
    mem_write_line(kPage, kSwoBase + TpiuModel::kTestMode, 0), mem_write_line(kPage, kFfcr, 0),
    mem_write_line(kPage, kSwoBase + TpiuModel::kAcpr, 0), mem_write_line(kPage, kSwoBase + TpiuModel::kSppr, 2),
    mem_write_line(kPage, kSwoBase + TpiuModel::kCurrentPortSize, 1)};

class Swo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    void TearDown() override { SWO_close(handle); }

    int Open()
    {
        IpTargetAccess_t* access = &record;
        return SWO_open(&access, &handle);
    }

    SimulatedCells cells;
    TpiuModel unit{kProcessor, kPage, kSwoBase};
    IpTargetAccess_t record = cells.Record(kSwoBase);
    SwoState_t* handle = nullptr;
};

TEST_F(Swo, ALockedUnitIsUnlockedOnceCheckedAndSetUpForSerialWireOutput)
{
    const evx_testing::log_recorder recorder(PLATFORM_LOG_TARGET_ACCESS);
    ASSERT_EQ(Open(), kIpOk);
    std::vector<std::string> expected = {mem_read_line(kPage, kLsr, 0x3), mem_write_line(kPage, kLar, 0xC5ACCE55),
                                         mem_read_line(kPage, kLsr, 0x1), mem_read_line(kPage, kDevType, 0x11)};
    expected.insert(expected.end(), kSetUpWrites.begin(), kSetUpWrites.end());
    EXPECT_EQ(cells.Log(), expected);
    EXPECT_THAT(AccessedRegisters(recorder, kSwoBase),
                ElementsAre("SWO_READ_LOCKSTAT LSR 0xFB4", "SWO_WRITE_LOCKACC LAR 0xFB0", "SWO_READ_LOCKSTAT LSR 0xFB4",
                            "SWO_READ_DEVTYPE DEVTYPE 0xFCC", "SWO_WRITE_TEST_MODE Current_test_pattern_mode 0x204",
                            "SWO_WRITE_FFCR FFCR 0x304", "SWO_WRITE_ACPR Asynchronous 0x10",
                            "SWO_WRITE_SPPR Selected 0xF0", "SWO_WRITE_CSPSR Current_port_size 0x4"));
}

TEST_F(Swo, AnUnlockedUnitGetsNoKey)
{
    for (const auto lock : {CoreSightCellModel::Lock::Open, CoreSightCellModel::Lock::NotImplemented}) {
        unit.SetLock(lock);
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(Open(), kIpOk);
        EXPECT_EQ(cells.Writes(mark), kSetUpWrites);
        SWO_close(handle);
        handle = nullptr;
    }
}

// Whatever fails leaves no handle and no block (the leak check sees it).
TEST(SwoOpen, ALockedOrForeignUnitAndEachFailedAccessGiveTheirCodes)
{
    const struct {
        const char* what;
        uint32_t devType;
        bool staysLocked;
        // The n-th adapter call fails; 0 none.
        uint64_t failedCall;
        int result;
    } cases[] = {
        {"DEVTYPE 0x11", 0x11, false, 0, kIpOk},
        {"DEVTYPE 0xFF11", 0xFF11, false, 0, kIpOk},
        {"DEVTYPE 0x13", 0x13, false, 0, kIpIdentityMismatch},
        {"stays locked", 0x11, true, 0, kIpLocked},
        {"LSR", 0x11, false, 1, kIpReadFailure},
        {"LAR", 0x11, false, 2, kIpWriteFailure},
        {"LSR after the key", 0x11, false, 3, kIpReadFailure},
        {"DEVTYPE", 0x11, false, 4, kIpReadFailure},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        TpiuModel unit(kProcessor, kPage, kSwoBase);
        unit.SetWord(CoreSightCellModel::kDevType, row.devType);
        if (row.staysLocked) {
            unit.SetLock(CoreSightCellModel::Lock::StaysLocked);
        }
        if (row.failedCall != 0) {
            ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultNthCall, row.failedCall, nullptr,
                                                       IpTesting::kModelFault));
        }
        IpTargetAccess_t record = cells.Record(kSwoBase);
        IpTargetAccess_t* access = &record;
        auto* handle = reinterpret_cast<SwoState_t*>(&record);
        EXPECT_EQ(SWO_open(&access, &handle), row.result) << row.what;
        EXPECT_EQ(handle != nullptr, row.result == kIpOk) << row.what;
        const std::vector<std::string> writes = cells.Writes();
        EXPECT_EQ(std::find(writes.begin(), writes.end(), kSetUpWrites.back()) != writes.end(), row.result == kIpOk)
            << row.what << ": set up only after the checks";
        SWO_close(handle);
    }
}

// The set-up writes' results are not taken: each failing in turn, the
// others are still made and the open succeeds.
TEST(SwoOpen, AFailedSetUpWriteDoesNotFailTheOpen)
{
    for (std::size_t failed = 0; failed < kSetUpWrites.size(); ++failed) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        TpiuModel unit(kProcessor, kPage, kSwoBase);
        unit.SetLock(CoreSightCellModel::Lock::Open);
        // LSR, DEVTYPE, then the writes.
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultNthCall, 3 + failed, nullptr,
                                                   IpTesting::kModelFault));
        IpTargetAccess_t record = cells.Record(kSwoBase);
        IpTargetAccess_t* access = &record;
        SwoState_t* handle = nullptr;
        EXPECT_EQ(SWO_open(&access, &handle), kIpOk) << failed;
        EXPECT_EQ(cells.Writes().size(), kSetUpWrites.size()) << failed;
        SWO_close(handle);
    }
}

TEST_F(Swo, PrescalerAndFormatterKeepTheOtherBits)
{
    ASSERT_EQ(Open(), kIpOk);
    unit.SetWord(TpiuModel::kFfcr, 0x103);
    std::size_t mark = cells.Mark();
    SWO_set_formatter(handle, 0);
    SWO_set_prescaler(handle, 8191);
    EXPECT_THAT(cells.Writes(mark),
                ElementsAre(mem_write_line(kPage, kFfcr, 0x100), mem_write_line(kPage, kSwoBase + 0x010, 8191)));

    SWO_set_formatter(handle, 0x2);
    EXPECT_EQ(unit.Word(TpiuModel::kFfcr), 0x102u);

    unit.FailReads(TpiuModel::kFfcr);
    mark = cells.Mark();
    SWO_set_formatter(handle, 0);
    EXPECT_THAT(cells.Writes(mark), IsEmpty()) << "nothing written after a failed read";
}

TEST_F(Swo, ANullOrForeignHandleIsRefused)
{
    IpTargetAccess_t* noRecord = nullptr;
    EXPECT_EQ(SWO_open(nullptr, &handle), kIpBadParameter);
    EXPECT_EQ(SWO_open(&noRecord, &handle), kIpBadParameter);
    IpTargetAccess_t* access = &record;
    EXPECT_EQ(SWO_open(&access, nullptr), kIpBadParameter);

    uint32_t foreign[8] = {0x22};
    for (SwoState_t* bad : {static_cast<SwoState_t*>(nullptr), reinterpret_cast<SwoState_t*>(foreign)}) {
        EXPECT_EQ(SWO_flush(bad), kIpBadParameter);
        SWO_set_prescaler(bad, 1);
        SWO_set_formatter(bad, 0);
        SWO_close(bad);
    }
    EXPECT_EQ(foreign[0], 0x22u) << "a block of another kind is not touched";
    EXPECT_THAT(cells.Log(), IsEmpty());
}

// The formatter status answers the queued values: the unit is plain memory
// that reads as an unlocked trace port.
class SwoFlush : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.core.ready());
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kProcessor, kPage, kDevType, 0x11));
        IpTargetAccess_t record = cells.Record(kSwoBase);
        IpTargetAccess_t* access = &record;
        ASSERT_EQ(SWO_open(&access, &handle), kIpOk);
        // Formatter bypassed, trigger on trigger-in.
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kProcessor, kPage, kFfcr, 0x100));
    }
    void TearDown() override { SWO_close(handle); }

    SimulatedCells cells;
    SwoState_t* handle = nullptr;
};

TEST_F(SwoFlush, ItEndsWhenFlushInProgressClears)
{
    const uint32_t statuses[] = {0x1, 0x3, 0x2};
    ASSERT_TRUE(EmuTgtLinkTesting::QueueReads(kProcessor, kPage, kFfsr, statuses, 3));
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(SWO_flush(handle), kIpOk);
    EXPECT_THAT(cells.Log(mark), ElementsAre(mem_read_line(kPage, kFfcr, 0x100), mem_write_line(kPage, kFfcr, 0x140),
                                             mem_read_line(kPage, kFfsr, 0x1), mem_read_line(kPage, kFfsr, 0x3),
                                             mem_read_line(kPage, kFfsr, 0x2)));
}

TEST_F(SwoFlush, AFlushThatNeverEndsGivesThreeAfterAHundredReads)
{
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(kProcessor, kPage, kFfsr, 0x1));
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(SWO_flush(handle), kIpNotProgrammed);
    EXPECT_EQ(ReadsOf(cells.Log(mark), kFfsr), 100u);
}

TEST_F(SwoFlush, AFailedAccessGivesItsCode)
{
    const struct {
        const char* what;
        // The n-th adapter call of the flush fails.
        uint64_t failedCall;
        int result;
    } cases[] = {{"FFCR read", 1, kIpReadFailure}, {"FFCR write", 2, kIpWriteFailure}, {"second FFSR read", 4, kIpReadFailure}};
    for (const auto& row : cases) {
        const uint32_t inProgress[] = {0x1};
        ASSERT_TRUE(EmuTgtLinkTesting::QueueReads(kProcessor, kPage, kFfsr, inProgress, 1));
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultNthCall, row.failedCall, nullptr,
                                                   IpTesting::kModelFault));
        EXPECT_EQ(SWO_flush(handle), row.result) << row.what;
    }
}

}  // namespace
