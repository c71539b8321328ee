/*
 * Exercises the steps that drivers share: claiming and releasing CoreSight claim tags, claiming
 * ownership, verifying a module id, and unlocking or locking a partition. Most tests run a table
 * of cases: a model of the hardware is put in a starting state on the simulated processor, one
 * step runs, and its result, the memory writes it made and the state left behind are compared. The
 * exact write sequence matters as much as the result, since it shows that a step leaves alone what
 * it must not touch. The tag, ownership and id steps reach registers through the TESTCELL
 * accessors below, while the partition steps take absolute addresses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "ip_driver_test_support.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/ownership_model.h"
#include "ip_testing/partition_model.h"
#include "ip_unit_steps.h"
#include "qx_testing/platform_log_capture.h"

namespace {

using namespace IpDriverTesting;
using QxTesting::ChildRequire;
using evx_testing::mem_write_line;
using IpTesting::CoreSightCellModel;
using IpTesting::OwnershipModel;
using IpTesting::PartitionModel;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The accessors of a cell that has every register the steps use, as a
// driver's _access unit writes them.
constexpr IpRegister_t kClaimSet = {0xFA0, "CLAIMSET"};
constexpr IpRegister_t kClaimClr = {0xFA4, "CLAIMCLR"};
// This offset is repeated in kOwnershipAddress, where the model sits and the writes are expected;
// the two have to change together.
constexpr IpRegister_t kOwnership = {0x010, "OWNERSHIP"};
// At offset 0 the register's address is kCellBase itself, which is why the module id test pokes
// that address.
constexpr IpRegister_t kModuleId = {0x000, "MODULE_ID"};

int TESTCELL_READ_CLAIMSET(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kClaimSet, value);
}

// Has no value parameter, because a claim sets all tags at once; the claim test sees the constant
// arrive as 0xF.
int TESTCELL_WRITE_CLAIMSET(const IpTargetAccess_t* access)
{
    return ip_write32(IP_LOG_SITE, access, kClaimSet, kCoreSightAllClaimTags);
}

// In CoreSight, reading CLAIMCLR gives the tags now set, while reading CLAIMSET gives the tags
// that are implemented.
int TESTCELL_READ_CLAIMCLR(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kClaimClr, value);
}

// Unlike the claim, a release passes the value, so that it can clear just the tags it found set.
int TESTCELL_WRITE_CLAIMCLR(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kClaimClr, value);
}

int TESTCELL_READ_OWNERSHIP(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kOwnership, value);
}

int TESTCELL_WRITE_OWNERSHIP(const IpTargetAccess_t* access, uint32_t value)
{
    return ip_write32(IP_LOG_SITE, access, kOwnership, value);
}

int TESTCELL_READ_MODULE_ID(const IpTargetAccess_t* access, uint32_t* value)
{
    return ip_read32(IP_LOG_SITE, access, kModuleId, value);
}

// The order is read set, read clear, write set, write clear. Both readers have the same signature,
// so swapping them would still compile and would exchange held and implemented tags.
constexpr IpClaimTags_t kClaimTags = {TESTCELL_READ_CLAIMSET, TESTCELL_READ_CLAIMCLR, TESTCELL_WRITE_CLAIMSET,
                                      TESTCELL_WRITE_CLAIMCLR};

constexpr uint64_t kClaimSetAddress = kCellBase + 0xFA0;
constexpr uint64_t kClaimClrAddress = kCellBase + 0xFA4;
constexpr uint64_t kOwnershipAddress = kCellBase + 0x010;

// Builds the access-log lines expected for successive writes to one address, in the order given.
// An empty list yields an empty vector, which stands for no write at all.
std::vector<std::string> WritesOf(uint64_t address, std::initializer_list<uint32_t> values)
{
    std::vector<std::string> lines;
    for (const uint32_t value : values) {
        lines.push_back(mem_write_line(kPage, address, value));
    }
    return lines;
}

// All implemented tags set counts as our own claim, since a claim sets them all; it is accepted
// and written again. A partial set such as 0x3 or 0x8 of 0xF belongs to another owner: the step
// returns kIpOwnership, writes nothing and leaves the tags as they were.
TEST(ClaimTags, ClaimTakesFreeOrOwnTagsAndLeavesAnotherOwnersAlone)
{
    const struct {
        uint32_t held;
        uint32_t implemented;
        int result;
        uint32_t heldAfter;
        bool claimSetWritten;
    } cases[] = {
        {0x0, 0xF, kIpOk, 0xF, true},
        {0xF, 0xF, kIpOk, 0xF, true},
        {0x3, 0xF, kIpOwnership, 0x3, false},
        {0x8, 0xF, kIpOwnership, 0x8, false},
        // Without tags there is nothing to find held, and the write is harmless.
        {0x0, 0x0, kIpOk, 0x0, true},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        CoreSightCellModel cell(kProcessor, kPage, kCellBase, {0x21, 0});
        cell.SetClaimTags(row.held, row.implemented);
        const IpTargetAccess_t record = cells.Record();

        EXPECT_EQ(ip_claim_tags(&record, kClaimTags), row.result) << row.held;
        EXPECT_EQ(cell.ClaimTags(), row.heldAfter) << row.held;
        // The log is read from its start, so a refused claim has to show no memory write
        // whatsoever.
        EXPECT_EQ(cells.Writes(), row.claimSetWritten ? WritesOf(kClaimSetAddress, {0xF}) : std::vector<std::string>{})
            << row.held;
    }
}

// The value written is the one found held: 0x5 of 0xF is cleared with 0x5, not 0xF. With no tag
// set the step succeeds without a write.
TEST(ClaimTags, ReleaseClearsOnlyTheTagsSet)
{
    const struct {
        uint32_t held;
        uint32_t implemented;
        std::vector<std::string> writes;
    } cases[] = {
        {0xF, 0xF, WritesOf(kClaimClrAddress, {0xF})},
        {0x5, 0xF, WritesOf(kClaimClrAddress, {0x5})},
        {0x0, 0xF, {}},
        {0x0, 0x0, {}},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        CoreSightCellModel cell(kProcessor, kPage, kCellBase, {0x21, 0});
        cell.SetClaimTags(row.held, row.implemented);
        const IpTargetAccess_t record = cells.Record();

        EXPECT_EQ(ip_release_claim_tags(&record, kClaimTags), kIpOk) << row.held;
        EXPECT_EQ(cell.ClaimTags(), 0u) << row.held;
        EXPECT_EQ(cells.Writes(), row.writes) << row.held;
    }
}

// A claim reads both registers before it writes, so a fault on either read ends it with
// kIpReadFailure. The last row gets its write code only if both reads succeed and the tags are
// found free.
TEST(ClaimTags, FailedAccessesStopTheStep)
{
    const struct {
        uint32_t offset;
        // CLAIMSET is listed twice because reading and writing it are different accesses; this
        // flag says which of them fails.
        bool write;
        int result;
    } cases[] = {
        {CoreSightCellModel::kClaimSet, false, kIpReadFailure},
        {CoreSightCellModel::kClaimClr, false, kIpReadFailure},
        {CoreSightCellModel::kClaimSet, true, kIpWriteFailure},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        CoreSightCellModel cell(kProcessor, kPage, kCellBase, {0x21, 0});
        row.write ? cell.FailWrites(row.offset) : cell.FailReads(row.offset);
        const IpTargetAccess_t record = cells.Record();
        EXPECT_EQ(ip_claim_tags(&record, kClaimTags), row.result) << row.offset;
    }
}

// A free cell takes a single write of 1 and an owned one none. Another owner's cell gets 0x4 and
// then 1. If a request on a free cell is lost, the step writes 0 and 1 once more, giving 1, 0, 1,
// and then gives up with kIpOwnership. After a takeover there is no such repeat: the last row
// stops at 0x4, 1.
TEST(OwnershipClaim, ClaimsAFreeCellAndTakesOverOnce)
{
    const struct {
        const char* what;
        uint32_t owner;
        // Counts the writes the model ignores from the start. With 1 just the first request is
        // lost and the repeat succeeds; with kAlways no write changes the owner.
        unsigned writesThatDoNotTake;
        int result;
        std::vector<std::string> writes;
        uint32_t ownerAfter;
    } cases[] = {
        {"free", OwnershipModel::kFree, 0, kIpOk, WritesOf(kOwnershipAddress, {1}), OwnershipModel::kThisDebugger},
        {"ours", OwnershipModel::kThisDebugger, 0, kIpOk, {}, OwnershipModel::kThisDebugger},
        {"another owner's", OwnershipModel::kAnotherOwner, 0, kIpOk, WritesOf(kOwnershipAddress, {0x4, 1}),
         OwnershipModel::kThisDebugger},
        {"free, the first request lost", OwnershipModel::kFree, 1, kIpOk, WritesOf(kOwnershipAddress, {1, 0, 1}),
         OwnershipModel::kThisDebugger},
        {"free, no write taking", OwnershipModel::kFree, OwnershipModel::kAlways, kIpOwnership,
         WritesOf(kOwnershipAddress, {1, 0, 1}), OwnershipModel::kFree},
        {"another owner's, no write taking", OwnershipModel::kAnotherOwner, OwnershipModel::kAlways, kIpOwnership,
         WritesOf(kOwnershipAddress, {0x4, 1}), OwnershipModel::kAnotherOwner},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        OwnershipModel ownership(kProcessor, kPage, kOwnershipAddress);
        ownership.SetOwner(row.owner);
        if (row.writesThatDoNotTake != 0) {
            ownership.Stick(0, row.writesThatDoNotTake);
        }
        const IpTargetAccess_t record = cells.Record();

        EXPECT_EQ(ip_claim_ownership(&record, TESTCELL_READ_OWNERSHIP, TESTCELL_WRITE_OWNERSHIP), row.result)
            << row.what;
        EXPECT_EQ(cells.Writes(), row.writes) << row.what;
        // Asked of the model and not of the step, so a result of kIpOk cannot hide an owner that
        // did not change.
        EXPECT_EQ(ownership.Owner(), row.ownerAfter) << row.what;
    }
}

TEST(OwnershipClaim, FailedAccessesGiveTheirCodes)
{
    SimulatedCells cells;
    ASSERT_TRUE(cells.core.ready());
    const IpTargetAccess_t record = cells.Record();
    {
        // The scope ends this model before another is placed on the same address. The second half
        // expects a write failure, which it can get only if the ownership read works again.
        OwnershipModel ownership(kProcessor, kPage, kOwnershipAddress);
        ownership.FailReads(0);
        EXPECT_EQ(ip_claim_ownership(&record, TESTCELL_READ_OWNERSHIP, TESTCELL_WRITE_OWNERSHIP), kIpReadFailure);
    }
    OwnershipModel ownership(kProcessor, kPage, kOwnershipAddress);
    ownership.FailWrites(0);
    EXPECT_EQ(ip_claim_ownership(&record, TESTCELL_READ_OWNERSHIP, TESTCELL_WRITE_OWNERSHIP), kIpWriteFailure);
}

// The id is bits 27 to 16, compared with 0x0C5. 0xF0C5FFFF passes because the bits around the
// field are ignored; 0x00C60000 yields 0x0C6 and 0x0C500000 yields 0xC50, so both are refused.
TEST(ModuleId, ComparesBits27To16)
{
    const struct {
        uint32_t idRegister;
        int result;
    } cases[] = {
        {0x00C50000, kIpOk},
        {0xF0C5FFFF, kIpOk},
        {0x00C60000, kIpIdentityMismatch},
        {0x0C500000, kIpIdentityMismatch},
    };
    // One processor serves all rows, because each poke replaces the whole id word.
    SimulatedCells cells;
    ASSERT_TRUE(cells.core.ready());
    const IpTargetAccess_t record = cells.Record();
    for (const auto& row : cases) {
        EmuTgtLinkTesting::Poke(kProcessor, kPage, kCellBase, row.idRegister);
        EXPECT_EQ(ip_verify_module_id(&record, TESTCELL_READ_MODULE_ID, 0x0C5), row.result) << row.idRegister;
    }
    // Comes after the rows, which need this word readable. An id that cannot be read must give the
    // read code and not an identity mismatch.
    EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultAddress, kCellBase, nullptr, 28);
    EXPECT_EQ(ip_verify_module_id(&record, TESTCELL_READ_MODULE_ID, 0x0C5), kIpReadFailure);
}

// An absolute address outside the cell: the steps use it as it stands and do not add the record's
// base, as the trace lines with 0x43000000 show.
constexpr uint64_t kPartitionBase = 0x43000000;
// The two unlock values differ, so writing them to the wrong words would show in the expected
// writes.
constexpr uint32_t kUnlock0 = 0x11112222;
constexpr uint32_t kUnlock1 = 0x33334444;
// Two words, 4 bytes apart, each with the name its trace lines carry and the value that unlocks
// it.
constexpr Cv3Partition_t kPartition = {{{kPartitionBase, "KICK0", kUnlock0}, {kPartitionBase + 4, "KICK1", kUnlock1}}};

// Both steps look at the state first and write nothing if it is already the wanted one. Otherwise
// they write both words, the unlock values to unlock or 0xFFFFFFFF to lock. An unlock that does
// not take is written once, without a repeat, and gives kIpNotProgrammed.
TEST(Partition, UnlockWritesTheValuesOnlyWhenLockedAndLockOnlyWhenUnlocked)
{
    enum class Start { Locked, Unlocked, StaysLocked };
    const struct {
        const char* what;
        Start start;
        bool unlock;
        int result;
        std::vector<std::string> writes;
        bool unlockedAfter;
    } cases[] = {
        {"unlocking a locked one", Start::Locked, true, kIpOk,
         {mem_write_line(kPage, kPartitionBase, kUnlock0), mem_write_line(kPage, kPartitionBase + 4, kUnlock1)}, true},
        {"unlocking an unlocked one", Start::Unlocked, true, kIpOk, {}, true},
        {"unlocking one that stays locked", Start::StaysLocked, true, kIpNotProgrammed,
         {mem_write_line(kPage, kPartitionBase, kUnlock0), mem_write_line(kPage, kPartitionBase + 4, kUnlock1)},
         false},
        {"locking an unlocked one", Start::Unlocked, false, kIpOk,
         {mem_write_line(kPage, kPartitionBase, 0xFFFFFFFF), mem_write_line(kPage, kPartitionBase + 4, 0xFFFFFFFF)},
         false},
        {"locking a locked one", Start::Locked, false, kIpOk, {}, false},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        PartitionModel partition(kProcessor, kPage, kPartitionBase, kUnlock0, kUnlock1);
        // StaysLocked starts out locked as well; StayLocked then makes the unlock writes have no
        // effect.
        partition.SetUnlocked(row.start == Start::Unlocked);
        if (row.start == Start::StaysLocked) {
            partition.StayLocked();
        }
        const IpTargetAccess_t record = cells.Record();

        const int result =
            row.unlock ? cv3_unlock(IP_LOG_SITE, &record, kPartition) : cv3_lock(IP_LOG_SITE, &record, kPartition);
        EXPECT_EQ(result, row.result) << row.what;
        EXPECT_EQ(cells.Writes(), row.writes) << row.what;
        // Separates the two rows with the same unlock writes: one ends unlocked, the other stays
        // locked.
        EXPECT_EQ(partition.Unlocked(), row.unlockedAfter) << row.what;
    }
}

// The partition's words are no registers of a driver: their lines name the
// step, from the calling driver's unit.
TEST(Partition, AccessesAreTracedUnderTheStepsName)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        SimulatedCells cells;
        ChildRequire(cells.core.ready(), "the simulated processor");
        PartitionModel partition(kProcessor, kPage, kPartitionBase, kUnlock0, kUnlock1);
        platform_log_bind();
        const IpTargetAccess_t record = cells.Record();
        // The unlock has to come first: it leaves the partition unlocked, so the lock after it has
        // something to write.
        ChildRequire(cv3_unlock(IP_LOG_SITE, &record, kPartition) == kIpOk, "the unlock");
        ChildRequire(cv3_lock(IP_LOG_SITE, &record, kPartition) == kIpOk, "the lock");

        // Ends in a space because AccessTraceLines joins the unit and the function with one.
        const std::string unit = "ip_unit_steps_test.cpp ";
        // Each step makes five accesses: it reads both words, writes both, then reads KICK0 alone
        // to confirm. A word reads 0x0 while locked and 0x1 while unlocked, so the confirming read
        // is 0x1 after the unlock and 0x0 after the lock.
        const std::vector<std::string> expected = {
            unit + "cv3_unlock|READ_MEM_32: mem.taerror= 0  mem.name=KICK0  mem.address=0x43000000  mem.page=1  "
                   "mem.value=0x0  wkb.script=liveSess.mem.read(1,0x43000000,32)",
            unit + "cv3_unlock|READ_MEM_32: mem.taerror= 0  mem.name=KICK1  mem.address=0x43000004  mem.page=1  "
                   "mem.value=0x0  wkb.script=liveSess.mem.read(1,0x43000004,32)",
            unit + "cv3_unlock|WRITE_MEM_32: mem.taerror= 0  mem.name=KICK0  mem.address=0x43000000  mem.page=1  "
                   "mem.value=0x11112222  wkb.script=liveSess.mem.write(1,0x43000000,0x11112222,32)",
            unit + "cv3_unlock|WRITE_MEM_32: mem.taerror= 0  mem.name=KICK1  mem.address=0x43000004  mem.page=1  "
                   "mem.value=0x33334444  wkb.script=liveSess.mem.write(1,0x43000004,0x33334444,32)",
            unit + "cv3_unlock|READ_MEM_32: mem.taerror= 0  mem.name=KICK0  mem.address=0x43000000  mem.page=1  "
                   "mem.value=0x1  wkb.script=liveSess.mem.read(1,0x43000000,32)",
            unit + "cv3_lock|READ_MEM_32: mem.taerror= 0  mem.name=KICK0  mem.address=0x43000000  mem.page=1  "
                   "mem.value=0x1  wkb.script=liveSess.mem.read(1,0x43000000,32)",
            unit + "cv3_lock|READ_MEM_32: mem.taerror= 0  mem.name=KICK1  mem.address=0x43000004  mem.page=1  "
                   "mem.value=0x1  wkb.script=liveSess.mem.read(1,0x43000004,32)",
            unit + "cv3_lock|WRITE_MEM_32: mem.taerror= 0  mem.name=KICK0  mem.address=0x43000000  mem.page=1  "
                   "mem.value=0xffffffff  wkb.script=liveSess.mem.write(1,0x43000000,0xffffffff,32)",
            unit + "cv3_lock|WRITE_MEM_32: mem.taerror= 0  mem.name=KICK1  mem.address=0x43000004  mem.page=1  "
                   "mem.value=0xffffffff  wkb.script=liveSess.mem.write(1,0x43000004,0xffffffff,32)",
            unit + "cv3_lock|READ_MEM_32: mem.taerror= 0  mem.name=KICK0  mem.address=0x43000000  mem.page=1  "
                   "mem.value=0x0  wkb.script=liveSess.mem.read(1,0x43000000,32)",
        };
        const std::vector<std::string> lines = AccessTraceLines(logFile);
        ChildRequire(lines == expected, Joined(lines));
    });
}

// A fault on the second word is met after the first was read or written successfully, and it still
// decides the result. The write row relies on the model starting locked, since an unlocked
// partition would bring no write to fail.
TEST(Partition, FailedAccessesGiveTheirCodes)
{
    const struct {
        // Counted from the partition's base, unlike the absolute addresses in kPartition.
        uint32_t offset;
        bool write;
        int result;
    } cases[] = {
        {PartitionModel::kLock0, false, kIpReadFailure},
        {PartitionModel::kLock1, false, kIpReadFailure},
        {PartitionModel::kLock1, true, kIpWriteFailure},
    };
    for (const auto& row : cases) {
        SimulatedCells cells;
        ASSERT_TRUE(cells.core.ready());
        PartitionModel partition(kProcessor, kPage, kPartitionBase, kUnlock0, kUnlock1);
        row.write ? partition.FailWrites(row.offset) : partition.FailReads(row.offset);
        const IpTargetAccess_t record = cells.Record();
        EXPECT_EQ(cv3_unlock(IP_LOG_SITE, &record, kPartition), row.result) << row.offset;
    }
}

}  // namespace
