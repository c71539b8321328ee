// The external receiver on the plug-in stand-in: a small device whose cores
// Core_0 to Core_2 (host names "Soc/Core_<n>") have routes to "Vanta Trace"
// (VantaTestRoute_t, one call log) and to "ETB" (scripted routes of the route
// base), a receiver database in a temporary LUMEN_BIN that lists the
// stand-in, and a temporary settings folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EvxPropertyKit.h"
#include "VantaRcvrTesting.h"
#include "device_base.h"
#include "platform_base.h"
#include "property_tree_helpers.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "scripted_trace_route.h"
#include "trace_testing/vanta_receiver_install.h"
#include "trace_receiver_vanta.h"
#include "trace_vanta_connection.h"
#include "vanta_test_route.h"

namespace EvxTrace {
namespace VantaTesting {

// CreateTraceRoute compares the receiver name with this text to decide which kind of route to
// build, so the route key and the lookup in Route have to use it too.
constexpr const char* kVantaTrace = "Vanta Trace";

class VantaTestPlatform_t : public PlatformBase_t {
public:
    // The tests build their device directly, so this answers null and leaves the error text alone.
    IDevicePlatform_t* CreateDevice(const std::string&, int32_t) override { return nullptr; }
};

class VantaTestDevice_t : public DeviceBase_t {
public:
    // Each core is registered once locally and once under its "Soc/" name. The two route keys name
    // the receivers it can reach, and the instance number is what tells the otherwise equal
    // components apart.
    VantaTestDevice_t(PlatformBase_t* platform, std::shared_ptr<CallLog> calls)
        : DeviceBase_t("VantaTestSoc", platform, 1), calls_(std::move(calls))
    {
        for (int instance = 0; instance < 3; ++instance) {
            const std::string core = "Core_" + std::to_string(instance);
            RegisterComponent(core, ComponentArmv8a, "", 0x10, 0xFFFFFFFF, instance, 0, 0);
            AddRouteKey(core, kVantaTrace);
            AddRouteKey(core, "ETB");
            RegisterGlobalComponent("Soc/" + core, 0x10, instance, 0, 0);
        }
    }

    TargetBase_t* CreateTarget(const std::string&, std::string& error) override
    {
        error = "Unsupported target type";
        return nullptr;
    }

    // The receiver name alone picks the type of route. The channel tests depend on that, since an
    // "ETB" route must not pass as a route of the plug-in.
    TraceRoutePlatform_t* CreateTraceRoute(const std::string& cpuLocalName, const std::string& receiverName,
                                           std::string&) override
    {
        if (receiverName == kVantaTrace) {
            return new VantaTestRoute_t(this, cpuLocalName, calls_);
        }
        // This route gets a log of its own, so its calls do not turn up in the log that the tests
        // count.
        return new RouteTesting::ScriptedTraceRoute_t(this, cpuLocalName, receiverName, std::make_shared<CallLog>());
    }

    Trace::Receiver_t* CreateReceiver(const std::string&, const std::string&, std::string& error) override
    {
        error = "Receiver is not supported on this device";
        return nullptr;
    }

    // Repeated calls for one core have to reach the same route, because tests edit its script
    // first and make the channel afterwards. The cast to a reference throws std::bad_cast if the
    // route is of another type.
    VantaTestRoute_t& Route(const std::string& core)
    {
        std::string error;
        return dynamic_cast<VantaTestRoute_t&>(*GetTraceRoute(core, kVantaTrace, error));
    }

private:
    const std::shared_ptr<CallLog> calls_;
};

using TraceTesting::InstallStandIn;
using TraceTesting::WriteReceiverDatabase;

class VantaReceiverFixture : public ::testing::Test {
protected:
    VantaReceiverFixture()
    {
        VantaRcvrTesting::Reset();
        environment.Set("LUMEN_BIN", libraryFolder.Path().string());
        environment.Set("QX_TRACE_SETTINGS_DIR", settingsFolder.Path().string());
        // The ASSERT macros return from the function they stand in, which a constructor does not
        // allow, so a failed installation is only noted here.
        EXPECT_TRUE(TraceTesting::InstallVantaReceiver(libraryFolder.Path()));
        device = std::make_unique<VantaTestDevice_t>(&platform, calls);
    }

    ~VantaReceiverFixture() override
    {
        receiver.reset();
        device.reset();
        VantaRcvrTesting::Reset();
    }

    // The receiver is built on first use, which lets a test change the database, the library or
    // the faults beforehand. A test that wants a failed construction calls Construct itself.
    Trace::VantaReceiver_t& Receiver()
    {
        if (receiver == nullptr) {
            std::string error;
            receiver.reset(Trace::VantaReceiver_t::Construct(device.get(), error));
            EXPECT_NE(receiver, nullptr) << error;
        }
        return *receiver;
    }

    VantaTestRoute_t& Route(const std::string& core) { return device->Route(core); }

    // Asking again for a core repeats the request to the receiver, and nothing is remembered here.
    // A failure is noted and null is returned, so the test decides whether to go on.
    Trace::VantaChannel_t* Channel(const std::string& core)
    {
        std::string error;
        Trace::VantaChannel_t* channel = Receiver().CreateChannel(&Route(core), error);
        EXPECT_NE(channel, nullptr) << error;
        return channel;
    }

    // Sets one of the receiver's properties as the host would: built by the
    // channel, edited, read back.
    static void SetReceiverProperty(Trace::VantaChannel_t& channel, const char* name, const char* value)
    {
        // Held releases the property tree at the end of the scope, also when one of the assertions
        // below returns early.
        const ReferenceCounting::Held<TargetOperations::IProperty> root{
            dynamic_cast<TargetOperations::IProperty*>(MakePlainProperty("Receiver"))};
        channel.AddTraceProperties(root.get());
        TargetOperations::IProperty* property = FindProperty(root.get(), name);
        ASSERT_NE(property, nullptr) << name;
        const ReferenceCounting::Held<TargetOperations::IStringProperty> text{CastIString(property)};
        ASSERT_TRUE(text->SetValue(value)) << name << " = " << value;
        // The edit has changed only the property tree so far. This call is what carries the new
        // value back to the channel.
        channel.RefreshTraceProperties(root.get());
    }

    // Connects the channel with four data pins.
    static void ConnectWithPins(Trace::VantaChannel_t& channel)
    {
        // Enabling is refused while no data pins are selected, so the pins are set before a test
        // goes on to enable. A failed assertion in here leaves only this helper, and the calling
        // test continues.
        SetReceiverProperty(channel, "Pins", "4");
        std::string error;
        ASSERT_TRUE(channel.Connect(error)) << error;
    }

    // Lines of the stand-in's call log that start with the text.
    static int StandInCalls(const std::string& start)
    {
        // The log is copied once and walked line by line. The match is on the start of a line:
        // "AllocateChannel" counts the calls for all cores, while "AllocateChannel Soc/Core_1 1"
        // narrows it to one core and index.
        const std::string log = VantaRcvrTesting::CallLog();
        int count = 0;
        for (size_t begin = 0; begin < log.size();) {
            // Without a final line break find gives npos, which min cuts to the size. For "A 1\nA
            // 2" the ends are 3 and 7, and the next begin of 8 stops the loop.
            const size_t end = std::min(log.find('\n', begin), log.size());
            count += log.compare(begin, start.size(), start) == 0 ? 1 : 0;
            begin = end + 1;
        }
        return count;
    }

    // Members are destroyed in reverse order, so the folders go before the environment is
    // restored, and the platform outlives the device that holds a pointer to it.
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder libraryFolder;
    QxTesting::TemporaryFolder settingsFolder;
    const std::shared_ptr<CallLog> calls = std::make_shared<CallLog>();
    VantaTestPlatform_t platform;
    std::unique_ptr<VantaTestDevice_t> device;
    std::unique_ptr<Trace::VantaReceiver_t> receiver;
};

}  // namespace VantaTesting
}  // namespace EvxTrace
