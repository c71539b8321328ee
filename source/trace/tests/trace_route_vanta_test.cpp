// The abstract route to the external receiver: fixed to "Vanta Trace", whose
// name the settings file carries.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "route_test_fixture.h"
#include "vanta_test_route.h"

namespace EvxTrace {
namespace RouteTesting {
namespace {

using VantaRoute = RouteFixture;

TEST_F(VantaRoute, ReceiverAndSettingsFileAreVantaTrace)
{
    VantaTesting::VantaTestRoute_t route(device.get(), "Soc/Core", std::make_shared<CallLog>());
    EXPECT_EQ(route.GetReceiverType(), "Vanta Trace");
    EXPECT_EQ(route.GetSettingsFileName(), "/route-settings/TraceCntrl-Soc-Core-Vanta Trace.xml");
}

TEST_F(VantaRoute, NullDeviceIsRefused)
{
    try {
        VantaTesting::VantaTestRoute_t route(nullptr, "Core_0", std::make_shared<CallLog>());
        FAIL() << "constructed without a device";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "NULL device");
    }
}

}  // namespace
}  // namespace RouteTesting
}  // namespace EvxTrace
