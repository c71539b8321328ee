#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EmuTgtLinkTesting.h"
#include "ip_testing/tbr_model.h"
#include "onchip_fixture.h"
#include "qxetb_module.h"

namespace OnchipTesting {
namespace {

using IpTesting::CountingWords;
using IpTesting::XetbModel;
using Qx::Kel::Trace::QXETBModule;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class QxetbModuleTest : public OnchipTest {
protected:
    std::unique_ptr<QXETBModule> Ready(uint32_t depth, bool byName = false, const char* processor = kCpu)
    {
        return OnchipTest::Ready<QXETBModule>(depth, "qxetb", byName, processor);
    }
};

// A full buffer with an odd write pointer is read from the even word before
// it: RRP = 4, two RRD reads whose second is the word at 5, RRP = 6, then the
// other words, the hardware wrapping the read pointer.
TEST_F(QxetbModuleTest, AnOddWritePointerStartsAPairEarlier)
{
    auto module = Ready(0x10);
    model_->Fill(CountingWords(0x15));
    ASSERT_EQ(model_->Word(XetbModel::kRwp), 5u);
    EXPECT_THAT(Read(*module, 0x40), ElementsAreArray(CountingWords(0x10, 6)));
    const std::vector<std::string> pointerWrites = AccessesOf("WriteMemory page=0 address=0xe0001014");
    ASSERT_THAT(pointerWrites, SizeIs(2));
    EXPECT_THAT(pointerWrites[0], HasSubstr("data=0x4 "));
    EXPECT_THAT(pointerWrites[1], HasSubstr("data=0x6 "));
    EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0xe0001010"), SizeIs(0x11));
}

// With no words there is nothing to pair: only the read pointer is set.
TEST_F(QxetbModuleTest, NoWordsNoPair)
{
    AddBuffer("qxetb");
    PlaceBuffer(0x10);
    model_->SetWord(XetbModel::kRdp, 0);
    auto module = Initialised<QXETBModule>();
    module->Enable();
    module->Disable();
    model_->SetSts(XetbModel::kRamFull);
    model_->SetWord(XetbModel::kRwp, 5);
    EXPECT_THAT(Read(*module, 4), IsEmpty());
    const std::vector<std::string> pointerWrites = AccessesOf("WriteMemory page=0 address=0xe0001014");
    ASSERT_THAT(pointerWrites, SizeIs(1));
    EXPECT_THAT(pointerWrites[0], HasSubstr("data=0x5 "));
    EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0xe0001010"), IsEmpty());
}

// A failed block read gives no words and is logged; the next read transfers
// again.
TEST_F(QxetbModuleTest, AFailedBlockReadIsRetriedAtTheNextRead)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kNamedCpu, kEmuTgtLinkFeatureWordAddressed, true));
    auto module = Ready(0x40, true, kNamedCpu);
    model_->Fill(CountingWords(0x10));
    EXPECT_THAT(Read(*module, 0x40), ElementsAreArray(CountingWords(0x10)));
    module->Enable();
    module->Disable();
    // The calls of the next read: STS, CTL, STS, CTL, RWP, the RRP write and
    // read, then the block read and its two retries, each after an RRP
    // write.
    for (const uint64_t blockRead : {8, 10, 12}) {
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kNamedCpu, kEmuTgtLinkFaultNthCall, blockRead, nullptr, -1));
    }
    EXPECT_THAT(Read(*module, 0x40), IsEmpty());
    EXPECT_THAT(Records(), Contains("E QX ETB receiver ReadMemory() failed. No valid data retrieved."));
    EXPECT_THAT(Read(*module, 0x40), ElementsAreArray(CountingWords(0x10)));
    EXPECT_THAT(AccessesOf("ReadMemory page=0 address=0x0 length=16", kNamedCpu), SizeIs(5));
    EXPECT_THAT(AccessesOf("ReadRegister name=RRD", kNamedCpu), IsEmpty());
}

// The word path has no retry: a failed RRD read reaches the caller.
TEST_F(QxetbModuleTest, AFailedWordReadThrows)
{
    auto module = Ready(0x40);
    model_->Fill(CountingWords(0x10));
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kEtbBase + XetbModel::kRrd, nullptr, -1));
    EXPECT_NE(Thrown([&] { Read(*module, 0x40); }), "");
}

TEST_F(QxetbModuleTest, CircularModeSetupAndFlush)
{
    auto module = Ready(0x40);
    model_->SetWord(XetbModel::kQxetbCntl, 0x5);
    module->SetCircularMode(false);
    EXPECT_EQ(model_->Word(XetbModel::kQxetbCntl), 0x7u);
    module->SetCircularMode(true);
    EXPECT_EQ(model_->Word(XetbModel::kQxetbCntl), 0x5u);
    EXPECT_THAT(Records(), Contains("M QX ETB receiver: Enable Circular Buffer: 0x7"));

    module->SetupETB();
    module->SetupETB();
    EXPECT_THAT(AccessesOf("WriteMemory page=0 address=0xe000101c"), ElementsAre(HasSubstr("data=0x0 ")));

    for (const bool ends : {true, false}) {
        SCOPED_TRACE(ends ? "flush ends" : "flush stuck");
        model_->SetWord(XetbModel::kFfcr, 0x1);
        model_->SetFlushReads(ends ? 2 : XetbModel::kNever);
        const unsigned before = model_->FfsrReads();
        module->Flush();
        EXPECT_EQ(model_->FfsrReads() - before, ends ? 2u : 10u);
        EXPECT_THAT(Records(), Contains(ends ? "M QX ETB receiver FlushFmtr success"
                                             : "E QX ETB receiver FlushFmtr Faile. FlInProg Bit in FFSR remains high."));
    }
    const std::vector<std::string> ffcrWrites = AccessesOf("WriteMemory page=0 address=0xe0001304");
    ASSERT_THAT(ffcrWrites, SizeIs(4));
    EXPECT_THAT(ffcrWrites[0], HasSubstr("data=0x1001 "));
    EXPECT_THAT(ffcrWrites[1], HasSubstr("data=0x1041 "));
}

}  // namespace
}  // namespace OnchipTesting
