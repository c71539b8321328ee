// The legacy device: every device of a session until a platform library
// serves it. It answers its name and id and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_legacy.h"
#include "device_platform.h"
#include "session_manager_impl.h"
#include "session_testing/target_configuration.h"
#include "session_wkbxml.h"

namespace {

using namespace SessionTesting;

class LegacyDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SimulateTap("legacy/tap", {{"TAPSEL_TAPID", 0x0C301001}}));
        std::string error;
        session_ = dynamic_cast<EvxTrace::SessionBase_t*>(manager_.ConnectToSession(error));
        ASSERT_NE(session_, nullptr) << error;
        device_ = dynamic_cast<EvxTrace::IDeviceSession_t*>(session_->GetDeviceForCpu("legacy/tap_core", error));
        ASSERT_NE(device_, nullptr) << error;
    }

    void TearDown() override { manager_.DisconnectSession(session_); }

    TargetConfiguration configuration_{{BoardWithTaps("legacy", {"tap"})}};
    EvxTrace::SessionManagerImpl_t manager_;
    EvxTrace::SessionBase_t* session_ = nullptr;
    EvxTrace::IDeviceSession_t* device_ = nullptr;
};

TEST_F(LegacyDevice, AnswersItsNameAndIdAndNothingElse)
{
    ASSERT_NE(dynamic_cast<EvxTrace::DeviceLegacy_t*>(device_), nullptr);
    EXPECT_EQ(device_->GetName(), "legacy");
    EXPECT_EQ(device_->GetDeviceId(), 0x0C301001u);

    const std::string untouched = "untouched";
    std::string error = untouched, text = untouched, second = untouched;
    std::string names[2] = {untouched, untouched};
    EvxTrace::IDevice_t::RouteList routes(1, nullptr);
    EvxTrace::CpuInfo_t info;
    int32_t type = 9;
    const std::vector<std::pair<const char*, bool>> answers = {
        {"GetComponentTypeName", device_->GetComponentTypeName(EvxTrace::ComponentDevice).empty()},
        {"GetNumChildComponents", device_->GetNumChildComponents("legacy") == 0},
        {"GetNumComponentsOfType", device_->GetNumComponentsOfType("", EvxTrace::ComponentQ5x) == 0},
        {"GetChildComponents", device_->GetChildComponents("", names, 2) == 0},
        {"GetComponentsOfType", device_->GetComponentsOfType("", EvxTrace::ComponentQ5x, names, 2) == 0},
        {"GetComponentType", device_->GetComponentType("legacy/tap_core") == EvxTrace::ComponentUndefined},
        {"GetComponentGlobalName", device_->GetComponentGlobalName("tap_core").empty()},
        {"GetEvxOperationServer", device_->GetEvxOperationServer("legacy/tap_core", error) == nullptr},
        {"GetCaptureOperationServer", device_->GetCaptureOperationServer("legacy/tap_core", error) == nullptr},
        {"GetSyncMode", device_->GetSyncMode("legacy/tap_core", error) == nullptr},
        {"GetStepPastBp", device_->GetStepPastBp("legacy/tap_core", error) == nullptr},
        {"GetTraceRoute", device_->GetTraceRoute("legacy/tap_core", "ETB", error) == nullptr},
        {"GetProgramFile", device_->GetProgramFile("legacy/tap_core").empty()},
        {"GetChipIdLookup", device_->GetChipIdLookup() == nullptr},
        {"GetChannelServer", device_->GetChannelServer() == nullptr},
        {"GetCpuInfo", !device_->GetCpuInfo("legacy/tap_core", info, error)},
        {"IsLive", !device_->IsLive()},
        {"GetTraceAttribute", !device_->GetTraceAttribute("legacy/tap_core", "ETB", "BufferSampleSize", text, type,
                                                          error)},
        {"GetProbeConnection", !device_->GetProbeConnection(text, second)},
        {"GetSessionFile", device_->GetSessionFile().empty()},
        {"GetProgramDataSource", device_->GetProgramDataSource("legacy/tap_core", error) == nullptr},
        {"CreateTraceDecoder", device_->CreateTraceDecoder(nullptr, "ETB", info, "a.out", nullptr, error) == nullptr},
        {"QueryFeature", device_->QueryFeature("anything", 0)},
        {"SupportsTrace", !device_->SupportsTrace()},
        {"GetDebugInterface", !device_->GetDebugInterface(text)},
    };
    for (const auto& [operation, expected] : answers) {
        EXPECT_TRUE(expected) << operation;
    }

    device_->GetTraceRoutesForCpu("legacy/tap_core", routes);
    device_->GetTraceRoutes(routes);
    device_->RegisterGlobalComponent("legacy/tap_core", "", 1, 0, 0x1000, 2);
    device_->GetGlobalName("tap_core", text);
    device_->GetLocalName("legacy/tap_core", second);
    device_->SetProgramFile("legacy/tap_core", "a.out");
    device_->OnSessionNotify();
    device_->Disconnect();
    EXPECT_EQ(device_->GetProgramFile("legacy/tap_core"), "");
    EXPECT_EQ(routes.size(), 1u);
    EXPECT_EQ(error, untouched);
    EXPECT_EQ(text, untouched);
    EXPECT_EQ(second, untouched);
    EXPECT_EQ(names[0], untouched);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(info.cpuId, 0u);

    std::string sessionError = untouched;
    EXPECT_EQ(session_->GetEvxOperationServer("legacy/tap_core", sessionError), nullptr);
    EXPECT_EQ(session_->GetSyncMode("legacy/tap_core", sessionError), nullptr);
    EXPECT_EQ(sessionError, untouched) << "the session leaves the caller's text as it was";
}

TEST_F(LegacyDevice, AnAllLegacySessionOnlyRecordsTraceEventClients)
{
    auto* first = reinterpret_cast<Qx::Kel::Trace::ChannelClient*>(0x10);
    auto* second = reinterpret_cast<Qx::Kel::Trace::ChannelClient*>(0x20);
    session_->RegisterForTraceEvents(first);
    session_->RegisterForTraceEvents(second);
    session_->RegisterForTraceEvents(first);
    EXPECT_EQ(session_->TraceEventClients(), (std::vector<Qx::Kel::Trace::ChannelClient*>{first, second, first}));
    session_->UnregisterForTraceEvents(first);
    EXPECT_EQ(session_->TraceEventClients(), (std::vector<Qx::Kel::Trace::ChannelClient*>{second}));
}

TEST_F(LegacyDevice, ADestroyedDeviceIsCreatedAgainOnItsNextUse)
{
    delete device_;
    std::string error;
    EvxTrace::IDevice_t* again = session_->GetDevice("legacy", error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->GetDeviceId(), 0x0C301001u);
    EXPECT_EQ(session_->GetNumDevices(), 1);
}

}  // namespace
