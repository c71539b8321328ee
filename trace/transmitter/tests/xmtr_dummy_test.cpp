#include "xmtr_dummy.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumenToolsError.h"
#include "transmitter_testing/recording_export.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using QxTesting::ExportAnswer;
using QxTesting::RecordingExport;
using namespace Qx::Kel::Trace;

constexpr int kChannel = 1;

// What one dispatch gave: its result or the thrown text and severity.
struct Outcome {
    eResult result = XMTR_OK;
    std::string thrown;
    int severity = -1;
};

Outcome Dispatch(const std::function<eResult()>& call)
{
    Outcome outcome;
    try {
        outcome.result = call();
    } catch (const lumenToolsError& error) {
        outcome.thrown = error.GetErrorText();
        outcome.severity = error.GetSeverity();
    }
    return outcome;
}

// Two exports on the channel, the first scripted with the answer: the log
// tells how far the dispatch went.
struct TwoExports {
    std::vector<std::string> log;
    XmtrDummy transmitter;
    TwoExports(const char* operation, ExportAnswer answer)
    {
        auto first = new RecordingExport("a", &log);
        first->Script(operation, answer);
        transmitter.AddExport(kChannel, first);
        transmitter.AddExport(kChannel, new RecordingExport("b", &log));
    }
};

struct DispatchRow {
    const char* operation;
    std::function<eResult(XmtrDummy&)> call;
    ExportAnswer answer;
    std::string thrown;   // empty: result 0
    int visited;          // exports asked
};

ExportAnswer Answer(eResult result, const char* message = nullptr) { return {result, message, 0.0, false}; }

eResult Void(const std::function<void()>& call)
{
    call();
    return XMTR_OK;
}

TEST(XmtrDummyDispatch, ResultsMessagesAndExportsVisitedPerKind)
{
    const std::string notSupported = "Export does not support this function";
    const std::vector<DispatchRow> rows = {
        // Loop, plain.
        {"EnablePort", [](XmtrDummy& x) { return x.EnablePort(kChannel); }, Answer(XMTR_OK), "", 2},
        {"EnablePort", [](XmtrDummy& x) { return x.EnablePort(kChannel); }, Answer(XMTR_NOT_PROVIDED), "", 2},
        {"EnablePort", [](XmtrDummy& x) { return x.EnablePort(kChannel); }, Answer(XMTR_NOT_SUPPORTED), notSupported, 1},
        {"ProgramChannel", [](XmtrDummy& x) { return x.ProgramChannel(kChannel); }, Answer(XMTR_FAILED),
         "Program channel failed.", 1},
        {"EndTrace", [](XmtrDummy& x) { return x.EndTrace(kChannel, true); }, Answer(XMTR_FAILED_SILENT),
         "EndTrace failed.", 1},
        {"ShutdownPort", [](XmtrDummy& x) { return x.ShutdownPort(kChannel); }, Answer(XMTR_NOT_PROVIDED),
         "ShutdownPort failed.", 1},
        {"ShutdownPort", [](XmtrDummy& x) { return x.ShutdownPort(kChannel); }, Answer(XMTR_OK), "", 2},
        {"StreamEnable", [](XmtrDummy& x) { return Void([&] { x.StreamEnable(kChannel, "s"); }); }, Answer(XMTR_FAILED),
         "StreamEnable failed.", 1},
        {"TraceEmulationTiming", [](XmtrDummy& x) { return x.TraceEmulationTiming(kChannel, 1); }, Answer(XMTR_FAILED),
         "TraceEmulationTiming failed.", 1},
        // Loop, with message.
        {"SetPortWidth", [](XmtrDummy& x) { return x.SetPortWidth(kChannel, 4); }, Answer(XMTR_NOT_PROVIDED),
         "SetPortWidth failed.", 1},
        {"SetPortWidth", [](XmtrDummy& x) { return x.SetPortWidth(kChannel, 4); }, Answer(XMTR_OK), "", 2},
        {"SetCalibrationMode", [](XmtrDummy& x) { return x.SetCalibrationMode(kChannel, 1); }, Answer(XMTR_OK, "cal"),
         "cal", 1},
        {"SetSyncPeriod", [](XmtrDummy& x) { return x.SetSyncPeriod(kChannel, 8); }, Answer(XMTR_FAILED, "sync"),
         "sync", 1},
        {"SetSyncPeriod", [](XmtrDummy& x) { return x.SetSyncPeriod(kChannel, 8); }, Answer(XMTR_FAILED),
         "SetSyncPeriod failed.", 1},
        {"FlushBuffer", [](XmtrDummy& x) { return x.FlushBuffer(kChannel); }, Answer(XMTR_NOT_SUPPORTED, "flush"),
         notSupported, 1},
        // Single.
        {"SetTestMode", [](XmtrDummy& x) { return x.SetTestMode(kChannel, TRACE_MODE_TEST_PATTERN, 3); },
         Answer(XMTR_OK), "", 1},
        {"SetTestMode", [](XmtrDummy& x) { return x.SetTestMode(kChannel, TRACE_MODE_TEST_PATTERN, 3); },
         Answer(XMTR_FAILED), "SetTestMode failed.", 1},
        {"GetTracePinCnt", [](XmtrDummy& x) { unsigned n = 0; return x.GetTracePinCnt(kChannel, &n); },
         Answer(XMTR_NOT_PROVIDED), "GetTracePinCnt failed.", 1},
        {"SetClockingType", [](XmtrDummy& x) { return Void([&] { x.SetClockingType(kChannel, STM_CLOCKING_DEFAULT); }); },
         Answer(XMTR_NOT_PROVIDED), "", 1},
        {"SetClockingType", [](XmtrDummy& x) { return Void([&] { x.SetClockingType(kChannel, STM_CLOCKING_DEFAULT); }); },
         Answer(XMTR_FAILED), "SetClockingType failed.", 1},
        {"AllocatePin",
         [](XmtrDummy& x) { return x.AllocatePin(kChannel, PIN_USAGE_TPIU_DATA, 2, 7, RECEIVER_TYPE_ON_CHIP); },
         Answer(XMTR_NOT_SUPPORTED), notSupported, 1},
        // None.
        {"EnablePins", [](XmtrDummy& x) { return x.EnablePins(kChannel); }, Answer(XMTR_FAILED), "", 0},
    };
    for (const DispatchRow& row : rows) {
        SCOPED_TRACE(std::string(row.operation) + " answering " + std::to_string(row.answer.result));
        TwoExports fixture(row.operation, row.answer);
        Outcome outcome = Dispatch([&] { return row.call(fixture.transmitter); });
        EXPECT_EQ(outcome.thrown, row.thrown);
        EXPECT_EQ(outcome.severity, row.thrown.empty() ? -1 : lumenToolsError::Internal);
        EXPECT_EQ(outcome.result, XMTR_OK);
        EXPECT_EQ(static_cast<int>(fixture.log.size()), row.visited);
    }
}

TEST(XmtrDummyDispatch, OutValuesWithAndWithoutExport)
{
    XmtrDummy empty;
    int width = 5;
    unsigned status = 9;
    unsigned count = 4;
    _eTraceType type = TRACE_TYPE_TPIU;
    float factor = 1.5f;
    EXPECT_EQ(empty.GetPortWidth(kChannel, &width), XMTR_OK);
    EXPECT_EQ(empty.GetTraceStatus(kChannel, &status), XMTR_OK);
    EXPECT_EQ(empty.GetTracePinCnt(kChannel, &count), XMTR_OK);
    EXPECT_EQ(empty.GetFCKDivideFactor(kChannel, 0, &factor), XMTR_OK);
    empty.GetTraceType(kChannel, &type);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(factor, 1.5f);
    EXPECT_EQ(type, TRACE_TYPE_TPIU);

    std::vector<std::string> log;
    XmtrDummy transmitter;
    auto first = new RecordingExport("a", &log);
    auto second = new RecordingExport("b", &log);
    first->Script("GetPortWidth", {XMTR_OK, nullptr, 4, false});
    second->Script("GetPortWidth", {XMTR_OK, nullptr, 8, false});
    first->Script("GetTraceStatus", {XMTR_OK, nullptr, 0x40000000, true});
    first->Script("GetFCKDivideFactor", {XMTR_OK, nullptr, 2.25, false});
    first->Script("GetNumberOfFCKClockSteps", {XMTR_OK, "no clock", 3, false});
    transmitter.AddExport(kChannel, first);
    transmitter.AddExport(kChannel, second);
    EXPECT_EQ(transmitter.GetPortWidth(kChannel, &width), XMTR_OK);
    EXPECT_EQ(width, 8);  // the last export's answer stays
    EXPECT_EQ(transmitter.GetTraceStatus(kChannel, &status), XMTR_OK);
    EXPECT_EQ(status, 0x40000000u);
    EXPECT_EQ(transmitter.GetFCKDivideFactor(kChannel, 1, &factor), XMTR_OK);
    EXPECT_EQ(factor, 2.25f);
    int steps = 0;
    EXPECT_EQ(Dispatch([&] { return transmitter.GetNumberOfFCKClockSteps(kChannel, &steps); }).thrown, "no clock");
    EXPECT_EQ(steps, 3);
    // The export does not answer the type: the dispatcher's 7 stays.
    transmitter.GetTraceType(kChannel, &type);
    EXPECT_EQ(type, TRACE_TYPE_UNKNOWN);
}

TEST(XmtrDummyDispatch, AllocatePinPassesItsArgumentsInOrder)
{
    std::vector<std::string> log;
    XmtrDummy transmitter;
    transmitter.AddExport(2, new RecordingExport("a", &log));
    EXPECT_EQ(transmitter.AllocatePin(2, PIN_USAGE_TPIU_DATA, 3, 17, RECEIVER_TYPE_ON_CHIP), XMTR_OK);
    EXPECT_EQ(log, std::vector<std::string>{"a:AllocatePin(0,2,19,3,17,1)"});
}

TEST(XmtrDummyExports, ChannelsAreVisitedInRegistrationOrder)
{
    std::vector<std::string> log;
    XmtrDummy transmitter;
    transmitter.AddExport(1, new RecordingExport("first", &log));
    transmitter.AddExport(2, new RecordingExport("other", &log));
    transmitter.AddExport(1, new RecordingExport("second", &log));
    EXPECT_EQ(transmitter.EnablePort(1), XMTR_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"first:EnablePort()", "second:EnablePort()"}));

    log.clear();
    EXPECT_EQ(transmitter.RemoveExports(3), XMTR_NOT_PROVIDED);
    EXPECT_EQ(transmitter.EnablePort(1), XMTR_OK);
    EXPECT_EQ(transmitter.EnablePort(2), XMTR_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"first:EnablePort()", "second:EnablePort()", "other:EnablePort()"}));
}

TEST(XmtrDummyExports, SharedExportIsDestroyedOnceWhenItsLastEntryLeaves)
{
    std::vector<std::string> log;
    int destroyed = 0;
    {
        XmtrDummy transmitter;
        auto shared = new RecordingExport("shared", &log, &destroyed);
        EXPECT_EQ(transmitter.AddExport(1, shared), XMTR_OK);
        EXPECT_EQ(transmitter.AddExport(2, shared), XMTR_OK);
        EXPECT_EQ(transmitter.AddExport(1, nullptr), XMTR_FAILED_SILENT);
        EXPECT_EQ(transmitter.RemoveExports(1), XMTR_NOT_PROVIDED);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(transmitter.ProgramChannel(2), XMTR_OK);
        EXPECT_EQ(transmitter.ProgramChannel(1), XMTR_OK);  // nothing left on 1
        EXPECT_EQ(log, std::vector<std::string>{"shared:ProgramChannel()"});
        EXPECT_EQ(transmitter.RemoveExports(2), XMTR_NOT_PROVIDED);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 1);

    int destroyedByDispatcher = 0;
    {
        XmtrDummy transmitter;
        auto shared = new RecordingExport("shared", &log, &destroyedByDispatcher);
        transmitter.AddExport(1, shared);
        transmitter.AddExport(2, shared);
        transmitter.AddExport(2, new RecordingExport("own", &log, &destroyedByDispatcher));
    }
    EXPECT_EQ(destroyedByDispatcher, 2);
}

}  // namespace
