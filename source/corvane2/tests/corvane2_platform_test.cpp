// The platform library driven as the session drives it: loaded by name, its
// GetDevice bound by name, its devices used through the device interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "corvane2_test_device.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"
#include "variant_tables.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using QxTesting::ChildRequire;
using SocTesting::GetDevice_t;

// The library's plain name. The fixture and the child processes both bind through it.
constexpr const char* kLibrary = "qx_evxt_corvane2";

// Inside a child.
GetDevice_t RequireGetDevice()
{
    std::string error;
    const GetDevice_t getDevice = SocTesting::BindGetDevice(kLibrary, error);
    // ChildRequire is used in place of a gtest assertion because this runs in a child process,
    // where a failure recorded by gtest would stay in the child's own memory.
    ChildRequire(getDevice != nullptr, error);
    return getDevice;
}

// Binds the library's entry before each test. A fatal failure in SetUp keeps the test body from
// running, so the bodies call getDevice without checking it.
class Corvane2Platform : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        getDevice = SocTesting::BindGetDevice(kLibrary, error);
        ASSERT_NE(getDevice, nullptr) << error;
    }

    GetDevice_t getDevice = nullptr;
};

// Every silicon revision of a variant's SoC gets the variant's device.
TEST_F(Corvane2Platform, EachVariantWhateverItsVersion)
{
    // The number of groups is the Arm group, the debug subsystem and one group per DSP core: 1 + 1
    // + 8 = 10 for 8D4A and 1 + 1 + 4 = 6 for 4D2A.
    const struct {
        uint32_t deviceId;
        int groups;
        const char* lastDspCore;
    } variants[] = {
        {kVariant8D4ADeviceId, 10, "Q5_7"},
        {kVariant1D4ADeviceId, 3, "Q5_0"},
        {kVariant4D2ADeviceId, 6, "Q5_3"},
        {kVariant1D1ADeviceId, 3, "Q5_0"},
    };
    for (const auto& variant : variants) {
        for (uint32_t version : {0x0u, 0x1u, 0x7u, 0xFu}) {
            // The version goes into the top four bits; the shift binds tighter than the OR.
            // Version 0xF sets the sign bit, so the id is negative when passed as int and has to
            // be cast back to unsigned before it is compared. The device keeps the full id,
            // version included.
            const uint32_t deviceId = variant.deviceId | version << 28;
            IDevicePlatform_t* device = getDevice("Board/SoC", static_cast<int>(deviceId));
            ASSERT_NE(device, nullptr) << std::hex << deviceId;
            EXPECT_EQ(device->GetName(), "Board/SoC");
            EXPECT_EQ(static_cast<uint32_t>(device->GetDeviceId()), deviceId);
            EXPECT_EQ(device->GetNumChildComponents(""), variant.groups) << std::hex << deviceId;
            EXPECT_EQ(device->GetComponentType(variant.lastDspCore), ComponentQ5x) << std::hex << deviceId;
            // Devices come as raw pointers, and the caller ends each one with Release, not with
            // delete.
            device->Release();
        }
    }
}

TEST_F(Corvane2Platform, AnIdOfNoVariantGetsADeviceWithoutComponents)
{
    // An id that matches no variant is no error for GetDevice: it returns a device that has no
    // groups, answers ComponentUndefined for a type and null for a target, and must be released
    // like any other.
    for (uint32_t deviceId : {Testing::kUnknownDeviceId, 0x0C301001u, 0u, 0xFFFFFFFFu}) {
        IDevicePlatform_t* device = getDevice("Board/Unknown", static_cast<int>(deviceId));
        ASSERT_NE(device, nullptr) << std::hex << deviceId;
        EXPECT_EQ(device->GetNumChildComponents(""), 0);
        EXPECT_EQ(device->GetComponentType("SystemStm"), ComponentUndefined);
        std::string error;
        EXPECT_EQ(device->GetTarget("SystemStm", error), nullptr);
        device->Release();
    }
}

TEST_F(Corvane2Platform, EachCallMakesAnIndependentDevice)
{
    IDevicePlatform_t* first = getDevice("Board/SoC", static_cast<int>(kVariant4D2ADeviceId));
    IDevicePlatform_t* second = getDevice("Board/SoC", static_cast<int>(kVariant4D2ADeviceId));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The first device is released before the second is questioned, so tables or registrations
    // that belonged to the first alone would be missing in the checks that follow.
    first->Release();
    EXPECT_EQ(second->GetComponentParent("Q5_3"), "Q5x1_CoreBay_3");
    EXPECT_EQ(second->GetNumChildComponents("Arm7a15x4_CoreBay_0"), 8);
    second->RegisterGlobalComponent("Board/A15 #1", kCortexA15ProcessorId, 1, 0, 0);
    EXPECT_EQ(second->GetLocalName("Board/A15 #1"), "Arm7a15_1");
    second->Release();
}

TEST(Corvane2PlatformFirstUse, FirstCallsOnTwoThreadsBothGetDevices)
{
    // A fresh process is needed because an earlier test in this one may already have loaded the
    // library, and then neither call would be the first.
    QxTesting::InFreshProcess([] {
        const GetDevice_t getDevice = RequireGetDevice();
        // Each thread writes its own element, and both are read after the joins, so the array
        // needs no lock. The binding is finished before the threads start; what overlaps is the
        // two GetDevice calls.
        IDevicePlatform_t* devices[2] = {};
        std::thread first([&] { devices[0] = getDevice("Board/a", static_cast<int>(kVariant8D4ADeviceId)); });
        std::thread second([&] { devices[1] = getDevice("Board/b", static_cast<int>(kVariant1D1ADeviceId)); });
        first.join();
        second.join();
        ChildRequire(devices[0] != nullptr && devices[1] != nullptr, "both calls get a device");
        devices[0]->Release();
        devices[1]->Release();
    });
}

TEST(Corvane2PlatformLog, GetDeviceAndTheDeviceLogTheirEntry)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const GetDevice_t getDevice = RequireGetDevice();
        IDevicePlatform_t* device = getDevice("Board/SoC", static_cast<int>(kVariant1D4ADeviceId));
        ChildRequire(device != nullptr, "a device");
        device->Release();

        // Entry records alone are taken from the log. GetDevice must be the first of them, while
        // the device's own record may stand anywhere after it.
        const std::vector<std::string> records = QxTesting::PlatformLogRecords(logFile, {"FE"});
        ChildRequire(!records.empty() && records.front() == "FE GetDevice|", "GetDevice's entry record first");
        ChildRequire(std::find(records.begin(), records.end(), "FE Corvane2Device_t|") != records.end(),
                     "the device's entry record");
    });
}

// A component that cannot be registered is logged; the next is registered.
TEST(Corvane2PlatformLog, AComponentThatFailsToRegisterIsLoggedAndTheNextGoesOn)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        auto device = Testing::MakeDevice<Testing::OpenDevice_t>(kVariant1D1ADeviceId);
        // The debug subsystem's components are registered already.
        device->AddClusterComponents("DebugSS", kDebugSsClusterId);
        // 24 is the size of the whole DebugSS group on 1D1A, so the second registration has
        // neither added nor removed a component.
        ChildRequire(device->GetNumChildComponents("DebugSS") == 24, "nothing registered twice");
        const std::vector<std::string> records = QxTesting::PlatformLogRecords(logFile, {"E"});
        // Whole records are compared, so a different message would not be counted. The cluster has
        // nine components, fewer than the 24 of its group, and nine records show that the first
        // failure did not stop the others.
        const auto errors = std::count(records.begin(), records.end(), "E add_component|add_component::exception.");
        ChildRequire(errors == 9, "one error record per component: " + std::to_string(errors));
    });
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
