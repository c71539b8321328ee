// A small device whose declared routes (Core_0 and Core_1 to "ETB") are
// scripted routes that share one step log, and the fixture the route-base
// tests stand on: the device reports to the test SoC's recording listener,
// and the settings folder is fixed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device_base.h"
#include "platform_base.h"
#include "qx_testing/eventually.h"
#include "qx_testing/scoped_environment.h"
#include "recording_listener.h"
#include "scripted_trace_route.h"

namespace EvxTrace {
namespace RouteTesting {

using TestSoc::RecordingListener_t;

class RouteTestPlatform_t : public PlatformBase_t {
public:
    IDevicePlatform_t* CreateDevice(const std::string&, int32_t) override { return nullptr; }
};

class RouteTestDevice_t : public DeviceBase_t {
public:
    RouteTestDevice_t(PlatformBase_t* platform, std::shared_ptr<CallLog> steps)
        : DeviceBase_t("RouteTestSoc", platform, 1), steps_(std::move(steps))
    {
        for (const char* core : {"Core_0", "Core_1"}) {
            RegisterComponent(core, ComponentArmv8a, "", 0, 0xFFFFFFFF, 0, 0, 0);
            AddRouteKey(core, "ETB");
        }
    }

    TargetBase_t* CreateTarget(const std::string&, std::string& error) override
    {
        error = "Unsupported target type";
        return nullptr;
    }

    TraceRoutePlatform_t* CreateTraceRoute(const std::string& cpuLocalName, const std::string& receiverName,
                                           std::string& error) override
    {
        steps_->Record("device CreateTraceRoute " + cpuLocalName);
        try {
            return new ScriptedTraceRoute_t(this, cpuLocalName, receiverName, steps_);
        } catch (const std::exception& failure) {
            error = failure.what();
            return nullptr;
        }
    }

    Trace::Receiver_t* CreateReceiver(const std::string&, const std::string&, std::string& error) override
    {
        error = "Receiver is not supported on this device";
        return nullptr;
    }

    // The route of the core to "ETB", made on first use.
    ScriptedTraceRoute_t& Route(const std::string& core)
    {
        std::string error;
        return dynamic_cast<ScriptedTraceRoute_t&>(*GetTraceRoute(core, "ETB", error));
    }

private:
    const std::shared_ptr<CallLog> steps_;
};

constexpr const char* kSettingsFolder = "/route-settings";

class RouteFixture : public ::testing::Test {
protected:
    RouteFixture()
    {
        environment.Set("QX_TRACE_SETTINGS_DIR", kSettingsFolder);
        device = std::make_unique<RouteTestDevice_t>(&platform, steps);
        device->SetChannelServer(&listener);
    }

    ~RouteFixture() override { device.reset(); }

    ScriptedTraceRoute_t& Route(const std::string& core = "Core_0") { return device->Route(core); }

    std::vector<TraceStatus_t> Published() const
    {
        std::vector<TraceStatus_t> records;
        for (const RecordingListener_t::Change& change : listener.Changes()) {
            records.push_back(change.status);
        }
        return records;
    }

    // What operations of the test's thread published, leaving out the
    // status thread's records.
    std::vector<TraceStatus_t> PublishedHere() const
    {
        std::vector<TraceStatus_t> records;
        for (const RecordingListener_t::Change& change : listener.Changes()) {
            if (change.thread == std::this_thread::get_id()) {
                records.push_back(change.status);
            }
        }
        return records;
    }

    // The step log without the status thread's polls.
    std::vector<std::string> StepsHere() const
    {
        std::vector<std::string> calls = steps->Calls();
        calls.erase(std::remove(calls.begin(), calls.end(), "_CheckRecordingStatus"), calls.end());
        return calls;
    }

    // Connects Core_0 and starts it; the step log is then cleared.
    void StartRecording()
    {
        std::string error;
        ASSERT_TRUE(Route().Connect(error)) << error;
        ASSERT_TRUE(Route().Enable(true, error)) << error;
        steps->Clear();
    }

    QxTesting::ScopedEnvironment environment;
    const std::shared_ptr<CallLog> steps = std::make_shared<CallLog>();
    RecordingListener_t listener;
    RouteTestPlatform_t platform;
    std::unique_ptr<RouteTestDevice_t> device;
};

}  // namespace RouteTesting
}  // namespace EvxTrace
