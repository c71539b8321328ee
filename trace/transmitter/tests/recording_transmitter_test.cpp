// The transmitter double of the receiver tests: its log, its scripted
// results and throws, its out values, and a log written from two threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "lumenToolsError.h"
#include "transmitter_testing/recording_transmitter.h"

namespace {

using namespace Qx::Kel::Trace;
using QxTesting::RecordingTransmitter;
using ::testing::ElementsAre;

// The log must hold each call in order, whatever its result, and a scripted failure must affect
// only the operation it names.
TEST(RecordingTransmitter, LogsEveryCallWithItsInputArgumentsAndAnswersAsScripted)
{
    RecordingTransmitter transmitter;
    transmitter.Script("SetPinProtocol", XMTR_FAILED);
    transmitter.Script("StreamEnable", XMTR_NOT_SUPPORTED);
    EXPECT_EQ(transmitter.Initialize(nullptr), XMTR_OK);
    EXPECT_EQ(transmitter.SetFCKDivideFactorEx(0, 23), XMTR_OK);
    EXPECT_EQ(transmitter.SetPinProtocol(0, 2), XMTR_FAILED);
    EXPECT_EQ(transmitter.AllocatePin(1, PIN_USAGE_TPIU_DATA, 3, 17, RECEIVER_TYPE_ON_CHIP), XMTR_OK);
    EXPECT_EQ(transmitter.StreamEnable(0, "ITM"), XMTR_NOT_SUPPORTED);
    EXPECT_EQ(transmitter.EndTrace(0, true), XMTR_OK);
    // A value no real width would have, so that an untouched variable can be told from a written
    // one.
    int width = -1;
    EXPECT_EQ(transmitter.GetPortWidth(0, &width), XMTR_OK);
    EXPECT_EQ(width, -1) << "an out value that was not set is left untouched";
    // Enums appear as numbers and true as 1: the AllocatePin line shows the data usage as 19 and
    // the receiver type as 1. Renumbering those enums would change this text.
    EXPECT_THAT(transmitter.Log(), ElementsAre("Initialize()", "SetFCKDivideFactorEx(0, 23)", "SetPinProtocol(0, 2)",
                                               "AllocatePin(1, 19, 3, 17, 1)", "StreamEnable(0, ITM)",
                                               "EndTrace(0, 1)", "GetPortWidth(0)"));
    transmitter.ClearLog();
    EXPECT_TRUE(transmitter.Log().empty());
}

TEST(RecordingTransmitter, AScriptedThrowIsLoggedThenThrown)
{
    RecordingTransmitter transmitter;
    transmitter.Throw("GetTraceType", "no trace type here");
    // A type is set as well, so that finding it still unknown afterwards proves the throw came
    // before the out value was written.
    transmitter.SetTraceType(TRACE_TYPE_TPIU_SWO);
    _eTraceType type = TRACE_TYPE_UNKNOWN;
    try {
        transmitter.GetTraceType(2, &type);
        // Reached only if the call returns normally; without it the checks in the handler would be
        // skipped in silence.
        ADD_FAILURE() << "no throw";
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "no trace type here");
        EXPECT_EQ(error.GetSeverity(), Qx::Kel::Lumen::lumenToolsError::Error);
    }
    EXPECT_EQ(type, TRACE_TYPE_UNKNOWN) << "no out value when the call throws";
    EXPECT_THAT(transmitter.Log(), ElementsAre("GetTraceType(2)"));
}

TEST(RecordingTransmitter, AnswersTheOutValuesSet)
{
    RecordingTransmitter transmitter;
    transmitter.SetTraceStatus(0x41);
    transmitter.SetXmtrCharacter(7);
    transmitter.SetTraceType(TRACE_TYPE_TPIU_SWO);
    transmitter.SetFrameSync({0, 8, 16});
    transmitter.SetClockSteps(4);
    // Scripted to fail on purpose: the result and the out value are independent, so the status
    // must arrive all the same.
    transmitter.Script("GetTraceStatus", XMTR_FAILED_SILENT);

    unsigned status = 0;
    unsigned character = 0;
    _eTraceType type = TRACE_TYPE_UNKNOWN;
    const int* periods = nullptr;
    int periodCount = 0;
    int steps = 0;
    EXPECT_EQ(transmitter.GetTraceStatus(0, &status), XMTR_FAILED_SILENT);
    EXPECT_EQ(status, 0x41u) << "set with a scripted failure too";
    EXPECT_EQ(transmitter.GetXmtrCharacter(0, &character), XMTR_OK);
    EXPECT_EQ(character, 7u);
    EXPECT_EQ(transmitter.GetTraceType(0, &type), XMTR_OK);
    EXPECT_EQ(type, TRACE_TYPE_TPIU_SWO);
    EXPECT_EQ(transmitter.GetFrameSyncArray(0, &periods, &periodCount), XMTR_OK);
    // Fatal when it fails, because the next line reads through the pointer as far as this count.
    // The pointer leads into the transmitter's own storage and is used before anything replaces
    // it.
    ASSERT_EQ(periodCount, 3);
    EXPECT_EQ(std::vector<int>(periods, periods + periodCount), (std::vector<int>{0, 8, 16}));
    EXPECT_EQ(transmitter.GetNumberOfFCKClockSteps(0, &steps), XMTR_OK);
    EXPECT_EQ(steps, 4);
}

TEST(RecordingTransmitter, TwoThreadsLogEveryCallOnce)
{
    constexpr int kCalls = 2000;
    RecordingTransmitter transmitter;
    // Each thread logs under its own channel, so the 4000 expected lines all differ, and a lost or
    // doubled line shows up in the comparison.
    const auto calls = [&transmitter](int channel) {
        for (int value = 0; value < kCalls; ++value) {
            transmitter.SetFCKDivideFactor(channel, value);
        }
    };
    std::thread first(calls, 0);
    std::thread second(calls, 1);
    // Both threads are joined before the log is read, so no call is still to come.
    first.join();
    second.join();

    std::vector<std::string> log = transmitter.Log();
    std::vector<std::string> expected;
    for (int channel : {0, 1}) {
        for (int value = 0; value < kCalls; ++value) {
            expected.push_back("SetFCKDivideFactor(" + std::to_string(channel) + ", " + std::to_string(value) + ")");
        }
    }
    // How the threads interleave varies from run to run, so both lists are sorted. The order is by
    // text, with 10 before 2, which does no harm as it is the same for both.
    std::sort(log.begin(), log.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(log, expected);
}

}  // namespace
