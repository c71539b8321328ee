// The device's creation operations: the DSP cores' targets, the routes into
// the on-chip buffers, the texts of the targets and routes it does not make
// yet, of the pairs that have no route, and its receivers.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "VantaRcvrTesting.h"
#include "cell_targets.h"
#include "corvane2_test_device.h"
#include "cpu_descriptor.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "target_drm.h"
#include "target_q5x.h"
#include "trace_receiver_vanta.h"
#include "trace_route_arm_vanta.h"
#include "trace_route_cortexa15_tbr.h"
#include "trace_route_mipi_stm_tbr.h"
#include "trace_route_platform.h"
#include "trace_route_q5_etb.h"
#include "trace_route_q5x_vanta.h"
#include "trace_testing/vanta_receiver_install.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using Testing::MakeDevice;

// Targets made by the device's own CreateTarget, each request recorded.
class RecordingDevice_t : public Corvane2Device_t {
public:
    using Corvane2Device_t::Corvane2Device_t;

    // The name is recorded before the call is passed on, so a request that the device refuses is
    // kept too: ArmStm_0 gets no target, yet it stands in the list.
    TargetBase_t* CreateTarget(const std::string& componentName, std::string& error) override
    {
        requested.push_back(componentName);
        return Corvane2Device_t::CreateTarget(componentName, error);
    }

    // Names in the order in which they were asked for, appended and not cleared. The test below
    // compares the whole list, so an additional request or another order fails it.
    std::vector<std::string> requested;
};

// CreateTarget is called directly, and a refusal has two parts: a null pointer and an exact text
// in the error argument. Nothing is thrown to the caller, not even for a name or a device id that
// has no table row.
TEST(Corvane2Creation, TargetsAnswerTheirTexts)
{
    // Three kinds of refusal are covered: a component of the table whose type has no target, a
    // name that is not in the table, and a device without tables. DRM gets a target on a known
    // variant, so the last row's text comes from the device id and not from the name.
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
        // A new device and an empty text for each row keep a target or a message of an earlier row
        // from satisfying a later one.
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
        // The cast of a null pointer is null as well, so this one check covers both a target that
        // was not made and a target of another class. The error text is printed to tell the two
        // apart.
        EXPECT_NE(dynamic_cast<TargetQ5_t*>(device->GetTarget("Q5_0", error)), nullptr) << variant.name << error;
        CpuInfo_t info;
        // A failure ends the test here, because the fields compared next would otherwise be read
        // without having been filled.
        ASSERT_TRUE(device->GetCpuInfo("Q5_0", info, error)) << variant.name;
        EXPECT_STREQ(info.name, "Q5_0");
        EXPECT_EQ(info.cpuId, 100u);
        EXPECT_EQ(info.family, 5u);
        std::string value;
        // An unknown characteristic is answered with false and a text that names it. That text
        // comes from the core's target, so it also shows that the request got as far as the
        // target.
        EXPECT_FALSE(device->LookupCharacteristic("Q5_0", "Clock", value, error)) << variant.name;
        EXPECT_EQ(error, "Unknown Characteristic: Clock");
    }
    // Q5_7 is asked for outside the loop because 8D4A alone has eight DSP cores; on 4D2A, for
    // example, the last one is Q5_3.
    auto device = MakeDevice(kVariant8D4ADeviceId);
    std::string error;
    EXPECT_NE(dynamic_cast<TargetQ5_t*>(device->GetTarget("Q5_7", error)), nullptr) << error;
}

// Every variant's trace pin manager and TPIU.
TEST(Corvane2Creation, TheDrmAndTheTpiuGetTheirTargets)
{
    for (const Testing::Variant& variant : Testing::kVariants) {
        auto device = MakeDevice(variant.deviceId);
        std::string error;
        EXPECT_NE(dynamic_cast<TargetDrm_t*>(device->GetTarget("DRM", error)), nullptr) << variant.name << error;
        EXPECT_NE(dynamic_cast<TargetTpiu_t*>(device->GetTarget("TPIU", error)), nullptr) << variant.name << error;
    }
}

// The SoC's STM is named as its target is asked for, so that the system-trace
// queries find it.
TEST(Corvane2Creation, TheSystemStmIsNamedWhenItsTargetIsAskedFor)
{
    // GetTarget reaches CreateTarget through the virtual call, which is how the recording override
    // sees requests made through the device interface.
    auto device = MakeDevice<RecordingDevice_t>(kVariant8D4ADeviceId);
    EXPECT_EQ(device->GetSystemStm(), nullptr);
    std::string error;
    // The order of the two requests matters. ArmStm_0 is asked for first, while no system STM is
    // named yet, so a device that took just any STM for the system's would show up in the next
    // check.
    EXPECT_EQ(device->GetTarget("ArmStm_0", error), nullptr);
    EXPECT_EQ(device->GetSystemStm(), nullptr);
    EXPECT_EQ(device->requested, std::vector<std::string>{"ArmStm_0"}) << "another STM names nothing";
    TargetBase_t* stm = device->GetTarget("SystemStm", error);
    ASSERT_NE(stm, nullptr) << error;
    EXPECT_EQ(device->GetSystemStm(), stm);
    // The extra parentheses keep the comma between the two names from splitting the macro's
    // arguments. The single name compared above needs none.
    EXPECT_EQ(device->requested, (std::vector<std::string>{"ArmStm_0", "SystemStm"}));
}

TEST(Corvane2Creation, RoutesAnswerTheirTexts)
{
    constexpr const char* kNotSupported = "Trace Route not supported";
    // Receiver names are matched with their case: "etb" is refused for Arm7a15_1, although "ETB"
    // gives the same core a route. The row for Nobody shows that a lookup's exception does not
    // leave CreateTraceRoute; its text is put behind a fixed prefix and null is returned.
    const struct {
        const char* cpu;
        const char* receiver;
        const char* error;
    } cases[] = {
        {"Q5_0", "Marl V2 Trace", "Receiver not supported for Q5 CPU trace"},
        {"Q5_0", "SWO Trace", "Receiver not supported for Q5 CPU trace"},
        {"Arm7a15_1", "Marl V2 Trace", "Receiver not supported for ARMv7a CPU trace"},
        {"Arm7a15_1", "etb", "Receiver not supported for ARMv7a CPU trace"},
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
        // CreateTraceRoute is asked directly, so pairs that the device does not declare, such as
        // TPIU with a receiver, reach it too and need a text of their own.
        EXPECT_EQ(device->CreateTraceRoute(testCase.cpu, testCase.receiver, error), nullptr)
            << testCase.cpu << " " << testCase.receiver;
        EXPECT_EQ(error, testCase.error) << testCase.cpu << " " << testCase.receiver;
    }

    // Through the device interface, for a declared pair and another.
    auto device = MakeDevice(kVariant8D4ADeviceId);
    std::string error;
    // SystemStm and Marl V2 Trace have a route key, yet no route can be made for them.
    // GetTraceRoute hands on the text of the failed creation unchanged.
    EXPECT_EQ(device->GetTraceRoute("SystemStm", "Marl V2 Trace", error), nullptr);
    EXPECT_EQ(error, "TODO: Add support for PYLHv2 receiver");
    // The declared pairs that have a route: the eight DSP cores', the four
    // Cortex-A15 cores' and the system trace module's into the on-chip
    // buffers, and the cores' to the external receiver.
    IDevicePlatform_t::RouteList routes;
    // Declared pairs whose route cannot be made are left out of the list and do not end it.
    // ArmStm_0 has keys for both receivers and SystemStm has one for Vanta Trace, but none of
    // these is counted: 8 + 4 + 1 = 13 for ETB and 8 + 4 = 12 for Vanta Trace.
    device->GetTraceRoutes(routes);
    std::map<std::string, int> byReceiver;
    for (TraceRoutePlatform_t* route : routes) {
        ++byReceiver[route->GetReceiverType()];
    }
    EXPECT_EQ(byReceiver, (std::map<std::string, int>{{"ETB", 13}, {"Vanta Trace", 12}}));
    auto empty = MakeDevice(Testing::kUnknownDeviceId);
    EXPECT_EQ(empty->CreateTraceRoute("SystemStm", "ETB", error), nullptr);
    EXPECT_EQ(error,
              "Exception when creating trace route: Internal Error : GetComponentId called with uninitialized "
              "Component Table Map");
}

// Every DSP core, every Cortex-A15 core and the system trace module of every
// variant get their route into the on-chip buffer, and the cores their
// route to the external receiver, through which the device answers the
// decoder information.
TEST(Corvane2Creation, EachTraceSourceHasItsRoutes)
{
    // One row per kind of source and receiver. The same DSP core has data format 1 through ETB and
    // 4 through Vanta Trace, so the format depends on the pair and not on the core alone. The
    // type_info pointers stay valid because those objects live until the program ends.
    const struct {
        // The id of the kind's first component, from which the loop below counts upwards. Id 35 is
        // Q5_0, so the eight cores of 8D4A are 35 to 42.
        int32_t firstId;
        int32_t cpuType;
        const char* receiver;
        const std::type_info* route;
        int32_t dataType;
        int32_t dataFormat;
        const char* decoder;
    } kinds[] = {
        {35, TargetQ5x, "ETB", &typeid(TraceRouteQ5Etb_t), 4, 1, "DspStreamDecoder"},
        {1, TargetCortexA15, "ETB", &typeid(TraceRouteCortexA15Tbr_t), 6, 2, "CoresightDecoder"},
        {kSystemStmId, TargetSystemStm, "ETB", &typeid(TraceRouteMipiStmTbr_t), 1, 2, "SysStreamDecoder"},
        {35, TargetQ5x, "Vanta Trace", &typeid(TraceRouteQ5xVanta_t), 4, 4, "DspStreamDecoder"},
        {1, TargetCortexA15, "Vanta Trace", &typeid(TraceRouteArmVanta_t), 6, 2, "CoresightDecoder"},
    };
    for (const Testing::Variant& variant : Testing::kVariants) {
        auto device = MakeDevice(variant.deviceId);
        for (const auto& kind : kinds) {
            int routes = 0;
            // The cores of a kind have consecutive ids.
            for (int32_t id = kind.firstId;; ++id) {
                std::string cpu;
                try {
                    if (device->GetComponentEntry(id).targetType != kind.cpuType) {
                        break;
                    }
                    cpu = device->GetComponentName(id);
                } catch (const std::runtime_error&) {
                    // This break leaves the loop over the ids, not just the handler: an id without
                    // a row means that the kind's run has ended, which is no failure.
                    break;
                }
                std::string error;
                TraceRoutePlatform_t* route = device->GetTraceRoute(cpu, kind.receiver, error);
                ASSERT_NE(route, nullptr) << variant.name << " " << cpu << " " << kind.receiver << ": " << error;
                // Applied to the object, typeid gives its dynamic class and compares it exactly,
                // so a class derived from the expected one would not pass as it would with
                // dynamic_cast. The null check has to come first, since typeid of a dereferenced
                // null pointer throws.
                EXPECT_EQ(typeid(*route), *kind.route) << variant.name << " " << cpu;
                int32_t dataType = 0;
                int32_t dataFormat = 0;
                std::string decoder;
                EXPECT_TRUE(device->GetDspStreamDecoderInfo(cpu, kind.receiver, dataType, dataFormat, decoder, error))
                    << error;
                EXPECT_EQ(dataType, kind.dataType) << cpu;
                EXPECT_EQ(dataFormat, kind.dataFormat) << cpu;
                EXPECT_EQ(decoder, kind.decoder) << cpu;
                ++routes;
            }
            // Without this count, a wrong first id would end the loop at once and the row would
            // pass with nothing checked.
            EXPECT_GT(routes, 0) << variant.name << " " << kind.decoder << " " << kind.receiver;
        }
    }
}

TEST(Corvane2Creation, VantaTraceIsTheOnlyReceiver)
{
    // Locals are destroyed in reverse order, so the device made further down goes first, while the
    // folder with the receiver's library and the environment setting still exist.
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder libraryFolder;
    // The variable has to name the folder, and the receiver has to be installed there, before the
    // device is asked for its receiver.
    environment.Set("LUMEN_BIN", libraryFolder.Path().string());
    ASSERT_TRUE(TraceTesting::InstallVantaReceiver(libraryFolder.Path()));
    VantaRcvrTesting::Reset();

    const auto device = MakeDevice(kVariant1D1ADeviceId);
    std::string error;
    auto* vanta = dynamic_cast<Trace::VantaReceiver_t*>(device->GetReceiver("Vanta Trace", "Q5_0", error));
    ASSERT_NE(vanta, nullptr) << error;
    // The receiver must point back to the very device that was asked, not merely to one of the
    // same variant.
    EXPECT_EQ(vanta->GetOwningDevice(), device.get());
    EXPECT_EQ(device->GetReceiver("Marl V2 Trace", "SystemStm", error), nullptr);
    EXPECT_EQ(error, "Receiver is not supported on this device");
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
