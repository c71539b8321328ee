/*
 * Runs the driver against a simulated module and checks both the returned codes and the exact
 * register traffic. The fixture puts one model at kCellBase and builds an access record for it; a
 * test opens the handle, takes a mark in the access log, makes its call and compares what was
 * logged after the mark. Failures are provoked by telling a model to fail reads or writes of one
 * register or by changing a word it holds. Tests needing a second module place it at a higher
 * base, so that it does not overlap the fixture's.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane2_ids.h"
#include "ip_driver.h"
#include "ip_driver_test_support.h"
#include "ip_testing/system_trace_source_models.h"
#include "mipi_stm.h"

namespace {

using namespace IpDriverTesting;
using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using EvxTrace::Corvane2::kMipiStmPid0Byte;
using EvxTrace::Corvane2::kMipiStmPid1Nibble;
using IpTesting::MipiStmModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Turns a register offset into the absolute address that the access log shows for the fixture's
// module.
constexpr uint64_t Register(uint32_t offset)
{
    return kCellBase + offset;
}

// Revision bits 10:8 of a module with the ATB output, and of one without.
constexpr uint32_t kAtbRevision = 0x400;
// Revision 3 is the highest without the ATB output, and 0x400 above is revision 4, so the two
// constants sit on either side of the driver's limit.
constexpr uint32_t kPtiRevision = 0x300;

// The members depend on their order: the model is built after the simulated cells and destroyed
// before them, and access points at the record declared just above it.
class MipiStm : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cells.core.ready()); }
    // Runs after each test, also when an assertion ended it early. A null handle is simply
    // refused, so a test that has closed the handle itself must set it to nullptr, or this would
    // use freed memory.
    void TearDown() override { MIPI_STM_close(handle); }

    void Open() { ASSERT_EQ(MIPI_STM_open(&access, &handle), kIpOk); }

    SimulatedCells cells;
    // The PID words carry extra bits, 0x1200 and 0xA0, outside the parts the driver compares, so a
    // successful open also shows that it masks them.
    MipiStmModel stm{kProcessor, kPage, kCellBase, kAtbRevision, 0x1200 | kMipiStmPid0Byte,
                     0xA0 | kMipiStmPid1Nibble};
    IpTargetAccess_t record = cells.Record();
    IpTargetAccess_t* access = &record;
    mipi_stm_state* handle = nullptr;
};

// The order matters as much as the values: release, claim, ownership read, then the two identity
// reads. The log is compared from its start, so opening may cause no other access.
TEST_F(MipiStm, OpenClaimsTheModuleAndChecksItsIdentity)
{
    Open();
    EXPECT_THAT(cells.Log(), ElementsAre(mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl0), 0),
                                         mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl0), 0x60000000),
                                         mem_read_line(kPage, Register(MipiStmModel::kSwmCtrl0), 0x60000000),
                                         mem_read_line(kPage, Register(MipiStmModel::kPid0), 0x1200 | kMipiStmPid0Byte),
                                         mem_read_line(kPage, Register(MipiStmModel::kPid1), 0xA0 | kMipiStmPid1Nibble)));
}

TEST_F(MipiStm, OpenFailuresLeaveNoHandle)
{
    // Each row changes one thing in an otherwise good module, so the expected code can be put down
    // to that change alone.
    const struct {
        const char* reason;
        void (*set)(MipiStmModel& model);
        int result;
    } cases[] = {
        {"application owns it", [](MipiStmModel& model) { model.SetApplicationOwns(true); }, kIpOwnership},
        {"PID0", [](MipiStmModel& model) { model.SetWord(MipiStmModel::kPid0, kMipiStmPid0Byte + 1); },
         kIpIdentityMismatch},
        {"PID1", [](MipiStmModel& model) { model.SetWord(MipiStmModel::kPid1, kMipiStmPid1Nibble ^ 1); },
         kIpIdentityMismatch},
        {"claim write", [](MipiStmModel& model) { model.FailWrites(MipiStmModel::kSwmCtrl0); }, kIpWriteFailure},
        {"PID read", [](MipiStmModel& model) { model.FailReads(MipiStmModel::kPid1); }, kIpReadFailure},
    };
    // Each row gets its own base, 0x1000 further on, starting one step above the fixture's module.
    uint64_t base = kCellBase;
    for (const auto& row : cases) {
        base += 0x1000;
        MipiStmModel other{kProcessor, kPage, base, kAtbRevision, kMipiStmPid0Byte, kMipiStmPid1Nibble};
        row.set(other);
        IpTargetAccess_t otherRecord = cells.Record(base);
        IpTargetAccess_t* otherAccess = &otherRecord;
        // All rows share the fixture's handle, which stays null only because open writes its
        // output on success alone; a row that opened by mistake would show up in the next check.
        EXPECT_EQ(MIPI_STM_open(&otherAccess, &handle), row.result) << row.reason;
        EXPECT_EQ(handle, nullptr) << row.reason;
    }
    // Covers a null record behind a valid pointer, a null pointer to the record, and a null
    // output, each of which has its own test in open.
    IpTargetAccess_t* noRecord = nullptr;
    EXPECT_EQ(MIPI_STM_open(&noRecord, &handle), kIpBadParameter);
    EXPECT_EQ(MIPI_STM_open(nullptr, &handle), kIpBadParameter);
    EXPECT_EQ(MIPI_STM_open(&access, nullptr), kIpBadParameter);
}

TEST_F(MipiStm, ConfigureKeepsTheValuesAndTakesOnlyTheHardwareMasterSet)
{
    Open();
    const std::size_t mark = cells.Mark();
    // The second call differs from this one by bit 7 of swmctrl1 (0x0400 becomes 0x0480), the
    // third by a cleared bit 7 in hwmctrl (0x8080 becomes 0x8000). The third also changes the id
    // to 67, so the later checks can tell whose values were kept.
    EXPECT_EQ(MIPI_STM_configure(handle, 0x0C080400, 0x03030303, 0x80808080, 66, 0xFFF), kIpOk);
    EXPECT_EQ(MIPI_STM_configure(handle, 0x0C080480, 0x03030303, 0x80808080, 66, 0xFFF),
              kMipiStmMasterNotSupported);
    EXPECT_EQ(MIPI_STM_configure(handle, 0x0C080400, 0x03030303, 0x80808000, 67, 0xFFF),
              kMipiStmMasterNotSupported);
    // Three configures, accepted or refused, must leave no trace on the target.
    EXPECT_THAT(cells.Log(mark), IsEmpty());
    // The refused values stay: the enable writes them.
    ASSERT_EQ(MIPI_STM_enable(handle), kIpOk);
    EXPECT_EQ(stm.Word(MipiStmModel::kHwmCtrl), 0x80808000u);
    EXPECT_EQ(stm.Word(MipiStmModel::kAtbId), 67u);
}

TEST_F(MipiStm, TheRevisionChoosesTheAtbOrThePtiOutput)
{
    // The writes common to both outputs, in the order enable makes them. PTI_CONFIG is 0x80
    // because the mode is 0 and the constant 8 is shifted up by four.
    const std::vector<std::string> masters = {
        mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl1), 0x0C080400),
        mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl2), 0x03030303),
        mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl3), 0x07070707),
        mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl4), 0x07070707),
        mem_write_line(kPage, Register(MipiStmModel::kHwmCtrl), 0x80808080),
        mem_write_line(kPage, Register(MipiStmModel::kPtiConfig), 0x80),
        mem_write_line(kPage, Register(MipiStmModel::kPtiCountD), 0xFC),
    };
    // The third line is the synchronisation value: the model names that offset kAtbPointer, since
    // reads and writes share it.
    const std::vector<std::string> atbOutput = {
        mem_write_line(kPage, Register(MipiStmModel::kAtbConfig), 0),
        mem_write_line(kPage, Register(MipiStmModel::kAtbId), 66),
        mem_write_line(kPage, Register(MipiStmModel::kAtbPointer), 0xFFF),
        mem_write_line(kPage, Register(MipiStmModel::kAtbConfig), 0x10004),
    };
    const std::vector<std::string> ptiOutput = {
        mem_write_line(kPage, Register(MipiStmModel::kAtbConfig), 0xF800),
        mem_write_line(kPage, Register(MipiStmModel::kAtbConfig), 0x1F800),
    };
    // Revisions 4 and 7 take the ATB branch, 3 and 0 the PTI one. 0x0FF has all its low bits set
    // but none of bits 10:8, so it fails if the driver compares the unshifted word.
    const struct {
        uint32_t revision;
        const std::vector<std::string>& output;
    } cases[] = {{kAtbRevision, atbOutput}, {0x700, atbOutput}, {kPtiRevision, ptiOutput}, {0x0FF, ptiOutput}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.revision);
        Open();
        // Changing the revision after the open works because open does not read it; enable reads
        // it afresh each time.
        stm.SetWord(MipiStmModel::kRevision, row.revision);
        ASSERT_EQ(MIPI_STM_configure(handle, 0x0C080400, 0x03030303, 0x80808080, 66, 0xFFF), kIpOk);
        const std::size_t mark = cells.Mark();
        ASSERT_EQ(MIPI_STM_enable(handle), kIpOk);
        std::vector<std::string> expected = masters;
        expected.insert(expected.end(), row.output.begin(), row.output.end());
        expected.push_back(mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl0), 0x80010000));
        // Comparing writes alone leaves out the revision read in the middle; the read-back at the
        // end is checked separately below.
        EXPECT_EQ(cells.Writes(mark), expected);
        EXPECT_EQ(cells.Log(mark).back(), mem_read_line(kPage, Register(MipiStmModel::kSwmCtrl0), 0x80010000));
        ASSERT_EQ(MIPI_STM_close(handle), kIpOk);
        // The next pass opens the same module again, and after the last pass TearDown must not see
        // the closed handle.
        handle = nullptr;
    }
}

TEST_F(MipiStm, EnableStopsAtTheFirstFailedAccess)
{
    Open();
    ASSERT_EQ(MIPI_STM_configure(handle, 0x0C080400, 0x03030303, 0x80808080, 66, 0xFFF), kIpOk);
    // HWMCTRL is the fifth write of the sequence, and the log includes the failed attempt, hence
    // five entries and nothing after them.
    stm.FailWrites(MipiStmModel::kHwmCtrl);
    std::size_t mark = cells.Mark();
    EXPECT_EQ(MIPI_STM_enable(handle), kIpWriteFailure);
    EXPECT_EQ(cells.Writes(mark).size(), 5u) << "the four software master words, then the failed one";

    MipiStmModel other{kProcessor, kPage, kCellBase + 0x1000, kAtbRevision, kMipiStmPid0Byte, kMipiStmPid1Nibble};
    IpTargetAccess_t otherRecord = cells.Record(kCellBase + 0x1000);
    IpTargetAccess_t* otherAccess = &otherRecord;
    mipi_stm_state* otherHandle = nullptr;
    ASSERT_EQ(MIPI_STM_open(&otherAccess, &otherHandle), kIpOk);
    // The revision is read after the seven common writes, so a failure there must leave exactly
    // those seven and no output or enable write. No configure is needed first: this handle's
    // values are still zero.
    other.FailReads(MipiStmModel::kRevision);
    mark = cells.Mark();
    EXPECT_EQ(MIPI_STM_enable(otherHandle), kIpReadFailure);
    EXPECT_EQ(cells.Writes(mark).size(), 7u);
    EXPECT_EQ(MIPI_STM_close(otherHandle), kIpOk);
}

TEST_F(MipiStm, FlushWaitsForTheFifoToEmpty)
{
    Open();
    // Ten busy answers make the eleventh read the first that shows an empty FIFO. The model's
    // counter is not reset between flushes, so the next check adds the 1025 polls of the one that
    // gives up.
    stm.SetFifoBusyReads(10);
    EXPECT_EQ(MIPI_STM_flush(handle), kIpOk);
    EXPECT_EQ(stm.SysStatReads(), 11u);

    stm.SetFifoBusyReads(MipiStmModel::kBusyForever);
    EXPECT_EQ(MIPI_STM_flush(handle), kMipiStmFlushIncomplete);
    EXPECT_EQ(stm.SysStatReads(), 11u + 1025u);

    // A failed read has to be reported at once as a read failure, not polled on until the flush
    // counts as incomplete.
    stm.FailReads(MipiStmModel::kSysStat);
    EXPECT_EQ(MIPI_STM_flush(handle), kIpReadFailure);
}

TEST_F(MipiStm, DisableClearsTheEnableAndEveryMaster)
{
    Open();
    ASSERT_EQ(MIPI_STM_configure(handle, 0x0C080400, 0x03030303, 0x80808080, 66, 0xFFF), kIpOk);
    ASSERT_EQ(MIPI_STM_enable(handle), kIpOk);
    const std::size_t mark = cells.Mark();
    ASSERT_EQ(MIPI_STM_disable(handle), kIpOk);
    // Bit 16 survives because disable clears only bit 31 of the word it has read, and the enable
    // goes off before any master does.
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl0), 0x00010000),
                                                mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl1), 0),
                                                mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl2), 0),
                                                mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl3), 0),
                                                mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl4), 0),
                                                mem_write_line(kPage, Register(MipiStmModel::kHwmCtrl), 0)));
}

TEST_F(MipiStm, TheHeadsComeFromTheAtbPointerOfAPtiModule)
{
    Open();
    // 0xA9 splits into 9 for head 0 (present bit set, pointer 1) and 0xA for head 1 (present bit
    // set, pointer 2). The different pointers would reveal swapped heads.
    stm.SetAtbPointer(0xA9);
    // Starts from nonzero values so that the zeros expected next must have been written by the
    // call.
    MipiStmDcmInfo_t info{9, 9, 9, 9, 9};
    ASSERT_EQ(MIPI_STM_get_dcm_info(handle, &info), kIpOk);
    EXPECT_EQ(info.dataFlip, 0u) << "an ATB module has no heads";
    EXPECT_EQ(info.headPresent0 + info.headPointer0 + info.headPresent1 + info.headPointer1, 0u);

    // The same pointer word now counts, since only the revision has changed to one without the ATB
    // output.
    stm.SetWord(MipiStmModel::kRevision, kPtiRevision);
    ASSERT_EQ(MIPI_STM_get_dcm_info(handle, &info), kIpOk);
    EXPECT_EQ(info.dataFlip, 1u);
    EXPECT_EQ(info.headPresent0, 1u);
    EXPECT_EQ(info.headPointer0, 1u);
    EXPECT_EQ(info.headPresent1, 1u);
    EXPECT_EQ(info.headPointer1, 2u);
    EXPECT_EQ(MIPI_STM_get_dcm_info(handle, nullptr), kIpBadParameter);
    stm.FailReads(MipiStmModel::kAtbPointer);
    EXPECT_EQ(MIPI_STM_get_dcm_info(handle, &info), kIpReadFailure);
}

TEST_F(MipiStm, CloseGivesTheModuleUpAndAFailedCloseKeepsTheHandle)
{
    Open();
    // Sets bits 31, 30, 29 and 16 so that the single write shows which are cleared: 31 and 30 go,
    // 29 and 16 stay.
    stm.SetWord(MipiStmModel::kSwmCtrl0, 0xE0010000);
    std::size_t mark = cells.Mark();
    EXPECT_EQ(MIPI_STM_close(handle), kIpOk);
    handle = nullptr;
    EXPECT_THAT(cells.Writes(mark), ElementsAre(mem_write_line(kPage, Register(MipiStmModel::kSwmCtrl0), 0x20010000)));

    constexpr uint64_t kOtherBase = kCellBase + 0x1000;
    IpTargetAccess_t otherRecord = cells.Record(kOtherBase);
    IpTargetAccess_t* otherAccess = &otherRecord;
    mipi_stm_state* otherHandle = nullptr;
    {
        // The inner scope ends this model's life before the last close, which is how the write
        // failure is lifted.
        MipiStmModel failing{kProcessor, kPage, kOtherBase, kAtbRevision, kMipiStmPid0Byte, kMipiStmPid1Nibble};
        ASSERT_EQ(MIPI_STM_open(&otherAccess, &otherHandle), kIpOk);
        failing.FailWrites(MipiStmModel::kSwmCtrl0);
        EXPECT_EQ(MIPI_STM_close(otherHandle), kIpWriteFailure);
        // A flush that succeeds shows the tag and access record are still valid, so the failed
        // close has not freed the block.
        EXPECT_EQ(MIPI_STM_flush(otherHandle), kIpOk) << "the handle is still open";
    }
    // The module gone, its words are plain memory and the close goes through.
    EXPECT_EQ(MIPI_STM_close(otherHandle), kIpOk);
}

// Each accessor traces its register under the module's name for it; offset
// 0x48 is ATB_SYNC to a write and ATB_POINTER to a read.
TEST_F(MipiStm, TheAccessTraceNamesEveryRegister)
{
    // Must exist before the open, as the expected list begins with the claim's two writes.
    const evx_testing::log_recorder recorder(PLATFORM_LOG_TARGET_ACCESS);
    Open();
    ASSERT_EQ(MIPI_STM_configure(handle, 0x0C080400, 0x03030303, 0x80808080, 66, 0xFFF), kIpOk);
    ASSERT_EQ(MIPI_STM_enable(handle), kIpOk);
    // The enable above ran as an ATB module. Switching to revision 3 here makes the next call read
    // ATB_POINTER too, so one run passes through every accessor.
    stm.SetWord(MipiStmModel::kRevision, kPtiRevision);
    MipiStmDcmInfo_t info{};
    ASSERT_EQ(MIPI_STM_get_dcm_info(handle, &info), kIpOk);
    ASSERT_EQ(MIPI_STM_flush(handle), kIpOk);
    ASSERT_EQ(MIPI_STM_disable(handle), kIpOk);
    ASSERT_EQ(MIPI_STM_close(handle), kIpOk);
    handle = nullptr;
    EXPECT_THAT(
        AccessedRegisters(recorder),
        ElementsAre("MIPISTM_WRITE_STM_SWMCTRL0 STM_SWMCTRL0 0x24", "MIPISTM_WRITE_STM_SWMCTRL0 STM_SWMCTRL0 0x24",
                    "MIPISTM_READ_STM_SWMCTRL0 STM_SWMCTRL0 0x24", "MIPISTM_READ_STM_PID0 STM_PID0 0xFE0",
                    "MIPISTM_READ_STM_PID1 STM_PID1 0xFE4",
                    // enable
                    "MIPISTM_WRITE_STM_SWMCTRL1 STM_SWMCTRL1 0x28", "MIPISTM_WRITE_STM_SWMCTRL2 STM_SWMCTRL2 0x2C",
                    "MIPISTM_WRITE_STM_SWMCTRL3 STM_SWMCTRL3 0x30", "MIPISTM_WRITE_STM_SWMCTRL4 STM_SWMCTRL4 0x34",
                    "MIPISTM_WRITE_STM_HWMCTRL STM_HWMCTRL 0x38", "MIPISTM_WRITE_STM_PTI_CONFIG STM_PTI_CONFIG 0x3C",
                    "MIPISTM_WRITE_STM_PTI_COUNTD STM_PTI_COUNTD 0x40", "MIPISTM_READ_STM_REVISION STM_REVISION 0x0",
                    "MIPISTM_WRITE_STM_ATB_CONFIG STM_ATB_CONFIG 0x44", "MIPISTM_WRITE_STM_ATB_ID STM_ATB_ID 0x4C",
                    "MIPISTM_WRITE_STM_ATB_SYNC STM_ATB_SYNC 0x48", "MIPISTM_WRITE_STM_ATB_CONFIG STM_ATB_CONFIG 0x44",
                    "MIPISTM_WRITE_STM_SWMCTRL0 STM_SWMCTRL0 0x24", "MIPISTM_READ_STM_SWMCTRL0 STM_SWMCTRL0 0x24",
                    // the heads, the flush, the disable, the close
                    "MIPISTM_READ_STM_REVISION STM_REVISION 0x0", "MIPISTM_READ_STM_ATB_POINTER STM_ATB_POINTER 0x48",
                    "MIPISTM_READ_STM_SYSSTAT STM_SYSSTAT 0x14", "MIPISTM_READ_STM_SWMCTRL0 STM_SWMCTRL0 0x24",
                    "MIPISTM_WRITE_STM_SWMCTRL0 STM_SWMCTRL0 0x24", "MIPISTM_WRITE_STM_SWMCTRL1 STM_SWMCTRL1 0x28",
                    "MIPISTM_WRITE_STM_SWMCTRL2 STM_SWMCTRL2 0x2C", "MIPISTM_WRITE_STM_SWMCTRL3 STM_SWMCTRL3 0x30",
                    "MIPISTM_WRITE_STM_SWMCTRL4 STM_SWMCTRL4 0x34", "MIPISTM_WRITE_STM_HWMCTRL STM_HWMCTRL 0x38",
                    "MIPISTM_READ_STM_SWMCTRL0 STM_SWMCTRL0 0x24", "MIPISTM_WRITE_STM_SWMCTRL0 STM_SWMCTRL0 0x24"));
}

TEST_F(MipiStm, ANullOrForeignHandleIsRefused)
{
    // The tag is the first field of the state, so 0x22 stands where the driver's tag would be and
    // the block is taken for something else's.
    uint32_t foreign[16] = {0x22};
    auto* notMipi = reinterpret_cast<mipi_stm_state*>(foreign);
    MipiStmDcmInfo_t info{};
    for (mipi_stm_state* bad : {static_cast<mipi_stm_state*>(nullptr), notMipi}) {
        // The masters given here are a supported set, so the refusal can only come from the
        // handle.
        EXPECT_EQ(MIPI_STM_configure(bad, 0, 0, 0x80, 0, 0), kIpBadParameter);
        EXPECT_EQ(MIPI_STM_enable(bad), kIpBadParameter);
        EXPECT_EQ(MIPI_STM_flush(bad), kIpBadParameter);
        EXPECT_EQ(MIPI_STM_disable(bad), kIpBadParameter);
        EXPECT_EQ(MIPI_STM_get_dcm_info(bad, &info), kIpBadParameter);
        EXPECT_EQ(MIPI_STM_close(bad), kIpBadParameter);
    }
    // The handle check has to come before any register access, for null and foreign handles alike.
    EXPECT_THAT(cells.Log(), IsEmpty());
}

}  // namespace
