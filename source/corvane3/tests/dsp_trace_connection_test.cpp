// The DSP core targets' trace connection: the transmitter handle's users,
// trace switched on and off, the DSP core's flush and modes, and the trace
// source answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dsp_trace_test_support.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "soc_testing/evx_call_spy.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using namespace Testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Connects, enables, flushes and disables trace on both DSP targets and judges the result by
// registers, logged accesses and error texts. The Q5 tests usually take a mark in the access log,
// act, and look at the accesses since that mark, while the Q9 tests read a transmitter model and
// the spied driver calls. Trace has to be connected before it can be enabled or flushed, and the
// handle closes when its last user disconnects. Q9 also needs its event-triggering driver open
// before trace can be switched on or off.
class DspTraceConnection : public DspTraceTest {};

TEST_F(DspTraceConnection, SourceAnswersOfBothKinds)
{
    auto q5 = dsp.MakeQ5();
    auto q9 = dsp.MakeQ9();
    for (TraceSource_t* source : {q5->GetTraceSource(), q9->GetTraceSource()}) {
        // The trace bus id starts at 0 until it is set. Both kinds must give the same answers, so
        // they are checked through the common TraceSource_t pointer.
        EXPECT_EQ(source->GetAtid(), 0u);
        source->SetAtid(0x21);
        EXPECT_EQ(source->GetAtid(), 0x21u);
        EXPECT_TRUE(source->IsStmMaster());
        EXPECT_THAT(source->AvailableReceivers(), ElementsAre("ETB", "Vanta Trace"));
    }
    int32_t format = 0;
    std::string decoder;
    EXPECT_TRUE(q5->GetDecoderInfo(format, decoder));
    EXPECT_EQ(format, 4);
    EXPECT_EQ(decoder, "DspStreamDecoder");
    EXPECT_TRUE(q9->GetDecoderInfo(format, decoder));
    EXPECT_EQ(decoder, "Q8xDecoder");
}

TEST_F(DspTraceConnection, HandleClosesWithItsLastUserAndFreesItsBundles)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    // The second connect adds a user to the handle that is already open. Two disconnects are then
    // needed to close it.
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    // Taken after both connects, so that what opening the handle did to the unit is not counted as
    // part of closing it.
    const std::size_t mark = Mark(DspFixture::kQ5Processor);
    q5->DisconnectTrace();
    EXPECT_EQ(TcuClearsSince(mark), 0);
    // Shows that the handle is still usable after the first of its two users has left.
    EXPECT_TRUE(q5->EnableTrace(error)) << error;
    q5->DisconnectTrace();
    EXPECT_EQ(TcuClearsSince(mark), 1);
    EXPECT_FALSE(q5->EnableTrace(error));
    EXPECT_EQ(error, "Q5 Trace not connected");
    // Closed: nothing more to close.
    q5->DisconnectTrace();
    EXPECT_EQ(TcuClearsSince(mark), 1);
}

TEST_F(DspTraceConnection, FailedOpenAnswersWhyAndCountsNothing)
{
    auto q5 = dsp.MakeQ5();
    IdentifyQ5TraceUnit(false);
    std::string error;
    EXPECT_FALSE(q5->ConnectTrace(error));
    EXPECT_EQ(error, "Hardware does not match intended software");
    // After a failed open the target answers like one that was never connected.
    EXPECT_FALSE(q5->EnableTrace(error));
    EXPECT_EQ(error, "Q5 Trace not connected");

    // The good connection that follows closes with its one disconnect.
    IdentifyQ5TraceUnit(true);
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    const std::size_t mark = Mark(DspFixture::kQ5Processor);
    q5->DisconnectTrace();
    // Had the failed open been counted as a user, this one disconnect would bring the count from 2
    // to 1 and clear nothing.
    EXPECT_EQ(TcuClearsSince(mark), 1);
}

TEST(DspTraceBundles, CoreWithoutAdapterDoesNotConnect)
{
    // A plain TEST, because DspTraceTest brings its own fixture while this case needs one built
    // with false.
    DspFixture dsp(false);
    std::string error;
    EXPECT_FALSE(dsp.MakeQ5()->ConnectTrace(error));
    EXPECT_THAT(error, HasSubstr("Internal Error: Could get target adapter for "));
    // Keeps the Q5 text from satisfying the check on Q9.
    error.clear();
    EXPECT_FALSE(dsp.MakeQ9()->ConnectTrace(error));
    EXPECT_THAT(error, HasSubstr("Could get target adapter"));
}

TEST_F(DspTraceConnection, EnableProgramsTheOptionsOnceAndDisableSwitchesOff)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    // The bus id and the sink index are set while nothing is connected. They are kept in the
    // target until a later enable programs them.
    q5->SetAtid(0x33);
    ASSERT_TRUE(q5->SetTraceSinkIndex(0x1234, error));
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    ASSERT_TRUE(q5->EnableTrace(error)) << error;
    // Program flow, timing, reads and writes on, no stall; the width 20; the
    // sync value.
    EXPECT_EQ(Q5Word(0x13C) & 0x803C, 0x3Cu);
    // The width sits in bits 8 to 12, hence the shift by 8 and the five-bit mask.
    EXPECT_EQ((Q5Word(kQ5TfCntl) >> 8) & 0x1F, 20u);
    // The value that was given to SetTraceSinkIndex before the connection was opened.
    EXPECT_EQ(Q5Word(0x140), 0x1234u);
    EXPECT_EQ(Q5Word(0x020), 0x40000000u);

    const std::size_t mark = Mark(DspFixture::kQ5Processor);
    // Trace is already on, so this enable answers true without a single register write.
    EXPECT_TRUE(q5->EnableTrace(error));
    EXPECT_THAT(WritesSince(DspFixture::kQ5Processor, mark), IsEmpty());

    ASSERT_TRUE(q5->DisableTrace(error)) << error;
    // Bits 4 and 5 of the formatter control go off, while the register at 0x020 keeps the value
    // that enabling gave it.
    EXPECT_EQ(Q5Word(kQ5TfCntl) & 0x30, 0u);
    EXPECT_EQ(Q5Word(0x020), 0x40000000u);
    // Switched off, the next enable programs again.
    const std::size_t again = Mark(DspFixture::kQ5Processor);
    ASSERT_TRUE(q5->EnableTrace(error)) << error;
    EXPECT_THAT(WritesSince(DspFixture::kQ5Processor, again), ::testing::Not(IsEmpty()));
}

TEST_F(DspTraceConnection, FlushTransmitterFlushesOncePerEightyBytes)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    EXPECT_FALSE(q5->FlushTransmitter(80, error));
    EXPECT_EQ(error, "Q5 Trace not connected");
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    // The number of flushes is the byte count divided by 80, rounded up: 81 bytes take 2, 1024
    // bytes take 13 since 12 flushes cover only 960, and 0 bytes take none.
    for (const auto& [bytes, flushes] : {std::pair{0u, 0u}, {80u, 1u}, {81u, 2u}, {1024u, 13u}}) {
        const std::size_t mark = Mark(DspFixture::kQ5Processor);
        EXPECT_TRUE(q5->FlushTransmitter(bytes, error)) << error;
        // A flush makes exactly one register write, so the number of writes can stand for the
        // number of flushes.
        EXPECT_EQ(WritesSince(DspFixture::kQ5Processor, mark).size(), flushes) << bytes;
    }
}

TEST_F(DspTraceConnection, FailedFlushStopsWithItsText)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    // The fault is set after the connection is open, so that it hits the flush and not
    // ConnectTrace.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(DspFixture::kQ5Processor, kEmuTgtLinkFaultAddress,
                                               kQ5TraceUnit + kQ5TfCntl, nullptr, 1));
    const std::size_t mark = Mark(DspFixture::kQ5Processor);
    EXPECT_FALSE(q5->FlushTransmitter(800, error));
    EXPECT_EQ(error, "Register/memory read failure");
    // 800 bytes would take ten flushes. The single logged access is the failed read of the first,
    // so neither a write nor another round follows it.
    EXPECT_EQ(IpTesting::AccessLogSince(DspFixture::kQ5Processor, mark).size(), 1u);
}

TEST_F(DspTraceConnection, TraceModesReachTheFormatterAtTheNextEnable)
{
    const struct {
        int32_t mode;
        int32_t pattern;
        bool answer;
        const char* error;
        uint32_t formatter;  // TF_CNTL bits 0 to 3 after the enable
        bool onChip;         // the ADTF takes the trace bus id
    } cases[] = {
        {9, 255, true, "kept", 0x2, true},      // driver mode 14
        {5, 2, true, "kept", 0x4 | 0x2, false},  // driver mode 4, pattern 3
        {1, 255, true, "kept", 0x0, false},
        {4, 255, false, "kept", 0, false},  // driver mode 3, which the driver refuses
        {10, 255, false, "Unknown or unsupported mode", 0, false},
        {1, 7, false, "Unsupported pattern", 0, false},
    };
    for (const auto& row : cases) {
        auto q5 = dsp.MakeQ5();
        q5->SetAtid(0x45);
        std::string error;
        ASSERT_TRUE(q5->ConnectTrace(error)) << error;
        // The emulated device is shared by the rows while the target is new for each. Without this
        // reset the 0x45 written for the first row would still be there when the second expects 0.
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(DspFixture::kDapProcessor, 1, kQ5Adtf + kAdtfAtbId, 0));
        // Shows which answers leave the text alone: even the refused mode 4 keeps it, while an
        // unknown mode or pattern replaces it.
        error = "kept";
        EXPECT_EQ(q5->SetTraceMode(row.mode, row.pattern, error), row.answer) << row.mode;
        EXPECT_EQ(error, row.error) << row.mode;
        if (row.answer) {
            ASSERT_TRUE(q5->EnableTrace(error)) << error;
            EXPECT_EQ(Q5Word(kQ5TfCntl) & 0xF, row.formatter) << row.mode;
            EXPECT_EQ(DapWord(kQ5Adtf + kAdtfAtbId), row.onChip ? 0x45u : 0u) << row.mode;
        }
    }
}

class Q9TraceConnection : public DspTraceTest {
protected:
    // Opens the event-triggering driver as a job does.
    void RunJob(TargetQ9_t& q9)
    {
        auto job = EvxFrameworkTesting::NewJob("Context Breakpoint");
        // The job number is not looked at. What counts is that adding a job opens the driver,
        // which the next line checks.
        q9.AddJob(job.get(), nullptr, false, 0, errors.Callback());
        ASSERT_TRUE(q9.IsDriverConnected());
    }

    EvxCallSpy spy;
    Q9TransmitterModel transmitter;
    EvxFrameworkTesting::ErrorRecorder errors;
};

TEST_F(Q9TraceConnection, EnableBeforeTheEventTriggeringDriverIsOpenCallsNoDriver)
{
    TargetQ9_t q9(&dsp.Device(), DspFixture::kQ9, kSpyQ9Calls);
    std::string error;
    ASSERT_TRUE(q9.ConnectTrace(error)) << error;
    // Follows the connect, so that its register writes do not count against the refused enable and
    // disable.
    const std::size_t mark = Mark(DspFixture::kDapProcessor);
    // The trace handle is open but the event-triggering driver is not. The refusal comes before
    // any spied call or register write.
    EXPECT_FALSE(q9.EnableTrace(error));
    EXPECT_EQ(error, "Invalid handle passed to API");
    EXPECT_FALSE(q9.DisableTrace(error));
    EXPECT_EQ(error, "Invalid handle passed to API");
    EXPECT_THAT(spy.Calls(), IsEmpty());
    EXPECT_THAT(WritesSince(DspFixture::kDapProcessor, mark), IsEmpty());
}

TEST_F(Q9TraceConnection, EnableProgramsTheStoreAndClearsTheTraceEnd)
{
    TargetQ9_t q9(&dsp.Device(), DspFixture::kQ9, kSpyQ9Calls);
    std::string error;
    // Neither the trace handle nor the event-triggering driver is open here, and the answer names
    // the trace handle, so that one is checked first.
    EXPECT_FALSE(q9.EnableTrace(error));
    EXPECT_EQ(error, "Q9 Trace not connected");
    RunJob(q9);
    q9.SetAtid(0x2A);
    ASSERT_TRUE(q9.ConnectTrace(error)) << error;
    ASSERT_TRUE(q9.EnableTrace(error)) << error;
    ASSERT_TRUE(q9.EnableTrace(error)) << error;
    // Two enables but one clear_tend: the second finds trace already on.
    EXPECT_EQ(spy.Calls("clear_tend").size(), 1u);
    // Streams 12 to 16 on: bits 2 to 6; the event-triggering driver's bits
    // aside.
    EXPECT_EQ(transmitter.Word(kQ9Cntl) & ~0xF8001800u, 0x7Cu);
    EXPECT_EQ(transmitter.Word(kQ9PerCnt), 1024u);
    // The bus id given to SetAtid before the connection was opened.
    EXPECT_EQ(transmitter.Word(0x2C), 0x2Au);
    EXPECT_EQ(transmitter.Word(0x24) & 0x1, 0x1u);

    ASSERT_TRUE(q9.DisableTrace(error)) << error;
    EXPECT_EQ(spy.Calls("set_tend").size(), 1u);
    // Switching off leaves the whole word at 0, including the bit 0 that enabling had set.
    EXPECT_EQ(transmitter.Word(0x24), 0u);

    // The first clear_tend belongs to the enable above, so the second is made by the next one.
    // That the call is made at all shows that disabling forgot the enabled state.
    spy.FailAt("clear_tend", 2, 30);
    EXPECT_FALSE(q9.EnableTrace(error));
    EXPECT_EQ(error, "EVX register write fail");
}

TEST_F(Q9TraceConnection, HandleClosesWithItsLastUser)
{
    TargetQ9_t q9(&dsp.Device(), DspFixture::kQ9, kSpyQ9Calls);
    std::string error;
    // The word at 0 identifies the unit. Connecting is refused with this value and works with the
    // one set further down.
    transmitter.SetWord(0x00, 0x12345678);
    EXPECT_FALSE(q9.ConnectTrace(error));
    EXPECT_EQ(error, "Hardware does not match intended software");
    transmitter.SetWord(0x00, 0x62010000);
    ASSERT_TRUE(q9.ConnectTrace(error)) << error;
    ASSERT_TRUE(q9.ConnectTrace(error)) << error;
    q9.DisconnectTrace();
    // The word at 0x04 stays 1 while one of the two users remains and drops to 0 with the last.
    EXPECT_EQ(transmitter.Word(0x04), 1u);
    q9.DisconnectTrace();
    EXPECT_EQ(transmitter.Word(0x04), 0u);
    EXPECT_FALSE(q9.EnableTrace(error));
    EXPECT_EQ(error, "Q9 Trace not connected");
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
