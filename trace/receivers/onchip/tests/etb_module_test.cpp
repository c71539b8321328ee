#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EmuTgtLinkTesting.h"
#include "cs_etb_module.h"
#include "device_numbers.h"
#include "ip_testing/tbr_model.h"
#include "onchip_fixture.h"

namespace OnchipTesting {
namespace {

using IpTesting::CountingWords;
using IpTesting::XetbModel;
using Qx::Kel::Trace::CSETBModule;
using Qx::Kel::Trace::ETBModule;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

using EtbModuleTest = OnchipTest;

// A full buffer is read from the write pointer on, wrapping to word 0.
TEST_F(EtbModuleTest, AFullBufferIsReadFromTheOldestWord)
{
    auto module = Ready(0x800);
    model_->Fill(CountingWords(0x800));
    model_->Fill(CountingWords(0x7F0, 0x801));
    ASSERT_EQ(model_->Word(XetbModel::kRwp), 0x7F0u);
    EXPECT_THAT(Read(*module, 0x1000), ElementsAreArray(CountingWords(0x800, 0x7F1)));
    const std::vector<std::string> pointerWrites = AccessesOf("WriteMemory page=0 address=0xe0001014");
    ASSERT_THAT(pointerWrites, SizeIs(2));
    EXPECT_THAT(pointerWrites[0], HasSubstr("data=0x7f0"));
    EXPECT_THAT(pointerWrites[1], HasSubstr("data=0x0 "));
    EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0xe0001010"), SizeIs(0x800));
}

// Counts: not full from word 0; never more than asked, the rest kept; a
// second read comes from the cache.
TEST_F(EtbModuleTest, ANotFullBufferIsReadFromWordZeroAndThenFromTheCache)
{
    auto module = Ready(0x800);
    model_->Fill(CountingWords(0x10));
    uint32_t count = 0;
    module->GetSamplesCount(count);
    EXPECT_EQ(count, 0x10u);
    EXPECT_THAT(Read(*module, 0x40), ElementsAreArray(CountingWords(0x10)));
    const std::size_t mark = Accesses().size();
    EXPECT_THAT(Read(*module, 4), ElementsAreArray(CountingWords(4)));
    const std::vector<std::string> all = Accesses();
    const std::vector<std::string> later(all.begin() + mark, all.end());
    EXPECT_THAT(later, Not(Contains(HasSubstr("address=0xe0001010")))) << "no RRD";
    EXPECT_THAT(later, Not(Contains(HasSubstr("address=0xe000100c")))) << "no STS";
    EXPECT_THAT(later, Contains(HasSubstr("address=0xe0001018"))) << "RWP";
}

// A write pointer past the depth never takes more words than the depth.
TEST_F(EtbModuleTest, NoMoreWordsThanTheDepth)
{
    auto module = Ready(0x20);
    model_->SetWord(XetbModel::kRwp, 0x30);
    EXPECT_THAT(Read(*module, 0x100), SizeIs(0x20));

    ETBModule fresh;
    fresh.Init(kCpu, buffer_, EmuTgtLinkTesting::Adapter(kCpu), &database_);
    EXPECT_THAT(Read(fresh, 0x100), IsEmpty()) << "no depth before the first Enable";
}

TEST_F(EtbModuleTest, TriggerPositionsProgramTrg)
{
    struct Row {
        uint32_t depth;
        const char* position;
        int trg;  // -1: no TRG write in Enable
    };
    const Row rows[] = {
        {0x400, "Before", 8}, {0x400, "After", 0x39C}, {0x400, "About", 0x200}, {0x400, "", -1},
        {0x40, "After", -1},  // a depth below the margin keeps 0 words after the trigger
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.position) + " on " + std::to_string(row.depth));
        database_ = {};
        SetUp();
        AddBuffer("ETB11");
        PlaceBuffer(row.depth);
        auto module = Initialised<ETBModule>();
        module->SetupETB();
        module->SetTriggerPosition(row.position);
        const std::size_t mark = Accesses().size();
        module->Enable();
        const std::vector<std::string> all = Accesses();
        std::vector<std::string> trgWrites;
        for (std::size_t index = mark; index < all.size(); ++index) {
            if (all[index].find("WriteMemory page=0 address=0xe000101c") != std::string::npos) {
                trgWrites.push_back(all[index]);
            }
        }
        if (row.trg < 0) {
            EXPECT_THAT(trgWrites, IsEmpty());
        } else {
            char data[32];
            std::snprintf(data, sizeof(data), "data=0x%x ", row.trg);
            EXPECT_THAT(trgWrites, ElementsAre(HasSubstr(data)));
        }
    }
}

TEST_F(EtbModuleTest, StuckCaptureControlFailsTheHandshakes)
{
    AddBuffer("ETB11");
    PlaceBuffer(0x40);
    auto module = Initialised<ETBModule>();
    model_->SetEnableReads(XetbModel::kNever);
    EXPECT_EQ(Thrown([&] { module->Enable(); }), "Unable to enable ETB.");
    EXPECT_EQ(model_->CtlReads(), 5u);

    model_->SetEnableReads(0);
    module->Enable();
    bool enabled = false;
    module->IsETBEnable(enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(Thrown([&] { Read(*module, 4); }), "Cannot read trace buffer. Trace capture is still enable.");
    model_->SetEnableReads(XetbModel::kNever);
    EXPECT_EQ(Thrown([&] { module->Disable(); }), "Unable to disable ETB.");
    module->Reset();
    EXPECT_THAT(AccessesOf("address=0xe0001018"), IsEmpty()) << "Reset gives up without touching RWP";
    EXPECT_EQ(Thrown([&] { module->SetCircularMode(false); }), "ETB can only be setup in circular buffer mode.");
    EXPECT_EQ(Thrown([&] { Read(*module, 0); }), "Invalid buffer to fill in trace");
}

// A failed transfer gives no words; the next read transfers again.
TEST_F(EtbModuleTest, ATransferErrorIsRetriedAtTheNextRead)
{
    auto module = Ready(0x40);
    model_->Fill(CountingWords(0x10));
    // The calls of the read: STS, CTL, STS, CTL, RWP, the RRP write, then
    // the first RRD.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultNthCall, 7, nullptr, -1));
    EXPECT_THAT(Read(*module, 0x40), IsEmpty());
    EXPECT_THAT(Read(*module, 0x40), ElementsAreArray(CountingWords(0x10)));
}

// The whole buffer in one transfer for an Arm-family CPU whose read pointer
// is a debugger register; word by word otherwise.
TEST_F(EtbModuleTest, BlockReadOnlyForAnArmFamilyCpu)
{
    for (const bool arm : {true, false}) {
        SCOPED_TRACE(arm ? "Arm family" : "other family");
        database_ = {};
        SetUp();
        ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kNamedCpu, kEmuTgtLinkFeatureWordAddressed, true));
        ASSERT_TRUE(
            EmuTgtLinkTesting::SetProcessorInfo(kNamedCpu, arm ? EvxTrace::CPU_FAMILY_ARM << 22 : 0, 0, nullptr));
        auto module = Ready(0x40, "ETB11", true, kNamedCpu);
        model_->Fill(CountingWords(0x10));
        EXPECT_THAT(Read(*module, 0x40), ElementsAreArray(CountingWords(0x10)));
        EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0x0 length=16", kNamedCpu), SizeIs(arm ? 1 : 0));
        EXPECT_THAT(AccessesOf("ReadRegister name=RRD", kNamedCpu), SizeIs(arm ? 0 : 0x10));
    }
}

TEST_F(EtbModuleTest, CoreSightSetupOpensTheLock)
{
    struct Row {
        IpTesting::CoreSightCellModel::Lock lock;
        const char* thrown;
        std::vector<std::string> lockWrites;
    };
    using Lock = IpTesting::CoreSightCellModel::Lock;
    const Row rows[] = {
        {Lock::LockedUntilKey, "", {"data=0xc5acce55"}},
        {Lock::StaysLocked, "Cannot unlock CoreSight ETB.", {"data=0xc5acce55"}},
        {Lock::Open, "", {}},
        {Lock::NotImplemented, "", {"data=0x0 "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.lock));
        database_ = {};
        SetUp();
        AddBuffer("CS_ETB");
        PlaceBuffer(0x40);
        model_->SetLock(row.lock);
        auto module = Initialised<CSETBModule>();
        EXPECT_EQ(Thrown([&] { module->SetupETB(); }), row.thrown);
        if (*row.thrown != '\0') {
            EXPECT_THAT(Records(), Contains("E ETB receiver: Unlock CSETB fail."));
        }
        const std::vector<std::string> writes = AccessesOf("WriteMemory page=0 address=0xe0001fb0");
        ASSERT_EQ(writes.size(), row.lockWrites.size());
        for (std::size_t index = 0; index < writes.size(); ++index) {
            EXPECT_THAT(writes[index], HasSubstr(row.lockWrites[index]));
        }
    }
}

// FFCR stops on flush unless the definition disables it; every setup
// re-arms the stop.
TEST_F(EtbModuleTest, CoreSightSetupProgramsAndReArmsTheFlushControl)
{
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "FFCR disabled" : "FFCR");
        database_ = {};
        SetUp();
        AddBuffer("CS_ETB");
        if (disabled) {
            buffer_->SetValue("DEV_CHAR_FFCRDISABLE", "1");
        }
        PlaceBuffer(0x40);
        model_->SetWord(XetbModel::kFfcr, 0x1);
        auto module = Initialised<CSETBModule>();
        module->SetupETB();
        EXPECT_EQ(model_->Word(XetbModel::kFfcr), disabled ? 0u : 0x1001u);
        const std::size_t writes = AccessesOf("WriteMemory page=0 address=0xe0001304").size();
        EXPECT_EQ(writes, disabled ? 1u : 3u);
        module->SetupETB();
        const std::vector<std::string> all = AccessesOf("WriteMemory page=0 address=0xe0001304");
        ASSERT_EQ(all.size(), writes + (disabled ? 0 : 2));
        if (!disabled) {
            EXPECT_THAT(all[writes], HasSubstr("data=0x1 "));
            EXPECT_THAT(all[writes + 1], HasSubstr("data=0x1001 "));
        }
        EXPECT_THAT(AccessesOf("address=0xe000101c"), SizeIs(1)) << "TRG once";
    }
}

// The 0x01 ending a CoreSight capture becomes 0x00; the scan stays inside
// the captured words.
TEST_F(EtbModuleTest, CoreSightReadRepairsTheEndMarker)
{
    struct Row {
        std::vector<uint32_t> capture;
        std::vector<uint32_t> read;
        const char* logged;
    };
    const Row rows[] = {
        {{0x11223344, 0x00000001}, {0x11223344, 0}, "M ETB receiver: Replace the last 0x1 in the buffer"},
        {{0x11223344, 0x00020000}, {0x11223344, 0x00020000}, "M ETB receiver: Do not find the 0x1 that we anticipated."},
        // The marker lies before the last 48 bytes.
        {{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {{0, 0}, {0, 0}, nullptr},
    };
    for (const Row& row : rows) {
        database_ = {};
        SetUp();
        auto module = Ready<CSETBModule>(0x40, "CS_ETB");
        model_->Fill(row.capture);
        EXPECT_THAT(Read(*module, 0x40), ElementsAreArray(row.read));
        const std::vector<std::string> records = Records();
        if (row.logged != nullptr) {
            EXPECT_THAT(records, Contains(row.logged));
        } else {
            EXPECT_THAT(records, Not(Contains(HasSubstr("Replace the last"))));
            EXPECT_THAT(records, Not(Contains(HasSubstr("Do not find"))));
        }
    }
}

TEST_F(EtbModuleTest, CoreSightFlushOnlyLogsAFlushThatDoesNotEnd)
{
    auto module = Ready<CSETBModule>(0x40, "CS_ETB");
    model_->SetFlushReads(3);
    module->Flush();
    EXPECT_EQ(model_->FfsrReads(), 3u);
    EXPECT_THAT(Records(), Contains("M CS ETB receiver FlushFmtr success"));

    model_->SetFlushReads(XetbModel::kNever);
    EXPECT_EQ(Thrown([&] { module->Flush(); }), "");
    EXPECT_EQ(model_->FfsrReads(), 13u);
    EXPECT_THAT(Records(), Contains("E CS ETB receiver FlushFmtr Faile. FlInProg Bit in FFSR remains high."));
    EXPECT_EQ(Thrown([&] { module->SetCircularMode(false); }),
              "CoreSight ETB can only be setup in circular buffer mode.");
}

}  // namespace
}  // namespace OnchipTesting
