// The second generation's DSP core target: its trace connection, the
// transmitter operations its routes call, its trace pins, its cross-trigger
// lines and the answers it gives, on the trace module driver over the
// simulated core and debug access port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "arm_debug_testing/recording_logger.h"
#include "corvane2_testing/dsp_fixture.h"
#include "ip_testing/access_log.h"
#include "platform_log.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using SocTesting::kQ5TraceUnit;
using Testing::DspFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Registers of the DSP core's trace unit.
constexpr std::uint32_t kIarAdd = 0x020;
// Eight pin slots to a word, four bits each, slot 0 lowest. The 27 slots need four words, and the
// last does not follow the other three in the address map, hence a table of offsets.
constexpr std::uint32_t kPinMgr[4] = {0x130, 0x134, 0x138, 0x164};
// The tests read two fields of this word: the port width in bits 8 to 12 and the mode in the
// lowest four bits.
constexpr std::uint32_t kTfCntl = 0x14C;

// The trace pin table, open to the tests.
class ExposedQ5_t : public TargetQ5_t {
public:
    using TargetQ5_t::TargetQ5_t;
    using TargetQ5_t::TracePins;
};

// The tests take a Mark(), make a call and then look at the log lines added since, so they check
// what reached the core and not only what the target answered. Peeked words show the state that is
// left afterwards.
class Q5xTarget : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dsp.Ready()); }

    // A failed peek is reported as a test failure and gives 0, so a check that expects 0 cannot
    // pass unnoticed on an unreadable word.
    static std::uint32_t Q5Word(std::uint32_t offset)
    {
        std::uint32_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::Peek(DspFixture::kQ5Processor, 0, kQ5TraceUnit + offset, &value));
        return value;
    }
    static std::uint32_t Q5Register(const char* name)
    {
        std::uint64_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::GetRegister(DspFixture::kQ5Processor, name, &value));
        return static_cast<std::uint32_t>(value);
    }
    // The mark is the number of log lines so far. It has to be taken right before the call under
    // test, or earlier accesses are counted with it.
    static std::size_t Mark() { return EmuTgtLinkTesting::AccessLogLines(DspFixture::kQ5Processor).size(); }
    // The core's write lines since the mark that name the word's address.
    static std::vector<std::string> WritesOf(std::uint32_t offset, std::size_t mark)
    {
        // The space after the address ends the number, so a longer address that begins with the
        // same digits does not match.
        char address[32];
        std::snprintf(address, sizeof address, "address=0x%llx ",
                      static_cast<unsigned long long>(kQ5TraceUnit + offset));
        std::vector<std::string> writes;
        for (const std::string& line : IpTesting::AccessLogSince(DspFixture::kQ5Processor, mark)) {
            // Finding "Write" at position 0 means that the line starts with it; reads of the same
            // address are left out.
            if (line.rfind("Write", 0) == 0 && line.find(address) != std::string::npos) {
                writes.push_back(line);
            }
        }
        return writes;
    }
    // How often the trace unit was released (a closed driver handle) since
    // the mark.
    static int ReleasesSince(std::size_t mark)
    {
        int releases = 0;
        for (const std::string& line : IpTesting::AccessLogSince(DspFixture::kQ5Processor, mark)) {
            // The comparison adds 1 or 0. Only a write of zero to TCU_CNTL counts as a release,
            // and the trailing spaces keep out longer names and other values.
            releases += line.rfind("Write", 0) == 0 && line.find("name=TCU_CNTL ") != std::string::npos &&
                        line.find("value=0x0 ") != std::string::npos;
        }
        return releases;
    }

    DspFixture dsp;
    SocTesting::EvxCallLog log;
};

TEST_F(Q5xTarget, FlushTransmitterFlushesOncePerEightyBytesRoundedUp)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    // The connection is checked before any flushing, so even a good byte count is refused here.
    EXPECT_FALSE(q5->FlushTransmitter(80, error));
    EXPECT_EQ(error, "Q5 Trace not connected");
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    // One flush covers 80 bytes and a remainder takes one more: 1024 is 12 times 80 with 64 left
    // over, so 13. Zero bytes succeed without a single write.
    for (const auto& [bytes, flushes] : {std::pair{0u, 0u}, {80u, 1u}, {81u, 2u}, {1024u, 13u}}) {
        const std::size_t mark = Mark();
        EXPECT_TRUE(q5->FlushTransmitter(bytes, error)) << error;
        const std::vector<std::string> writes = WritesOf(kTfCntl, mark);
        EXPECT_EQ(writes.size(), flushes) << bytes;
        for (const std::string& write : writes) {
            // Matches the leading hex digit only, so the other fields of the word may hold
            // anything.
            EXPECT_THAT(write, HasSubstr("data=0x8")) << "the flush bit";
        }
    }
}

TEST_F(Q5xTarget, ModesPatternsAndPortWidthsAreCheckedBeforeTheyAreKept)
{
    // The first two rows set their own error text. In the third the call fails but the caller's
    // text stays, so a false answer does not always come with a message. Pattern 255 is accepted
    // where 4 is not.
    const struct {
        std::int32_t mode;
        std::int32_t pattern;
        bool answer;
        const char* error;
    } modes[] = {
        {10, 0, false, "Unknown or unsupported mode"},  // the mode first, although the pattern is good
        {1, 4, false, "Unsupported pattern"},
        {4, 255, false, "kept"},  // driver mode 3, which the driver refuses
        {1, 255, true, "kept"},
    };
    auto q5 = dsp.MakeQ5();
    std::string error;
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    for (const auto& row : modes) {
        error = "kept";
        EXPECT_EQ(q5->SetTransmitterMode(row.mode, row.pattern, error), row.answer) << row.mode;
        EXPECT_EQ(error, row.error) << row.mode;
    }
    // Both ends of the range and their neighbours: 2 and 20 are taken, 1 and 21 refused. One pin
    // is refused here even though it is the width a new target starts with. Since 21 comes last,
    // the check after the loop also shows that a refused width does not replace the 20.
    const struct {
        std::uint64_t width;
        bool answer;
    } widths[] = {{1, false}, {2, true}, {20, true}, {21, false}};
    for (const auto& row : widths) {
        error.clear();
        EXPECT_EQ(q5->SetTransmitterPortWidth(row.width, error), row.answer) << row.width;
        EXPECT_EQ(error, row.answer ? "" : "Invalid port size") << row.width;
    }
    // The last width kept, 20, reaches the formatter at the enable.
    ASSERT_TRUE(q5->EnableTrace(error)) << error;
    EXPECT_EQ((Q5Word(kTfCntl) >> 8) & 0x1F, 20u);
}

TEST_F(Q5xTarget, PortStartsOnePinWide)
{
    auto q5 = dsp.MakeQ5();
    // The last of the twelve options is the port width. It is 1 without any call to set it, and
    // the enable below writes that same 1 to the formatter.
    EXPECT_EQ(q5->TraceOptions()[11], 1);
    std::string error;
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    ASSERT_TRUE(q5->EnableTrace(error)) << error;
    EXPECT_EQ((Q5Word(kTfCntl) >> 8) & 0x1F, 1u);
}

TEST_F(Q5xTarget, EnableProgramsOnceAndDisableAlwaysMakesItsFourCalls)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    // Set before there is a connection: the target keeps the value, and it reaches the hardware at
    // the enable, where it is read back as 10.
    ASSERT_TRUE(q5->SetTraceEnableFlag(10, error));
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;

    // Never enabled: stop, flush, disable and start again all the same.
    std::size_t mark = Mark();
    ASSERT_TRUE(q5->DisableTrace(error)) << error;
    // Exactly two writes in this order. The trailing space matters, because "data=0x400000" alone
    // would also match 0x40000000.
    EXPECT_THAT(WritesOf(kIarAdd, mark), ElementsAre(HasSubstr("data=0x400000 "), HasSubstr("data=0x40000000 ")));
    // The first write is the flush; the second only has to be there, whatever its data.
    EXPECT_THAT(WritesOf(kTfCntl, mark), ElementsAre(HasSubstr("data=0x8"), ::testing::_));

    ASSERT_TRUE(q5->EnableTrace(error)) << error;
    EXPECT_EQ(Q5Word(0x140), 10u) << "the sync value";
    mark = Mark();
    EXPECT_TRUE(q5->EnableTrace(error));
    // A second enable answers true without touching the core at all. Changes made while tracing is
    // on therefore need a disable first, as the pin test below does.
    EXPECT_THAT(IpTesting::AccessLogSince(DspFixture::kQ5Processor, mark), IsEmpty());
}

TEST_F(Q5xTarget, PathClosesWithItsLastConnection)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    const std::size_t mark = Mark();
    q5->DisconnectTrace();
    // Two connections were made, so the first disconnection must leave the path open, and the
    // enable that follows still works.
    EXPECT_EQ(ReleasesSince(mark), 0);
    EXPECT_TRUE(q5->EnableTrace(error)) << error;
    q5->DisconnectTrace();
    // Counted from the same mark, so this is the total over both disconnections: one release, made
    // by the second.
    EXPECT_EQ(ReleasesSince(mark), 1);
    EXPECT_FALSE(q5->DisableTrace(error));
    EXPECT_EQ(error, "Q5 Trace not connected");
}

// A failed open still answers true, and is not counted: one later good
// connection closes with its one disconnection.
TEST_F(Q5xTarget, FailedOpenAnswersTrueAndCountsNothing)
{
    auto q5 = dsp.MakeQ5();
    // With the trace unit no longer identifying itself, the driver cannot open it. The target
    // object stays the same throughout, so the test also shows that it recovers once the unit is
    // back.
    ASSERT_TRUE(SocTesting::IdentifyQ5TraceUnit(DspFixture::kQ5Processor, false));
    std::string error;
    EXPECT_TRUE(q5->ConnectTrace(error));
    // The plus sign turns each lambda into a plain function pointer. Lambdas have distinct types,
    // and the loop's braced list needs a single one.
    for (const auto& operation : {+[](TargetQ5_t& target, std::string& text) { return target.EnableTrace(text); },
                                  +[](TargetQ5_t& target, std::string& text) { return target.DisableTrace(text); },
                                  +[](TargetQ5_t& target, std::string& text) {
                                      return target.FlushTransmitter(1024, text);
                                  }}) {
        error.clear();
        EXPECT_FALSE(operation(*q5, error));
        EXPECT_EQ(error, "Q5 Trace not connected");
    }
    ASSERT_TRUE(SocTesting::IdentifyQ5TraceUnit(DspFixture::kQ5Processor, true));
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    const std::size_t mark = Mark();
    q5->DisconnectTrace();
    // Had the failed attempt been counted, the count would have been two and this single
    // disconnection would have released nothing.
    EXPECT_EQ(ReleasesSince(mark), 1);
    EXPECT_FALSE(q5->EnableTrace(error));
}

// Uses no test fixture class, because Q5xTarget builds its DspFixture with the adapter present.
TEST(Q5xTargetAdapter, CoreWithoutAdapterAnswersTrueAndStaysUnconnected)
{
    DspFixture dsp(false);
    std::string error;
    auto q5 = dsp.MakeQ5();
    // The answer is true even so; the failure shows in the error text and in the refused enable.
    EXPECT_TRUE(q5->ConnectTrace(error));
    // The ADTF's access is made first.
    EXPECT_EQ(error, "Internal Error: Could get target adapter for CSDAP in the corvane2 database");
    EXPECT_FALSE(q5->EnableTrace(error));
    EXPECT_EQ(error, "Q5 Trace not connected");
}

TEST_F(Q5xTarget, PinFunctionsFillTheTableTheEnableWrites)
{
    // Built directly and not through MakeQ5, because the test needs the derived class that opens
    // the pin table.
    ExposedQ5_t q5(&dsp.Device(), DspFixture::kQ5, SocTesting::kRecordingQ5Calls);
    ASSERT_EQ(q5.TracePins().size(), 27u);
    // A pin number is not a slot number: pin 3 is slot 21, pin 0 is slot 19. For kind 3 the entry
    // is 11 plus the data bit, so bit 5 gives 16, bit 2 gives 13 and bit 18 gives 29; kind 2 with
    // bit 7 gives 9. Pin 22 is refused, and slot 0 is then checked to be still empty. Data bit 20
    // answers true but keeps the 13 set before.
    const struct {
        std::int32_t pin;
        std::int32_t kind;
        std::uint32_t dataBit;
        bool answer;
        std::size_t slot;
        std::int32_t function;  // the slot's entry afterwards
    } cases[] = {
        {3, 3, 5, true, 21, 16},
        {0, 2, 7, true, 19, 9},
        {22, 3, 0, false, 0, 0},
        {5, 3, 2, true, 16, 13},
        {5, 3, 20, true, 16, 13},  // no such data bit: unchanged
        {4, 3, 18, true, 17, 29},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(q5.SetPinFunction(row.pin, row.kind, row.dataBit), row.answer) << row.pin;
        EXPECT_EQ(q5.TracePins()[row.slot].pin, static_cast<std::int32_t>(row.slot));
        EXPECT_EQ(q5.TracePins()[row.slot].function, row.function) << row.pin;
    }
    std::string error;
    ASSERT_TRUE(q5.ConnectTrace(error)) << error;
    ASSERT_TRUE(q5.EnableTrace(error)) << error;
    // Function (kind + 1) / 2 of each slot (15 for kind 29), four bits a
    // slot: slots 16, 17, 19 and 21 in the third word.
    EXPECT_EQ(Q5Word(kPinMgr[0]), 0u);
    EXPECT_EQ(Q5Word(kPinMgr[1]), 0u);
    // From the lowest digit: slot 16 holds 13 and gives 7, slot 17 holds 29 and gives 15 (F), slot
    // 18 is empty, slot 19 holds 9 and gives 5, slot 20 is empty, slot 21 holds 16 and gives 8
    // after integer division.
    EXPECT_EQ(Q5Word(kPinMgr[2]), 0x8050F7u);
    EXPECT_EQ(Q5Word(kPinMgr[3]), 0u);

    // Kind 7 is accepted and empties the slot, the same result as clearing the pin.
    EXPECT_TRUE(q5.SetPinFunction(5, 7, 0));
    EXPECT_EQ(q5.TracePins()[16].function, 0);
    q5.ClearPinFunction(3);
    // Pin 22 has no slot, so clearing it must change nothing; the word checked below would show
    // it.
    q5.ClearPinFunction(22);
    EXPECT_EQ(q5.TracePins()[21].function, 0);
    // The pin words are written by an enable that starts from the disabled state, so the edited
    // table needs this disable first.
    ASSERT_TRUE(q5.DisableTrace(error)) << error;
    ASSERT_TRUE(q5.EnableTrace(error)) << error;
    // Slots 16 and 21 are gone, which leaves the F of slot 17 and the 5 of slot 19.
    EXPECT_EQ(Q5Word(kPinMgr[2]), 0x50F0u);

    // The on-chip buffer mode takes the transmitter's built-in pins.
    ASSERT_TRUE(q5.DisableTrace(error)) << error;
    ASSERT_TRUE(q5.SetTransmitterMode(9, 255, error));
    ASSERT_TRUE(q5.EnableTrace(error)) << error;
    // The table has nothing in slots 0 to 7, so these digits can only come from the built-in pins.
    EXPECT_EQ(Q5Word(kPinMgr[0]), 0xCCDDEEFFu);
    EXPECT_EQ(Q5Word(kTfCntl) & 0xF, 2u);
}

TEST_F(Q5xTarget, SecondCrossTriggerLineAndNoThird)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    EXPECT_EQ(q5->GetXtrigInfraType(), 2);
    EXPECT_EQ(q5->GetXtrigInfraNumChannels(error), 2);
    // Channels count from 0, so 1 is the second line. Nothing was connected beforehand: the call
    // opens the trace unit itself.
    EXPECT_TRUE(q5->XtrigInfraProgram(true, 1, kXTriggerUnset, 0, error)) << error;
    EXPECT_EQ(Q5Word(kPinMgr[0]), 0x40u) << "pin 1 routes the second line";
    // Only these bits are compared; others in the register may be set as well.
    EXPECT_EQ(Q5Register("TCU_CNTL") & 0x9044u, 0x9044u);
    EXPECT_EQ(Q5Register("STS_DBG_GBRKPT"), 3u);

    // The refused channel is reported through the platform log as the function exits, so the call
    // is made inside a recorder. It is repeated below to check its answer.
    const auto records = ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_FUNCTION_EXIT, [&] {
        std::string text;
        q5->XtrigInfraProgram(true, 2, kXTriggerUnset, 0, text);
    });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].function, "EvxTrace::Corvane2::TargetQ5_t::XtrigInfraProgram");
    EXPECT_EQ(records[0].message, "Invalid Q5 xtrig channel.");
    EXPECT_FALSE(q5->XtrigInfraProgram(true, 2, kXTriggerUnset, 0, error));
}

TEST_F(Q5xTarget, CrossTriggerConnectionThatCannotOpenAnswersTrue)
{
    auto q5 = dsp.MakeQ5();
    ASSERT_TRUE(SocTesting::IdentifyQ5TraceUnit(DspFixture::kQ5Processor, false));
    std::string error;
    EXPECT_TRUE(q5->XtrigInfraConnect(error));
    // The connection answered true, but programming needs the open unit and fails, and no pin is
    // routed.
    EXPECT_FALSE(q5->XtrigInfraProgram(true, 0, kXTriggerUnset, 0, error));
    EXPECT_EQ(Q5Word(kPinMgr[0]), 0u);
    ASSERT_TRUE(SocTesting::IdentifyQ5TraceUnit(DspFixture::kQ5Processor, true));
    EXPECT_TRUE(q5->XtrigInfraProgram(true, 0, kXTriggerUnset, 0, error)) << error;
    EXPECT_EQ(Q5Word(kPinMgr[0]), 0x4u);
}

TEST(Q5xTargetCpuInfo, FixedIdentificationWithOrWithoutAnAdapter)
{
    for (const bool adapter : {false, true}) {
        // The adapter is chosen when the fixture is built, so each pass needs its own.
        DspFixture dsp(adapter);
        ASSERT_TRUE(dsp.Ready());
        if (adapter) {
            ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(DspFixture::kQ5Processor, 0, 3, "dsp core 0"));
        }
        auto q5 = dsp.MakeQ5();
        CpuInfo_t info;
        q5->GetCpuInfo(info);
        // The name is the one field that follows the adapter; without one the target gives its own
        // name. The numbers below are the same in both passes, and the 3 given to the simulated
        // processor appears in none of them.
        EXPECT_STREQ(info.name, adapter ? "dsp core 0" : "Q5_0");
        EXPECT_EQ(info.cpuId, 100u);
        EXPECT_EQ(info.reserved, 0u);
        EXPECT_EQ(info.family, 5u);
        EXPECT_EQ(info.subfamily, 1u);
        EXPECT_EQ(info.revision, 0u);
        EXPECT_EQ(info.extra, 0u);
        EXPECT_EQ(info.kind, 5u);
    }
}

TEST_F(Q5xTarget, FixedAnswers)
{
    auto q5 = dsp.MakeQ5();
    std::int32_t format = 0;
    std::string decoder;
    EXPECT_TRUE(q5->GetDecoderInfo(format, decoder));
    EXPECT_EQ(format, 4);
    EXPECT_EQ(decoder, "DspStreamDecoder");
    // The order of the receivers is part of the check.
    EXPECT_THAT(q5->AvailableReceivers(), ElementsAre("ETB", "Vanta Trace"));
    EXPECT_TRUE(q5->IsStmMaster());
    EXPECT_EQ(q5->GetName(), "Q5_0");
    EXPECT_EQ(q5->GetTypeName(), "Q5");
    EXPECT_EQ(q5->GetVersion(), "1.0");
    std::string version;
    EXPECT_EQ(q5->GetTransmitterName(version), "dsp");
    EXPECT_EQ(version, "1.0");
    // A null context is accepted.
    EXPECT_TRUE(q5->SetTransmitterContext(nullptr, &version));
    EXPECT_FALSE(q5->IsModifiableWhileRunning());
    EXPECT_TRUE(q5->SupportsTrace());
}

// Each is a round trip to the probe on real hardware: worth knowing how many.
TEST_F(Q5xTarget, AdapterAccessesOfOneEnableAndOneCrossTriggerLine)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    ASSERT_TRUE(q5->XtrigInfraConnect(error)) << error;
    // Taken after both connections, so the accesses made to open the unit are not counted with the
    // enable.
    std::size_t mark = Mark();
    ASSERT_TRUE(q5->EnableTrace(error)) << error;
    const std::vector<std::string> enable = IpTesting::AccessLogSince(DspFixture::kQ5Processor, mark);
    mark = Mark();
    ASSERT_TRUE(q5->XtrigInfraProgram(true, 1, kXTriggerUnset, 0, error)) << error;
    const std::vector<std::string> globalBreakpoint = IpTesting::AccessLogSince(DspFixture::kQ5Processor, mark);
    // The counts and lines are printed for reading only. The checks at the end ask just that each
    // list has something in it, so a changed number of accesses shows in the output and does not
    // fail the test.
    std::cout << "EnableTrace: " << enable.size() << " adapter accesses\n";
    for (const std::string& line : enable) {
        std::cout << "  " << line << "\n";
    }
    std::cout << "Q5_TRC_globalbp: " << globalBreakpoint.size() << " adapter accesses\n";
    for (const std::string& line : globalBreakpoint) {
        std::cout << "  " << line << "\n";
    }
    EXPECT_FALSE(enable.empty());
    EXPECT_FALSE(globalBreakpoint.empty());
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
