// The fixture of the channel tests: the channel server of a live device
// over the test SoC, with the receivers "ETB", "Vanta Trace" and "None"
// installed, and a client that writes what it hears to a journal.
//
// The test SoC's "<board>/cpu0" is its ArmCore_0. Events are asynchronous:
// a test reads what its client heard after disconnecting the device, which
// waits for the delivery.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_server.h"
#include "lumenToolsError.h"
#include "session_testing/installed_receivers.h"
#include "supported_device_fixture.h"
#include "test_soc_controls.h"
#include "trace_route.h"
#include "trace_testing/journal_client.h"

namespace SessionTesting {

using Lines = std::vector<std::string>;

constexpr const char* kCpu = "soc/cpu0";

// The text a call throws (a lumenToolsError of severity Error); "" when it
// throws nothing.
template <typename Call>
std::string Thrown(Call call)
{
    try {
        call();
    } catch (Qx::Kel::Lumen::lumenToolsError& failure) {
        EXPECT_EQ(failure.GetSeverity(), Qx::Kel::Lumen::lumenToolsError::Error);
        return failure.GetErrorText();
    }
    return "";
}

class DeviceChannels : public SupportedDevice {
protected:
    void SetUp() override
    {
        SupportedDevice::SetUp();
        device_ = Device();
        ASSERT_NE(device_, nullptr);
        server_ = device_->GetChannelServer();
        ASSERT_NE(server_, nullptr);
        server_->RegisterForEvents(&client_);
        callsBefore_ = TestSocTesting::Calls().size();
    }

    // The calls of this test that drive the route ("<local CPU>/<receiver>"),
    // without its state queries.
    Lines RouteCalls(const std::string& route) const
    {
        Lines calls;
        const std::string prefix = "route " + route + " ";
        const Lines all = TestSocTesting::Calls();
        for (size_t index = callsBefore_; index < all.size(); ++index) {
            if (all[index].rfind(prefix, 0) == 0) {
                const std::string what = all[index].substr(prefix.size());
                if (what != "IsConnected" && what != "IsRecording" && what != "GetReceiverType" &&
                    what != "GetSourceName" && what != "GetStatus" && what != "created") {
                    calls.push_back(what);
                }
            }
        }
        return calls;
    }

    // What the client heard, the device's shutdown last.
    Lines Heard()
    {
        device_->Disconnect();
        return journal_.Calls();
    }

    Qx::Kel::Trace::CChannelDriver* Driver(const char* cpu = kCpu)
    {
        Qx::Kel::Trace::CChannelDriver* driver = nullptr;
        server_->GetChannelDriver(cpu, &driver);
        return driver;
    }

    EvxTrace::TraceRoute_t* Route(const std::string& receiver, const char* cpu = kCpu)
    {
        std::string error;
        return device_->GetTraceRoute(cpu, receiver, error);
    }

    InstalledReceivers receivers_;
    DeviceSupported_t* device_ = nullptr;
    Qx::Kel::Trace::CChannelServer* server_ = nullptr;
    TraceTesting::Journal journal_;
    TraceTesting::JournalClient client_{"X", journal_};
    size_t callsBefore_ = 0;
};

}  // namespace SessionTesting
