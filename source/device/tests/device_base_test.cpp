#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device_base.h"
#include "fake_receiver.h"
#include "fake_target.h"
#include "fake_trace_route.h"
#include "operation_server_device.h"
#include "test_soc_fixture.h"
#include "trace_faces.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

using DeviceNames = TestSocFixture;

TEST_F(DeviceNames, LocalAndGlobalNamesFollowTheMapping)
{
    device->RegisterGlobalComponent("Board/Cortex-A53 #1", 0x41000400, 1, 0, 0);

    const struct {
        const char* name;
        const char* local;
        const char* global;
    } cases[] = {
        {"Board\\Dsp/Q5x_0", "Q5x_0", "Q5x_0"},
        {"Board/Dsp\\Q5x_0", "Q5x_0", "Q5x_0"},
        {"Q5x_0", "Q5x_0", "Q5x_0"},
        {"Board/Cortex-A53 #1", "ArmCore_1", "Board/Cortex-A53 #1"},
        {"ArmCore_1", "ArmCore_1", "Board/Cortex-A53 #1"},
        {"Board/ArmCore_1", "ArmCore_1", "Board/Cortex-A53 #1"},
        {"Board/Nothing", "", ""},
        {"", "", ""},
        {"Board/", "", ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(device->GetLocalName(testCase.name), testCase.local) << testCase.name;
        EXPECT_EQ(device->GetGlobalName(testCase.name), testCase.global) << testCase.name;
    }
}

TEST_F(DeviceNames, RegisterGlobalComponentTakesTheFirstMatchingCandidate)
{
    const struct {
        const char* why;
        uint32_t processorId;
        int32_t instance;
        uint64_t baseAddress;
        uint32_t traceId;
        const char* mapped;
    } cases[] = {
        {"base address, revision bits masked", 0x41000408, 7, 0x80012000, 0, "ArmCore_1"},
        {"instance", 0x41000400, 1, 0, 0, "ArmCore_1"},
        {"trace id", 0x41000400, 9, 0, 0x11, "ArmCore_1"},
        {"the first candidate's instance before a later one's address", 0x41000400, 0, 0x80012000, 0, "ArmCore_0"},
        {"only SystemStm by instance; DebugStm's trace id is not looked at", 0x0E000000, 0, 0, 0x31, "SystemStm"},
        {"another STM by trace id when its instance differs", 0x0E000000, 5, 0, 0x31, "DebugStm"},
        {"another STM by base address", 0x0E000000, 0, 0x90100000, 0, "DebugStm"},
        {"second pass by CPU id", 0x1234, 0, 0, 0, "Q5x_0"},
        {"second pass by family and subfamily", (5u << 22) | (3u << 10), 0, 0, 0, "Q5x_0"},
        {"second pass needs the instance", 0x1234, 1, 0, 0, ""},
        {"no candidate", 0x77000000, 3, 0x80010000, 0x10, ""},
    };
    for (const auto& testCase : cases) {
        TestSocDevice_t fresh("TestSoc", &platform, kDeviceId, calls);
        fresh.RegisterGlobalComponent("Board/Processor", testCase.processorId, testCase.instance,
                                      testCase.baseAddress, testCase.traceId);
        EXPECT_EQ(fresh.GetLocalName("Board/Processor"), testCase.mapped) << testCase.why;
        if (*testCase.mapped != '\0') {
            EXPECT_EQ(fresh.GetGlobalName(testCase.mapped), "Board/Processor") << testCase.why;
        }
    }
}

TEST_F(DeviceNames, AMappedGlobalNameStaysMapped)
{
    device->RegisterGlobalComponent("Board/Core", 0x41000400, 0, 0, 0);
    device->RegisterGlobalComponent("Board/Core", 0x41000400, 1, 0x80012000, 0);
    EXPECT_EQ(device->GetLocalName("Board/Core"), "ArmCore_0");
    EXPECT_EQ(device->GetGlobalName("ArmCore_1"), "ArmCore_1");
    EXPECT_EQ(Count("device CreateTarget ArmCore_1"), 0) << "no second pass either";
}

using ComponentWalks = TestSocFixture;

TEST_F(ComponentWalks, CountsFollowParentAndType)
{
    EXPECT_EQ(device->GetNumChildComponents("SOC"), 4);
    EXPECT_EQ(device->GetNumChildComponents("ArmCluster"), 2);
    EXPECT_EQ(device->GetNumChildComponents(""), 1) << "the top level";
    EXPECT_EQ(device->GetNumChildComponents("Board/Unknown"), 1) << "an unknown parent is the top level";

    const struct {
        const char* parent;
        ComponentType_t type;
        int count;
    } ofType[] = {
        {"SOC", ComponentSubSystem, 2},
        {"", ComponentSubSystem, 3},
        {"Board/Unknown", ComponentArmv8a, 2},
        {"SOC", ComponentArmv8a, 0},
        {"ArmCluster", ComponentArmv8a, 2},
        {"SOC", ComponentStm, 2},
        {"DspCluster", ComponentArmv8a, 0},
    };
    for (const auto& testCase : ofType) {
        EXPECT_EQ(device->GetNumComponentsOfType(testCase.parent, testCase.type), testCase.count)
            << testCase.parent << " " << testCase.type;
    }
}

TEST_F(ComponentWalks, ListsStoreGlobalNamesUpToCapacity)
{
    device->RegisterGlobalComponent("Board/Debug STM", 0x0E000000, 0, 0x90100000, 0);
    const std::vector<std::string> stale(5, "stale");

    std::vector<std::string> names = stale;
    EXPECT_EQ(device->GetChildComponents("SOC", names.data(), 2), 2);
    EXPECT_THAT(names, ElementsAre("ArmCluster", "Board/Debug STM", "stale", "stale", "stale"));

    names = stale;
    EXPECT_EQ(device->GetChildComponents("DspCluster", names.data(), 4), 1);
    EXPECT_THAT(names, ElementsAre("Q5x_0", "", "", "", "stale")) << "cleared up to the capacity";

    names = stale;
    EXPECT_EQ(device->GetChildComponents("SOC", names.data(), 0), 0);
    EXPECT_EQ(device->GetChildComponents("SOC", nullptr, 4), 0);
    EXPECT_EQ(names, stale);

    EXPECT_EQ(device->GetComponentsOfType("", ComponentStm, names.data(), 4), 2);
    EXPECT_THAT(names, ElementsAre("Board/Debug STM", "SystemStm", "stale", "stale", "stale"))
        << "the rest is left as it was";
    names = stale;
    EXPECT_EQ(device->GetComponentsOfType("ArmCluster", ComponentArmv8a, names.data(), 1), 1);
    EXPECT_THAT(names, ElementsAre("ArmCore_0", "stale", "stale", "stale", "stale"));
    EXPECT_EQ(device->GetComponentsOfType("", ComponentStm, nullptr, 4), 0);
}

TEST_F(ComponentWalks, TypeParentAndTypeNames)
{
    device->RegisterGlobalComponent("Board/Debug STM", 0x0E000000, 0, 0x90100000, 0);
    EXPECT_EQ(device->GetComponentType("Board/Debug STM"), ComponentStm);
    EXPECT_EQ(device->GetComponentType("Board/Nothing"), ComponentUndefined);
    EXPECT_EQ(device->GetComponentParent("Board/Debug STM"), "SOC");
    EXPECT_EQ(device->GetComponentParent("SOC"), "");
    EXPECT_EQ(device->GetComponentParent("Board/Nothing"), "");

    const struct {
        int32_t type;
        const char* text;
    } texts[] = {
        {0, "Undefined"},     {4, "SubSystem"}, {5, "Unknown"},      {13, "Q5x"},
        {14, "Trace Buffer"}, {18, "Unknown"},  {28, "Trace Export Clock"}, {29, "STM"},
        {30, "CsCTi"},        {37, "Ring Accelerator"}, {38, "Unknown"}, {-1, "Unknown"},
    };
    for (const auto& row : texts) {
        EXPECT_EQ(device->GetComponentTypeName(static_cast<ComponentType_t>(row.type)), row.text) << row.type;
    }
}

TEST_F(ComponentWalks, FirstChildOfTypeTakesLocalNameOrderAndMakesNothing)
{
    device->RegisterGlobalComponent("Board/Debug STM", 0x0E000000, 0, 0x90100000, 0);
    const struct {
        const char* parent;
        ComponentType_t type;
        const char* first;
    } cases[] = {
        {"SOC", ComponentStm, "DebugStm"},
        {"SOC", ComponentSubSystem, "ArmCluster"},
        {"ArmCluster", ComponentArmv8a, "ArmCore_0"},
        {"DspCluster", ComponentStm, ""},
        {"", ComponentSubSystem, "SOC"},
        {"Board/Debug STM", ComponentStm, ""},  // a local name only
        {"Nothing", ComponentQ5x, ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(device->FirstChildOfType(testCase.parent, testCase.type), testCase.first)
            << testCase.parent << " " << testCase.type;
    }
    EXPECT_TRUE(device->GetTargets().empty());
}

TEST_F(ComponentWalks, DuplicateLocalNameThrowsAndTheDeviceIsNotMade)
{
    std::vector<ComponentRow> duplicated = TestSocComponents();
    duplicated.push_back(duplicated[2]);
    try {
        TestSocDevice_t broken("Broken", &platform, kDeviceId, calls, duplicated);
        FAIL() << "registered twice";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Internal Error (DeviceBase_t::RegisterComponent): localName already exists:ArmCore_0");
    }
    platform.SetComponents(duplicated);
    EXPECT_EQ(platform.GetDevice("Broken", kDeviceId), nullptr);
}

using DeviceCharacteristics = TestSocFixture;

TEST_F(DeviceCharacteristics, ModuleLookupsWalkTheKeySegments)
{
    IDevicePlatform_t::NameList names{"stale"};
    device->GetModuleCharacteristics("ArmCore_0", names);
    EXPECT_THAT(names, ElementsAre("MOD_SWMASTER0", "MOD_TPIU"));
    device->GetModuleMapping("ArmCore_0", "MOD_SWMASTER0", names);
    EXPECT_THAT(names, ElementsAre("channel", "masterid.name"));

    IDevicePlatform_t::NameValueList values{{"earlier", "kept"}};
    device->GetModuleMappingValue("ArmCore_0", "MOD_SWMASTER0", "masterid.name", values);
    EXPECT_THAT(values, ElementsAre(Pair("earlier", "kept"), Pair("0", "ArmCore_0 software"),
                                    Pair("1", "ArmCore_0 hardware")));
    values.clear();
    device->GetModuleMappingValue("ArmCore_0", "MOD_SWMASTER0", "channel", values);
    EXPECT_THAT(values, ElementsAre(Pair("*", "all channels")));

    device->GetModuleCharacteristics("Board/Nothing", names);
    EXPECT_TRUE(names.empty());
    device->GetModuleMapping("ArmCore_0", "MOD_NONE", names);
    EXPECT_TRUE(names.empty());
}

TEST_F(DeviceCharacteristics, SetCharacteristicReplacesAndIgnoresUnknownComponents)
{
    device->SetCharacteristic("Board/ArmCore_0", "TRACE_FORMAT", "ETMv3");
    device->SetCharacteristic("Board/Nothing", "TRACE_FORMAT", "none");
    std::string value = "untouched";
    EXPECT_TRUE(device->LookupComponentCharacteristic("ArmCore_0", "TRACE_FORMAT", value));
    EXPECT_EQ(value, "ETMv3");
    value = "untouched";
    EXPECT_FALSE(device->LookupComponentCharacteristic("ArmCore_0", "ABSENT", value));
    EXPECT_FALSE(device->LookupComponentCharacteristic("Board/Nothing", "TRACE_FORMAT", value));
    EXPECT_EQ(value, "untouched");
}

TEST_F(DeviceCharacteristics, AtbIdCharacteristicIsLowerCaseHex)
{
    std::string value = "untouched";
    std::string error;
    EXPECT_TRUE(device->LookupCharacteristic("ArmCore_0", "DEV_CHAR_ATB_ID", value, error));
    EXPECT_EQ(value, "1a");

    value = "untouched";
    EXPECT_FALSE(device->LookupCharacteristic("SOC", "DEV_CHAR_ATB_ID", value, error));
    EXPECT_EQ(value, "untouched");

    EXPECT_FALSE(device->LookupCharacteristic("ArmCore_0", "DEV_CHAR_OTHER", value, error));
    EXPECT_EQ(error, "Unknown Characteristic: DEV_CHAR_OTHER");
    EXPECT_EQ(Count("target ArmCore_0 LookupCharacteristic ArmCore_0 DEV_CHAR_OTHER"), 1)
        << "other keys go to the target's trace configuration";
}

using DeviceAtId = TestSocFixture;

TEST_F(DeviceAtId, FirstGenerationReadsTheTraceSource)
{
    uint32_t atbId = 0;
    std::string error;
    EXPECT_TRUE(device->GetAtId("ArmCore_1", atbId, error));
    EXPECT_EQ(atbId, 27u);
    atbId = 99;
    EXPECT_FALSE(device->GetAtId("ArmCluster", atbId, error));
    EXPECT_EQ(atbId, 99u);
    EXPECT_EQ(error, "Unsupported target type");
}

TEST_F(DeviceAtId, SecondGenerationReadsTheConnectedRouteOfTheCpu)
{
    EXPECT_FALSE(device->SetStmSetting({5, 0, ""}));
    EXPECT_FALSE(device->SetStmSetting({0, 12, ""}));
    ASSERT_TRUE(device->SetStmSetting({4, 11, "ArmCore_0"}));
    device->RegisterGlobalComponent("Board/Cortex-A53 #0", 0x41000400, 0, 0, 0);

    std::string error;
    uint32_t atbId = 99;
    EXPECT_FALSE(device->GetAtId("Board/Cortex-A53 #0", atbId, error)) << "no connected route";
    ASSERT_TRUE(device->ConnectTrace("Board/Cortex-A53 #0", "ETB", error)) << error;

    const struct {
        const char* why;
        bool routeAnswers;
        const char* attribute;
        bool found;
        uint32_t atbId;
    } cases[] = {
        {"a decimal id", true, "26", true, 26},
        {"the largest id", true, "4294967295", true, 4294967295u},
        {"not a number", true, "x26", false, 99},
        {"a number followed by text", true, "26 ", false, 99},
        {"beyond 32 bits", true, "4294967296", false, 99},
        {"empty", true, "", false, 99},
        {"the route refuses the attribute", false, "26", false, 99},
    };
    for (const auto& testCase : cases) {
        device->RouteScript().result = testCase.routeAnswers;
        device->RouteScript().attributeValue = testCase.attribute;
        atbId = 99;
        EXPECT_EQ(device->GetAtId("Board/Cortex-A53 #0", atbId, error), testCase.found) << testCase.why;
        EXPECT_EQ(atbId, testCase.atbId) << testCase.why;
    }
    EXPECT_EQ(Count("route ArmCore_0/ETB GetTraceAttribute ATBID 2"), 7);
    EXPECT_EQ(Count("route ArmCore_0/Vanta Trace GetTraceAttribute ATBID 2"), 0) << "not connected";
}

using DeviceTargets = TestSocFixture;

TEST_F(DeviceTargets, TargetsAreMadeOnceOnFirstUse)
{
    device->RegisterGlobalComponent("Board/Core", 0x41000400, 0, 0, 0);
    std::string error;
    TargetBase_t* target = device->GetTarget("Board/Core", error);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Name(), "ArmCore_0");
    EXPECT_EQ(target->GetDevice(), device.get());
    EXPECT_EQ(device->GetTarget("ArmCore_0", error), target);
    EXPECT_EQ(Count("device CreateTarget ArmCore_0"), 1);

    EXPECT_EQ(device->GetTarget("Board/Nothing", error), nullptr);
    EXPECT_EQ(device->GetTarget("Board/Nothing", error), nullptr);
    EXPECT_EQ(error, "Unsupported target type");
    EXPECT_EQ(Count("device CreateTarget "), 2) << "unregistered names still ask, with an empty name";

    // A target another owner made under the same name goes without taking
    // the device's own with it.
    { TargetBase_t alongside(device.get(), "ArmCore_0"); }
    EXPECT_EQ(device->GetTargets(), std::vector<TargetBase_t*>{target});
    EXPECT_EQ(device->GetTarget("ArmCore_0", error), target);

    // A target deleted early is made again on the next request.
    delete target;
    EXPECT_TRUE(device->GetTargets().empty());
    TargetBase_t* again = device->GetTarget("ArmCore_0", error);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Count("device CreateTarget ArmCore_0"), 2);
}

TEST_F(DeviceTargets, TargetAnswersReachTheInterface)
{
    std::string error;
    CpuInfo_t info;
    ASSERT_TRUE(device->GetCpuInfo("Q5x_0", info, error));
    EXPECT_EQ(info.cpuId, 0x1234u);
    EXPECT_EQ(info.family, 5u);
    EXPECT_EQ(info.subfamily, 3u);
    EXPECT_STREQ(info.name, "Q5x_0");
    EXPECT_FALSE(device->GetCpuInfo("SOC", info, error));

    EXPECT_TRUE(device->IsStmMaster("ArmCore_0", error));
    EXPECT_FALSE(device->IsStmMaster("SystemStm", error));
    EXPECT_FALSE(device->IsStmMaster("SOC", error));

    EXPECT_TRUE(device->SupportsDebug("Q5x_0"));
    EXPECT_TRUE(device->SupportsTrace("Q5x_0"));
    EXPECT_FALSE(device->SupportsDebug("ArmCluster"));
    EXPECT_FALSE(device->SupportsTrace("ArmCluster"));

    TargetBase_t* stm = device->GetSystemStm();
    ASSERT_NE(stm, nullptr);
    EXPECT_EQ(stm->Name(), "SystemStm");

    const std::vector<TargetBase_t*> targets = device->GetTargets();
    std::vector<std::string> names;
    std::transform(targets.begin(), targets.end(), std::back_inserter(names),
                   [](TargetBase_t* target) { return target->Name(); });
    EXPECT_THAT(names, ElementsAre("ArmCore_0", "Q5x_0", "SystemStm")) << "local-name order";
}

TEST_F(DeviceTargets, OperationServersFollowTheTargetsCapabilities)
{
    std::string error;
    EXPECT_EQ(device->GetEvxOperationServer("ArmCore_0", error), nullptr) << "no event-triggering database";
    EXPECT_EQ(error, "Evx Not Supported");

    error = "untouched";
    std::unique_ptr<OperationServerDevice_t> capture(device->GetCaptureOperationServer("ArmCore_0", error));
    EXPECT_NE(capture, nullptr) << "a trace-capable core";
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(device->GetCaptureOperationServer("ArmCluster", error), nullptr) << "no target";
    EXPECT_EQ(error, "Trace Not Supported");
}

using DeviceLifecycle = TestSocFixture;

TEST_F(DeviceLifecycle, DeviceKeepsWhatTheSessionGivesIt)
{
    EXPECT_EQ(device->GetName(), "TestSoc");
    EXPECT_EQ(device->GetDeviceId(), kDeviceId);
    device->SetProbeConnection("pyl_probe", "USB0");
    device->SetJtagMode("cJTAG-2pin");
    EXPECT_EQ(device->ProbeDriver(), "pyl_probe");
    EXPECT_EQ(device->ProbePort(), "USB0");
    EXPECT_EQ(device->JtagMode(), "cJTAG-2pin");
}

TEST_F(DeviceLifecycle, EveryGetDeviceMakesANewDevice)
{
    IDevicePlatform_t* first = platform.GetDevice("TestSoc", kDeviceId);
    IDevicePlatform_t* second = platform.GetDevice("TestSoc", kDeviceId);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    first->Release();
    second->Release();
}

// The one platform object of a library hears devices released on any thread.
TEST_F(DeviceLifecycle, DevicesReleasedOnTwoThreadsReportToThePlatform)
{
    std::vector<IDevicePlatform_t*> devices;
    for (int i = 0; i < 16; ++i) {
        devices.push_back(platform.GetDevice("TestSoc", kDeviceId));
        ASSERT_NE(devices.back(), nullptr);
    }
    auto releaseHalf = [&devices](size_t first) {
        for (size_t i = first; i < devices.size(); i += 2) {
            devices[i]->Release();
        }
    };
    std::thread other(releaseHalf, 1);
    releaseHalf(0);
    other.join();
    EXPECT_EQ(platform.Devices().at("TestSoc"), nullptr);
}

// Reports about names the device does not know leave its tables as they are:
// no component appears, no undeclared route becomes one that is made.
TEST_F(DeviceLifecycle, ReportsAboutUnknownNamesAddNothing)
{
    const int topLevel = device->GetNumChildComponents("");
    { TargetBase_t stray(device.get(), "Board/Nothing"); }
    EXPECT_EQ(device->GetNumChildComponents(""), topLevel);

    device->OnTraceRouteDestroyed("Board/Nothing", "ETB");
    device->OnTraceRouteDestroyed("ArmCore_0", "Nowhere");
    std::string error;
    EXPECT_EQ(device->GetTraceRoute("ArmCore_0", "Nowhere", error), nullptr);
    EXPECT_EQ(error, "Trace Route not supported");
    IDevicePlatform_t::RouteList routes;
    device->GetTraceRoutes(routes);
    EXPECT_EQ(routes.size(), 6u) << "the declared routes alone";
    EXPECT_EQ(Count("device CreateTraceRoute /"), 0);
    EXPECT_EQ(Count("device CreateTraceRoute ArmCore_0/Nowhere"), 0);
}

TEST_F(DeviceLifecycle, DestructionDeletesRoutesThenTargetsOnceEach)
{
    std::string error;
    ASSERT_TRUE(device->ConnectTrace("ArmCore_0", "Vanta Trace", error)) << error;
    ASSERT_TRUE(device->TraceRouteExists("Q5x_0", "ETB"));
    for (const char* name : {"ArmCore_0", "Q5x_0", "SystemStm"}) {
        ASSERT_NE(device->GetTarget(name, error), nullptr);
    }
    auto* route = dynamic_cast<FakeTraceRoute_t*>(device->GetTraceRoute("ArmCore_0", "Vanta Trace", error));
    ASSERT_NE(route, nullptr);
    auto* receiver = dynamic_cast<FakeReceiver_t*>(route->Receiver());
    ASSERT_NE(receiver, nullptr);

    calls->Clear();
    ReleaseNow();

    const std::vector<std::string> destroyed = calls->Calls();
    const std::vector<std::string> expected = {
        "route ArmCore_0/Vanta Trace destroyed", "route Q5x_0/ETB destroyed", "target ArmCore_0 destroyed",
        "target Q5x_0 destroyed", "target SystemStm destroyed"};
    EXPECT_EQ(destroyed, expected) << "routes first, each once";
    ASSERT_EQ(platform.Devices().count("TestSoc"), 1u);
    EXPECT_EQ(platform.Devices().at("TestSoc"), nullptr);
    EXPECT_EQ(receiver->Name(), "Vanta Trace") << "receivers outlive the device";
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
