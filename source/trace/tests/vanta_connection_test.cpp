// A transmitter connection: the plug-in's channel status as route status,
// the transmitter operations the plug-in calls, and the receiver settings as
// host properties.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vanta_receiver_fixture.h"

namespace EvxTrace {
namespace VantaTesting {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Trace::VantaChannel_t;
using Trace::VantaConnection_t;

using VantaConnection = VantaReceiverFixture;

constexpr uint32_t kCanStart = kVantaRcvrFlagCanStart;
constexpr uint32_t kData = kVantaRcvrFlagDataAvailable;

TEST_F(VantaConnection, ChannelStatesBecomeRouteStates)
{
    VantaChannel_t* channel = Channel("Core_0");
    ConnectWithPins(*channel);
    const struct {
        int32_t state;
        uint32_t flags;
        int32_t code;
        int32_t subCode;
        bool calibration;
    } cases[] = {
        {0, 0, 0, 0, false},   {1, 0, 3, 0, true},    {2, 0, 3, 0, true},    {3, 0, 4, 0, false},
        {4, 0, 4, 0, false},   {5, 0, 4, 0, false},   {6, 0, 8, 0, false},   {8, kData, 7, 6, false},
        {8, 0, 9, 6, false},   {9, kData, 7, 3, false}, {9, 0, 9, 3, false}, {10, 0, 7, 1, false},
        {11, kData, 7, 2, false}, {11, 0, 9, 2, false}, {12, 0, 11, 2, false}, {13, 0, 2, 0, false},
        {14, 0, 7, 2, false},  {15, 0, 12, 1, false}, {16, 0, 7, 0, false},  {17, kData, 7, 4, false},
        {17, 0, 9, 4, false},  {7, 0, 9, 4, false},   {18, 0, 7, 7, false},  {19, 0, 7, 0, false},
        {20, 0, 1, 0, true},   {21, 0, 0, 1, true},   {-1, 0, 0, 1, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE("channel state " + std::to_string(row.state));
        VantaRcvrTesting::SetStatus(row.state, "state text", row.flags | kCanStart);
        TraceStatus_t status;
        status.initializePending = false;
        std::string error;
        ASSERT_TRUE(channel->TraceStatus(status, error)) << error;
        EXPECT_EQ(status.code, row.code);
        EXPECT_EQ(status.subCode, row.subCode);
        EXPECT_EQ(status.calibrationRequired, row.calibration);
        EXPECT_EQ(status.calibrationPending, row.calibration);
        EXPECT_EQ(status.dataAvailable, row.flags == kData);
        EXPECT_TRUE(status.canStart);
        EXPECT_FALSE(status.initializePending);
        EXPECT_EQ(status.text, "state text");
    }
}

TEST_F(VantaConnection, RecordingProgressMovesOnAndStopsShortOfDone)
{
    VantaChannel_t* channel = Channel("Core_0");
    ConnectWithPins(*channel);
    VantaRcvrTesting::SetStatus(6, "Recording", 0);
    std::vector<int32_t> progress;
    for (int poll = 0; poll < 14; ++poll) {
        TraceStatus_t status;
        std::string error;
        ASSERT_TRUE(channel->TraceStatus(status, error)) << error;
        progress.push_back(status.progress);
    }
    EXPECT_THAT(progress, ElementsAre(0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 99, 99, 99, 99));
}

TEST_F(VantaConnection, StatusWithoutDriverOrFromAFailingPluginIsAnError)
{
    VantaChannel_t* channel = Channel("Core_0");
    TraceStatus_t status;
    std::string error;
    EXPECT_FALSE(channel->TraceStatus(status, error));
    EXPECT_EQ(error, "Channel Not Found");

    ConnectWithPins(*channel);
    VantaRcvrTesting::InjectFault("GetChannelStatus", kVantaRcvrFaultToolsError);
    EXPECT_FALSE(channel->TraceStatus(status, error));
    EXPECT_EQ(error, "Exception thrown from vanta-receiver library: VantaRcvr: injected fault in GetChannelStatus");
}

TEST_F(VantaConnection, TransmitterOperationsReachTheLeadRoute)
{
    VantaChannel_t* lead = Channel("Core_0");
    VantaChannel_t* other = Channel("Core_1");
    VantaConnection_t& connection = *lead->GetConnection();
    Route("Core_0").Edit([](VantaRouteScript& script) { script.unreadableSteps = {1}; });

    // Before any channel connects there is no route to ask.
    int count = -5;
    const float* factors = nullptr;
    unsigned pins = 0;
    Qx::Kel::Trace::_eTraceType type = Qx::Kel::Trace::TRACE_TYPE_DSP;
    std::vector<std::string> streams;
    EXPECT_EQ(connection.GetNumberOfFCKClockSteps(0, &count), XMTR_OK);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(connection.GetDivideFactorArray(0, &factors, &count), XMTR_OK);
    EXPECT_EQ(factors, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(connection.FlushBuffer(0), XMTR_FAILED);
    EXPECT_EQ(connection.GetTracePinCnt(0, &pins), XMTR_FAILED);
    EXPECT_EQ(connection.GetTraceType(0, &type), XMTR_FAILED);
    EXPECT_EQ(type, Qx::Kel::Trace::TRACE_TYPE_UNKNOWN);

    std::string error;
    ASSERT_TRUE(lead->Connect(error)) << error;
    ASSERT_TRUE(other->Connect(error)) << error;
    calls->Clear();

    const struct {
        const char* name;
        std::function<int()> call;
        int result;
    } cases[] = {
        {"null width", [&] { return connection.GetPortWidth(0, nullptr); }, XMTR_FAILED},
        {"null step count", [&] { return connection.GetNumberOfFCKClockSteps(0, nullptr); }, XMTR_FAILED},
        {"null factors", [&] { return connection.GetDivideFactorArray(0, nullptr, &count); }, XMTR_FAILED},
        {"null pin count", [&] { return connection.GetTracePinCnt(0, nullptr); }, XMTR_FAILED},
        {"null trace type", [&] { return connection.GetTraceType(0, nullptr); }, XMTR_FAILED},
        {"clocking type", [&] { return connection.SetClockingType(0, Qx::Kel::Trace::STM_CLOCKING_DEFAULT); },
         XMTR_OK},
        {"stream names", [&] { return connection.GetEnableStreamsNameArray(0, streams); }, XMTR_OK},
        {"stream on", [&] { return connection.StreamEnable(0, "stream"); }, XMTR_OK},
        {"stream off", [&] { return connection.StreamDisable(0, "stream"); }, XMTR_OK},
        {"test mode out of range",
         [&] { return connection.SetTestMode(0, static_cast<Qx::Kel::Trace::_eTraceMode>(12), 9); }, XMTR_OK},
        {"test mode", [&] { return connection.SetTestMode(0, Qx::Kel::Trace::TRACE_MODE_TEST_PATTERN, 6); }, XMTR_OK},
        {"function mode", [&] { return connection.SetFunctionMode(0, static_cast<Qx::Kel::Trace::_eTraceMode>(3)); },
         XMTR_OK},
        {"clock step", [&] { return connection.SetFCKDivideFactorEx(0, 2); }, XMTR_OK},
        {"pin", [&] { return connection.AllocatePin(0, Qx::Kel::Trace::PIN_USAGE_TPIU_DATA, 2, 4,
                                                    Qx::Kel::Trace::RECEIVER_TYPE_HIGH_SPEED); },
         XMTR_OK},
        {"port on", [&] { return connection.EnablePort(0); }, XMTR_OK},
        {"port off", [&] { return connection.ShutdownPort(0); }, XMTR_OK},
        {"reset status", [&] { return connection.ResetTraceStatus(0, 3); }, XMTR_OK},
        {"pins on", [&] { return connection.EnablePins(0); }, XMTR_OK},
        {"width", [&] { return connection.SetPortWidth(0, 2); }, XMTR_OK},
    };
    for (const auto& operation : cases) {
        EXPECT_EQ(operation.call(), operation.result) << operation.name;
    }
    EXPECT_THAT(calls->Calls(),
                ElementsAre("SetTestMode Core_0 0 255", "SetTestMode Core_0 5 6", "SetFunctionMode Core_0 3",
                            "SetClockStep Core_0 2", "AllocatePin Core_0 4 19 2", "EnablePort Core_0",
                            "EnablePort Core_1", "DisablePort Core_0", "DisablePort Core_1",
                            "ResetTraceStatus Core_0 3", "ResetTraceStatus Core_1 3", "EnablePins Core_0",
                            "SetTraceDataOutputWidth Core_0 2"));

    EXPECT_EQ(connection.GetNumberOfFCKClockSteps(0, &count), XMTR_OK);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(connection.GetDivideFactorArray(0, &factors, &count), XMTR_OK);
    ASSERT_EQ(count, 3);
    EXPECT_THAT(std::vector<float>(factors, factors + count), ElementsAre(1.0f, 0.0f, 4.0f));
    // The table is built once, for the connection's life.
    Route("Core_0").Edit([](VantaRouteScript& script) { script.divideFactors = {8.0f}; });
    const float* again = nullptr;
    ASSERT_EQ(connection.GetDivideFactorArray(0, &again, &count), XMTR_OK);
    EXPECT_EQ(again, factors);
    EXPECT_EQ(count, 3);

    int width = 0;
    EXPECT_EQ(connection.GetPortWidth(0, &width), XMTR_OK);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(connection.GetTracePinCnt(0, &pins), XMTR_OK);
    EXPECT_EQ(pins, 4u);

    Route("Core_0").Edit([](VantaRouteScript& script) {
        script.failing = {"SetClockStep", "EnablePort"};
        script.tracePins.clear();
    });
    EXPECT_EQ(connection.SetFCKDivideFactor(0, 1), XMTR_NOT_PROVIDED);
    EXPECT_EQ(connection.EnablePort(0), XMTR_FAILED);
    EXPECT_EQ(connection.GetTracePinCnt(0, &pins), XMTR_FAILED);
    EXPECT_EQ(calls->Count("EnablePort Core_1"), 2);
}

TEST_F(VantaConnection, TraceTypeAndStatusFollowTheLeadRoute)
{
    VantaChannel_t* lead = Channel("Core_0");
    VantaConnection_t& connection = *lead->GetConnection();
    std::string error;
    ASSERT_TRUE(lead->Connect(error)) << error;

    const struct {
        bool decoderInfo;
        int32_t dataType;
        int32_t dataFormat;
        Qx::Kel::Trace::_eTraceType expected;
        eResult result = XMTR_OK;
    } types[] = {
        {true, 0, 2, Qx::Kel::Trace::TRACE_TYPE_TPIU},
        {true, 1, 0, Qx::Kel::Trace::TRACE_TYPE_PTI},
        {true, 0, 0, Qx::Kel::Trace::TRACE_TYPE_DSP},
        {false, 1, 2, Qx::Kel::Trace::TRACE_TYPE_UNKNOWN, XMTR_FAILED},
    };
    for (const auto& row : types) {
        Route("Core_0").Edit([&](VantaRouteScript& script) {
            script.decoderInfo = row.decoderInfo;
            script.dataType = row.dataType;
            script.dataFormat = row.dataFormat;
        });
        Qx::Kel::Trace::_eTraceType type = Qx::Kel::Trace::TRACE_TYPE_DSP;
        EXPECT_EQ(connection.GetTraceType(0, &type), row.result) << row.decoderInfo;
        EXPECT_EQ(type, row.expected) << row.dataType << "/" << row.dataFormat;
    }

    unsigned status = 1;
    EXPECT_EQ(connection.GetTraceStatus(0, &status), XMTR_OK);
    EXPECT_EQ(status, 0u);
    Route("Core_0").PublishSubCode(4);
    EXPECT_EQ(connection.GetTraceStatus(0, &status), XMTR_OK);
    EXPECT_EQ(status, 0x40000000u);
    EXPECT_EQ(connection.GetTraceStatus(0, nullptr), XMTR_FAILED);
}

// The receiver's properties below a root, and the values they offer.
std::vector<std::string> Offered(TargetOperations::IProperty* root, const char* name)
{
    const ReferenceCounting::Held<TargetOperations::IStringProperty> text{CastIString(FindProperty(root, name))};
    std::vector<const char*> values(text->GetNumAllowedValues());
    text->GetAllowedValues(values.data());
    return std::vector<std::string>(values.begin(), values.end());
}

TEST_F(VantaConnection, PropertiesOfferTheSettingsAndTakeOnlyWhatTheyOffer)
{
    VantaChannel_t* channel = Channel("Core_0");
    const ReferenceCounting::Held<TargetOperations::IProperty> root{
        dynamic_cast<TargetOperations::IProperty*>(MakePlainProperty("Receiver"))};
    channel->AddTraceProperties(root.get());
    EXPECT_THAT(Offered(root.get(), "Pins"), ElementsAre("1", "2", "4"));
    const std::vector<std::string> sizes = Offered(root.get(), "Buffer size");
    ASSERT_EQ(sizes.size(), 15u);
    EXPECT_EQ(sizes.front(), "64 kB");
    EXPECT_EQ(sizes.back(), "1 GB");
    EXPECT_THAT(Offered(root.get(), "Trace Buffer Type"), ElementsAre("Stop-on-full", "Circular"));
    EXPECT_STREQ(GetStringProperty(root.get(), "Pins"), "0");
    EXPECT_STREQ(GetStringProperty(root.get(), "Buffer size"), "64 kB");
    EXPECT_STREQ(GetStringProperty(root.get(), "Trace Buffer Type"), "Stop-on-full");

    // Each edit is read back into a fresh tree of the channel's properties.
    const struct {
        const char* property;
        const char* value;
        const char* pins;
        const char* bufferSize;
        const char* bufferType;
    } edits[] = {
        {"Pins", "2", "2", "64 kB", "Stop-on-full"},
        {"Pins", "", "2", "64 kB", "Stop-on-full"},
        {"Buffer size", "256 kB", "2", "256 kB", "Stop-on-full"},
        {"Buffer size", "3 kB", "2", "256 kB", "Stop-on-full"},
        {"Trace Buffer Type", "stop-on-full", "2", "256 kB", "Circular"},
        {"Pins", "3", "2", "256 kB", "Circular"},
        {"Pins", "+4", "2", "256 kB", "Circular"},
        {"Pins", "four", "2", "256 kB", "Circular"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(std::string(edit.property) + " = " + edit.value);
        const ReferenceCounting::Held<TargetOperations::IProperty> tree{
            dynamic_cast<TargetOperations::IProperty*>(MakePlainProperty("Receiver"))};
        channel->AddTraceProperties(tree.get());
        // The kit refuses values a property does not offer; a host may not.
        auto* property = dynamic_cast<TargetOperations::StringProperty*>(FindProperty(tree.get(), edit.property));
        ASSERT_NE(property, nullptr);
        property->AddAllowedValue(edit.value);
        ASSERT_TRUE(property->SetValue(edit.value));
        channel->RefreshTraceProperties(tree.get());

        const ReferenceCounting::Held<TargetOperations::IProperty> shown{
            dynamic_cast<TargetOperations::IProperty*>(MakePlainProperty("Receiver"))};
        channel->AddTraceProperties(shown.get());
        EXPECT_STREQ(GetStringProperty(shown.get(), "Pins"), edit.pins);
        EXPECT_STREQ(GetStringProperty(shown.get(), "Buffer size"), edit.bufferSize);
        EXPECT_STREQ(GetStringProperty(shown.get(), "Trace Buffer Type"), edit.bufferType);
    }
}

TEST_F(VantaConnection, OnlyTopLevelPropertiesAreTheReceivers)
{
    VantaChannel_t* channel = Channel("Core_0");
    const ReferenceCounting::Held<TargetOperations::IProperty> root{
        dynamic_cast<TargetOperations::IProperty*>(MakePlainProperty("Receiver"))};
    channel->AddTraceProperties(root.get());
    TargetOperations::IProperty* nested = AddPropertyPath(root.get(), "parent", "Pins", "", kStringKind);
    ASSERT_NE(nested, nullptr);
    ASSERT_TRUE(ReferenceCounting::Held<TargetOperations::IStringProperty>(CastIString(nested))->SetValue("4"));
    channel->RefreshTraceProperties(root.get());

    const ReferenceCounting::Held<TargetOperations::IProperty> shown{
        dynamic_cast<TargetOperations::IProperty*>(MakePlainProperty("Receiver"))};
    channel->AddTraceProperties(shown.get());
    EXPECT_STREQ(GetStringProperty(shown.get(), "Pins"), "0");
}

TEST_F(VantaConnection, WithoutTracePinsNoPinCountIsOfferedOrTaken)
{
    Route("Core_0").Edit([](VantaRouteScript& script) { script.tracePins.clear(); });
    VantaChannel_t* channel = Channel("Core_0");
    const ReferenceCounting::Held<TargetOperations::IProperty> root{
        dynamic_cast<TargetOperations::IProperty*>(MakePlainProperty("Receiver"))};
    channel->AddTraceProperties(root.get());
    EXPECT_THAT(Offered(root.get(), "Pins"), ElementsAre());
    auto* pins = dynamic_cast<TargetOperations::StringProperty*>(FindProperty(root.get(), "Pins"));
    ASSERT_NE(pins, nullptr);
    pins->AddAllowedValue("4");
    ASSERT_TRUE(pins->SetValue("4"));
    channel->RefreshTraceProperties(root.get());

    std::string error;
    ASSERT_TRUE(channel->Connect(error)) << error;
    EXPECT_FALSE(channel->Enable(true, error));
    EXPECT_EQ(error, "No data pins selected for trace");
}

TEST_F(VantaConnection, AttributesAreUnknown)
{
    VantaChannel_t* channel = Channel("Core_0");
    std::string value;
    int32_t type = 0;
    std::string error;
    EXPECT_FALSE(channel->GetTraceAttribute("BufferSampleSize", value, type, error));
    EXPECT_EQ(error, "Unknown attribute");
    error.clear();
    EXPECT_FALSE(channel->SetTraceAttribute("BufferSampleSize", "1", error));
    EXPECT_EQ(error, "Unknown attribute");
    EXPECT_TRUE(channel->Calibrate(0));
}

}  // namespace
}  // namespace VantaTesting
}  // namespace EvxTrace
