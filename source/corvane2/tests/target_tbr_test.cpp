// The second generation's trace buffer router: the router both platforms
// share under this platform's row, on the cell fixture's device with the
// router's model on the debug access port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "evx_testing/access_lines.h"
#include "evx_testing/log_recorder.h"
#include "trace_buffer_test_support.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using evx_testing::mem_write_line;
using IpTesting::CountingWords;
using IpTesting::TbrModel;
using Testing::CellFixture;
using ::testing::ElementsAre;

// Puts the router target through connect, start, stop and flush, and checks what each step leaves
// behind in a simulated router. The target writes through the fixture's device; the tests then
// read the model's registers, or list the bus writes made since a mark. ConnectTrace comes before
// the first capture call in each test that captures. Calls report failure by returning false and
// filling an error string, which the assertions print. The last test builds its own cells and lets
// two threads share one target.
constexpr const char* kRouter = "DebugSSTbr";
// OPCTRL as the defaults program it: formatter on and continuous, flush on
// a trigger event, stop on flush; no flush input.
constexpr uint32_t kDefaultOpCtrl = 0x1023;

using RestartingTbrModel = Testing::RestartingModel<TbrModel, TbrModel::kCtrl>;

class Corvane2Tbr : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    void Connect() { ASSERT_TRUE(target->ConnectTrace(error)) << error; }
    uint64_t Register(uint32_t offset) const { return router->Base() + offset; }
    std::string Attribute(const char* name, int32_t* kind = nullptr)
    {
        return Testing::AttributeOf(*target, name, kind);
    }

    // Declaration order matters: the cells are built first because the router attaches to them and
    // the target is looked up in them. Destruction runs in reverse, so the model goes before the
    // cells. The target is a plain pointer that the fixture does not delete.
    CellFixture cells;
    std::unique_ptr<TbrModel> router = cells.Attach<TbrModel>(kRouter, kTbrPartNumber, 3u);
    TargetTbr_t* target = cells.Get<TargetTbr_t>(kRouter);
    std::string error;
};

TEST_F(Corvane2Tbr, UnchangedSettingsAreNotProgrammedAgainAndAFullResetForcesIt)
{
    Connect();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    EXPECT_EQ(router->OpCtrl(), kDefaultOpCtrl);
    ASSERT_TRUE(target->StopCapture(error)) << error;
    // Clearing the register behind the target's back makes a rewrite visible: had the next start
    // programmed the settings, 0x1023 would be back instead of 0.
    router->SetWord(TbrModel::kOpCtrl, 0);
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    EXPECT_EQ(router->OpCtrl(), 0u) << "unchanged settings are not programmed";
    ASSERT_TRUE(target->StopCapture(error)) << error;
    ASSERT_TRUE(target->StartCapture(true, error)) << error;
    EXPECT_EQ(router->OpCtrl(), kDefaultOpCtrl) << "a full reset programs them again";
}

TEST_F(Corvane2Tbr, TheFlushInputTakesNoCrossTrigger)
{
    Connect();
    // Were the cross trigger routed to the flush input, OPCTRL would gain a bit over the default
    // 0x1023; the exact comparison below rules that out.
    target->SetCrossTriggerConnected(true);
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    EXPECT_EQ(router->OpCtrl(), kDefaultOpCtrl);
}

TEST_F(Corvane2Tbr, StopFlushesThenDisablesAndFlushCaptureFlushes)
{
    Connect();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    // The mark leaves out the writes of the start, so the list below holds those of the stop
    // alone.
    std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->StopCapture(error)) << error;
    // ElementsAre also checks the order: the flush request, 0x1023 | 0x40 = 0x1063, has to reach
    // the router before the write of 0 that disables it.
    EXPECT_THAT(cells.Writes(mark),
                ElementsAre(mem_write_line(router->Page(), Register(TbrModel::kOpCtrl), kDefaultOpCtrl | 0x40),
                            mem_write_line(router->Page(), Register(TbrModel::kCtrl), 0)));
    mark = cells.Mark();
    // The capture is already stopped here, yet the flush is still written, and without a second
    // write to the control register.
    ASSERT_TRUE(target->FlushCapture(error)) << error;
    EXPECT_THAT(cells.Writes(mark),
                ElementsAre(mem_write_line(router->Page(), Register(TbrModel::kOpCtrl), kDefaultOpCtrl | 0x40)));
}

TEST_F(Corvane2Tbr, ARouterThatStaysEnabledFailsToStop)
{
    // The fixture's model has to go before the restarting one takes its place, and Connect follows
    // only then, so that the target works on the replacement.
    router.reset();
    RestartingTbrModel restarting{CellFixture::kDapProcessor, 1, 0x80019000, kTbrPartNumber, 3};
    Connect();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    EXPECT_FALSE(target->StopCapture(error));
    EXPECT_EQ(error, "Failed to disable ETB");
}

TEST_F(Corvane2Tbr, AWrappedCircularBufferAnswersWrappedAfterItsStop)
{
    Connect();
    ASSERT_TRUE(target->StartCapture(true, error)) << error;
    // The buffer holds 4096 words of four bytes, the 16384 that "BufferSampleSize" answers below;
    // three words more make it wrap.
    router->Capture(CountingWords(4096 + 3));
    ASSERT_TRUE(target->StopCapture(error)) << error;
    // Three attribute names answer the same wrapped state, so a change to one has to keep the
    // others in step.
    for (const char* name : {"Buffer Wrapped", "ETMIsBufferWrapped", "STM_Buffer_Wrapped"}) {
        EXPECT_EQ(Attribute(name), "1") << name;
    }
    int32_t kind = -1;
    EXPECT_EQ(Attribute("BufferSampleSize", &kind), "16384");
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(Attribute("ZEL Source"), "1");
}

// With an adapter the router reports the adapter's processor, as the third
// generation's does (the class both share).
TEST_F(Corvane2Tbr, CpuInformationWithoutAnAdapter)
{
    CpuInfo_t info;
    // There is no Connect here: the identity has to be available without a trace connection, and
    // the name is the cell's own.
    target->_GetCpuInfo(info);
    EXPECT_EQ(info.cpuId, 0x01009400u);
    EXPECT_EQ(info.family, 4u);
    EXPECT_EQ(info.subfamily, 37u);
    EXPECT_EQ(info.revision, 0u);
    EXPECT_EQ(info.kind, 0u);
    EXPECT_STREQ(info.name, kRouter);
}

TEST_F(Corvane2Tbr, LogRecordsNameTheSecondGenerationClass)
{
    Connect();
    // The recorder starts after Connect, so the records of connecting stay out of the list.
    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_FUNCTION_EXIT);
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    ASSERT_TRUE(target->FlushCapture(error)) << error;
    std::vector<std::string> lines;
    for (const std::string& line : recorder.lines(PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_FUNCTION_EXIT)) {
        // Other classes may log entries and exits during the same calls; keeping only this class's
        // lines lets the list below be exact.
        if (line.find("TargetTbr_t") != std::string::npos) {
            lines.push_back(line);
        }
    }
    EXPECT_THAT(lines, ElementsAre("4 EvxTrace::Corvane2::TargetTbr_t::StartCapture: (none)",
                                   "8 EvxTrace::Corvane2::TargetTbr_t::StartCapture: returns Success",
                                   "4 EvxTrace::Corvane2::TargetTbr_t::FlushCapture: (none)",
                                   "8 EvxTrace::Corvane2::TargetTbr_t::FlushCapture: returns Success"));
}

// Two threads drive one router as two routes would; the target's mutex keeps
// each operation whole (run under ThreadSanitizer).
TEST(Corvane2TbrThreads, TwoThreadsDriveOneRouter)
{
    CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    auto router = cells.Attach<TbrModel>(kRouter, kTbrPartNumber, 3u);
    auto* target = cells.Get<TargetTbr_t>(kRouter);
    ASSERT_NE(target, nullptr) << cells.Error();
    std::string error;
    ASSERT_TRUE(target->ConnectTrace(error)) << error;
    router->Capture(CountingWords(100));

    // Each thread has its own error string, samples and state, so the target is the only thing the
    // two share.
    const auto drive = [target] {
        std::string failure;
        std::vector<uint64_t> samples(64);
        uint64_t read = 0;
        SocCommon::TbrCaptureState_t state;
        int stateFailures = 0;
        for (int round = 0; round < 1000; ++round) {
            // Rounds 0, 7, 14 up to 994 ask for a full reset, 143 of the 1000, so both kinds of
            // start interleave with the other thread's calls. The results of start, stop and read
            // are not counted, since the other thread may change the capture in between; only the
            // state query has to succeed in every round.
            target->StartCapture(round % 7 == 0, failure);
            stateFailures += target->GetCaptureState(&state, failure) ? 0 : 1;
            target->StopCapture(failure);
            target->ReadData(0, samples.size(), samples.data(), &read, failure);
        }
        return stateFailures;
    };
    int firstFailures = 0;
    std::thread first([&] { firstFailures = drive(); });
    const int secondFailures = drive();
    // The join has to come before firstFailures is read, because the other thread writes it.
    first.join();
    EXPECT_EQ(firstFailures, 0);
    EXPECT_EQ(secondFailures, 0);
    // Each thread ended its last round with a stop of its own, so this one comes on top of theirs
    // and still has to succeed.
    ASSERT_TRUE(target->StopCapture(error)) << error;
    target->DisconnectTrace();
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
