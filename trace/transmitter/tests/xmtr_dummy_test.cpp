/*
 * Runs XmtrDummy, which forwards calls on a channel to the exports registered there, and checks
 * how it turns their answers into a result or a thrown lumenToolsError. A table of kinds gives the
 * ending for each scripted answer, a table of slots assigns each operation its kind, and one test
 * crosses the two. The RecordingExport objects append the calls they get to a log owned by the
 * test, which shows who was asked and in what order. The other tests cover out values, arguments,
 * log records, registration order and the lifetime of exports, which the transmitter owns once
 * they are added.
 */
#include "xmtr_dummy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumenToolsError.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "transmitter_testing/recording_export.h"
#include "uLogManager.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using QxTesting::ExportAnswer;
using QxTesting::RecordingExport;
using namespace Qx::Kel::Trace;

// The fixture and the slot lambdas must use the same channel; exports registered under another
// number would not be asked.
constexpr int kChannel = 1;

// What one dispatch gave: its result or the thrown text and severity.
struct Outcome {
    // Keeps XMTR_OK when the call throws, because the assignment in Dispatch never completes.
    // Expected::result has the same default, so cells that throw need no result of their own.
    eResult result = XMTR_OK;
    std::string thrown;
    // Stays at -1 when nothing was thrown, and the dispatch test compares against exactly that.
    int severity = -1;
};

// Turns a call that may throw into a value that can be compared. Exceptions other than
// lumenToolsError are not caught here and so end the calling test.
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
    // Must stay declared before transmitter: members are destroyed in reverse order, and the
    // exports, which hold a pointer to this log, are deleted by the transmitter.
    std::vector<std::string> log;
    XmtrDummy transmitter;
    TwoExports(const char* operation, ExportAnswer answer)
    {
        // Created with new and not deleted here, because the transmitter takes ownership in
        // AddExport.
        auto first = new RecordingExport("a", &log);
        first->Script(operation, answer);
        transmitter.AddExport(kChannel, first);
        // Left without a script. The cells with two visits and nothing thrown rely on its own
        // answer not stopping the dispatch.
        transmitter.AddExport(kChannel, new RecordingExport("b", &log));
    }
};

// How a dispatch kind ends for each export answer: nothing thrown, the
// not-supported text, the operation's failure text or the export's message,
// how many of the two exports were asked and, when nothing was thrown, the
// result.
enum Thrown { kNothing, kNotSupported, kFailureText, kMessage };
struct Expected {
    // Also the index into the texts of the dispatch test, so the order of Thrown and the order of
    // those texts must agree.
    Thrown thrown;
    // From 0 to 2. The log must hold that many entries, a before b, so 1 means that a was asked
    // and b was not.
    int visited;
    eResult result = XMTR_OK;
};

// The export answers, in the column order of the kinds below.
constexpr const char* kExportMessage = "export message";
// The position ties an answer to its column in each kind: index 3, for example, is
// XMTR_NOT_SUPPORTED with a message. Inserting an answer in the middle shifts the meaning of the
// columns after it.
const ExportAnswer kAnswers[] = {
    {XMTR_OK, nullptr, 0.0, false},           {XMTR_NOT_PROVIDED, nullptr, 0.0, false},
    {XMTR_NOT_SUPPORTED, nullptr, 0.0, false}, {XMTR_NOT_SUPPORTED, kExportMessage, 0.0, false},
    {XMTR_FAILED, nullptr, 0.0, false},       {XMTR_FAILED_SILENT, nullptr, 0.0, false},
    {XMTR_OK, kExportMessage, 0.0, false},    {XMTR_FAILED, kExportMessage, 0.0, false},
};
// Sizes byAnswer. If an answer is added, a kind that is not extended still compiles and gets
// kNothing with 0 visits in its last column, so the kinds have to be extended by hand.
constexpr std::size_t kAnswerCount = sizeof(kAnswers) / sizeof(kAnswers[0]);

struct Kind {
    const char* name;
    Expected byAnswer[kAnswerCount];  // 0, 2, 3, 3+message, 7, 9, 0+message, 7+message
};

// Asks the exports in turn, takes 0 and 2 alike as success and throws at any other result, so b is
// not asked after a has failed. A message changes nothing: 0 with a message goes on to b, and 7
// with a message gives the operation's failure text.
const Kind kPlainLoop = {"loop", {{kNothing, 2}, {kNothing, 2}, {kNotSupported, 1}, {kNotSupported, 1},
                                  {kFailureText, 1}, {kFailureText, 1}, {kNothing, 2}, {kFailureText, 1}}};
// Differs from the plain loop in the second column alone: a 2 from the first export ends the
// dispatch with the failure text.
const Kind kOnlyOkLoop = {"loop, 0 only", {{kNothing, 2}, {kFailureText, 1}, {kNotSupported, 1}, {kNotSupported, 1},
                                           {kFailureText, 1}, {kFailureText, 1}, {kNothing, 2}, {kFailureText, 1}}};
// A message is a failure here even beside a 0, and its text replaces the operation's own.
// XMTR_NOT_SUPPORTED is stronger: a 3 with a message gives the not-supported text, not the
// message.
const Kind kMessageLoop = {"loop, message", {{kNothing, 2}, {kFailureText, 1}, {kNotSupported, 1}, {kNotSupported, 1},
                                             {kFailureText, 1}, {kFailureText, 1}, {kMessage, 1}, {kMessage, 1}}};
// Throws in the same cases as the message loop, but b is not asked even when a succeeds.
const Kind kSingleMessage = {"single, message", {{kNothing, 1}, {kFailureText, 1}, {kNotSupported, 1},
                                                 {kNotSupported, 1}, {kFailureText, 1}, {kFailureText, 1},
                                                 {kMessage, 1}, {kMessage, 1}}};
// Asks a alone. A 0 passes, with or without a message, while a 2 gives the failure text.
const Kind kSingleOnlyOk = {"single, 0 only", {{kNothing, 1}, {kFailureText, 1}, {kNotSupported, 1},
                                               {kNotSupported, 1}, {kFailureText, 1}, {kFailureText, 1},
                                               {kNothing, 1}, {kFailureText, 1}}};
// A 2 ends like a 0, and the dispatcher returns XMTR_OK for both, so the caller cannot tell them
// apart.
const Kind kSingleOkOrNotProvided = {"single, 0 or 2", {{kNothing, 1}, {kNothing, 1}, {kNotSupported, 1},
                                                        {kNotSupported, 1}, {kFailureText, 1}, {kFailureText, 1},
                                                        {kNothing, 1}, {kFailureText, 1}}};
// As above, the export's 0 or 2 being the result.
const Kind kSingleOkOrNotProvidedPassed = {"single, 0 or 2 passed",
                                           {{kNothing, 1, XMTR_OK}, {kNothing, 1, XMTR_NOT_PROVIDED},
                                            {kNotSupported, 1}, {kNotSupported, 1}, {kFailureText, 1},
                                            {kFailureText, 1}, {kNothing, 1, XMTR_OK}, {kFailureText, 1}}};
// A number answer: only a message fails.
const Kind kSingleNumber = {"single, number", {{kNothing, 1}, {kNothing, 1}, {kNothing, 1}, {kMessage, 1},
                                               {kNothing, 1}, {kNothing, 1}, {kMessage, 1}, {kMessage, 1}}};
// Whatever a answers, b is asked as well and the result is XMTR_OK. Errors of the exports are
// therefore not visible to the caller.
const Kind kEveryExport = {"every export", {{kNothing, 2}, {kNothing, 2}, {kNothing, 2}, {kNothing, 2},
                                            {kNothing, 2}, {kNothing, 2}, {kNothing, 2}, {kNothing, 2}}};
// Neither export is reached; the transmitter answers XMTR_OK on its own.
const Kind kNone = {"none", {{kNothing, 0}, {kNothing, 0}, {kNothing, 0}, {kNothing, 0},
                             {kNothing, 0}, {kNothing, 0}, {kNothing, 0}, {kNothing, 0}}};

struct Slot {
    const char* operation;  // also the export operation it reaches
    // Refers to one of the constants above, which outlive the vector of slots. The reference
    // member lets a Slot be copied but not assigned.
    const Kind& kind;
    // The text expected for kFailureText, empty for the kinds that do not use it. It cannot be
    // built from the operation name: ProgramChannel gives "Program channel failed.".
    const char* failure;
    std::function<eResult(XmtrDummy&)> call;
};

// Every operation of the dispatcher but AddExport and RemoveExports.
std::vector<Slot> DispatchedSlots()
{
    // The lambdas run after this function has returned and write their outs here, so the variables
    // need static storage. Their values are not checked through this table.
    static unsigned status;
    static int number;
    static float factor;
    static const float* factors;
    static const int* syncs;
    static _eDRMMappingType mapping;
    static _eTraceType type;
    static std::vector<std::string> names;
    return {
        {"Initialize", kNone, "", [](XmtrDummy& x) { return x.Initialize(nullptr); }},
        {"ReleaseChannel", kPlainLoop, "ReleaseChannel failed.", [](XmtrDummy& x) { return x.ReleaseChannel(kChannel); }},
        {"ProgramChannel", kPlainLoop, "Program channel failed.", [](XmtrDummy& x) { return x.ProgramChannel(kChannel); }},
        {"EnablePort", kPlainLoop, "EnablePort failed.", [](XmtrDummy& x) { return x.EnablePort(kChannel); }},
        {"FlushBuffer", kMessageLoop, "FlushBuffer failed.", [](XmtrDummy& x) { return x.FlushBuffer(kChannel); }},
        {"ShutdownPort", kOnlyOkLoop, "ShutdownPort failed.", [](XmtrDummy& x) { return x.ShutdownPort(kChannel); }},
        {"SetCalibrationMode", kMessageLoop, "SetCalibrationMode failed.",
         [](XmtrDummy& x) { return x.SetCalibrationMode(kChannel, 1); }},
        {"SetTestMode", kSingleMessage, "SetTestMode failed.",
         [](XmtrDummy& x) { return x.SetTestMode(kChannel, TRACE_MODE_TEST_PATTERN, 3); }},
        {"SetFCKDivideFactor", kMessageLoop, "SetFCKDivideFactor failed.",
         [](XmtrDummy& x) { return x.SetFCKDivideFactor(kChannel, 2); }},
        {"SetFCKDivideFactorEx", kMessageLoop, "SetFCKDivideFactorEx failed.",
         [](XmtrDummy& x) { return x.SetFCKDivideFactorEx(kChannel, 2); }},
        {"SetSyncPeriod", kMessageLoop, "SetSyncPeriod failed.", [](XmtrDummy& x) { return x.SetSyncPeriod(kChannel, 8); }},
        {"GetPortWidth", kEveryExport, "", [](XmtrDummy& x) { return x.GetPortWidth(kChannel, &number); }},
        {"GetNumberOfFCKClockSteps", kSingleNumber, "",
         [](XmtrDummy& x) { return x.GetNumberOfFCKClockSteps(kChannel, &number); }},
        {"GetFCKDivideFactor", kSingleNumber, "", [](XmtrDummy& x) { return x.GetFCKDivideFactor(kChannel, 1, &factor); }},
        {"AllocatePin", kSingleOkOrNotProvided, "AllocatePin failed.",
         [](XmtrDummy& x) { return x.AllocatePin(kChannel, PIN_USAGE_TPIU_DATA, 2, 7, RECEIVER_TYPE_ON_CHIP); }},
        {"AllocatePinAny", kNone, "",
         [](XmtrDummy& x) { return x.AllocatePinAny(kChannel, PIN_USAGE_TPIU_DATA, 0, &number, &number); }},
        {"EnableMemoryWriteTrace", kPlainLoop, "EnableMemoryWriteTrace failed.",
         [](XmtrDummy& x) { return x.EnableMemoryWriteTrace(kChannel, 1); }},
        {"EnableMemoryReadTrace", kPlainLoop, "EnableMemoryReadTrace failed.",
         [](XmtrDummy& x) { return x.EnableMemoryReadTrace(kChannel, 1); }},
        {"EnablePCTrace", kPlainLoop, "EnablePCTrace failed.", [](XmtrDummy& x) { return x.EnablePCTrace(kChannel, 1); }},
        {"EnablePipelineTiming", kPlainLoop, "EnablePipelineTiming failed.",
         [](XmtrDummy& x) { return x.EnablePipelineTiming(kChannel, 1); }},
        {"TraceEmulationTiming", kPlainLoop, "TraceEmulationTiming failed.",
         [](XmtrDummy& x) { return x.TraceEmulationTiming(kChannel, 1); }},
        {"TraceHPI", kPlainLoop, "TraceHPI failed.", [](XmtrDummy& x) { return x.TraceHPI(kChannel, 1); }},
        {"StallEnable", kPlainLoop, "StallEnable failed.", [](XmtrDummy& x) { return x.StallEnable(kChannel, 1); }},
        {"AllowDBGStall", kPlainLoop, "AllowDBGStall failed.", [](XmtrDummy& x) { return x.AllowDBGStall(kChannel, 1); }},
        {"AllowHPIStall", kPlainLoop, "AllowHPIStall failed.", [](XmtrDummy& x) { return x.AllowHPIStall(kChannel, 1); }},
        {"ReleasePin", kPlainLoop, "ReleasePin failed.",
         [](XmtrDummy& x) { return x.ReleasePin(kChannel, 7, RECEIVER_TYPE_HIGH_SPEED); }},
        {"SetPortWidth", kMessageLoop, "SetPortWidth failed.", [](XmtrDummy& x) { return x.SetPortWidth(kChannel, 4); }},
        {"DtfOperation", kMessageLoop, "DtfOperation failed.",
         [](XmtrDummy& x) { return x.DtfOperation(kChannel, DTF_OPERATION_NONE); }},
        {"SetFunctionMode", kMessageLoop, "SetFunctionMode failed.",
         [](XmtrDummy& x) { return x.SetFunctionMode(kChannel, TRACE_MODE_NONE); }},
        {"GetDivideFactorArray", kMessageLoop, "GetDivideFactorArray failed.",
         [](XmtrDummy& x) { return x.GetDivideFactorArray(kChannel, &factors, &number); }},
        {"GetFrameSyncArray", kMessageLoop, "GetFrameSyncArray failed.",
         [](XmtrDummy& x) { return x.GetFrameSyncArray(kChannel, &syncs, &number); }},
        {"GetTraceStatus", kPlainLoop, "GetTraceStatus failed.",
         [](XmtrDummy& x) { return x.GetTraceStatus(kChannel, &status); }},
        {"ResetTraceStatus", kPlainLoop, "ResetTraceStatus failed.",
         [](XmtrDummy& x) { return x.ResetTraceStatus(kChannel, 0x40000000); }},
        {"GetXmtrCharacter", kPlainLoop, "GetXmtrCharacter failed.",
         [](XmtrDummy& x) { return x.GetXmtrCharacter(kChannel, &status); }},
        {"EndTrace", kPlainLoop, "EndTrace failed.", [](XmtrDummy& x) { return x.EndTrace(kChannel, true); }},
        {"GetTracePinCnt", kSingleOnlyOk, "GetTracePinCnt failed.",
         [](XmtrDummy& x) { return x.GetTracePinCnt(kChannel, &status); }},
        {"GetDRMMappingType", kSingleOnlyOk, "GetDRMMappingType failed.",
         [](XmtrDummy& x) { return x.GetDRMMappingType(kChannel, &mapping); }},
        {"SetETMCycleAccurateTracing", kPlainLoop, "SetETMCycleAccurateTracing failed.",
         [](XmtrDummy& x) { return x.SetETMCycleAccurateTracing(kChannel, true); }},
        {"SetETMTraceCPRT", kPlainLoop, "SetETMTraceCPRT failed.",
         [](XmtrDummy& x) { return x.SetETMTraceCPRT(kChannel, true); }},
        {"SuppressETMDataOnFIFOFull", kPlainLoop, "SuppressETMDataOnFIFOFull failed.",
         [](XmtrDummy& x) { return x.SuppressETMDataOnFIFOFull(kChannel, true); }},
        {"GetTraceType", kSingleOnlyOk, "GetTraceType failed.",
         [](XmtrDummy& x) { return x.GetTraceType(kChannel, &type); }},
        {"SetClockingType", kSingleOkOrNotProvidedPassed, "SetClockingType failed.",
         [](XmtrDummy& x) { return x.SetClockingType(kChannel, STM_CLOCKING_DEFAULT); }},
        {"GetEnableStreamsNameArray", kPlainLoop, "GetEnableStreamsNameArray failed.",
         [](XmtrDummy& x) { return x.GetEnableStreamsNameArray(kChannel, names); }},
        {"StreamEnable", kPlainLoop, "StreamEnable failed.", [](XmtrDummy& x) { return x.StreamEnable(kChannel, "s"); }},
        {"StreamDisable", kPlainLoop, "StreamDisable failed.",
         [](XmtrDummy& x) { return x.StreamDisable(kChannel, "s"); }},
        {"SetPinProtocol", kNone, "", [](XmtrDummy& x) { return x.SetPinProtocol(kChannel, 1); }},
        {"SetTimestampPrescale", kNone, "", [](XmtrDummy& x) { return x.SetTimestampPrescale(kChannel, 4); }},
        {"EnablePins", kNone, "", [](XmtrDummy& x) { return x.EnablePins(kChannel); }},
    };
}

// Crosses the 48 slots with the 8 answers, which makes 384 dispatches, and runs each slot once
// more without an export.
TEST(XmtrDummyDispatch, EverySlotPerExportAnswer)
{
    const std::vector<Slot> slots = DispatchedSlots();
    ASSERT_EQ(slots.size(), 48u);  // the 51 operations but the destructor, AddExport and RemoveExports
    for (const Slot& slot : slots) {
        // A channel without exports is not an error: the operation returns XMTR_OK and throws
        // nothing, whatever its kind.
        XmtrDummy empty;
        const Outcome withoutExport = Dispatch([&] { return slot.call(empty); });
        EXPECT_EQ(withoutExport.thrown, "") << slot.operation;
        EXPECT_EQ(withoutExport.result, XMTR_OK) << slot.operation;
        for (std::size_t column = 0; column < kAnswerCount; ++column) {
            const ExportAnswer& answer = kAnswers[column];
            SCOPED_TRACE(std::string(slot.operation) + " (" + slot.kind.name + ") answering " +
                         std::to_string(answer.result) + (answer.message != nullptr ? " with a message" : ""));
            // A new fixture for each cell keeps the log down to one dispatch and leaves no script
            // from the answer before.
            TwoExports fixture(slot.operation, answer);
            const Outcome outcome = Dispatch([&] { return slot.call(fixture.transmitter); });
            const Expected& expected = slot.kind.byAnswer[column];
            // Indexed by Thrown. The first text is empty, which is what Outcome holds when nothing
            // was thrown.
            const std::string texts[] = {"", "Export does not support this function", slot.failure, kExportMessage};
            EXPECT_EQ(outcome.thrown, texts[expected.thrown]);
            // The three kinds of error share one severity, so they differ in their text alone.
            EXPECT_EQ(outcome.severity, expected.thrown == kNothing ? -1 : lumenToolsError::Internal);
            EXPECT_EQ(outcome.result, expected.result);
            std::vector<std::string> visited;
            for (const std::string& call : fixture.log) {
                // Cuts an entry such as "a:EnablePort()" at the bracket to "a:EnablePort", so
                // arguments play no part in this comparison.
                visited.push_back(call.substr(0, call.find('(')));
            }
            const std::vector<std::string> both = {std::string("a:") + slot.operation, std::string("b:") + slot.operation};
            // Takes the first entries of both: 0 gives an empty list, 1 gives a alone. An export
            // asked twice or in the wrong order fails here too.
            EXPECT_EQ(visited, std::vector<std::string>(both.begin(), both.begin() + expected.visited));
        }
    }
}

TEST(XmtrDummyDispatch, OutValuesWithAndWithoutExport)
{
    XmtrDummy empty;
    // The numeric presets are not zero, so an out that was cleared can be told from one that was
    // left alone.
    int width = 5;
    unsigned status = 9;
    unsigned count = 4;
    _eTraceType type = TRACE_TYPE_TPIU;
    float factor = 1.5f;
    EXPECT_EQ(empty.GetPortWidth(kChannel, &width), XMTR_OK);
    EXPECT_EQ(empty.GetTraceStatus(kChannel, &status), XMTR_OK);
    EXPECT_EQ(empty.GetTracePinCnt(kChannel, &count), XMTR_OK);
    EXPECT_EQ(empty.GetFCKDivideFactor(kChannel, 0, &factor), XMTR_OK);
    EXPECT_EQ(empty.GetTraceType(kChannel, &type), XMTR_OK);
    EXPECT_EQ(width, 5);
    // The exception among these five outs: GetTraceStatus clears its value even when there is no
    // export, so the 9 is gone.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(factor, 1.5f);
    EXPECT_EQ(type, TRACE_TYPE_TPIU);

    std::vector<std::string> log;
    XmtrDummy transmitter;
    auto first = new RecordingExport("a", &log);
    auto second = new RecordingExport("b", &log);
    // The exports answer with different widths, so the final value shows whose answer was kept.
    first->Script("GetPortWidth", {XMTR_OK, nullptr, 4, false});
    second->Script("GetPortWidth", {XMTR_OK, nullptr, 8, false});
    // The script holds its number in floating point. 0x40000000 is a power of two and 2.25 is a
    // short binary fraction, so both come back exact.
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
    // The out is written even though the call threw, so a caller that catches the error finds the
    // export's number here.
    EXPECT_EQ(steps, 3);
    // The export does not answer the type: the dispatcher's 7 stays.
    EXPECT_EQ(transmitter.GetTraceType(kChannel, &type), XMTR_OK);
    // The same variable kept TRACE_TYPE_TPIU when there was no export, so the dispatcher's own
    // value is stored only when the channel has one.
    EXPECT_EQ(type, TRACE_TYPE_UNKNOWN);
}

TEST(XmtrDummyDispatch, AllocatePinPassesItsArgumentsInOrder)
{
    std::vector<std::string> log;
    XmtrDummy transmitter;
    // With channel 2 the six logged numbers all differ, so any two arguments that change places
    // show up.
    transmitter.AddExport(2, new RecordingExport("a", &log));
    EXPECT_EQ(transmitter.AllocatePin(2, PIN_USAGE_TPIU_DATA, 3, 17, RECEIVER_TYPE_ON_CHIP), XMTR_OK);
    // The call's 2, 3 and 17 arrive as second, fourth and fifth argument; 19 is
    // PIN_USAGE_TPIU_DATA and 1 is RECEIVER_TYPE_ON_CHIP. The leading 0 is supplied by the
    // transmitter and is not part of the call.
    EXPECT_EQ(log, std::vector<std::string>{"a:AllocatePin(0,2,19,3,17,1)"});
}

// The module's log manager reads the level once: the records are checked in
// a fresh process whose log is open at level 1, on a fixed clock.
TEST(XmtrDummyLog, AllocatePinAndTraceEmulationTimingWriteMessageRecords)
{
    QxTesting::InFreshProcess([] {
        QxTesting::TemporaryFolder folder;
        // The variables have to be set before the log is opened, since a level changed after it
        // was read would have no effect.
        Platform::SetEnvironmentVariable("USERPROFILE", folder.Path().string());
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING_DIR", folder.Path().string());
        // Gives the records the known time 10:00:00:000, so that whole lines can be compared.
        Platform::SetEnvironmentVariable(Platform::kFixedClockVariable, "2026-11-12 10:00:00.000");
        QxTesting::ChildRequire(
            QX_KEL::uLogManager::Instance().CreateLog("xmtr.txt", "QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR", true),
            "the log opens");
        XmtrDummy transmitter;
        // Logged before the export is looked for, so also without one.
        transmitter.AllocatePin(kChannel, PIN_USAGE_TPIU_CLOCK, 0, 4, RECEIVER_TYPE_ON_CHIP);
        transmitter.TraceEmulationTiming(kChannel, 1);
        // The log has not been closed at this point, so the records must have reached the file by
        // the time the calls return.
        const std::vector<std::string> lines = QxTesting::ReadLines(folder / "xmtr.txt");
        for (const char* record : {"M     10:00:00:000 | TRACE_XMTR: AllocatePin - rcv type=1.",
                                   "M     10:00:00:000 | XmtrDummy: TraceEmulationTiming"}) {
            // Asks for exactly one match, so a record written twice fails just as a missing one
            // does.
            QxTesting::ChildRequire(std::count(lines.begin(), lines.end(), record) == 1, record);
        }
    });
}

TEST(XmtrDummyExports, ChannelsAreVisitedInRegistrationOrder)
{
    std::vector<std::string> log;
    XmtrDummy transmitter;
    // The export of channel 2 is registered between the two of channel 1, so the visit has to pass
    // over it and still keep their order.
    transmitter.AddExport(1, new RecordingExport("first", &log));
    transmitter.AddExport(2, new RecordingExport("other", &log));
    transmitter.AddExport(1, new RecordingExport("second", &log));
    EXPECT_EQ(transmitter.EnablePort(1), XMTR_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"first:EnablePort()", "second:EnablePort()"}));

    // From here on the log shows just the calls made after the attempted removal.
    log.clear();
    // Channel 3 has no entry, so nothing is removed. A removal that does take entries out gives
    // XMTR_NOT_PROVIDED as well, as the next test shows, so the result does not tell the two
    // apart.
    EXPECT_EQ(transmitter.RemoveExports(3), XMTR_NOT_PROVIDED);
    EXPECT_EQ(transmitter.EnablePort(1), XMTR_OK);
    EXPECT_EQ(transmitter.EnablePort(2), XMTR_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"first:EnablePort()", "second:EnablePort()", "other:EnablePort()"}));
}

TEST(XmtrDummyExports, SharedExportIsDestroyedOnceWhenItsLastEntryLeaves)
{
    // The log and the counter live outside the inner block, because the exports may still use them
    // while the transmitter is being destroyed.
    std::vector<std::string> log;
    int destroyed = 0;
    {
        XmtrDummy transmitter;
        auto shared = new RecordingExport("shared", &log, &destroyed);
        // The same pointer now stands under two channels, and the transmitter has to keep the
        // object until neither refers to it.
        EXPECT_EQ(transmitter.AddExport(1, shared), XMTR_OK);
        EXPECT_EQ(transmitter.AddExport(2, shared), XMTR_OK);
        // A null export is turned down with a result code and not with an exception.
        EXPECT_EQ(transmitter.AddExport(1, nullptr), XMTR_FAILED_SILENT);
        EXPECT_EQ(transmitter.RemoveExports(1), XMTR_NOT_PROVIDED);
        // Channel 2 still refers to the export; deleting it here would leave a dangling pointer
        // for the ProgramChannel call below.
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(transmitter.ProgramChannel(2), XMTR_OK);
        EXPECT_EQ(transmitter.ProgramChannel(1), XMTR_OK);  // nothing left on 1
        EXPECT_EQ(log, std::vector<std::string>{"shared:ProgramChannel()"});
        EXPECT_EQ(transmitter.RemoveExports(2), XMTR_NOT_PROVIDED);
        // Channel 2 held the last entry, so the export is deleted during the removal and not later
        // with the transmitter.
        EXPECT_EQ(destroyed, 1);
    }
    // The transmitter's destructor has run by now. Had it deleted the export again, the counter
    // would not have stayed at 1.
    EXPECT_EQ(destroyed, 1);

    int destroyedByDispatcher = 0;
    {
        XmtrDummy transmitter;
        // No RemoveExports follows in this block, so the deleting is left to the transmitter's
        // destructor.
        auto shared = new RecordingExport("shared", &log, &destroyedByDispatcher);
        transmitter.AddExport(1, shared);
        transmitter.AddExport(2, shared);
        transmitter.AddExport(2, new RecordingExport("own", &log, &destroyedByDispatcher));
    }
    // Three entries but two objects: shared counts once and own counts once. Deleting per entry
    // would destroy shared twice.
    EXPECT_EQ(destroyedByDispatcher, 2);
}

}  // namespace
