/*
 * Tests the trace buffer router's module against a simulated router, comparing the register
 * traffic it causes with exact lists of writes and counts of reads. Router builds the whole chain,
 * from database definition through register model to initialised module, and each test then drives
 * the module and inspects the model, the access log or the trace log. Tests that loop over rows
 * clear the database and call SetUp before Router, because the access log otherwise keeps growing
 * across rows. A read needs an earlier Enable, which learns the depth, and a Disable, since
 * reading during capture is refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "EmuTgtLinkTesting.h"
#include "ip_testing/tbr_model.h"
#include "onchip_fixture.h"
#include "tbr_module.h"

namespace OnchipTesting {
namespace {

using IpTesting::CountingWords;
using IpTesting::TbrModel;
using Lock = IpTesting::CoreSightCellModel::Lock;
using Qx::Kel::Trace::TBRModule;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Uses the base fixture's database, log and access helpers but keeps its own model in router_; the
// base's model_ stays null here, so tests must not go through it.
class TbrModuleTest : public OnchipTest {
protected:
    // The router with that size code at kEtbBase on kCpu (and by name on
    // kNamedCpu), its definition with the registers in memory or by name,
    // and a module on it.
    std::unique_ptr<TBRModule> Router(uint32_t ramSizeCode, bool byName = false, const char* processor = kCpu)
    {
        // The processor is also the connection name, so the definition and the adapter passed to
        // Init refer to the same target.
        AddBuffer(kTbrRegisters, "cs_tbr", byName, 1, processor);
        router_ = std::make_unique<TbrModel>(kCpu, 0, kEtbBase, kPartNumber, ramSizeCode);
        EXPECT_TRUE(router_->Attached());
        EXPECT_TRUE(router_->AttachByName(kNamedCpu));
        // An open lock keeps key writes out of the access log; a test of the lock sets another
        // state after Router has returned.
        router_->SetLock(Lock::Open);
        return Initialised<TBRModule>(processor);
    }

    std::unique_ptr<TbrModel> router_;
};

// RAMSZ 1 to 6 gives 1024 << (code - 1) words; 0 leaves the depth unknown
// until an Enable that reads it again; above 6 is refused.
TEST_F(TbrModuleTest, EnableTakesTheDepthFromTheSizeCode)
{
    struct Row {
        uint32_t code;
        uint32_t depth;
        const char* thrown;
    };
    // Worked through the formula, code 3 gives 1024 << 2 = 4096 words and code 6 gives 1024 << 5 =
    // 32768. Code 0 is not an error: Enable succeeds and the depth stays 0.
    const Row rows[] = {{0, 0, ""}, {1, 1024, ""}, {3, 4096, ""}, {6, 32768, ""}, {7, 0, "Invalid value for RAMSZ"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        database_ = {};
        SetUp();
        auto module = Router(row.code);
        EXPECT_EQ(Thrown([&] { module->Enable(); }), row.thrown);
        // Starting from 1 shows that GetDepth really stores a 0 for an unknown or refused size.
        uint32_t depth = 1;
        module->GetDepth(depth);
        EXPECT_EQ(depth, row.depth);
        const std::size_t sizeReads = AccessesOf("ReadMemory page=0 address=0xe0001004").size();
        EXPECT_EQ(sizeReads, 1u);
        if (*row.thrown == '\0') {
            module->Disable();
            module->Enable();
            // A known depth is kept, so the second Enable does not read RAMSZ again; with code 0
            // it does, which makes two reads.
            EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0xe0001004"), SizeIs(row.code == 0 ? 2 : 1));
        }
    }
}

// TRGCNT counts groups of four words; a quotient of 0 is not written.
TEST_F(TbrModuleTest, TriggerPositionsProgramTheTriggerCounter)
{
    struct Row {
        std::vector<const char*> positions;  // one Enable each
        std::vector<uint32_t> trgcnt;        // TRGCNT writes of the Enables
    };
    // Size code 3 means 4096 words, or 1024 groups of four. "About" writes 512 groups, which is
    // 2048 words or half the buffer, and "After" writes 999 groups, which is 3996 words.
    const Row rows[] = {
        {{"About"}, {512}},
        {{"Before"}, {2}},
        {{""}, {}},
        {{"After"}, {999}},
        // An unknown text keeps the count of 2, whose quotient is 0.
        {{"Before", "Elsewhere"}, {2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.positions.back());
        database_ = {};
        SetUp();
        auto module = Router(3);
        // Written covers the whole row, so a later Enable that writes no count adds nothing to the
        // list.
        for (const char* position : row.positions) {
            module->SetTriggerPosition(position);
            module->Enable();
            module->Disable();
        }
        EXPECT_THAT(Written(TbrModel::kTrgCnt), ElementsAreArray(row.trgcnt));
    }
}

// The formatter bits follow the definition's characteristics; bit 12 is
// re-armed at every setup; the first part runs once.
TEST_F(TbrModuleTest, SetupProgramsTheFormatterOnceAndReArmsTheStop)
{
    struct Row {
        const char* ffcrDisable;
        const char* fmtDisable;
        std::vector<uint32_t> firstWrites;  // OPCTRL writes of the first SetupETB
        std::vector<uint32_t> laterWrites;  // and of the second
    };
    // FFCRDISABLE "1" removes bit 12 (0x1000) and FMTDISABLE "1" removes the low two bits (0x3),
    // while 0x200 is present in every write. Re-arming is a pair of writes that clears bit 12 and
    // sets it again, as in 0x203 then 0x1203. The last row shows that "0" and "yes" act like an
    // absent value.
    const Row rows[] = {
        {nullptr, nullptr, {0x200, 0x1203, 0x203, 0x1203}, {0x203, 0x1203}},
        {"1", nullptr, {0x200, 0x203}, {}},
        {nullptr, "1", {0x200, 0x1200, 0x200, 0x1200}, {0x200, 0x1200}},
        {"1", "1", {0x200, 0x200}, {}},
        {"0", "yes", {0x200, 0x1203, 0x203, 0x1203}, {0x203, 0x1203}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.ffcrDisable != nullptr ? row.ffcrDisable : "-") + "/" +
                     (row.fmtDisable != nullptr ? row.fmtDisable : "-"));
        database_ = {};
        SetUp();
        auto module = Router(3);
        // Null leaves the characteristic out of the definition altogether. The values are added
        // after the module was initialised, so the module must look them up later than Init for
        // these rows to hold.
        if (row.ffcrDisable != nullptr) {
            buffer_->SetValue("DEV_CHAR_FFCRDISABLE", row.ffcrDisable);
        }
        if (row.fmtDisable != nullptr) {
            buffer_->SetValue("DEV_CHAR_FMTDISABLE", row.fmtDisable);
        }
        module->SetupETB();
        EXPECT_THAT(Written(TbrModel::kOpCtrl), ElementsAreArray(row.firstWrites));
        EXPECT_THAT(Written(TbrModel::kCtrl), ElementsAre(0u)) << "disabled once";
        EXPECT_THAT(Written(TbrModel::kTrgCnt), ElementsAre(0u));
        EXPECT_THAT(Written(TbrModel::kIdPeriod), ElementsAre(16u));
        EXPECT_THAT(Written(TbrModel::kSeqCntl), ElementsAre(0x6F0010u));
        module->SetupETB();
        // Written returns every write since the reset, so the second setup is checked as the first
        // list with the later writes appended.
        std::vector<uint32_t> all = row.firstWrites;
        all.insert(all.end(), row.laterWrites.begin(), row.laterWrites.end());
        EXPECT_THAT(Written(TbrModel::kOpCtrl), ElementsAreArray(all));
        EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0xe0001004"), SizeIs(1)) << "RAMSZ read once";
        EXPECT_THAT(Written(TbrModel::kCtrl), SizeIs(1));
        // SEQCNTL is written by each setup, unlike the CTRL disable and the RAMSZ read, which stay
        // at one.
        EXPECT_THAT(Written(TbrModel::kSeqCntl), SizeIs(2));
    }
}

// The lock is opened with the key before CTRL is touched; Reset disables
// before it resets the buffer.
TEST_F(TbrModuleTest, TheLockAndTheCaptureControl)
{
    struct Row {
        Lock lock;
        const char* thrown;
        std::vector<uint32_t> keyWrites;
        std::vector<uint32_t> ctrlWrites;
    };
    // In ctrlWrites, 0 is the disable and 4 the buffer reset, in that order. An open lock needs no
    // key, and a lock that stays closed after the key stops Reset before it writes CTRL at all.
    const Row rows[] = {
        {Lock::Open, "", {}, {0, 4}},
        {Lock::LockedUntilKey, "", {0xC5ACCE55}, {0, 4}},
        {Lock::StaysLocked, "Failed to unlock TBR.", {0xC5ACCE55}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.lock));
        database_ = {};
        SetUp();
        auto module = Router(1);
        // Set after Router, which leaves the lock open.
        router_->SetLock(row.lock);
        EXPECT_EQ(Thrown([&] { module->Reset(); }), row.thrown);
        EXPECT_THAT(Written(IpTesting::CoreSightCellModel::kLockAccess), ElementsAreArray(row.keyWrites));
        EXPECT_THAT(Written(TbrModel::kCtrl), ElementsAreArray(row.ctrlWrites));
        if (*row.thrown != '\0') {
            EXPECT_THAT(Records(), Contains("E ETB receiver: Failed to unlock TBR."));
        }
    }
}

TEST_F(TbrModuleTest, HandshakeFailuresAndRefusals)
{
    auto module = Router(1);
    // A delay of 10 outlasts the polling: Enable gives up after the five CTRL reads counted below.
    router_->SetEnableDelay(10);
    EXPECT_EQ(Thrown([&] { module->Enable(); }), "Failed to enable TBR.");
    EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0xe0001020"), SizeIs(5));

    router_->SetEnableDelay(0);
    // An Enable that failed does not block the next one once the router answers at once.
    module->Enable();
    bool enabled = false;
    module->IsETBEnable(enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(Thrown([&] { Read(*module, 4); }), "Cannot read trace buffer. Trace capture is still enable.");
    // Capture is still on at this point, so the same delay now makes the disable handshake run
    // out.
    router_->SetEnableDelay(10);
    EXPECT_EQ(Thrown([&] { module->Disable(); }), "Failed to disable TBR.");
    // The router works only as a circular buffer, so asking for anything else throws, while asking
    // for circular mode is accepted.
    EXPECT_EQ(Thrown([&] { module->SetCircularMode(false); }), "TBR can only be setup in circular buffer mode.");
    EXPECT_EQ(Thrown([&] { module->SetCircularMode(true); }), "");
}

// A flush still running after 100 OPSTAT reads is only logged.
TEST_F(TbrModuleTest, FlushPollsTheStatusAndOnlyLogs)
{
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "done");
        database_ = {};
        SetUp();
        auto module = Router(1);
        // Flush must keep the bits already set and add only its own: 0x1003 | 0x40 = 0x1043.
        router_->SetWord(TbrModel::kOpCtrl, 0x1003);
        // The model holds this word fixed during the polling, so the busy case runs to the limit
        // of 100 reads and the other ends after one.
        router_->SetWord(TbrModel::kOpStat, busy ? 1 : 0);
        EXPECT_EQ(Thrown([&] { module->Flush(); }), "");
        EXPECT_THAT(Written(TbrModel::kOpCtrl), ElementsAre(0x1043u));
        EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0xe0001300"), SizeIs(busy ? 100 : 1));
        EXPECT_THAT(Records(), Contains(busy ? "E ETB receiver TBR FlushFmtr Failed. FlInProg Bit in FFSR remains high."
                                             : "M ETB receiver TBR FlushFmtr success"));
    }
}

// A wrapped buffer is read word by word from RAMWPTR, wrapping at the depth.
TEST_F(TbrModuleTest, AFullBufferIsReadFromTheOldestWord)
{
    auto module = Router(1);
    // Enable reads the size code, so the module knows the depth of 1024 at which the read pointer
    // has to wrap.
    module->Enable();
    module->Disable();
    router_->Capture(CountingWords(1024));
    // Sixteen more words overwrite the sixteen oldest, 1 to 0x10, and leave the write pointer at
    // 0x10. The oldest word left is therefore 0x11, with 1008 words before the wrap and 16 after
    // it.
    router_->Capture(CountingWords(0x10, 1025));
    ASSERT_EQ(router_->Stat() & 1, 1u);
    std::vector<uint32_t> expected = CountingWords(1024 - 0x10, 0x11);
    const std::vector<uint32_t> newest = CountingWords(0x10, 1025);
    expected.insert(expected.end(), newest.begin(), newest.end());
    // The request for 2048 words is cut to the 1024 the buffer holds.
    EXPECT_THAT(Read(*module, 2048), ElementsAreArray(expected));
    // The read pointer is set to the oldest word at 0x10 and then to 0 where the buffer wraps; the
    // words between need no pointer write.
    EXPECT_THAT(Written(TbrModel::kRamRPtr), ElementsAre(0x10u, 0u));
    EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0xe0001010"), SizeIs(1024));
    EXPECT_THAT(Read(*module, 4), ElementsAreArray(CountingWords(4, 0x11))) << "from the cache";
}

// A read pointer reached by name moves the buffer in one block transfer,
// whatever the CPU.
TEST_F(TbrModuleTest, BlockReadWheneverTheReadPointerIsARegister)
{
    // With word addressing, the block's length counts words, so the sixteen captured words appear
    // in the log as length=16.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kNamedCpu, kEmuTgtLinkFeatureWordAddressed, true));
    auto module = Router(1, true, kNamedCpu);
    module->Enable();
    module->Disable();
    router_->Capture(CountingWords(0x10));
    EXPECT_THAT(Read(*module, 0x40), ElementsAreArray(CountingWords(0x10)));
    EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0x0 length=16", kNamedCpu), SizeIs(1));
    // The block transfer replaces the word path completely, so the data register is not read at
    // all.
    EXPECT_THAT(AccessesOf("ReadRegister name=RAMRDAT", kNamedCpu), IsEmpty());
}

}  // namespace
}  // namespace OnchipTesting
