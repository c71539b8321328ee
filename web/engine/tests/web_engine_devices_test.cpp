// The engine's device list of the live session: vell2's device as the
// session's own device answers it, a configuration of two boards, a session
// without CPU and a configuration the session cannot read.
#include <gtest/gtest.h>

#include <json/value.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "engine_testing.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "trace_faces.h"
#include "trace_route.h"

namespace {

using EngineTesting::Engine;
using EngineTesting::HeldLiveSession;
using EngineTesting::kTargets;
using EngineTesting::ListDevices;
using EngineTesting::Listing;
using ComponentTypes = std::map<std::string, std::string>;

std::vector<std::string> ChildNames(EvxTrace::IDevice_t& device, const std::string& parent)
{
    std::vector<std::string> names(static_cast<std::size_t>(device.GetNumChildComponents(parent)));
    device.GetChildComponents(parent, names.data(), static_cast<int>(names.size()));
    return names;
}

std::vector<std::string> MemberNames(const Json::Value& object)
{
    return object.getMemberNames();
}

// The components listed for the parent's children against what the device
// answers, depth first; their types are collected.
void ExpectComponents(EvxTrace::IDevice_t& device, const std::string& parent, const Json::Value& components,
                      ComponentTypes& types)
{
    const std::vector<std::string> names = ChildNames(device, parent);
    ASSERT_EQ(components.size(), names.size()) << "the children of " << parent;
    for (Json::ArrayIndex index = 0; index < components.size(); ++index) {
        const Json::Value& component = components[index];
        const std::string& name = names[index];
        SCOPED_TRACE(name);
        std::string localName;
        device.GetLocalName(name, localName);
        const std::string type = device.GetComponentTypeName(device.GetComponentType(name));
        const std::string programFile = device.GetProgramFile(name);
        std::vector<std::string> keys{"children", "name", "type"};
        if (!localName.empty()) {
            keys.push_back("local_name");
        }
        if (!programFile.empty()) {
            keys.push_back("out_file_name");
        }
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(MemberNames(component), keys);
        EXPECT_EQ(component["name"].asString(), name);
        EXPECT_EQ(component["local_name"].asString(), localName);
        EXPECT_EQ(component["type"].asString(), type);
        EXPECT_EQ(component["out_file_name"].asString(), programFile);
        types[name] = type;
        ExpectComponents(device, name, component["children"], types);
    }
}

// A device's entry against the device; the component types of its tree.
ComponentTypes ExpectDeviceEntry(EvxTrace::IDevice_t& device, const Json::Value& entry)
{
    const std::string name = device.GetName();
    EXPECT_EQ(MemberNames(entry), (std::vector<std::string>{"device_info", "id", "name"}));
    EXPECT_EQ(entry["name"].asString(), name);
    EXPECT_EQ(entry["id"].asUInt(), device.GetDeviceId());
    const Json::Value& info = entry["device_info"];
    EXPECT_EQ(MemberNames(info), (std::vector<std::string>{"children", "id", "name", "trace_routes", "type"}));
    EXPECT_EQ(info["name"].asString(), name);
    EXPECT_EQ(info["id"].asUInt(), device.GetDeviceId());
    EXPECT_EQ(info["type"].asString(), "device");
    ComponentTypes types{{name, "device"}};
    ExpectComponents(device, name, info["children"], types);
    EvxTrace::IDevice_t::RouteList routes;
    device.GetTraceRoutes(routes);
    EXPECT_EQ(info["trace_routes"].size(), routes.size());
    return types;
}

// The listed routes whose source is the CPU.
Json::Value RoutesOf(const Json::Value& entry, const std::string& cpu)
{
    Json::Value routes(Json::arrayValue);
    for (const Json::Value& route : entry["device_info"]["trace_routes"]) {
        if (route["source"].asString() == cpu) {
            routes.append(route);
        }
    }
    return routes;
}

Json::Value Route(const char* source, const char* receiver, const char* sink = nullptr)
{
    Json::Value route(Json::objectValue);
    route["source"] = source;
    route["receiver"] = receiver;
    if (sink != nullptr) {
        route["sink"] = sink;
    }
    return route;
}

TEST(EngineDevices, TheLiveVell2SessionIsListedAsItsDeviceAnswers)
{
    WebLumenTools* const engine = Engine();
    ASSERT_NE(engine, nullptr);
    const HeldLiveSession live(*engine, kTargets + "vell2.xml");
    EvxTrace::IDevice_t& device = live.Device(0);
    // A program file is listed as the session keeps it.
    device.SetProgramFile("vell2/Armv8a_0", "/images/vell2/app.out");

    const Listing listing = ListDevices(*engine, true);
    ASSERT_EQ(listing.result, 0) << listing.error;
    ASSERT_EQ(listing.devices.size(), 1u);
    const Json::Value& entry = listing.devices[0];
    EXPECT_EQ(entry["name"].asString(), "vell2");
    EXPECT_EQ(entry["id"].asUInt(), 0x0C302001u);
    EXPECT_EQ(ExpectDeviceEntry(device, entry), engine->ComponentTypes());
    EXPECT_EQ(engine->ComponentTypes().at("vell2/Armv8a_0"), "Armv8a");
    EXPECT_EQ(engine->ComponentTypeName("vell2/Armv8a_0"), "Armv8a");
    EXPECT_EQ(engine->ComponentTypeName("vell2/nope"), "");

    Json::Value armRoutes(Json::arrayValue);
    armRoutes.append(Route("vell2/Armv8a_0", "ETB", "DebugCellTbr_0"));
    armRoutes.append(Route("vell2/Armv8a_0", "Vanta Trace"));
    EXPECT_EQ(RoutesOf(entry, "vell2/Armv8a_0"), armRoutes);
    EXPECT_TRUE(engine->SessionActive());
    device.SetProgramFile("vell2/Armv8a_0", "");
}

TEST(EngineDevices, TwoBoardsAreTwoEntriesAndTheComponentTypesAreTheSeconds)
{
    WebLumenTools* const engine = Engine();
    ASSERT_NE(engine, nullptr);
    const HeldLiveSession live(*engine, QX_ENGINE_TEST_DATA "/two_boards.xml");

    const Listing listing = ListDevices(*engine, true);
    ASSERT_EQ(listing.result, 0) << listing.error;
    ASSERT_EQ(listing.devices.size(), 2u);
    EXPECT_EQ(listing.devices[0]["name"].asString(), "vell1");
    EXPECT_EQ(listing.devices[0]["id"].asUInt(), 0x0C301001u);
    EXPECT_EQ(listing.devices[1]["name"].asString(), "vell3");
    EXPECT_EQ(listing.devices[1]["id"].asUInt(), 0x0C303001u);
    ExpectDeviceEntry(live.Device(0), listing.devices[0]);
    EXPECT_EQ(ExpectDeviceEntry(live.Device(1), listing.devices[1]), engine->ComponentTypes());
    EXPECT_EQ(engine->ComponentTypes().count("vell1"), 0u);
    EXPECT_EQ(engine->ComponentTypes().count("vell1/Armv8a_0"), 0u);
}

TEST(EngineDevices, ALiveListingWithoutCpuEndsTheSession)
{
    QxTesting::InFreshProcess([] {
        WebLumenTools* const engine = Engine();
        QxTesting::ChildRequire(engine != nullptr, "the engine is made");
        WebJavaInterface::getInstance()->setDebugSessionAvailable(true);
        QxTesting::ChildRequire(engine->SessionActive(), "the host's session");
        const Listing listing = ListDevices(*engine, true);
        QxTesting::ChildRequire(listing.result == -1 && listing.error == "Debug session not available",
                                "no CPU: " + listing.error);
        QxTesting::ChildRequire(!engine->SessionActive(), "the session is believed gone");
    });
}

TEST(EngineDevices, AConfigurationTheSessionCannotReadGivesTheSessionsText)
{
    WebLumenTools* const engine = Engine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor("board/cpu0", true, true));
    const QxTesting::TemporaryFolder folder;
    const std::string garbage = folder / "garbage.xml";
    QxTesting::WriteFile(garbage, "not a configuration");
    for (const std::string& configuration : {garbage, std::string(folder / "missing.xml")}) {
        SCOPED_TRACE(configuration);
        QxTesting::ScopedEnvironment environment;
        environment.Set("WKB_CONNECTION_FILE", configuration);
        std::string sessionText;
        ASSERT_EQ(engine->SessionManager()->ConnectToSession(sessionText), nullptr);
        ASSERT_FALSE(sessionText.empty());

        const Listing listing = ListDevices(*engine, true);
        EXPECT_EQ(listing.result, -2);
        EXPECT_EQ(listing.error, sessionText);
        EXPECT_TRUE(listing.devices.isNull()) << "the output is untouched";
    }
}

}  // namespace
