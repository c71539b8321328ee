// Starting and stopping capture: the transmitter calls of each channel kind,
// the options applied, the export clock and the failures of a start.
#include <gtest/gtest.h>

#include <algorithm>

#include "EmuTgtLinkTesting.h"
#include "lumenToolsError.h"
#include "channel_fixture.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"

namespace OnchipTesting {
namespace {

using Qx::Kel::Lumen::lumenToolsErrorIF;
using Qx::Kel::Trace::ChannelStatus;
using QxTesting::ExportAnswer;
using CallList = std::vector<std::string>;
using IpTesting::XetbModel;

// Bit 0 of the buffer's control register, set while capture is on.
constexpr uint32_t kCaptureOn = 0x1;

// An export answer that succeeds and hands this number back through the call's output. Without
// setsOut the value would not be marked as one to deliver.
ExportAnswer Number(unsigned value)
{
    ExportAnswer answer;
    answer.setsOut = true;
    answer.value = value;
    return answer;
}

// An export answer whose result is XMTR_FAILED, for a call the transmitter itself must report as
// failed.
ExportAnswer Failing()
{
    ExportAnswer answer;
    answer.result = XMTR_FAILED;
    return answer;
}

bool Has(const CallList& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool HasPrefix(const CallList& calls, const std::string& prefix)
{
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // beginning of a call. A prefix ending in "(" matches the call with whatever argument it has.
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

// The DSP options as the defaults apply them.
const CallList kDspSettings = {"x:StallEnable(0)",    "x:AllowDBGStall(0)",        "x:AllowHPIStall(0)",
                            "x:TraceHPI(0)",       "x:TraceEmulationTiming(0)", "x:GetFrameSyncArray()",
                            "x:EnablePCTrace(1)",  "x:EnableMemoryReadTrace(1)", "x:EnablePipelineTiming(1)",
                            "x:EnableMemoryWriteTrace(1)"};
// The Arm options as the defaults apply them. None of the DSP trace switches, such as
// EnablePCTrace, is among them.
const CallList kArmSettings = {"x:StallEnable(0)", "x:SetETMTraceCPRT(0)", "x:SuppressETMDataOnFIFOFull(0)",
                            "x:SetETMCycleAccurateTracing(1)", "x:GetFrameSyncArray()"};

// Puts the lists one after the other; the order matters, because the results are compared call by
// call.
CallList Join(std::initializer_list<CallList> parts)
{
    CallList joined;
    for (const CallList& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// One kind of channel with the exact transmitter calls of a start, the stop after it and a second
// start. The lists are complete and in order, so an added or moved call fails the row.
struct KindCase {
    const char* name;
    ChannelKind kind;
    std::map<std::string, std::string> characteristics;
    CallList firstStart;
    CallList stop;
    // A second start applies the options again, but keeps the pins and the port width of the
    // first. It flushes the buffer and shuts the port down before it programs the channel.
    CallList secondStart;
};

// The cases that need no table of rows.
class ChannelRecording : public ChannelTest {};

// In AllocatePin the last number but one is the pin and the one before it the data bit. With the
// order reversed, the 4 data bits go 3, 2, 1, 0 to pins 0, 1, 2, 3, while the clocks take pins 20
// and 21. The divide factor is set by its index: 3.0 stands at 2 in the scripted list. The Beck
// row programs the channel in function mode 1 and goes back to its own mode 3 before the port is
// enabled.
const KindCase kKindCases[] = {
        {"DSP with the pin manager, reversed",
         ChannelKind::kDsp,
         {{"DEV_CHAR_PINMANAGER", "1"},
          {"DEV_CHAR_DATAPINCOUNT", "4"},
          {"DEV_CHAR_CLOCKPINCOUNT", "2"},
          {"DEV_CHAR_PRIMARYCLOCK", "20"},
          {"DEV_CHAR_SECONDARYCLOCK", "21"},
          {"DEV_CHAR_TRACEDATAORDER", "reverse"}},
         Join({kDspSettings,
               {"x:GetDivideFactorArray()", "x:SetFCKDivideFactorEx(2)", "x:GetXmtrCharacter()",
                "x:SetFunctionMode(1)", "x:AllocatePin(0,3,9,0,20,1)", "x:AllocatePin(0,3,10,0,21,1)",
                "x:AllocatePin(0,3,1,3,0,1)", "x:AllocatePin(0,3,1,2,1,1)", "x:AllocatePin(0,3,1,1,2,1)",
                "x:AllocatePin(0,3,1,0,3,1)", "x:SetPortWidth(4)", "x:GetTraceStatus()", "x:ProgramChannel()",
                "x:EnablePort()"}}),
         {"x:EndTrace(0)", "x:GetXmtrCharacter()", "x:FlushBuffer()", "x:ShutdownPort()", "x:GetTraceStatus()"},
         Join({kDspSettings,
               {"x:FlushBuffer()", "x:ShutdownPort()", "x:GetTraceStatus()", "x:ProgramChannel()",
                "x:EnablePort()"}})},
        {"Arm",
         ChannelKind::kArm,
         {},
         Join({kArmSettings, {"x:SetPortWidth(8)", "x:GetTraceStatus()", "x:ProgramChannel()", "x:EnablePort()"}}),
         {"x:EndTrace(0)", "x:GetXmtrCharacter()", "x:FlushBuffer()", "x:ShutdownPort()", "x:GetTraceStatus()"},
         Join({kArmSettings,
               {"x:FlushBuffer()", "x:ShutdownPort()", "x:GetTraceStatus()", "x:ProgramChannel()",
                "x:EnablePort()"}})},
        {"system trace",
         ChannelKind::kSystemTrace,
         {},
         {"x:SetFunctionMode(8)", "x:SetPortWidth(4)", "x:GetTraceStatus()", "x:ProgramChannel()", "x:EnablePort()"},
         {"x:EndTrace(0)", "x:GetXmtrCharacter()", "x:FlushBuffer()", "x:FlushBuffer()", "x:ShutdownPort()",
          "x:GetTraceStatus()"},
         {"x:SetFunctionMode(8)", "x:FlushBuffer()", "x:ShutdownPort()", "x:GetTraceStatus()", "x:ProgramChannel()",
          "x:EnablePort()"}},
        {"Beck",
         ChannelKind::kDsp,
         {{"DEV_CHAR_BECK", "1"}, {"DEV_CHAR_TRACEMODE", "3"}},
         Join({kDspSettings,
               {"x:SetFunctionMode(3)", "x:GetTraceStatus()", "x:SetFunctionMode(1)", "x:ProgramChannel()",
                "x:GetDivideFactorArray()", "x:SetFCKDivideFactorEx(2)", "x:SetFunctionMode(3)", "x:EnablePort()"}}),
         {"x:EndTrace(0)", "x:SetFunctionMode(1)", "x:ProgramChannel()", "x:DtfOperation(4)", "x:GetXmtrCharacter()",
          "x:FlushBuffer()", "x:DtfOperation(3)", "x:ShutdownPort()", "x:GetTraceStatus()"},
         Join({kDspSettings,
               {"x:FlushBuffer()", "x:ShutdownPort()", "x:GetTraceStatus()", "x:SetFunctionMode(1)",
                "x:ProgramChannel()", "x:GetDivideFactorArray()", "x:SetFunctionMode(3)", "x:EndTrace(1)",
                "x:EnablePort()"}})},
};
class ChannelKinds : public ChannelTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ChannelKinds, StartAndStopWithTheirTransmitterCalls)
{
    const KindCase& row = GetParam();
    {
        SCOPED_TRACE(row.name);
        AddDevice(row.kind);
        for (const auto& [name, value] : row.characteristics) {
            // The characteristics have to be on the definition before Allocate makes the driver.
            buffer_->SetValue(name, value);
        }
        // Scripted before the driver exists, so the answers are ready whenever it first asks.
        export_->ScriptDivideFactors({1.0f, 2.0f, 3.0f});
        Script("GetXmtrCharacter", Number(8));
        Allocate();
        Configure();
        driver_->StartRecording(0);
        // Calls returns what was added since it was last asked, so each list covers one step. This
        // first one would also show a call made by Allocate or Configure.
        EXPECT_EQ(Calls(), row.firstStart);
        EXPECT_EQ(model_->Ctl() & kCaptureOn, kCaptureOn);
        EXPECT_EQ(Status().code, ChannelStatus::kRecording);
        driver_->StopRecording();
        EXPECT_EQ(Calls(), row.stop);
        // The bit in the buffer model must follow the channel: on after the start, off after the
        // stop.
        EXPECT_EQ(model_->Ctl() & kCaptureOn, 0u);
        // The system trace source's head pointers are read at the stop.
        EXPECT_EQ(AccessesOf("address=0xe0004000").empty(), row.kind != ChannelKind::kSystemTrace);
        driver_->StartRecording(0);
        EXPECT_EQ(Calls(), row.secondStart);
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, ChannelKinds, ::testing::ValuesIn(kKindCases), CaseName<KindCase>);

TEST_F(ChannelRecording, RemoteMemoryChannelLeavesTheTransmitterAlone)
{
    AddDevice(ChannelKind::kDsp);
    Allocate();
    Configure({{"ETBTYPE", "Remote-Memory"}});
    driver_->StartRecording(0);
    EXPECT_EQ(Status().code, ChannelStatus::kRecording);
    driver_->StopRecording();
    EXPECT_EQ(Status().code, ChannelStatus::kStoppedByUser);
    receiver_->ReleaseChannel(driver_);
    // The first look at the calls, so it covers the whole life of the channel: creation,
    // configuration, start, stop and release. driver_ is not used after the release.
    EXPECT_EQ(Calls(), CallList{});
}

// One option value and its effect on the start. Unlike the lists of KindCase, present is only a
// selection: its calls must occur, in whatever order and among others.
struct SettingCase {
    ChannelKind kind;
    const char* key;
    const char* value;
    CallList present;
    const char* absent;  // a call prefix the start must not make, or ""
};

// One option can make two calls, as DSP_DBGMHPISTALLS does, and "no" counts as 0. For the frame
// size the export offers 16, 32 and 64: "High" takes 16, "Low" takes 64, and "Medium" sets
// nothing. The Arm row with a DSP option looks for AllowDBGStall, because an Arm start makes a
// StallEnable call of its own.
const SettingCase kSettingCases[] = {
        {ChannelKind::kDsp, "DSP_STALLCPU", "1", {"x:StallEnable(1)"}, ""},
        {ChannelKind::kDsp, "DSP_STALLCPU", "0", {"x:StallEnable(0)"}, ""},
        {ChannelKind::kDsp, "DSP_STALLCPU", "", {}, "x:StallEnable("},
        {ChannelKind::kDsp, "DSP_DBGMHPISTALLS", "1", {"x:AllowDBGStall(1)", "x:AllowHPIStall(1)"}, ""},
        {ChannelKind::kDsp, "DSP_TRACERTI", "1", {"x:TraceHPI(1)"}, ""},
        {ChannelKind::kDsp, "DSP_TRACEEMUHALTS", "1", {"x:TraceEmulationTiming(1)"}, ""},
        {ChannelKind::kDsp, "DSP_ENABLEPC", "0", {"x:EnablePCTrace(0)"}, ""},
        {ChannelKind::kDsp, "DSP_ENABLEPC", "", {}, "x:EnablePCTrace("},
        {ChannelKind::kDsp, "DSP_ENABLEREAD", "no", {"x:EnableMemoryReadTrace(0)"}, ""},
        {ChannelKind::kDsp, "DSP_ENABLETIME", "0", {"x:EnablePipelineTiming(0)"}, ""},
        {ChannelKind::kDsp, "DSP_ENABLEWRITE", "0", {"x:EnableMemoryWriteTrace(0)"}, ""},
        {ChannelKind::kDsp, "DSP_EXPORTFRAMESIZE", "Low", {"x:SetSyncPeriod(64)"}, ""},
        {ChannelKind::kDsp, "DSP_EXPORTFRAMESIZE", "High", {"x:SetSyncPeriod(16)"}, ""},
        {ChannelKind::kDsp, "DSP_EXPORTFRAMESIZE", "Medium", {}, "x:SetSyncPeriod("},
        {ChannelKind::kArm, "ARM_STALLCPU", "1", {"x:StallEnable(1)"}, ""},
        {ChannelKind::kArm, "ARM_STALLCPU", "", {"x:StallEnable(0)"}, ""},
        {ChannelKind::kArm, "ARM_MONITORCPRT", "1", {"x:SetETMTraceCPRT(1)"}, ""},
        {ChannelKind::kArm, "ARM_NODATATRACEONFIFOFULL", "1", {"x:SuppressETMDataOnFIFOFull(1)"}, ""},
        {ChannelKind::kArm, "ARM_CYCLEACCURATETRACE", "0", {"x:SetETMCycleAccurateTracing(0)"}, ""},
        {ChannelKind::kArm, "ARM_EXPORTFRAMESIZE", "High", {"x:SetSyncPeriod(16)"}, ""},
        {ChannelKind::kArm, "ARM_EXPORTFRAMESIZE", "Low", {"x:SetSyncPeriod(64)"}, ""},
        // Options of the other kind are not applied.
        {ChannelKind::kArm, "DSP_STALLCPU", "1", {}, "x:AllowDBGStall("},
        {ChannelKind::kSystemTrace, "ARM_STALLCPU", "1", {}, "x:StallEnable("},
};

class ChannelSettings : public ChannelTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(ChannelSettings, OptionValuesBecomeTransmitterCalls)
{
    const SettingCase& row = GetParam();
    {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        AddDevice(row.kind);
        // The sync periods the frame size options choose from.
        export_->ScriptFrameSyncs({16, 32, 64});
        Allocate();
        Configure({{row.key, row.value}});
        driver_->StartRecording(0);
        // Fetched once and kept, since a second Calls would return only what came later, here
        // nothing.
        const CallList calls = Calls();
        for (const std::string& call : row.present) {
            EXPECT_TRUE(Has(calls, call)) << call;
        }
        if (*row.absent != '\0') {
            EXPECT_FALSE(HasPrefix(calls, row.absent));
        }
    }
}

std::string SettingName(const ::testing::TestParamInfo<SettingCase>& info)
{
    // Indexed by the value of ChannelKind, so the order must be that of the enum; a new kind needs
    // an entry here.
    const char* const kinds[] = {"Dsp", "Arm", "SystemTrace"};
    const SettingCase& row = info.param;
    // Key and value go into the test name unchanged, so both must consist of letters, digits and
    // underscores. A missing value is spelled out to keep the name readable and distinct.
    return std::string(kinds[static_cast<int>(row.kind)]) + "_" + row.key + "_" +
           (*row.value != '\0' ? row.value : "empty");
}

INSTANTIATE_TEST_SUITE_P(ByOption, ChannelSettings, ::testing::ValuesIn(kSettingCases), SettingName);

TEST_F(ChannelRecording, TriggerPositionGoesToTheBufferModule)
{
    AddDevice(ChannelKind::kArm);
    Allocate();
    Configure({{"ARM_TRACECOLLECTION", "About"}});
    driver_->StartRecording(0);
    // Half the depth of 64 words.
    const std::vector<std::string> records = Records();
    // The trigger position is no transmitter call, so the record of the buffer's register write is
    // what shows it: 64 / 2 = 32 = 0x20.
    EXPECT_NE(std::find(records.begin(), records.end(), "M ETB receiver: Write TRG=0x20. (In Enable)"),
              records.end());
}

// What the export offers for the clock and the calls that must follow. The factors are asked for
// first, and character is the answer to the later GetXmtrCharacter.
struct ClockCase {
    const char* name;
    std::vector<float> factors;
    ExportAnswer query;
    unsigned character;
    CallList clock;  // from the array query to the function mode
    const char* failure;
};

// With two factors of 3.0 offered the first is taken, index 2 and not 3. Character 0 leads to
// function mode 1, character 4 to mode 3. A list without 3.0 is no error, whereas a failing query
// ends the start with one.
const ClockCase kClockCases[] = {
        {"three offered",
         {1.0f, 2.0f, 3.0f, 3.0f},
         {},
         0,
         {"x:GetDivideFactorArray()", "x:SetFCKDivideFactorEx(2)", "x:GetXmtrCharacter()", "x:SetFunctionMode(1)"},
         ""},
        {"clock mode 3",
         {3.0f},
         {},
         4,
         {"x:GetDivideFactorArray()", "x:SetFCKDivideFactorEx(0)", "x:GetXmtrCharacter()", "x:SetFunctionMode(3)"},
         ""},
        {"no three", {1.0f, 2.0f}, {}, 0, {"x:GetDivideFactorArray()"}, ""},
        {"query failing", {3.0f}, Failing(), 0, {"x:GetDivideFactorArray()"}, "Unable to set trace export clock."},
};

class ChannelClock : public ChannelTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ChannelClock, TakesTheFirstDivideFactorOfThree)
{
    const ClockCase& row = GetParam();
    {
        SCOPED_TRACE(row.name);
        AddDevice(ChannelKind::kDsp);
        export_->ScriptDivideFactors(row.factors);
        Script("GetDivideFactorArray", row.query);
        Script("GetXmtrCharacter", Number(row.character));
        Allocate();
        Configure();
        const ThrownError thrown = ThrownFrom([&] { driver_->StartRecording(0); });
        EXPECT_EQ(thrown.text, row.failure);
        if (*row.failure != '\0') {
            EXPECT_EQ(thrown.title, "Trace Receiver");
            EXPECT_EQ(thrown.severity, lumenToolsErrorIF::Error);
        }
        CallList calls = Calls();
        // Drops the option calls before the query, which are the business of other tests. If the
        // query were missing, nothing would remain and the comparison would fail.
        calls.erase(calls.begin(), std::find(calls.begin(), calls.end(), "x:GetDivideFactorArray()"));
        // Cut to the length of the row's list, as the calls after the clock depend on the rest of
        // the start.
        calls.resize(std::min(calls.size(), row.clock.size()));
        EXPECT_EQ(calls, row.clock);
        // The lock must be free again after a start that threw as well as after one that
        // succeeded.
        EXPECT_TRUE(LockFree());
    }
}

INSTANTIATE_TEST_SUITE_P(ByFactors, ChannelClock, ::testing::ValuesIn(kClockCases), CaseName<ClockCase>);

// The step of a start that goes wrong. Arrange sets the fault up.
enum class Fault {
    kProgramRefused,
    kPortRefused,
    kTransmitterFailing,
    kLinearBuffer,
    kControlUnwritable,
    kNeverEnabled,
};

// A fault with the error it must raise and what the failed start leaves behind.
struct FailureCase {
    const char* name;
    Fault fault;
    const char* title;  // "" for the transmitter's own
    const char* text;
    int severity;
    // False only for the refused buffer settings: a start applies the options before it takes
    // pins, so at that point there are none to give back.
    bool pinsReleased;
    bool undone;  // whether the fault can be taken away for a second start
};

class ChannelFailures : public ChannelTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    // A DSP channel with two clock pins and one data pin.
    void AddPinnedDsp();
    // Needs the configured driver of AddPinnedDsp, because one fault configures it again and
    // others change the buffer model.
    void Arrange(Fault fault);
};

// A refusal returned by the transmitter gets the driver's text, "Unable to program trace
// channel."; a failure reported by the export passes through with the transmitter's own text and
// the severity Internal.
const FailureCase kFailureCases[] = {
    {"program refused", Fault::kProgramRefused, "ETB Receiver", "Unable to program trace channel.",
     lumenToolsErrorIF::Error, true, true},
    {"port refused", Fault::kPortRefused, "Trace Receiver", "Unable to enable trace channel.",
     lumenToolsErrorIF::Error, true, true},
    {"transmitter failing", Fault::kTransmitterFailing, "", "Program channel failed.", lumenToolsErrorIF::Internal,
     true, true},
    {"settings refused by the buffer", Fault::kLinearBuffer, "ETB Receiver",
     "ETB can only be setup in circular buffer mode.", lumenToolsErrorIF::Error, false, false},
    {"buffer not disabled", Fault::kControlUnwritable, "ETB Receiver",
     "Cannot program trace. Bad memory write address.", lumenToolsErrorIF::Error, true, false},
    {"buffer not enabled", Fault::kNeverEnabled, "ETB Receiver", "Unable to enable ETB.", lumenToolsErrorIF::Error,
     true, true},
};

void ChannelFailures::Arrange(Fault fault)
{
    switch (fault) {
    case Fault::kProgramRefused:
        transmitter_.refuseProgram = true;
        break;
    case Fault::kPortRefused:
        transmitter_.refuseEnable = true;
        break;
    case Fault::kTransmitterFailing:
        // Makes the export itself fail, unlike refuseProgram, where the export succeeds and only
        // the returned result is a refusal.
        Script("ProgramChannel", Failing());
        break;
    case Fault::kLinearBuffer:
        // Refused by the configuration already, which applies the options.
        EXPECT_EQ(ThrownFrom([&] { Configure({{"CIRCULARBUFFER", "Stop on buffer full"}}); }).text,
                  "ETB can only be setup in circular buffer mode.");
        break;
    case Fault::kControlUnwritable:
        // Writes to the control register fail, so already the step that turns the buffer off
        // before programming cannot be done.
        model_->FailWrites(XetbModel::kCtl);
        break;
    case Fault::kNeverEnabled:
        // The model never shows the buffer as enabled, so the start fails at its last step, with
        // the pins already taken.
        model_->SetEnableReads(XetbModel::kNever);
        break;
    }
}

TEST_P(ChannelFailures, ReleaseTheLockAndThePins)
{
    const FailureCase& row = GetParam();
    {
        SCOPED_TRACE(row.name);
        AddPinnedDsp();
        Arrange(row.fault);
        // For the linear buffer this is the second refusal: the configuration threw the same text,
        // and the start must not go ahead on the settings it left.
        const ThrownError thrown = ThrownFrom([&] { driver_->StartRecording(0); });
        EXPECT_EQ(thrown.text, row.text);
        if (*row.title != '\0') {
            EXPECT_EQ(thrown.title, row.title);
        }
        EXPECT_EQ(thrown.severity, row.severity);
        EXPECT_TRUE(LockFree());
        const CallList calls = Calls();
        // Pins 20 and 21 are the clocks and pin 0 is the one data pin. All three must have been
        // released for the condition to hold.
        EXPECT_EQ(Has(calls, "x:ReleasePin(20,1)") && Has(calls, "x:ReleasePin(21,1)") &&
                      Has(calls, "x:ReleasePin(0,1)"),
                  row.pinsReleased);
        // No failed start may leave the buffer capturing, whichever step it reached.
        EXPECT_EQ(model_->Ctl() & kCaptureOn, 0u);
        EXPECT_NE(Status().code, ChannelStatus::kRecording);
        if (!row.undone) {
            return;
        }
        // Once the fault is gone a start allocates the pins again.
        model_->SetEnableReads(0);
        // Taking back every fault is simpler than asking which one was set; resetting one that was
        // not set changes nothing.
        transmitter_.refuseProgram = transmitter_.refuseEnable = false;
        // A default answer replaces the scripted failure.
        Script("ProgramChannel", ExportAnswer());
        Configure();
        driver_->StartRecording(0);
        // A second start after a successful one keeps its pins and does not allocate. Seeing the
        // call here shows that the driver noted the release. Calls holds only what came after the
        // failed start, so the first allocation cannot be mistaken for it.
        EXPECT_TRUE(Has(Calls(), "x:AllocatePin(0,3,9,0,20,1)"));
    }
}

// The suite runs one test per fault, so a fault left on the models cannot reach the next row.
INSTANTIATE_TEST_SUITE_P(EachStep, ChannelFailures, ::testing::ValuesIn(kFailureCases), CaseName<FailureCase>);

void ChannelFailures::AddPinnedDsp()
{
    AddDevice(ChannelKind::kDsp);
    // Two clock pins and one data pin are enough to see whether each kind is released. They are
    // set before Allocate, and the configuration succeeds before Arrange brings a fault in.
    for (const auto& [name, value] : std::map<std::string, std::string>{{"DEV_CHAR_PINMANAGER", "1"},
                                                                        {"DEV_CHAR_DATAPINCOUNT", "1"},
                                                                        {"DEV_CHAR_CLOCKPINCOUNT", "2"},
                                                                        {"DEV_CHAR_PRIMARYCLOCK", "20"},
                                                                        {"DEV_CHAR_SECONDARYCLOCK", "21"}}) {
        buffer_->SetValue(name, value);
    }
    Allocate();
    Configure();
}

TEST_F(ChannelRecording, StartAndStopRefuseAChannelNotReady)
{
    AddDevice(ChannelKind::kDsp);
    Allocate();
    const char* const text = "Channel uninitialized or disconnected. Cannot perform the operation.";
    // The two lambdas have different types, so both are wrapped in std::function to stand in one
    // list.
    for (const auto& call : {std::function<void()>([&] { driver_->StartRecording(0); }),
                             std::function<void()>([&] { driver_->StopRecording(); })}) {
        const ThrownError thrown = ThrownFrom(call);
        EXPECT_EQ(thrown.text, text);
        EXPECT_EQ(thrown.title, "Error");
        EXPECT_EQ(thrown.severity, lumenToolsErrorIF::Error);
    }
    // The channel is initialised now, so from here on the same text can only come from the target
    // state.
    Configure();
    // Either state makes the channel refuse both calls, though its configuration stays in place.
    for (int state : {3, 4}) {
        SCOPED_TRACE(state);
        driver_->SetTargetState(kCpu, state);
        EXPECT_EQ(ThrownFrom([&] { driver_->StartRecording(0); }).text, text);
        EXPECT_EQ(ThrownFrom([&] { driver_->StopRecording(); }).text, text);
        // The refusal must give the lock back too, or the next status query from another thread
        // would hang.
        EXPECT_TRUE(LockFree());
    }
    // Neither the configuration nor the refused calls may reach the transmitter.
    EXPECT_EQ(Calls(), CallList{});
}

}  // namespace
}  // namespace OnchipTesting
