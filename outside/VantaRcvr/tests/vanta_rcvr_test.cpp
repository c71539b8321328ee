#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "VantaRcvrTesting.h"
#include "lumenToolsError.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"
#include "xmtr_base.h"

namespace {

using namespace Qx::Kel::Trace;
using Qx::Kel::Lumen::lumenToolsError;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A transmitter that records the calls it gets and the thread of each.
class RecordingTransmitter : public CXmtrBase {
public:
    std::vector<std::string> Calls()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::vector<std::thread::id> Threads()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

    int clockSteps = 0;

    eResult Initialize(Qx::Kel::Lumen::TargetAdapter*) override { return Record("Initialize"); }
    eResult ReleaseChannel(int c) override { return Record("ReleaseChannel", c); }
    eResult ProgramChannel(int c) override { return Record("ProgramChannel", c); }
    eResult EnablePort(int c) override { return Record("EnablePort", c); }
    eResult FlushBuffer(int c) override { return Record("FlushBuffer", c); }
    eResult ShutdownPort(int c) override { return Record("ShutdownPort", c); }
    eResult AddExport(int c, CExportBase*) override { return Record("AddExport", c); }
    eResult RemoveExports(int c) override { return Record("RemoveExports", c); }
    eResult SetCalibrationMode(int c, int m) override { return Record("SetCalibrationMode", c, m); }
    eResult SetTestMode(int c, _eTraceMode m, int p) override { return Record("SetTestMode", c, m, p); }
    eResult SetFCKDivideFactor(int c, int v) override { return Record("SetFCKDivideFactor", c, v); }
    eResult SetFCKDivideFactorEx(int c, int v) override { return Record("SetFCKDivideFactorEx", c, v); }
    eResult SetSyncPeriod(int c, unsigned p) override { return Record("SetSyncPeriod", c, int(p)); }
    eResult GetPortWidth(int c, int*) override { return Record("GetPortWidth", c); }
    eResult GetNumberOfFCKClockSteps(int c, int* count) override
    {
        *count = clockSteps;
        return Record("GetNumberOfFCKClockSteps", c);
    }
    eResult GetFCKDivideFactor(int c, int s, float*) override { return Record("GetFCKDivideFactor", c, s); }
    eResult AllocatePin(int c, ePinUsage u, int b, int p, _eReceiverType) override
    {
        return Record("AllocatePin", c, u, b, p);
    }
    eResult AllocatePinAny(int c, ePinUsage, int, int*, int*) override { return Record("AllocatePinAny", c); }
    eResult EnableMemoryWriteTrace(int c, int) override { return Record("EnableMemoryWriteTrace", c); }
    eResult EnableMemoryReadTrace(int c, int) override { return Record("EnableMemoryReadTrace", c); }
    eResult EnablePCTrace(int c, int) override { return Record("EnablePCTrace", c); }
    eResult EnablePipelineTiming(int c, int) override { return Record("EnablePipelineTiming", c); }
    eResult TraceEmulationTiming(int c, int) override { return Record("TraceEmulationTiming", c); }
    eResult TraceHPI(int c, int) override { return Record("TraceHPI", c); }
    eResult StallEnable(int c, int) override { return Record("StallEnable", c); }
    eResult AllowDBGStall(int c, int) override { return Record("AllowDBGStall", c); }
    eResult AllowHPIStall(int c, int) override { return Record("AllowHPIStall", c); }
    eResult ReleasePin(int c, int, _eReceiverType) override { return Record("ReleasePin", c); }
    eResult SetPortWidth(int c, int w) override { return Record("SetPortWidth", c, w); }
    eResult DtfOperation(int c, _eDtfOperation) override { return Record("DtfOperation", c); }
    eResult SetFunctionMode(int c, _eTraceMode m) override { return Record("SetFunctionMode", c, m); }
    eResult GetDivideFactorArray(int c, const float**, int*) override { return Record("GetDivideFactorArray", c); }
    eResult GetFrameSyncArray(int c, const int**, int*) override { return Record("GetFrameSyncArray", c); }
    eResult GetTraceStatus(int c, unsigned*) override { return Record("GetTraceStatus", c); }
    eResult ResetTraceStatus(int c, unsigned) override { return Record("ResetTraceStatus", c); }
    eResult GetXmtrCharacter(int c, unsigned*) override { return Record("GetXmtrCharacter", c); }
    eResult EndTrace(int c, bool) override { return Record("EndTrace", c); }
    eResult GetTracePinCnt(int c, unsigned*) override { return Record("GetTracePinCnt", c); }
    eResult GetDRMMappingType(int c, _eDRMMappingType*) override { return Record("GetDRMMappingType", c); }
    eResult SetETMCycleAccurateTracing(int c, bool) override { return Record("SetETMCycleAccurateTracing", c); }
    eResult SetETMTraceCPRT(int c, bool) override { return Record("SetETMTraceCPRT", c); }
    eResult SuppressETMDataOnFIFOFull(int c, bool) override { return Record("SuppressETMDataOnFIFOFull", c); }
    eResult GetTraceType(int c, _eTraceType*) override
    {
        Record("GetTraceType", c);
        throw lumenToolsError("no trace type here", lumenToolsError::Error);
    }
    eResult SetClockingType(int c, _eSTMClockingMode) override { return Record("SetClockingType", c); }
    eResult GetEnableStreamsNameArray(int c, std::vector<std::string>&) override
    {
        return Record("GetEnableStreamsNameArray", c);
    }
    eResult StreamEnable(int c, const std::string&) override { return Record("StreamEnable", c); }
    eResult StreamDisable(int c, const std::string&) override { return Record("StreamDisable", c); }
    eResult SetPinProtocol(int c, int) override { return Record("SetPinProtocol", c); }
    eResult SetTimestampPrescale(int c, unsigned) override { return Record("SetTimestampPrescale", c); }
    eResult EnablePins(int c) override { return Record("EnablePins", c); }

private:
    template <typename... Numbers>
    eResult Record(const char* operation, Numbers... numbers)
    {
        std::string call = operation;
        ((call += " " + std::to_string(int(numbers))), ...);
        const std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
        threads_.push_back(std::this_thread::get_id());
        return XMTR_OK;
    }

    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::thread::id> threads_;
};

class VantaRcvrStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        create_ = VantaRcvrTesting::BindExport<CreateRcvrFunction>(kCreateRcvrExport);
        destroy_ = VantaRcvrTesting::BindExport<DestroyRcvrFunction>(kDestroyRcvrExport);
        ASSERT_NE(create_, nullptr);
        ASSERT_NE(destroy_, nullptr);
        VantaRcvrTesting::Reset();
    }

    void TearDown() override
    {
        while (VantaRcvrTesting::ReceiverCount() != 0) {
            destroy_(receiver_);
        }
        VantaRcvrTesting::Reset();
    }

    // A channel for core0 on transmitter channel 1, configured with a
    // settings file of four data pins on pins 3 to 5.
    CChannelDriver* ConfiguredChannel(RecordingTransmitter& transmitter)
    {
        receiver_ = create_();
        CChannelDriver* driver = receiver_->AllocateChannel("core0", &transmitter, 1, 0);
        const std::string settings = folder_ / "settings.xml";
        QxTesting::WriteFile(settings, "<CHANNEL-SETUP>\n<NUM_DATA_PINS>4</NUM_DATA_PINS>\n"
                                       "<PIN_MAP>3,4,5</PIN_MAP>\n</CHANNEL-SETUP>\n");
        driver->SetConfiguration(settings.c_str());
        return driver;
    }

    CreateRcvrFunction create_ = nullptr;
    DestroyRcvrFunction destroy_ = nullptr;
    CReceiver* receiver_ = nullptr;
    QxTesting::TemporaryFolder folder_;
};

TEST_F(VantaRcvrStandIn, OneReceiverCountedByCreateAndDestroy)
{
    CReceiver* first = create_();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(create_(), first);
    EXPECT_EQ(VantaRcvrTesting::ReceiverCount(), 2u);

    int foreign = 0;
    destroy_(nullptr);
    destroy_(reinterpret_cast<CReceiver*>(&foreign));
    EXPECT_EQ(VantaRcvrTesting::ReceiverCount(), 2u);

    destroy_(first);
    EXPECT_EQ(first->GetNumChannels(), 8u);
    destroy_(first);
    EXPECT_EQ(VantaRcvrTesting::ReceiverCount(), 0u);
    destroy_(first);
    EXPECT_EQ(VantaRcvrTesting::ReceiverCount(), 0u);

    // A call after the last DestroyRcvr is refused and reported.
    EXPECT_THROW(first->GetNumChannels(), lumenToolsError);
    EXPECT_EQ(VantaRcvrTesting::LateCalls(), 1u);
    EXPECT_THAT(VantaRcvrTesting::CallLog(), HasSubstr("late GetNumChannels\n"));
}

TEST_F(VantaRcvrStandIn, AFailedCreateKeepsNothing)
{
    for (int fault : {kVantaRcvrFaultNullResult, kVantaRcvrFaultToolsError, kVantaRcvrFaultOtherException}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(VantaRcvrTesting::InjectFault("CreateRcvr", fault));
        if (fault == kVantaRcvrFaultNullResult) {
            EXPECT_EQ(create_(), nullptr);
        } else if (fault == kVantaRcvrFaultToolsError) {
            EXPECT_THROW(create_(), lumenToolsError);
        } else {
            EXPECT_THROW(create_(), std::runtime_error);
        }
        EXPECT_EQ(VantaRcvrTesting::ReceiverCount(), 0u);
    }
    VantaRcvrTesting::InjectFault("CreateRcvr", kVantaRcvrFaultNone);
    receiver_ = create_();
    EXPECT_NE(receiver_, nullptr);
    EXPECT_EQ(VantaRcvrTesting::ReceiverCount(), 1u);
}

TEST_F(VantaRcvrStandIn, ChannelsAreKeptUntilReleased)
{
    RecordingTransmitter transmitter;
    receiver_ = create_();
    CChannelDriver* first = receiver_->AllocateChannel("core0", &transmitter, 1, 0);
    CChannelDriver* second = receiver_->AllocateChannel("core1", &transmitter, 2, 0);
    EXPECT_EQ(receiver_->GetNumAttachedCpus(), 2u);
    EXPECT_EQ(receiver_->GetChannelDriverForCpuName("core1"), second);
    EXPECT_EQ(receiver_->GetChannelDriverForCpuName("core9"), nullptr);
    EXPECT_STREQ(first->CpuName(), "core0");

    receiver_->ReleaseChannel(nullptr);
    int foreign = 0;
    EXPECT_THROW(receiver_->ReleaseChannel(reinterpret_cast<CChannelDriver*>(&foreign)), lumenToolsError);
    receiver_->ReleaseChannel(first);
    EXPECT_EQ(receiver_->GetNumAttachedCpus(), 1u);
    EXPECT_THROW(first->GetNumSamples(), lumenToolsError);
    EXPECT_EQ(VantaRcvrTesting::LateCalls(), 1u);
    EXPECT_THROW(second->SetConfiguration(nullptr), lumenToolsError);
}

TEST_F(VantaRcvrStandIn, StatusFollowsTheChannelUnlessScripted)
{
    RecordingTransmitter transmitter;
    receiver_ = create_();
    CChannelDriver* driver = receiver_->AllocateChannel("core0", &transmitter, 1, 0);
    ChannelStatus status;
    driver->GetChannelStatus(status);
    EXPECT_EQ(status.code, ChannelStatus::kNotConfigured);

    const std::string settings = folder_ / "settings.xml";
    QxTesting::WriteFile(settings, "<CHANNEL-SETUP>\n<NUM_DATA_PINS>2</NUM_DATA_PINS>\n</CHANNEL-SETUP>\n");
    driver->SetConfiguration(settings.c_str());
    EXPECT_EQ(VantaRcvrTesting::Configuration("core0"), QxTesting::ReadFile(settings));
    EXPECT_THAT(VantaRcvrTesting::CallLog(), HasSubstr("SetConfiguration core0 " + settings + "\n"));

    driver->GetChannelStatus(status);
    EXPECT_EQ(status.code, 16);
    EXPECT_TRUE(status.flags[ChannelStatus::kConfigured] && status.flags[ChannelStatus::kCanStart]);
    driver->StartRecording(0);
    driver->GetChannelStatus(status);
    EXPECT_EQ(status.code, 6);
    EXPECT_TRUE(status.flags[ChannelStatus::kCanStop]);
    driver->StopRecording();
    driver->GetChannelStatus(status);
    EXPECT_EQ(status.code, 11);
    EXPECT_TRUE(status.flags[ChannelStatus::kDataAvailable]);

    VantaRcvrTesting::QueueStatus(6, "Recording", kVantaRcvrFlagCanStop);
    VantaRcvrTesting::QueueStatus(8, "Buffer full", kVantaRcvrFlagDataAvailable | kVantaRcvrFlagCanStart);
    std::vector<std::string> seen;
    for (int poll = 0; poll < 3; ++poll) {
        driver->GetChannelStatus(status);
        seen.push_back(std::to_string(status.code) + " " + status.text + " " +
                       std::to_string(status.flags[ChannelStatus::kDataAvailable]));
    }
    EXPECT_THAT(seen, ElementsAre("6 Recording 0", "8 Buffer full 1", "8 Buffer full 1"));
}

TEST_F(VantaRcvrStandIn, ServesTheSamplesItIsGiven)
{
    RecordingTransmitter transmitter;
    receiver_ = create_();
    CChannelDriver* driver = receiver_->AllocateChannel("core0", &transmitter, 1, 0);
    const uint64_t samples[] = {10, 11, 12, 13};
    VantaRcvrTesting::SetSamples(samples, 4);
    EXPECT_EQ(driver->GetNumSamples(), 4u);
    uint64_t buffer[4] = {};
    uint32_t read = 99;
    driver->SeekReadTraceData(2, 4, buffer, &read);
    EXPECT_EQ(read, 2u);
    EXPECT_THAT(buffer, ElementsAre(12, 13, 0, 0));
    EXPECT_THROW(driver->SeekReadTraceData(0, 1, nullptr, &read), lumenToolsError);
}

TEST_F(VantaRcvrStandIn, StartAndStopDriveThePortOnEitherThread)
{
    for (bool ownThread : {false, true}) {
        SCOPED_TRACE(ownThread ? "own thread" : "caller's thread");
        VantaRcvrTesting::Reset();
        VantaRcvrTesting::SetOwnThread(ownThread);
        RecordingTransmitter transmitter;
        CChannelDriver* driver = ConfiguredChannel(transmitter);
        driver->StartRecording(0);
        driver->StopRecording();
        VantaRcvrTesting::WaitIdle();
        EXPECT_THAT(transmitter.Calls(),
                    ElementsAre("SetPortWidth 1 4", "AllocatePin 1 18 0 3", "AllocatePin 1 19 1 5",
                                "AllocatePin 1 19 0 4", "EnablePins 1", "EnablePort 1", "ShutdownPort 1"));
        for (std::thread::id thread : transmitter.Threads()) {
            EXPECT_EQ(thread == std::this_thread::get_id(), !ownThread);
        }
        EXPECT_THAT(VantaRcvrTesting::CallLog(),
                    HasSubstr(std::string("xmtr EnablePort(1) = 0 on ") + (ownThread ? "own" : "caller") + " thread"));
        receiver_->ReleaseChannel(driver);
        destroy_(receiver_);
    }
}

TEST_F(VantaRcvrStandIn, ScriptedCallsAndCalibration)
{
    RecordingTransmitter transmitter;
    transmitter.clockSteps = 2;
    CChannelDriver* driver = ConfiguredChannel(transmitter);
    EXPECT_FALSE(VantaRcvrTesting::SetStartCalls("SetPortWidth"));
    EXPECT_FALSE(VantaRcvrTesting::SetStartCalls("Explode 1"));
    ASSERT_TRUE(VantaRcvrTesting::SetStartCalls("SetPortWidth 8; EnablePort\nGetTraceType"));
    ASSERT_TRUE(VantaRcvrTesting::SetStopCalls(""));
    driver->StartRecording(0);
    driver->StopRecording();
    ASSERT_TRUE(VantaRcvrTesting::RunCalls("core0", "Calibrate"));
    EXPECT_FALSE(VantaRcvrTesting::RunCalls("core7", "Calibrate"));
    EXPECT_THAT(transmitter.Calls(),
                ElementsAre("SetPortWidth 1 8", "EnablePort 1", "GetTraceType 1", "GetNumberOfFCKClockSteps 1",
                            "SetFCKDivideFactorEx 1 0", "SetTestMode 1 5 0", "SetFCKDivideFactorEx 1 1",
                            "SetTestMode 1 5 0", "SetFunctionMode 1 1"));
    EXPECT_THAT(VantaRcvrTesting::CallLog(), HasSubstr("xmtr GetTraceType(1) = threw no trace type here"));
}

TEST_F(VantaRcvrStandIn, DriverCallsThrowTheInjectedFaults)
{
    RecordingTransmitter transmitter;
    CChannelDriver* driver = ConfiguredChannel(transmitter);
    ChannelStatus status;
    uint64_t buffer[1];
    uint32_t read = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"SetConfiguration", [&] { driver->SetConfiguration("x"); }},
        {"StartRecording", [&] { driver->StartRecording(0); }},
        {"StopRecording", [&] { driver->StopRecording(); }},
        {"SeekReadTraceData", [&] { driver->SeekReadTraceData(0, 1, buffer, &read); }},
        {"GetNumSamples", [&] { driver->GetNumSamples(); }},
        {"GetChannelStatus", [&] { driver->GetChannelStatus(status); }},
    };
    for (const auto& [operation, call] : calls) {
        SCOPED_TRACE(operation);
        VantaRcvrTesting::InjectFault(operation, kVantaRcvrFaultToolsError);
        EXPECT_THROW(call(), lumenToolsError);
        VantaRcvrTesting::InjectFault(operation, kVantaRcvrFaultOtherException);
        EXPECT_THROW(call(), std::runtime_error);
        VantaRcvrTesting::InjectFault(operation, kVantaRcvrFaultNone);
    }
    VantaRcvrTesting::InjectFault("AllocateChannel", kVantaRcvrFaultNullResult);
    EXPECT_EQ(receiver_->AllocateChannel("core1", &transmitter, 2, 0), nullptr);
    EXPECT_TRUE(transmitter.Calls().empty());
}

}  // namespace
