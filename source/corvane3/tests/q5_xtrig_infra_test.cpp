// The DSP core as cross-trigger infrastructure: its global-breakpoint lines
// on the trace control unit, and its handle's users beside the trace
// connection's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dsp_trace_test_support.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using namespace Testing;
using ::testing::IsEmpty;

class Q5XtrigInfra : public DspTraceTest {
protected:
    // The index must be 0 to 3 and is not checked. The offsets come from a table because the
    // fourth word, at 0x164, does not follow the other three.
    std::uint32_t PinManager(int word) { return Q5Word(kQ5PinMgr[word]); }
};

TEST_F(Q5XtrigInfra, GroupTwoWithTwoChannels)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    EXPECT_EQ(q5->GetXtrigInfraType(), 2);
    EXPECT_EQ(q5->GetXtrigInfraNumChannels(error), 2);
    bool active = false;
    // The acknowledge and status queries are expected to answer false, and the acknowledge adds no
    // error text.
    EXPECT_FALSE(q5->XtrigAck(0, 0, error));
    EXPECT_FALSE(q5->XtrigInfraReadRegisters());
    EXPECT_FALSE(q5->XtrigInfraIsTrigInActive(0, active));
    EXPECT_FALSE(q5->XtrigInfraIsTrigOutActive(1, active));
    EXPECT_FALSE(q5->XtrigInfraIsChannelInActive(0, active));
    EXPECT_FALSE(q5->XtrigInfraIsChannelOutActive(1, active));
    EXPECT_TRUE(error.empty());
}

TEST_F(Q5XtrigInfra, EnablingAChannelConnectsAndRoutesItsPin)
{
    // tcuBits is a mask of bits that must be set, and other bits of the register are not judged.
    // Channel 1 needs bits 2, 6, 12 and 15 (0x9044), channel 0 needs bits 7, 11, 12 and 14
    // (0x5880).
    const struct {
        int32_t channel;
        uint32_t pinManager0;
        uint32_t tcuBits;
    } cases[] = {{1, 0x40, 0x9044}, {0, 0x4, 0x5880}};
    for (const auto& row : cases) {
        auto q5 = dsp.MakeQ5();
        // The simulated registers outlive the core made for each row, so they are cleared here to
        // keep the first channel's bits from satisfying the second row.
        SetQ5Register("TCU_CNTL", 0);
        SetQ5Register("BRKEN", 0);
        SetQ5Register("STS_DBG_GBRKPT", 0);
        // A nonzero start makes the later check for 0 prove that programming rewrites this word.
        SetQ5Word(kQ5PinMgr[3], 0xFFFF);
        std::string error;
        // There is no connect beforehand, so programming has to open the handle itself. The last
        // number, 3, is what STS_DBG_GBRKPT must hold afterwards.
        EXPECT_TRUE(q5->XtrigInfraProgram(true, row.channel, kXTriggerUnset, 3, error)) << row.channel;
        EXPECT_EQ(PinManager(0), row.pinManager0) << row.channel;
        EXPECT_EQ(PinManager(1), 0u);
        EXPECT_EQ(PinManager(2), 0u);
        EXPECT_EQ(PinManager(3), 0u);
        EXPECT_EQ(Q5Register("TCU_CNTL") & row.tcuBits, row.tcuBits) << row.channel;
        EXPECT_EQ(Q5Register("BRKEN") & 0x1, 0x1u);
        EXPECT_EQ(Q5Register("STS_DBG_GBRKPT"), 3u);
    }
}

TEST_F(Q5XtrigInfra, DisablingAChannelClearsItsLines)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    // Connecting first keeps the opening of the handle from disturbing the register values set up
    // next.
    ASSERT_TRUE(q5->XtrigInfraConnect(error)) << error;
    SetQ5Register("TCU_CNTL", 0xFF81);
    SetQ5Register("BRKEN", 0x3);
    SetQ5Register("STS_DBG_GBRKPT", 0xF);
    for (int word = 0; word < 4; ++word) {
        SetQ5Word(kQ5PinMgr[word], 0x1111);
    }
    EXPECT_TRUE(q5->XtrigInfraProgram(false, 0, 3, kXTriggerUnset, error));
    // Only the bits of 0x5F80 may go: 0xFF81 becomes 0xA001. In the same way BRKEN loses bit 0,
    // and STS_DBG_GBRKPT loses the bits of the 3 passed in, going from 0xF to 0xC.
    EXPECT_EQ(Q5Register("TCU_CNTL"), 0xFF81u & ~0x5F80u);
    EXPECT_EQ(Q5Register("BRKEN"), 0x2u);
    EXPECT_EQ(Q5Register("STS_DBG_GBRKPT"), 0xCu);
    for (int word = 0; word < 4; ++word) {
        EXPECT_EQ(PinManager(word), 0u) << word;
    }
}

TEST_F(Q5XtrigInfra, OtherChannelsAndDriverFailuresAnswerFalseWithoutText)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    // With the handle already open, a refused channel has no reason to touch the target, so the
    // access log can be required to stay empty.
    ASSERT_TRUE(q5->XtrigInfraConnect(error)) << error;
    error = "kept";
    // The values just outside the valid channels 0 and 1.
    for (int32_t channel : {2, -1}) {
        const std::size_t mark = Mark(DspFixture::kQ5Processor);
        EXPECT_FALSE(q5->XtrigInfraProgram(true, channel, kXTriggerUnset, 0, error));
        EXPECT_THAT(IpTesting::AccessLogSince(DspFixture::kQ5Processor, mark), IsEmpty());
    }
    // Disabling while the unit still runs: the read-back disagrees.
    SetQ5Register("TCU_CNTL", 0x2);
    EXPECT_FALSE(q5->XtrigInfraProgram(false, 1, 0, kXTriggerUnset, error));
    EXPECT_EQ(error, "kept");
}

TEST_F(Q5XtrigInfra, UnconnectableCoreIsNotProgrammed)
{
    // SetUp has stored the matching module id. It must be replaced before the call below, because
    // the id is checked when the handle is opened.
    IdentifyQ5TraceUnit(false);
    auto q5 = dsp.MakeQ5();
    std::string error;
    EXPECT_FALSE(q5->XtrigInfraProgram(true, 1, kXTriggerUnset, 0, error));
    EXPECT_EQ(error, "Hardware does not match intended software");
    EXPECT_EQ(PinManager(0), 0u);
}

TEST_F(Q5XtrigInfra, HandlesCountTheirOwnUsers)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    ASSERT_TRUE(q5->XtrigInfraConnect(error)) << error;
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    std::size_t mark = Mark(DspFixture::kQ5Processor);
    q5->XtrigInfraDisconnect();
    // One clear means that one handle was closed. The trace connection has its own, which is why
    // enabling trace still works afterwards.
    EXPECT_EQ(TcuClearsSince(mark), 1);
    EXPECT_TRUE(q5->EnableTrace(error)) << error;

    // A failed connect counts nothing: the good one after it closes with one
    // disconnect.
    IdentifyQ5TraceUnit(false);
    EXPECT_FALSE(q5->XtrigInfraConnect(error));
    IdentifyQ5TraceUnit(true);
    ASSERT_TRUE(q5->XtrigInfraConnect(error)) << error;
    mark = Mark(DspFixture::kQ5Processor);
    q5->XtrigInfraDisconnect();
    // The second call finds nothing open and must not write the control unit again, so the count
    // stays at 1.
    q5->XtrigInfraDisconnect();
    EXPECT_EQ(TcuClearsSince(mark), 1);
}

TEST_F(Q5XtrigInfra, DestructionClosesBothHandles)
{
    auto q5 = dsp.MakeQ5();
    std::string error;
    ASSERT_TRUE(q5->ConnectTrace(error)) << error;
    ASSERT_TRUE(q5->XtrigInfraProgram(true, 0, kXTriggerUnset, 0, error)) << error;
    const std::size_t mark = Mark(DspFixture::kQ5Processor);
    q5.reset();
    // One clear for the trace handle and one for the cross-trigger handle, which XtrigInfraProgram
    // opened on its own.
    EXPECT_EQ(TcuClearsSince(mark), 2);
}

TEST_F(Q5XtrigInfra, ManagerCountsTheDspCoresChannels)
{
    std::string error;
    ASSERT_NE(dsp.Device().GetTarget(DspFixture::kQ5, error), nullptr) << error;
    XTriggerManager_t* manager = dsp.Device().GetXTriggerManager(error);
    ASSERT_NE(manager, nullptr) << error;
    // The key pairs the infrastructure type, 2 for this core, with the channel number. Channel 2
    // must be absent, as the core reports two channels.
    EXPECT_EQ(manager->Channels().count({2, 0}), 1u);
    EXPECT_EQ(manager->Channels().count({2, 1}), 1u);
    EXPECT_EQ(manager->Channels().count({2, 2}), 0u);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
