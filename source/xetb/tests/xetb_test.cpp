/*
 * Runs the XETB driver against a simulated buffer of 4096 words and checks results, register
 * contents and the exact log of accesses. Tests set model registers directly to create a state,
 * take a mark in the log, call the driver and compare what was logged since. The model can also
 * delay the capture bit, fail chosen reads or writes and fill its RAM with counting words, which
 * makes polling, error paths and the order of words read visible. The fixture owns the handle and
 * closes it after each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "evx_testing/log_recorder.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_identity.h"
#include "ip_testing/tbr_model.h"
#include "ip_testing/xetb_model.h"
#include "xetb.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::CountingWords;
using IpTesting::XetbModel;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Turns a cell offset into the full address that the log lines show.
constexpr uint64_t Register(uint32_t offset)
{
    return kCellBase + offset;
}

// Declaration order matters: record is built from cells and access points at record. The model's
// last argument is its depth in words, which the driver finds in RDP.
class Xetb : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    // A null handle is fine here: close answers kIpBadParameter, and the result is ignored. Tests
    // that close by themselves set handle to null for that reason.
    void TearDown() override { XETB_close(handle); }

    // A failed assertion in a helper leaves only the helper; the test body would go on.
    void Open() { ASSERT_EQ(XETB_open(&access, &handle), kIpOk); }

    SimulatedCells cells;
    XetbModel buffer{kProcessor, kPage, kCellBase, kXetbPartNumber, 4096};
    IpTargetAccess_t record = cells.Record();
    IpTargetAccess_t* access = &record;
    XetbState_t* handle = nullptr;
};

TEST_F(Xetb, OpenChecksTheIdentityAndReadsTheDepth)
{
    Open();
    // The exact list also shows that open writes nothing and that the depth is read last, after
    // the identity.
    EXPECT_THAT(cells.Log(),
                ElementsAre(mem_read_line(kPage, Register(XetbModel::kDevType), 0x21),
                            mem_read_line(kPage, Register(XetbModel::kPid0), kXetbPartNumber & 0xFF),
                            mem_read_line(kPage, Register(XetbModel::kPid1), kXetbPartNumber >> 8),
                            mem_read_line(kPage, Register(XetbModel::kRdp), 4096)));
    uint32_t words = 0;
    ASSERT_EQ(XETB_get_size(handle, &words), kIpOk);
    EXPECT_EQ(words, 4096u);
}

TEST_F(Xetb, OpenFailuresLeaveNoHandle)
{
    // Each row spoils one register of an otherwise good model, so the result can be traced to that
    // register alone.
    const struct {
        const char* reason;
        void (*set)(XetbModel& model);
        int result;
    } cases[] = {
        {"a router", [](XetbModel& model) { model.SetWord(XetbModel::kDevType, 0x22); }, kIpIdentityMismatch},
        {"PID0", [](XetbModel& model) { model.SetWord(XetbModel::kPid0, (kXetbPartNumber + 1) & 0xFF); },
         kIpIdentityMismatch},
        {"PID1", [](XetbModel& model) { model.SetWord(XetbModel::kPid1, (kXetbPartNumber >> 8) ^ 1); },
         kIpIdentityMismatch},
        {"DEVTYPE read", [](XetbModel& model) { model.FailReads(XetbModel::kDevType); }, kIpReadFailure},
        {"RDP read", [](XetbModel& model) { model.FailReads(XetbModel::kRdp); }, kIpReadFailure},
    };
    uint64_t base = kCellBase;
    for (const auto& row : cases) {
        // A base of its own for each row keeps its model clear of the fixture's buffer and of the
        // other rows.
        base += 0x1000;
        XetbModel other{kProcessor, kPage, base, kXetbPartNumber};
        row.set(other);
        IpTargetAccess_t otherRecord = cells.Record(base);
        IpTargetAccess_t* otherAccess = &otherRecord;
        EXPECT_EQ(XETB_open(&otherAccess, &handle), row.result) << row.reason;
        // The output must stay as it was, since it is written only on success.
        EXPECT_EQ(handle, nullptr) << row.reason;
    }
    // The upper bits of the identification words are not the part number.
    buffer.SetWord(XetbModel::kDevType, 0x4A21);
    buffer.SetWord(XetbModel::kPid1, 0xB0 | (kXetbPartNumber >> 8));
    // The fixture's own buffer still opens: 0x4A21 counts as 0x21, and the 0xB0 in PID1 is masked
    // away.
    Open();
}

TEST_F(Xetb, BadHandlesAndNullBuffersGiveTwo)
{
    Open();
    XetbStatus_t status{};
    uint32_t words = 0;
    uint32_t data[4];
    const XetbConfig_t config = kXetbDefaultConfig;
    // Real memory that does not start with the driver's tag, so the tag check has something to
    // read and must refuse it.
    auto* other = reinterpret_cast<XetbState_t*>(&record);
    for (XetbState_t* bad : {static_cast<XetbState_t*>(nullptr), other}) {
        // Close must refuse before it frees: the second bad handle is a fixture member, not a heap
        // block.
        EXPECT_EQ(XETB_close(bad), kIpBadParameter);
        EXPECT_EQ(XETB_get_size(bad, &words), kIpBadParameter);
        EXPECT_EQ(XETB_configure(bad, &config), kIpBadParameter);
        EXPECT_EQ(XETB_enable(bad), kIpBadParameter);
        EXPECT_EQ(XETB_disable(bad), kIpBadParameter);
        EXPECT_EQ(XETB_reset(bad), kIpBadParameter);
        EXPECT_EQ(XETB_restart(bad), kIpBadParameter);
        EXPECT_EQ(XETB_status(bad, &status, &words), kIpBadParameter);
        EXPECT_EQ(XETB_read(bad, 4, data, &words), kIpBadParameter);
    }
    EXPECT_EQ(XETB_get_size(handle, nullptr), kIpBadParameter);
    EXPECT_EQ(XETB_status(handle, nullptr, &words), kIpBadParameter);
    EXPECT_EQ(XETB_read(handle, 4, nullptr, &words), kIpBadParameter);
    EXPECT_EQ(XETB_read(handle, 4, data, nullptr), kIpBadParameter);
    IpTargetAccess_t* noRecord = nullptr;
    // These failing opens do not write handle, so the open one is still there for TearDown to
    // close.
    EXPECT_EQ(XETB_open(&noRecord, &handle), kIpBadParameter);
    EXPECT_EQ(XETB_open(nullptr, &handle), kIpBadParameter);
    EXPECT_EQ(XETB_open(&access, nullptr), kIpBadParameter);
}

TEST_F(Xetb, ConfigureWritesTheTriggerCountAndTheFormatter)
{
    Open();
    // Expected register values for a depth of 4096: 4096 / 2 = 2048 and 4096 - 100 = 3996.
    const struct {
        int mode;
        uint8_t stopOnFlush;
        uint32_t trg;
        uint32_t ffcr;
    } cases[] = {
        {kXetbTriggerAbout, 1, 2048, 0x1000},
        {kXetbTriggerAfter, 1, 3996, 0x1000},
        {kXetbTriggerBefore, 0, 8, 0},
        {kXetbTriggerNone, 1, 0, 0x1000},
    };
    for (const auto& row : cases) {
        // stop_when_full is 1 and timode 0 in each row; neither leads to an access in the expected
        // log.
        const XetbConfig_t config = {row.mode, 1, row.stopOnFlush, 0};
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(XETB_configure(handle, &config), kIpOk) << row.mode;
        // Capture is already off, so CTL is read once and not written; then TRG comes before FFCR.
        EXPECT_THAT(cells.Log(mark), ElementsAre(mem_read_line(kPage, Register(XetbModel::kCtl), 0),
                                                 mem_write_line(kPage, Register(XetbModel::kTrg), row.trg),
                                                 mem_write_line(kPage, Register(XetbModel::kFfcr), row.ffcr)))
            << row.mode;
    }
    // A null record programs the kept one again.
    buffer.SetWord(XetbModel::kTrg, 7);
    // The kept record is the last row's, with no trigger, so TRG goes from 7 back to 0.
    ASSERT_EQ(XETB_configure(handle, nullptr), kIpOk);
    EXPECT_EQ(buffer.Word(XetbModel::kTrg), 0u);

    // With 64 words, 64 - 100 would wrap to 0xFFFFFFDC in unsigned arithmetic; the driver has to
    // write 0 instead.
    XetbModel small{kProcessor, kPage, kCellBase + 0x1000, kXetbPartNumber, 64};
    IpTargetAccess_t smallRecord = cells.Record(kCellBase + 0x1000);
    IpTargetAccess_t* smallAccess = &smallRecord;
    XetbState_t* smallHandle = nullptr;
    ASSERT_EQ(XETB_open(&smallAccess, &smallHandle), kIpOk);
    const XetbConfig_t after = {kXetbTriggerAfter, 0, 1, 1};
    // A value other than 0, so that the 0 expected below can only come from configure.
    small.SetWord(XetbModel::kTrg, 7);
    ASSERT_EQ(XETB_configure(smallHandle, &after), kIpOk);
    EXPECT_EQ(small.Word(XetbModel::kTrg), 0u) << "no room before the trigger in a RAM under 100 words";
    // TearDown knows only the fixture's handle, so this one is closed here.
    XETB_close(smallHandle);
}

TEST_F(Xetb, ResetTurnsCaptureOffWritesTctlAndProgramsAgain)
{
    Open();
    const XetbConfig_t config = {kXetbTriggerAbout, 0, 1, 1};
    ASSERT_EQ(XETB_configure(handle, &config), kIpOk);
    // Switches capture on directly in the model, so that the reset has something to turn off.
    buffer.SetWord(XetbModel::kCtl, 1);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(XETB_reset(handle), kIpOk);
    // CTL is written once only: when the kept record is programmed again, capture is found off
    // already.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, Register(XetbModel::kCtl), 0),
                                                mem_write_line(kPage, Register(XetbModel::kTctl), 4),
                                                mem_write_line(kPage, Register(XetbModel::kTrg), 2048),
                                                mem_write_line(kPage, Register(XetbModel::kFfcr), 0x1000)));
}

TEST_F(Xetb, ResetBeforeAnyConfigureProgramsTheDefaults)
{
    Open();
    // A leftover that must be overwritten: the default configuration has no trigger and stops on a
    // flush.
    buffer.SetWord(XetbModel::kTrg, 9);
    ASSERT_EQ(XETB_reset(handle), kIpOk);
    EXPECT_EQ(buffer.Word(XetbModel::kTrg), 0u);
    EXPECT_EQ(buffer.Word(XetbModel::kFfcr), 0x1000u);
}

TEST_F(Xetb, RestartRewindsTheWritePointerOnly)
{
    Open();
    buffer.SetWord(XetbModel::kRwp, 300);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(XETB_restart(handle), kIpOk);
    // The whole log is one line, so the restart neither reads a register nor touches capture.
    EXPECT_THAT(cells.Log(mark), ElementsAre(mem_write_line(kPage, Register(XetbModel::kRwp), 0)));
}

TEST_F(Xetb, EnableAndDisableWaitForTheCaptureBit)
{
    Open();
    // The model now lets the bit follow only after some CTL reads, so the driver succeeds only if
    // it polls.
    buffer.SetEnableReads(3);
    ASSERT_EQ(XETB_enable(handle), kIpOk);
    EXPECT_EQ(buffer.Ctl() & 1, 1u);
    ASSERT_EQ(XETB_disable(handle), kIpOk);
    EXPECT_EQ(buffer.Ctl() & 1, 0u);

    // A disabled buffer is left alone.
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(XETB_disable(handle), kIpOk);
    EXPECT_THAT(cells.Writes(mark), IsEmpty());
}

TEST_F(Xetb, ABitThatNeverFollowsTimesOutAfterAThousandReads)
{
    Open();
    buffer.SetEnableReads(XetbModel::kNever);
    // The read counter is taken before and after, because the number of polls is what is being
    // tested.
    unsigned before = buffer.CtlReads();
    EXPECT_EQ(XETB_enable(handle), kIpNotProgrammed);
    // Capture off finds it off, the enable reads CTL once, then polls.
    EXPECT_EQ(buffer.CtlReads() - before, 2u + 1000u);

    // The bit is now stuck at 1, the opposite case: disable writes 0 and never sees it.
    buffer.SetWord(XetbModel::kCtl, 1);
    before = buffer.CtlReads();
    EXPECT_EQ(XETB_disable(handle), kIpNotProgrammed);
    // One read fewer than for enable: the value that showed capture on is handed straight to the
    // polling step.
    EXPECT_EQ(buffer.CtlReads() - before, 1u + 1000u);
    const XetbConfig_t config = kXetbDefaultConfig;
    EXPECT_EQ(XETB_configure(handle, &config), kIpNotProgrammed) << "configure turns capture off first";

    // Takes the delay away, so that the failing write alone decides the next result.
    buffer.SetEnableReads(0);
    buffer.FailWrites(XetbModel::kCtl);
    EXPECT_EQ(XETB_disable(handle), kIpNotProgrammed) << "a failed write";
    // The write still fails too, but disable reads CTL first, so the read failure is what comes
    // back.
    buffer.FailReads(XetbModel::kCtl);
    EXPECT_EQ(XETB_disable(handle), kIpReadFailure);
}

TEST_F(Xetb, StatusFlagsAndWordsHeld)
{
    Open();
    buffer.SetWord(XetbModel::kCtl, 1);
    buffer.SetWord(XetbModel::kFfsr, 0x2);
    buffer.SetSts(XetbModel::kTriggered | XetbModel::kAcquisitionComplete);
    buffer.SetWord(XetbModel::kRwp, 123);
    XetbStatus_t status{};
    uint32_t words = 0;
    ASSERT_EQ(XETB_status(handle, &status, &words), kIpOk);
    // In enum order: capture on, no flush in progress, formatter stopped (FFSR 0x2), acquisition
    // complete, triggered, RAM not full.
    EXPECT_THAT(status.flags, ElementsAre(1, 0, 1, 1, 1, 0));
    EXPECT_EQ(words, 123u);

    buffer.SetWord(XetbModel::kCtl, 0);
    buffer.SetWord(XetbModel::kFfsr, 0x1);
    buffer.SetSts(XetbModel::kRamFull);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(XETB_status(handle, &status, &words), kIpOk);
    // FFSR 0x1 now sets the flush flag, and STS sets only the last flag.
    EXPECT_THAT(status.flags, ElementsAre(0, 1, 0, 0, 0, 1));
    EXPECT_EQ(words, 4096u) << "a full RAM holds all of it";
    // RWP still holds 123 in the model; the three accesses are CTL, STS and FFSR.
    EXPECT_EQ(cells.Log(mark).size(), 3u) << "no RWP read";
    ASSERT_EQ(XETB_status(handle, &status, nullptr), kIpOk);

    buffer.FailReads(XetbModel::kSts);
    EXPECT_EQ(XETB_status(handle, &status, &words), kIpReadFailure);
}

TEST_F(Xetb, AFullRamIsReadFromTheWritePointerOnAndRewound)
{
    Open();
    // 4196 words into a RAM of 4096: the last 100 overwrite words 0 to 99 and leave RWP at 100,
    // now the oldest word.
    buffer.Fill(CountingWords(4096 + 100, 0x10000));
    ASSERT_EQ(buffer.Word(XetbModel::kRwp), 100u);
    // Eight places more than the RAM holds, filled with a marker that shows up any word written
    // past the depth.
    std::vector<uint32_t> words(4096 + 8, 0xEEEEEEEE);
    uint32_t read = 0;
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(XETB_read(handle, static_cast<uint32_t>(words.size()), words.data(), &read), kIpOk);
    ASSERT_EQ(read, 4096u);
    // The RAM holds 0x10000 + 100 ... + 4095 from word 100 on, then the
    // wrapped 0x10000 + 4096 ... + 4195 in words 0 to 99.
    EXPECT_EQ(words[0], 0x10000u + 100);
    EXPECT_EQ(words[3995], 0x10000u + 4095) << "the last RAM word";
    EXPECT_EQ(words[3996], 0x10000u + 4096) << "then word 0";
    EXPECT_EQ(words[4095], 0x10000u + 4195);
    // The count asked for was 4104, but the driver stops at the depth and leaves the marker alone.
    EXPECT_EQ(words[4096], 0xEEEEEEEEu);
    // RRP is set to the oldest word, then rewound once after RAM word 4095; no other register is
    // written.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, Register(XetbModel::kRrp), 100),
                                                mem_write_line(kPage, Register(XetbModel::kRrp), 0)));
}

TEST_F(Xetb, ARamNotFullIsReadFromWordZeroUpToTheCount)
{
    Open();
    // A stale read pointer, which the driver must replace with 0 before it reads.
    buffer.SetWord(XetbModel::kRrp, 77);
    buffer.Fill(CountingWords(10, 0x500));
    std::vector<uint32_t> words(10);
    uint32_t read = 0;
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(XETB_read(handle, 6, words.data(), &read), kIpOk);
    ASSERT_EQ(read, 6u);
    EXPECT_THAT(std::vector<uint32_t>(words.begin(), words.begin() + 6),
                ElementsAreArray(CountingWords(6, 0x500)));
    // No rewind follows, since six words do not reach the end of the RAM.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, Register(XetbModel::kRrp), 0)));

    // Starts at word 0 again rather than after the six words already read, so all 10 are returned.
    ASSERT_EQ(XETB_read(handle, 100, words.data(), &read), kIpOk);
    EXPECT_EQ(read, 10u) << "no more than the buffer holds";

    buffer.FailReads(XetbModel::kRrd);
    EXPECT_EQ(XETB_read(handle, 100, words.data(), &read), kIpReadFailure);
    // The first RRD read fails, so the count is set to 0 and does not keep the earlier 10.
    EXPECT_EQ(read, 0u);
}

TEST_F(Xetb, ReadTurnsCaptureOffFirst)
{
    Open();
    // Capture is on when the read starts; the check at the end shows that it was turned off and
    // stays off.
    buffer.SetWord(XetbModel::kCtl, 1);
    buffer.Fill(CountingWords(2));
    uint32_t words[2];
    uint32_t read = 0;
    ASSERT_EQ(XETB_read(handle, 2, words, &read), kIpOk);
    EXPECT_EQ(buffer.Ctl() & 1, 0u);
}

TEST_F(Xetb, LogRecords)
{
    // Only exit and error records are compared, so the entry records of the calls do not appear in
    // the expected list.
    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_EXIT | PLATFORM_LOG_ERROR);
    Open();
    const XetbConfig_t config = kXetbDefaultConfig;
    ASSERT_EQ(XETB_configure(handle, &config), kIpOk);
    ASSERT_EQ(XETB_restart(handle), kIpOk);
    ASSERT_EQ(XETB_enable(handle), kIpOk);
    XetbStatus_t status{};
    uint32_t words = 0;
    ASSERT_EQ(XETB_status(handle, &status, &words), kIpOk);
    ASSERT_EQ(XETB_disable(handle), kIpOk);
    // Three words in the RAM give the counts in the second status record and in the read record.
    buffer.Fill(CountingWords(3));
    ASSERT_EQ(XETB_status(handle, &status, &words), kIpOk);
    uint32_t data[4];
    ASSERT_EQ(XETB_read(handle, 4, data, &words), kIpOk);
    ASSERT_EQ(XETB_reset(handle), kIpOk);
    // From here on calls fail on purpose, to check that the failure text carries the result code.
    buffer.FailWrites(XetbModel::kRwp);
    EXPECT_EQ(XETB_restart(handle), kIpWriteFailure);
    buffer.FailReads(XetbModel::kRrd);
    EXPECT_EQ(XETB_read(handle, 4, data, &words), kIpReadFailure);
    // The pointer differs from run to run, so both expected texts are built here, while the handle
    // is still open.
    char opened[64];
    std::snprintf(opened, sizeof opened, "Opened XETB. Returning handle %p", static_cast<void*>(handle));
    char closed[64];
    std::snprintf(closed, sizeof closed, "Closed XETB handle %p", static_cast<void*>(handle));
    XETB_close(handle);
    // Keeps TearDown from closing the block twice, and the failing open below leaves it null.
    handle = nullptr;

    XetbModel wrong{kProcessor, kPage, kCellBase + 0x1000, kXetbPartNumber + 1};
    IpTargetAccess_t wrongRecord = cells.Record(kCellBase + 0x1000);
    IpTargetAccess_t* wrongAccess = &wrongRecord;
    EXPECT_EQ(XETB_open(&wrongAccess, &handle), kIpIdentityMismatch);

    // The leading number is the record's level, 8 for an exit and 1 for an error. A failed open
    // leaves an error record and no exit record, so the list ends with it.
    EXPECT_THAT(recorder.lines(PLATFORM_LOG_FUNCTION_EXIT | PLATFORM_LOG_ERROR),
                ElementsAre(std::string("8 XETB_open: ") + opened, "8 XETB_configure: Configured XETB",
                            "8 XETB_restart: Restarted XETB", "8 XETB_enable: Enabled XETB",
                            "8 XETB_status: XETB Enabled", "8 XETB_disable: Disabled XETB",
                            "8 XETB_status: XETB Disabled: 3 words available", "8 XETB_read: Read 3 words from XETB",
                            "8 XETB_reset: Reset XETB", "8 XETB_restart: Error restarting XETB: 5",
                            "8 XETB_read: Error reading from XETB: 4", std::string("8 XETB_close: ") + closed,
                            "1 XETB_open: Error opening XETB: 1"));
}

}  // namespace
