/*
 * Runs the router driver's TBR_ functions against a simulated router and checks three things: the
 * results, the model's registers afterwards, and the target traffic that was logged. A test
 * usually opens a handle, puts the model into a state with SetWord, SetStat or Capture, takes a
 * mark in the log, makes the call and looks at what came after the mark. The table tests build a
 * new target and model for each row where the RAM size or the claim has to differ. The by-name
 * fixture attaches the same model under a name as well, so both access paths can be compared on
 * one set of registers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "evx_testing/log_recorder.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_identity.h"
#include "ip_testing/tbr_model.h"
#include "tbr.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_write_line;
using IpTesting::CountingWords;
using IpTesting::TbrModel;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The router the session knows by name.
constexpr const char* kNamedRouter = "IpCells/Tbr_0";

constexpr uint32_t kCtrlEnable = 1;

// Matches anywhere in a line, so a short text covers several registers: IRQ finds IRQSTATUS as
// well as both IRQENABLE names.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class Tbr : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can take the simulated
    // core as ready.
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    // Runs after each test, also when nothing was opened. A test that closes the handle itself
    // must set it to null, or the block would be closed twice.
    void TearDown() override { TBR_close(handle); }

    // Only the local pointer ends with this call; the record it points to is a member and outlives
    // the open.
    int Open()
    {
        IpTargetAccess_t* access = &record;
        return TBR_open(&access, &handle);
    }

    // Declared before record, which is made from it: members are built in declaration order.
    SimulatedCells cells;
    // RAM size code 3 gives (2 << 3) << 8 = 4096 words, the size the expected counts below rest
    // on.
    TbrModel router{kProcessor, kPage, kCellBase, kTbrPartNumber, 3};
    IpTargetAccess_t record = cells.Record();
    TbrState_t* handle = nullptr;
};

// Each row gets its own target, because the claim tags and the size code must be in place before
// the open.
TEST(TbrOpen, ClaimIdentityAndBufferSize)
{
    const struct {
        const char* name;
        uint32_t claimedTags;
        uint32_t devType;
        uint32_t ramSizeCode;
        int result;
        // Compared only in rows that open; the others hold 0 as a filler.
        uint32_t bufferWords;
        uint32_t tagsAfter;
    } cases[] = {
        {"free", 0x0, 0x21, 3, kIpOk, 4096, 0xF},
        {"left claimed by this debugger", 0xF, 0x21, 3, kIpOk, 4096, 0xF},
        {"another owner", 0x3, 0x21, 3, kIpOwnership, 0, 0x3},
        {"not a router", 0x0, 0x22, 3, kIpIdentityMismatch, 0, 0x0},
        {"no RAM size", 0x0, 0x21, 0, kIpOk, 0, 0xF},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        TbrModel router(kProcessor, kPage, kCellBase, kTbrPartNumber, row.ramSizeCode);
        router.SetClaimTags(row.claimedTags);
        router.SetWord(TbrModel::kDevType, row.devType);
        IpTargetAccess_t record = cells.Record();
        IpTargetAccess_t* access = &record;
        TbrState_t* handle = nullptr;
        EXPECT_EQ(TBR_open(&access, &handle), row.result) << row.name;
        EXPECT_EQ(router.ClaimTags(), row.tagsAfter) << row.name;
        const std::vector<std::string> writes = cells.Writes();
        const bool claimSetWritten =
            std::find(writes.begin(), writes.end(), mem_write_line(kPage, kCellBase + TbrModel::kClaimSet, 0xF)) !=
            writes.end();
        // The identity mismatch row expects the claim write too, yet ends with tags 0x0: an open
        // that fails after claiming has to give the claim back. Only the ownership row must leave
        // the tags unwritten.
        EXPECT_EQ(claimSetWritten, row.result != kIpOwnership) << row.name;
        // A start value that no row expects, so a call that answers kIpOk without writing the size
        // is noticed.
        uint32_t words = 0xDEAD;
        if (row.result == kIpOk) {
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(TBR_get_buffer_size(handle, &words), kIpOk);
            EXPECT_EQ(words, row.bufferWords) << row.name;
        } else {
            EXPECT_EQ(handle, nullptr) << row.name;
        }
        TBR_close(handle);
    }
}

TEST_F(Tbr, BadHandlesAndNullOutputsGiveTwo)
{
    ASSERT_EQ(Open(), kIpOk);
    TbrStatus_t status{};
    uint32_t words = 0;
    uint32_t buffer[4];
    // A non-null pointer to memory that TBR_open never handed out, so the refusal cannot come from
    // a null check alone.
    auto* other = reinterpret_cast<TbrState_t*>(&record);
    for (TbrState_t* bad : {static_cast<TbrState_t*>(nullptr), other}) {
        EXPECT_EQ(TBR_configure(bad, nullptr), kIpBadParameter);
        EXPECT_EQ(TBR_enable(bad), kIpBadParameter);
        EXPECT_EQ(TBR_disable(bad), kIpBadParameter);
        EXPECT_EQ(TBR_reset(bad), kIpBadParameter);
        EXPECT_EQ(TBR_flush(bad, 0), kIpBadParameter);
        EXPECT_EQ(TBR_set_write_pointer(bad, 0), kIpBadParameter);
        EXPECT_EQ(TBR_get_status(bad, &status, &words), kIpBadParameter);
        EXPECT_EQ(TBR_get_buffer_size(bad, &words), kIpBadParameter);
        EXPECT_EQ(TBR_read_buffer(bad, 4, buffer, &words), kIpBadParameter);
        // Must free nothing: one pointer is null and the other is the fixture's own member, which
        // did not come from the heap.
        TBR_close(bad);
    }
    // The handle is good from here on, so these refusals come from the null outputs.
    EXPECT_EQ(TBR_get_buffer_size(handle, nullptr), kIpBadParameter);
    EXPECT_EQ(TBR_get_status(handle, nullptr, &words), kIpBadParameter);
    EXPECT_EQ(TBR_read_buffer(handle, 4, nullptr, &words), kIpBadParameter);
    EXPECT_EQ(TBR_read_buffer(handle, 4, buffer, nullptr), kIpBadParameter);
    IpTargetAccess_t* access = nullptr;
    EXPECT_EQ(TBR_open(&access, &handle), kIpBadParameter);
    EXPECT_EQ(TBR_open(nullptr, &handle), kIpBadParameter);
}

TEST_F(Tbr, CloseGivesTheClaimBack)
{
    ASSERT_EQ(Open(), kIpOk);
    EXPECT_EQ(router.ClaimTags(), 0xFu);
    TBR_close(handle);
    // Keeps TearDown from closing the freed block again.
    handle = nullptr;
    EXPECT_EQ(router.ClaimTags(), 0u);
}

TEST_F(Tbr, ProgrammingFollowsTheRecord)
{
    const struct {
        const char* name;
        TbrConfig_t config;
        uint32_t ramSizeCode;
        uint32_t opctrl;
        // In the rows with size code 3, trigger before, about and after give 8, 512 and 924. The
        // record that gives 924 gives 0 with size code 0, where the buffer has no words.
        uint32_t trgcnt;
        // The second row's 0xFF and 0x7FF come out as 0x7F and 0x3FF: the upper field keeps 7 bits
        // and the lower one 10.
        uint32_t seqcntl;
        uint32_t ctrl;
        // The draining row's 0x1AB and 0x1CD are cut to their low bytes and joined as 0xABCD.
        uint32_t outlvl;  // written in mode 1 only
    } cases[] = {
        {"defaults", kTbrDefaultConfig, 3, 0x1023, 0, (111u << 16) | 16, 0, 0},
        {"trigger before, stop on full, inputs",
         {0, 1, 3, 1, 1, 1, 0, 16, 0xFF, 0x7FF, 0, 1, 1, 0, 63}, 3, 0xA711, 8, (0x7Fu << 16) | 0x3FF, 8, 0},
        {"trigger about", {0, 0, 0, 2, 0, 0, 0, 16, 0, 0, 1, 0, 0, 0, 0}, 3, 0x203, 512, 0, 0, 0},
        {"trigger after", {0, 2, 1, 3, 0, 0, 1, 16, 111, 16, 1, 0, 0, 0, 63}, 3, 0x1223, 924, (111u << 16) | 16, 0, 0},
        {"trigger after on a small buffer", {0, 2, 1, 3, 0, 0, 1, 16, 111, 16, 1, 0, 0, 0, 63}, 0, 0x1223, 0,
         (111u << 16) | 16, 0, 0},
        {"draining mode", {1, 2, 1, 0, 0, 0, 1, 16, 111, 16, 1, 0, 1, 0x1AB, 0x1CD}, 3, 0x1023, 0, (111u << 16) | 16,
         2, 0xABCD},
    };
    for (const auto& row : cases) {
        // These locals hide the fixture's members of the same names, whose router is fixed at size
        // code 3; the fixture's own handle stays null.
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        TbrModel router(kProcessor, kPage, kCellBase, kTbrPartNumber, row.ramSizeCode);
        IpTargetAccess_t record = cells.Record();
        IpTargetAccess_t* access = &record;
        TbrState_t* handle = nullptr;
        ASSERT_EQ(TBR_open(&access, &handle), kIpOk);
        // Cleared after the open, so a 0 found later shows that TBR_configure left the register
        // alone.
        router.SetWord(TbrModel::kOutLvl, 0);
        EXPECT_EQ(TBR_configure(handle, &row.config), kIpOk) << row.name;
        EXPECT_EQ(router.OpCtrl(), row.opctrl) << row.name;
        EXPECT_EQ(router.Word(TbrModel::kTrgCnt), row.trgcnt) << row.name;
        EXPECT_EQ(router.Word(TbrModel::kSeqCntl), row.seqcntl) << row.name;
        EXPECT_EQ(router.Ctrl(), row.ctrl) << row.name;
        EXPECT_EQ(router.Word(TbrModel::kOutLvl), row.outlvl) << row.name;
        EXPECT_EQ(router.Word(TbrModel::kIrqEnableClr), 3u) << row.name;

        // A null record programs the current one again.
        router.SetWord(TbrModel::kOpCtrl, 0);
        EXPECT_EQ(TBR_configure(handle, nullptr), kIpOk) << row.name;
        // OPCTRL was zeroed just before, so the row's value can only come from a new write.
        EXPECT_EQ(router.OpCtrl(), row.opctrl) << row.name;
        TBR_close(handle);
    }
}

TEST_F(Tbr, DisablingADisabledRouterWritesNothing)
{
    ASSERT_EQ(Open(), kIpOk);
    // Taken after the open, whose own writes would otherwise be counted.
    const std::size_t mark = cells.Mark();
    EXPECT_EQ(TBR_disable(handle), kIpOk);
    EXPECT_THAT(cells.Writes(mark), IsEmpty());
}

TEST_F(Tbr, EnableAndDisableWaitForTheEnableBit)
{
    ASSERT_EQ(Open(), kIpOk);
    // Holds the enable bit back, so a call that returned without waiting would be caught by the
    // CTRL checks below.
    router.SetEnableDelay(5);
    EXPECT_EQ(TBR_enable(handle), kIpOk);
    EXPECT_EQ(router.Ctrl() & kCtrlEnable, 1u);
    EXPECT_EQ(router.Word(TbrModel::kIrqStatus), 3u);
    EXPECT_EQ(TBR_disable(handle), kIpOk);
    EXPECT_EQ(router.Ctrl() & kCtrlEnable, 0u);
}

TEST_F(Tbr, StuckPollsGiveThree)
{
    ASSERT_EQ(Open(), kIpOk);
    router.Stick(TbrModel::kCtrl);
    EXPECT_EQ(TBR_enable(handle), kIpNotProgrammed);
    router.SetStat(0x40);
    EXPECT_EQ(TBR_reset(handle), kIpNotProgrammed) << "a reset request that never takes";

    // SetWord still reaches the stuck register. The router has to look enabled first, since
    // disabling a disabled one writes nothing and answers kIpOk.
    router.SetWord(TbrModel::kCtrl, kCtrlEnable);
    EXPECT_EQ(TBR_disable(handle), kIpNotProgrammed);
}

TEST_F(Tbr, ResetEmptiesTheBufferAndProgramsAgain)
{
    ASSERT_EQ(Open(), kIpOk);
    // 5000 words overrun the 4096 of the buffer, so the wrapped bit is set and the write pointer
    // is not 0 before the reset.
    router.Capture(CountingWords(5000));
    router.SetStat(router.Stat() | 0x40);
    router.SetWord(TbrModel::kOpCtrl, 0);
    EXPECT_EQ(TBR_reset(handle), kIpOk);
    // 0x41 joins the wrapped bit 0x1 with the 0x40 set above; both must be gone.
    EXPECT_EQ(router.Stat() & 0x41, 0u);
    EXPECT_EQ(router.Word(TbrModel::kRamWPtr), 0u);
    // The OPCTRL value of the defaults row in ProgrammingFollowsTheRecord, back after being zeroed
    // above.
    EXPECT_EQ(router.OpCtrl(), 0x1023u);
}

TEST_F(Tbr, AFlushThatNeverEndsStillAnswersZero)
{
    ASSERT_EQ(Open(), kIpOk);
    const struct {
        bool stuck;
        int longFlush;
        TbrConfig_t config;
        uint32_t requestBit;  // 0: nothing written
        // The exact counts pin the poll limits: 2 reads when the flush ends, 21 when it is stuck,
        // 1001 for a stuck long flush. A long flush under the default record must neither read nor
        // write.
        std::size_t opctrlReads;
    } cases[] = {
        {false, 0, kTbrDefaultConfig, 1u << 6, 2},
        {true, 0, kTbrDefaultConfig, 1u << 6, 21},
        {true, 1, kTbrDefaultConfig, 0, 0},
        {true, 1, {1, 2, 1, 0, 0, 0, 1, 16, 111, 16, 1, 0, 0, 0, 63}, 1u << 16, 1001},
    };
    for (const auto& row : cases) {
        // The rows share one open handle, so each programs its own record first; the mark that
        // follows keeps this traffic out of the counts.
        ASSERT_EQ(TBR_configure(handle, &row.config), kIpOk);
        router.StickFlush(row.stuck);
        const std::size_t mark = cells.Mark();
        EXPECT_EQ(TBR_flush(handle, row.longFlush), kIpOk);
        const std::vector<std::string> log = cells.Log(mark);
        std::size_t reads = 0;
        for (const std::string& line : log) {
            // A search backwards from position 0 can match only at the start of the line, so this
            // counts lines that begin with ReadMemory.
            reads += line.rfind("ReadMemory", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(reads, row.opctrlReads) << row.stuck << row.longFlush;
        EXPECT_EQ(cells.Writes(mark).size(), row.requestBit != 0 ? 1u : 0u);
        router.StickFlush(false);
    }
    // A flush that does not end is forgiven, but a failed read must still reach the caller.
    router.FailReads(TbrModel::kOpCtrl);
    EXPECT_EQ(TBR_flush(handle, 0), kIpReadFailure);
}

TEST_F(Tbr, StatusCountsTheWordsBetweenThePointers)
{
    ASSERT_EQ(Open(), kIpOk);
    // The write pointer is behind the read pointer, so the count runs over the end: 10 + 4096 -
    // 4000 = 106.
    router.SetWord(TbrModel::kRamWPtr, 10);
    router.SetWord(TbrModel::kRamRPtr, 4000);
    router.SetStat(0x06);
    router.SetWord(TbrModel::kOpStat, 0x2);
    TbrStatus_t status{};
    uint32_t words = 0;
    ASSERT_EQ(TBR_get_status(handle, &status, &words), kIpOk);
    EXPECT_EQ(words, 106u);
    EXPECT_THAT(status.flags, ElementsAre(0, 0, 1, 0, 0, 0, 0, 1, 1, 0));

    // With the wrapped bit set the same pointers no longer matter and the count is the whole
    // buffer.
    router.SetStat(0x01);
    ASSERT_EQ(TBR_get_status(handle, &status, &words), kIpOk);
    EXPECT_EQ(words, 4096u);
    EXPECT_EQ(status.flags[kTbrWrapped], 1);

    // The wrapped bit is cleared again so that the count needs the pointers, and the failing
    // RAMRPTR read is met.
    router.SetStat(0);
    router.FailReads(TbrModel::kRamRPtr);
    EXPECT_EQ(TBR_get_status(handle, &status, &words), kIpReadFailure);
    EXPECT_EQ(words, 0u);
    router.FailReads(TbrModel::kOpStat);
    EXPECT_EQ(TBR_get_status(handle, &status, nullptr), kIpOk) << "the operation status is optional";
}

TEST_F(Tbr, AWrappedBufferComesOldestFirst)
{
    ASSERT_EQ(Open(), kIpOk);
    // The last 100 words overwrite the first 100, which leaves the write pointer at word 100. That
    // word holds 101, the oldest value left, and the newest is 4196.
    router.Capture(CountingWords(4096 + 100));
    std::vector<uint32_t> buffer(4096);
    uint32_t words = 0;
    ASSERT_EQ(TBR_read_buffer(handle, 4096, buffer.data(), &words), kIpOk);
    ASSERT_EQ(words, 4096u);
    EXPECT_EQ(buffer.front(), 101u);
    EXPECT_EQ(buffer.back(), 4196u);
}

TEST_F(Tbr, AnEmptyBufferReadsNothing)
{
    ASSERT_EQ(Open(), kIpOk);
    uint32_t buffer[4];
    uint32_t words = 99;
    ASSERT_EQ(TBR_read_buffer(handle, 4, buffer, &words), kIpOk);
    EXPECT_EQ(words, 0u);
}

// The same router reached in memory through the access port and by name.
class TbrByName : public Tbr {
protected:
    void SetUp() override
    {
        Tbr::SetUp();
        ASSERT_TRUE(named.ready());
        // Attaches the fixture's own model, so a change made through one path is seen through the
        // other.
        ASSERT_TRUE(router.AttachByName(kNamedRouter));
    }

    int OpenByName()
    {
        IpTargetAccess_t* access = &namedRecord;
        return TBR_open(&access, &namedHandle);
    }

    void TearDown() override
    {
        TBR_close(namedHandle);
        Tbr::TearDown();
    }

    evx_testing::simulated_core named{kNamedRouter, 0};
    // Base 0 selects the by-name path. The record points into named, which therefore has to be
    // declared before it.
    IpTargetAccess_t namedRecord{&named.access(), 0};
    TbrState_t* namedHandle = nullptr;
};

TEST_F(TbrByName, TheIdentityCheckMakesNoTargetAccess)
{
    const std::size_t cellMark = cells.Mark();
    ASSERT_EQ(OpenByName(), kIpOk);
    const std::vector<std::string> log = named.access_log();
    // Shows that the log does record register names, so the absences checked next mean something.
    EXPECT_TRUE(AnyLineHas(log, "name=CLAIMSET"));
    for (const char* memoryOnly : {"DEVTYPE", "PERIPHID", "SICTRL", "IRQ"}) {
        EXPECT_FALSE(AnyLineHas(log, memoryOnly)) << memoryOnly;
    }
    // The open by name must not reach the router through its memory address either.
    EXPECT_THAT(cells.Log(cellMark), IsEmpty());
    EXPECT_EQ(router.ClaimTags(), 0xFu);
}

TEST_F(TbrByName, BothPathsReadTheSameWords)
{
    // The word at index i holds 0x1000 + i, so a value shows which word it was read from.
    router.Preload(CountingWords(4096, 0x1000));
    router.SetWord(TbrModel::kRamRPtr, 100);
    // 300 - 100 = 200 words, fewer than the 256 asked for; word 300 itself is not part of them.
    router.SetWord(TbrModel::kRamWPtr, 300);
    ASSERT_EQ(OpenByName(), kIpOk);
    std::vector<uint32_t> byName(256, 0), inMemory(256, 0);
    uint32_t words = 0;
    ASSERT_EQ(TBR_read_buffer(namedHandle, 256, byName.data(), &words), kIpOk);
    EXPECT_EQ(words, 200u);
    TBR_close(namedHandle);
    namedHandle = nullptr;

    ASSERT_EQ(Open(), kIpOk);
    // Put back so that the second read starts at the same word, whatever the calls before did to
    // the pointer.
    router.SetWord(TbrModel::kRamRPtr, 100);
    ASSERT_EQ(TBR_read_buffer(handle, 256, inMemory.data(), &words), kIpOk);
    EXPECT_EQ(words, 200u);
    EXPECT_EQ(byName, inMemory);
    EXPECT_EQ(byName[0], 0x1000u + 100);
    EXPECT_EQ(byName[199], 0x1000u + 299);
}

TEST_F(TbrByName, ABlockReadIsTriedThreeTimesAndNeverTouchesTheInterrupts)
{
    router.SetWord(TbrModel::kRamWPtr, 16);
    ASSERT_EQ(OpenByName(), kIpOk);
    // Set in the model directly, so the enable bit is already there when TBR_enable looks for it.
    router.SetWord(TbrModel::kCtrl, kCtrlEnable);
    ASSERT_EQ(TBR_enable(namedHandle), kIpOk);
    EXPECT_FALSE(AnyLineHas(named.access_log(), "IRQ"));

    // The block read starts at word 0 and so meets the fault at address 0, while the register
    // reads before it still succeed. The code 0x55 shows up as 85 in the expected line.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kNamedRouter, kEmuTgtLinkFaultAddress, 0, nullptr, 0x55));
    evx_testing::log_recorder recorder(PLATFORM_LOG_TARGET_ACCESS);
    uint32_t buffer[16];
    uint32_t words = 99;
    EXPECT_EQ(TBR_read_buffer(namedHandle, 16, buffer, &words), kIpReadFailure);
    // The start value is still there: a failed read leaves the count unwritten.
    EXPECT_EQ(words, 99u);
    std::vector<std::string> blockLines;
    for (const std::string& line : recorder.lines(PLATFORM_LOG_TARGET_ACCESS)) {
        if (line.find("READ_BUFFER_32") != std::string::npos) {
            blockLines.push_back(line);
        }
    }
    // The count is 16 words, with decimal digits after the 0x, and the script's 64 is the same
    // range in bytes. The name is empty because the block read traces none.
    const std::string expected =
        "256 TBR_READ_BUFFER: READ_BUFFER_32: mem.taerror= 85  mem.name=  mem.address=0x0  mem.page=0  "
        "mem.count=0x16  wkb.script=liveSess.mem.read(0,0x0,64)\n";
    EXPECT_THAT(blockLines, ElementsAre(expected, expected, expected));
}

}  // namespace
