// The channel status, the channel's initialisation and configuration, and the
// starts and stops that follow the target state through the receiver.
#include <gtest/gtest.h>

#include "EmuTgtLinkTesting.h"
#include "channel_fixture.h"
#include "lumenToolsError.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"

namespace OnchipTesting {
namespace {

using Qx::Kel::Lumen::lumenToolsErrorIF;
using Qx::Kel::Trace::ChannelStatus;
using Qx::Kel::Trace::ETBChannelDriver;
using QxTesting::ExportAnswer;
using IpTesting::XetbModel;

ExportAnswer TraceStatus(unsigned status)
{
    ExportAnswer answer;
    answer.setsOut = true;
    answer.value = status;
    return answer;
}

// Code, text and the five flags as "code|text|enabled stopped busy recording
// readable".
std::string Describe(const ChannelStatus& status)
{
    std::string flags;
    for (bool flag : status.flags) {
        flags += flag ? '1' : '0';
    }
    return std::to_string(status.code) + "|" + status.text + "|" + flags;
}

class ChannelStatusTest : public ChannelTest {
protected:
    void Recording(ChannelKind kind, const std::map<std::string, std::string>& options = {})
    {
        AddDevice(kind);
        Allocate();
        Configure(options);
        driver_->StartRecording(0);
    }
};

TEST_F(ChannelStatusTest, StartIsReportedOnceThenLive)
{
    AddDevice(ChannelKind::kDsp);
    Allocate();
    EXPECT_EQ(Describe(Status()), "0||00000") << "not initialised";
    Configure();
    EXPECT_EQ(Describe(Status()), "0||10000") << "initialised, never started";
    driver_->StartRecording(0);
    EXPECT_EQ(Describe(Status()), "6|Receiver recording trace data|10010");
    Calls();
    // Live from now on: the buffer and the transmitter are asked.
    model_->SetSts(XetbModel::kRamFull);
    EXPECT_EQ(Describe(Status()), "6|Receiver recording trace data. Trace buffer wrapped around.|10010");
    EXPECT_EQ(Calls(), std::vector<std::string>{"x:GetTraceStatus()"});
}

struct TriggerCase {
    ChannelKind kind;
    const char* text;
};

class ChannelTrigger : public ChannelStatusTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(ChannelTrigger, TransmitterTriggerStopsUntilTheNextStart)
{
    const TriggerCase& row = GetParam();
    Script("GetXmtrCharacter", TraceStatus(8));
    Recording(row.kind);
    EXPECT_EQ(Status().code, ChannelStatus::kRecording) << "the start's status, once";
    Calls();
    Script("GetTraceStatus", TraceStatus(0x40000000));
    const std::string stopped = "17|" + std::string(row.text) + "|11001";
    EXPECT_EQ(Describe(Status()), stopped);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"x:GetTraceStatus()", "x:GetXmtrCharacter()", "x:FlushBuffer()"}));
    EXPECT_EQ(model_->Ctl() & 1, 0u) << "capture stopped";
    EXPECT_EQ(Describe(Status()), stopped);
    EXPECT_EQ(Calls(), std::vector<std::string>{}) << "kept, not asked again";
    driver_->StartRecording(0);
    EXPECT_EQ(Status().code, ChannelStatus::kRecording);
    // The start gave the transmitter's trigger back.
    EXPECT_NE(Calls().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ByKind, ChannelTrigger,
                         ::testing::Values(TriggerCase{ChannelKind::kArm, "Receiver stopped due to trigger"},
                                           TriggerCase{ChannelKind::kDsp, "Receiver stopped due to End All Trace"}),
                         [](const auto& info) { return std::string(info.index == 0 ? "Arm" : "Dsp"); });

TEST_F(ChannelStatusTest, StopStatusSaysWhyCaptureEnded)
{
    Recording(ChannelKind::kDsp, {{"ENABLETARGETSYNCHRONIZATION", "0"}});
    model_->SetSts(XetbModel::kAcquisitionComplete | XetbModel::kRamFull);
    driver_->StopRecording();
    EXPECT_EQ(Describe(Status()), "11|Receiver stopped due to user request and trace buffer is full|11001");
    EXPECT_EQ(Describe(Status()), "11|Receiver stopped due to user request and trace buffer is full|11001");

    model_->SetSts(XetbModel::kAcquisitionComplete | XetbModel::kTriggered);
    driver_->StartRecording(0);
    driver_->StopRecording();
    EXPECT_EQ(Describe(Status()), "17|Receiver stopped due to receiver trigger|11001");

    // The CPU runs while the channel is stopped.
    model_->SetSts(0);
    receiver_->OnTargetStateChange(kCpu, 6);
    driver_->StartRecording(0);
    driver_->StopRecording();
    EXPECT_EQ(Describe(Status()), "18|Receiver stopped due to user request and PC changed while not recording.|11001");
}

TEST_F(ChannelStatusTest, StopReasonStoresTheStopsItKnows)
{
    AddDevice(ChannelKind::kDsp);
    Allocate();
    Configure();
    const struct {
        int code;
        const char* status;
    } cases[] = {
        {5, "0||10000"},
        {11, "11|Receiver stopped due to user request|11001"},
        {17, "17|Receiver stopped due to trigger|11001"},
        {18, "18|Receiver stopped due to user request and PC changed while not recording.|11001"},
        {19, "19|Trace job modified, recording stopped|11001"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.code);
        driver_->SetStopReason(row.code);
        EXPECT_EQ(Describe(Status()), row.status);
    }
    // A stop status found later keeps the reason given.
    driver_->StartRecording(0);
    driver_->SetStopReason(19);
    model_->SetSts(XetbModel::kAcquisitionComplete);
    driver_->StopRecording();
    EXPECT_EQ(Status().code, 11);
}

TEST_F(ChannelStatusTest, ConfigurationWhileRecordingStopsFirst)
{
    Recording(ChannelKind::kDsp);
    Calls();
    driver_->SetConfiguration(OptionsFile({{"DSP_STALLCPU", "1"}}).c_str());
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "x:EndTrace(0)");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "x:StallEnable(1)"), calls.end());
    EXPECT_EQ(Status().code, ChannelStatus::kStoppedByUser);
    EXPECT_EQ(model_->Ctl() & 1, 0u);
}

TEST_F(ChannelStatusTest, ConfigurationAndInitialisationFailures)
{
    AddDevice(ChannelKind::kDsp);
    Allocate();
    ThrownError thrown = ThrownFrom([&] { driver_->SetConfiguration(nullptr); });
    EXPECT_EQ(thrown.text, "Invalid (NULL) file name received for control settings.");
    EXPECT_EQ(thrown.title, "Trace Receiver");
    EXPECT_EQ(thrown.severity, lumenToolsErrorIF::Error);
    EXPECT_EQ(driver_->GetOptionValue(kCpu, 0), "") << "no options loaded";
    EXPECT_TRUE(LockFree());

    thrown = ThrownFrom([&] { driver_->SetConfiguration((folder_ / "missing.xml").c_str()); });
    EXPECT_EQ(thrown.text, "Undefined exception occurred while parsing emulation setup file");
    EXPECT_EQ(driver_->GetOptionValue(kCpu, 0), "");

    thrown = ThrownFrom([&] { driver_->ResumeRecording(); });
    EXPECT_EQ(thrown.text, "No resume recording supported.");
    EXPECT_EQ(thrown.title, "ETB Channel Driver");

    // The default options.
    driver_->SetConfiguration("");
    EXPECT_EQ(driver_->GetOptionValue(kCpu, 0), "Auto");
    EXPECT_EQ(driver_->GetOptionValue(kCpu, 18), "auto or hex address or x.x.x.x");
    EXPECT_EQ(driver_->GetOptionValue(kCpu, 20), "");
    EXPECT_STREQ(driver_->CpuName(), kCpu);
    EXPECT_FALSE(driver_->GetUserConfiguration());
}

TEST_F(ChannelStatusTest, DefinitionsAreLoadedAgainAtEveryInitialisation)
{
    AddDevice(ChannelKind::kDsp);
    Allocate();
    Configure();
    const int before = database_.Counts().findEntry;
    driver_->InitializeChannel();
    driver_->SetConfiguration("");
    EXPECT_EQ(database_.Counts().findEntry, before + 2);
}

struct InitialisationCase {
    const char* name;
    const char* bufferType;  // "" for a CPU without definitions
    ChannelKind kind;
    const char* title;
    const char* text;
    int severity;
};

const InitialisationCase kInitialisationCases[] = {
    {"no definitions", "", ChannelKind::kDsp, "Error",
     "\nRead device ID did not match with the device descriptions available.\nPossible reasons:\n(1) Target is not "
     "connected.\n(2) Trace support for the device is not available in the version of the software.",
     lumenToolsErrorIF::Error},
    {"no buffer class", "etb_other", ChannelKind::kDsp, "Trace Receiver",
     "Cannot initialize ETB. Invalid or un-connected device.", lumenToolsErrorIF::Fatal},
    {"no system trace source", "etb11", ChannelKind::kSystemTrace, "Trace Receiver",
     "Cannot initialize STM. Invalid or un-connected device.", lumenToolsErrorIF::Fatal},
};

class ChannelInitialisation : public ChannelTest, public ::testing::WithParamInterface<InitialisationCase> {};

TEST_P(ChannelInitialisation, FailsWithItsText)
{
    const InitialisationCase& row = GetParam();
    if (*row.bufferType != '\0') {
        AddBuffer(row.bufferType);
        PlaceBuffer(64);
    }
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kCpu, IdWord(row.kind), 0, nullptr));
    Allocate();
    const ThrownError thrown = ThrownFrom([&] { driver_->SetConfiguration(""); });
    EXPECT_EQ(thrown.text, row.text);
    EXPECT_EQ(thrown.title, row.title);
    EXPECT_EQ(thrown.severity, row.severity);
    EXPECT_TRUE(LockFree());
    EXPECT_EQ(Describe(Status()), "0||00000");
}

INSTANTIATE_TEST_SUITE_P(EachStep, ChannelInitialisation, ::testing::ValuesIn(kInitialisationCases),
                         CaseName<InitialisationCase>);

TEST_F(ChannelStatusTest, MissingAdapterLibraryFailsTheInitialisation)
{
    AddDevice(ChannelKind::kDsp);
    QxTesting::InFreshProcess([&] {
        QxTesting::ScopedEnvironment environment;
        environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "EmuTgtLink");
        Allocate();
        const ThrownError thrown = ThrownFrom([&] { driver_->SetConfiguration(""); });
        QxTesting::ChildRequire(thrown.text == "Cannot load target adapter library. Bad installation.", thrown.text);
        QxTesting::ChildRequire(thrown.title == "Trace Receiver", thrown.title);
        QxTesting::ChildRequire(thrown.severity == lumenToolsErrorIF::Fatal, "severity");
        receiver_.reset();
    });
}

// Target synchronisation: the CPU names of the notifications, in order, as
// "name:state", and whether the channel records after each.
struct SyncCase {
    const char* name;
    ChannelKind kind;
    const char* synchronisation;
    std::vector<std::pair<std::string, int>> notifications;
    std::vector<bool> recording;
};

const SyncCase kSyncCases[] = {
    {"own name only",
     ChannelKind::kDsp,
     "1",
     {{"Other", 6}, {kCpu, 5}, {"Other", 7}, {kCpu, 8}, {kCpu, 6}, {kCpu, 7}},
     {false, true, true, false, true, false}},
    {"synchronisation off", ChannelKind::kDsp, "0", {{kCpu, 6}}, {false}},
    {"system trace, A halts first",
     ChannelKind::kSystemTrace,
     "1",
     {{"A", 6}, {"B", 5}, {"A", 6}, {"A", 7}, {"B", 7}},
     {true, true, true, true, false}},
    {"system trace, B halts first",
     ChannelKind::kSystemTrace,
     "1",
     {{"A", 6}, {"B", 6}, {"A", 6}, {"B", 8}, {"A", 7}},
     {true, true, true, true, false}},
    // A halt of a CPU that is not running leaves the last running one
    // recording.
    {"system trace, halt of another CPU",
     ChannelKind::kSystemTrace,
     "1",
     {{"A", 6}, {"C", 7}, {"A", 7}, {"B", 6}},
     {true, true, false, true}},
    {"system trace off", ChannelKind::kSystemTrace, "0", {{"A", 6}}, {false}},
};

class ChannelSync : public ChannelTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(ChannelSync, StartsAndStopsWithTheTarget)
{
    const SyncCase& row = GetParam();
    AddDevice(row.kind);
    Allocate();
    Configure({{"ENABLETARGETSYNCHRONIZATION", row.synchronisation}});
    for (std::size_t index = 0; index < row.notifications.size(); ++index) {
        const auto& [name, state] = row.notifications[index];
        SCOPED_TRACE(name + ":" + std::to_string(state));
        receiver_->OnTargetStateChange(name.c_str(), static_cast<uint32_t>(state));
        EXPECT_EQ(model_->Ctl() & 1, row.recording[index] ? 1u : 0u);
        EXPECT_EQ(receiver_->GetTargetState(name.c_str()), state);
    }
}

INSTANTIATE_TEST_SUITE_P(ByNotifications, ChannelSync, ::testing::ValuesIn(kSyncCases), CaseName<SyncCase>);

TEST_F(ChannelStatusTest, ReceiverRecordsStatesAndForwardsFailures)
{
    EXPECT_EQ(receiver_->GetTargetState(nullptr), 0);
    EXPECT_EQ(receiver_->GetTargetState("Unknown"), 0);
    receiver_->OnTargetStateChange(nullptr, 6);
    receiver_->OnTargetStateChange("Unknown", 7);
    EXPECT_EQ(receiver_->GetTargetState("Unknown"), 7);
    EXPECT_EQ(ThrownFrom([&] { receiver_->AllocateChannel(nullptr, &transmitter_, kChannel, 0); }).text,
              "Invalid CPU name at CETBReceiver::AllocateChannel.");

    // A failed start of a channel reaches the caller; the state is kept.
    AddDevice(ChannelKind::kDsp);
    Allocate();
    Configure();
    transmitter_.refuseProgram = true;
    EXPECT_EQ(ThrownFrom([&] { receiver_->OnTargetStateChange(kCpu, 6); }).text, "Unable to program trace channel.");
    EXPECT_EQ(receiver_->GetTargetState(kCpu), 6);
    receiver_->ReleaseChannel(driver_);
    receiver_->ReleaseChannel(nullptr);
}

}  // namespace
}  // namespace OnchipTesting
