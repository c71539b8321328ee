// The platform library driven as the session drives it: loaded by name, its
// GetDevice bound by name, its devices used through the device interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "corvane3_ids.h"
#include "corvane3_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using QxTesting::ChildRequire;

using Testing::BindGetDevice;
using Testing::GetDevice_t;

// Inside a child.
GetDevice_t RequireGetDevice()
{
    std::string error;
    const GetDevice_t getDevice = BindGetDevice(error);
    // Stands in for a gtest ASSERT, which returns without a value and so cannot be used in a
    // function that returns one.
    ChildRequire(getDevice != nullptr, error);
    return getDevice;
}

// Binds GetDevice anew for each test. A failed bind is a fatal failure in SetUp, so gtest skips
// the test body and the tests may call getDevice without checking it.
class Corvane3Platform : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        getDevice = BindGetDevice(error);
        ASSERT_NE(getDevice, nullptr) << error;
    }

    GetDevice_t getDevice = nullptr;
};

TEST_F(Corvane3Platform, EverySupportedIdGivesADeviceAndOthersNull)
{
    // An id outside the supported ones is answered with null, so a caller has to check the result
    // before using the device.
    EXPECT_EQ(getDevice("Board/Unknown", 0x12345678), nullptr);
    // vell1's code with another version.
    EXPECT_EQ(getDevice("Board/vell1", 0x2C301001), nullptr);
    for (uint32_t deviceId : {kVell1DeviceId, kVell1Pg2DeviceId, kVell2DeviceId, kVell3DeviceId}) {
        // The same name goes in with four different ids, so the checks below show that the name is
        // kept as given and does not choose the SoC.
        IDevicePlatform_t* device = getDevice("Board/SoC", static_cast<int>(deviceId));
        ASSERT_NE(device, nullptr) << std::hex << deviceId;
        EXPECT_EQ(device->GetName(), "Board/SoC");
        EXPECT_EQ(static_cast<uint32_t>(device->GetDeviceId()), deviceId);
        EXPECT_EQ(device->GetComponentType("Tpiu_0"), ComponentTpiu);
        // Each pass gives its device back before the next is made; the pointer must not be used
        // afterwards.
        device->Release();
    }
}

TEST_F(Corvane3Platform, EachCallMakesAnIndependentDevice)
{
    // Name and id are equal in both calls, so a device cached by either of them would show up as
    // two equal pointers.
    IDevicePlatform_t* first = getDevice("Board/vell2", static_cast<int>(kVell2DeviceId));
    IDevicePlatform_t* second = getDevice("Board/vell2", static_cast<int>(kVell2DeviceId));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Released before the second device is queried: tables or names shared with the first and torn
    // down with it would make the lookups below fail.
    first->Release();
    EXPECT_EQ(second->GetComponentParent("Q9x_0"), "ComputeCluster");
    EXPECT_EQ(second->GetNumChildComponents("Q5xSS_0"), 9);
    EXPECT_EQ(second->GetGlobalName("TraceAggregator_2"), "Board/vell2/TraceAggregator_2");
    second->Release();
}

TEST(Corvane3PlatformFirstUse, FirstCallsOnTwoThreadsBothGetDevices)
{
    // Other tests in this process may already have called GetDevice. Only a fresh process makes
    // these two calls the first ones, racing through any one-time setup.
    QxTesting::InFreshProcess([] {
        const GetDevice_t getDevice = RequireGetDevice();
        IDevicePlatform_t* devices[2] = {};
        // Each thread writes its own array element, so no lock is needed; the joins below make
        // both writes visible before they are read.
        std::thread first([&] { devices[0] = getDevice("Board/a", static_cast<int>(kVell3DeviceId)); });
        std::thread second([&] { devices[1] = getDevice("Board/b", static_cast<int>(kVell1DeviceId)); });
        first.join();
        second.join();
        ChildRequire(devices[0] != nullptr && devices[1] != nullptr, "both calls get a device");
        devices[0]->Release();
        devices[1]->Release();
    });
}

// A component that cannot be completed is logged and left as far as it got;
// the device is still built.
TEST(Corvane3PlatformLog, IncompleteComponentsAreLoggedAsErrors)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const GetDevice_t getDevice = RequireGetDevice();
        IDevicePlatform_t* device = getDevice("Board/vell3", static_cast<int>(kVell3DeviceId));
        ChildRequire(device != nullptr, "a device");
        // vell3's trace aggregators have no decoder mapping table.
        ChildRequire(device->GetComponentType("TraceAggregator_4") == ComponentTraceAggregator,
                     "the aggregator stays registered");
        device->Release();

        const std::vector<std::string> records = QxTesting::PlatformLogRecords(logFile, {"E", "FE"});
        // Counts records whose whole text matches. The text names no component, so the records
        // cannot be told apart and only their number is checked.
        const auto errors = std::count(records.begin(), records.end(), "E add_component|add_component::exception.");
        // A lower bound, so that further incomplete components logging the same text do not fail
        // the test.
        ChildRequire(errors >= 7, "one error record per vell3 aggregator at least: " + std::to_string(errors));
        ChildRequire(std::find(records.begin(), records.end(), "FE GetDevice|") != records.end(),
                     "GetDevice's entry record");
    });
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
