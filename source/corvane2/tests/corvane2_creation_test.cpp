// The device's creation operations: the DSP cores' targets, the texts of the
// targets and routes it does not make yet, of the pairs that have no route,
// and its receivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VantaRcvrTesting.h"
#include "corvane2_test_device.h"
#include "cpu_descriptor.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "target_q5x.h"
#include "trace_receiver_vanta.h"
#include "trace_route_platform.h"
#include "trace_testing/vanta_receiver_install.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using Testing::MakeDevice;

// Targets made by the device's own CreateTarget, each request recorded.
class RecordingDevice_t : public Corvane2Device_t {
public:
    using Corvane2Device_t::Corvane2Device_t;

    TargetBase_t* CreateTarget(const std::string& componentName, std::string& error) override
    {
        requested.push_back(componentName);
        return Corvane2Device_t::CreateTarget(componentName, error);
    }

    std::vector<std::string> requested;
};

TEST(Corvane2Creation, TargetsAnswerTheirTexts)
{
    const struct {
        uint32_t deviceId;
        const char* component;
        const char* error;
    } cases[] = {
        {kVariant8D4ADeviceId, "CSDAP", "Unsupported target type"},
        {kVariant8D4ADeviceId, "TapSelD", "Unsupported target type"},
        {kVariant8D4ADeviceId, "BWT31_CFG", "Unsupported target type"},
        {kVariant8D4ADeviceId, "ArmStm_0", "Unsupported target type"},
        {kVariant8D4ADeviceId, "Nobody", "Internal error : Component ID could not be found in Target Detail"},
        {Testing::kUnknownDeviceId, "DRM",
         "Internal Error : GetComponentId called with uninitialized Component Table Map"},
    };
    for (const auto& testCase : cases) {
        auto device = MakeDevice(testCase.deviceId);
        std::string error;
        EXPECT_EQ(device->CreateTarget(testCase.component, error), nullptr) << testCase.component;
        EXPECT_EQ(error, testCase.error) << testCase.component;
    }
}

// Every variant's DSP cores; the device's CPU information and
// characteristics answer through their targets.
TEST(Corvane2Creation, DspCoresGetTheirTarget)
{
    for (const Testing::Variant& variant : Testing::kVariants) {
        auto device = MakeDevice(variant.deviceId);
        std::string error;
        EXPECT_NE(dynamic_cast<TargetQ5_t*>(device->GetTarget("Q5_0", error)), nullptr) << variant.name << error;
        CpuInfo_t info;
        ASSERT_TRUE(device->GetCpuInfo("Q5_0", info, error)) << variant.name;
        EXPECT_STREQ(info.name, "Q5_0");
        EXPECT_EQ(info.cpuId, 100u);
        EXPECT_EQ(info.family, 5u);
        std::string value;
        EXPECT_FALSE(device->LookupCharacteristic("Q5_0", "Clock", value, error)) << variant.name;
        EXPECT_EQ(error, "Unknown Characteristic: Clock");
    }
    auto device = MakeDevice(kVariant8D4ADeviceId);
    std::string error;
    EXPECT_NE(dynamic_cast<TargetQ5_t*>(device->GetTarget("Q5_7", error)), nullptr) << error;
}

// The SoC's STM is named as its target is asked for, so that the system-trace
// queries find it.
TEST(Corvane2Creation, TheSystemStmIsNamedWhenItsTargetIsAskedFor)
{
    auto device = MakeDevice<RecordingDevice_t>(kVariant8D4ADeviceId);
    EXPECT_EQ(device->GetSystemStm(), nullptr);
    std::string error;
    EXPECT_EQ(device->GetTarget("ArmStm_0", error), nullptr);
    EXPECT_EQ(device->GetSystemStm(), nullptr);
    EXPECT_EQ(device->requested, std::vector<std::string>{"ArmStm_0"}) << "another STM names nothing";
    TargetBase_t* stm = device->GetTarget("SystemStm", error);
    ASSERT_NE(stm, nullptr) << error;
    EXPECT_EQ(device->GetSystemStm(), stm);
    EXPECT_EQ(device->requested, (std::vector<std::string>{"ArmStm_0", "SystemStm"}));
}

TEST(Corvane2Creation, RoutesAnswerTheirTexts)
{
    constexpr const char* kNotSupported = "Trace Route not supported";
    const struct {
        const char* cpu;
        const char* receiver;
        const char* error;
    } cases[] = {
        {"Q5_0", "ETB", kNotSupported},
        {"Q5_0", "Vanta Trace", kNotSupported},
        {"Q5_0", "Marl V2 Trace", "Receiver not supported for Q5 CPU trace"},
        {"Q5_0", "SWO Trace", "Receiver not supported for Q5 CPU trace"},
        {"Arm7a15_1", "ETB", kNotSupported},
        {"Arm7a15_1", "Vanta Trace", kNotSupported},
        {"Arm7a15_1", "Marl V2 Trace", "Receiver not supported for ARMv7a CPU trace"},
        {"Arm7a15_1", "etb", "Receiver not supported for ARMv7a CPU trace"},
        {"SystemStm", "ETB", kNotSupported},
        {"SystemStm", "Vanta Trace", "TODO: Add support for Vanta receiver"},
        {"SystemStm", "Marl V2 Trace", "TODO: Add support for PYLHv2 receiver"},
        {"SystemStm", "USB", "Receiver not supported for STM trace"},
        {"ArmStm_0", "ETB", kNotSupported},
        {"ArmStm_0", "Marl V2 Trace", kNotSupported},
        {"TPIU", "Vanta Trace", kNotSupported},
        {"Nobody", "ETB",
         "Exception when creating trace route: Internal error : Component ID could not be found in Target Detail"},
    };
    for (const auto& testCase : cases) {
        auto device = MakeDevice(kVariant8D4ADeviceId);
        std::string error;
        EXPECT_EQ(device->CreateTraceRoute(testCase.cpu, testCase.receiver, error), nullptr)
            << testCase.cpu << " " << testCase.receiver;
        EXPECT_EQ(error, testCase.error) << testCase.cpu << " " << testCase.receiver;
    }

    // Through the device interface, for a declared pair and another.
    auto device = MakeDevice(kVariant8D4ADeviceId);
    std::string error;
    EXPECT_EQ(device->GetTraceRoute("SystemStm", "Marl V2 Trace", error), nullptr);
    EXPECT_EQ(error, "TODO: Add support for PYLHv2 receiver");
    IDevicePlatform_t::RouteList routes;
    device->GetTraceRoutes(routes);
    EXPECT_TRUE(routes.empty());
    auto empty = MakeDevice(Testing::kUnknownDeviceId);
    EXPECT_EQ(empty->CreateTraceRoute("SystemStm", "ETB", error), nullptr);
    EXPECT_EQ(error,
              "Exception when creating trace route: Internal Error : GetComponentId called with uninitialized "
              "Component Table Map");
}

TEST(Corvane2Creation, VantaTraceIsTheOnlyReceiver)
{
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder libraryFolder;
    environment.Set("LUMEN_BIN", libraryFolder.Path().string());
    ASSERT_TRUE(TraceTesting::InstallVantaReceiver(libraryFolder.Path()));
    VantaRcvrTesting::Reset();

    const auto device = MakeDevice(kVariant1D1ADeviceId);
    std::string error;
    auto* vanta = dynamic_cast<Trace::VantaReceiver_t*>(device->GetReceiver("Vanta Trace", "Q5_0", error));
    ASSERT_NE(vanta, nullptr) << error;
    EXPECT_EQ(vanta->GetOwningDevice(), device.get());
    EXPECT_EQ(device->GetReceiver("Marl V2 Trace", "SystemStm", error), nullptr);
    EXPECT_EQ(error, "Receiver is not supported on this device");
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
