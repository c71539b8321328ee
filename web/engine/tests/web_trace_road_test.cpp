// The browser's road of a trace on the simulated vell2: the service in the
// program (and once through the host's stand-in qx_web_host) with the A32
// loop loaded into vell2/Armv8a_0, a trace operation into the on-chip
// buffer, its capture through the installed PipeFactory.so and
// CoresightDecoder.so, and the engine's reading of it into the trace table.
#include <gtest/gtest.h>

#include <signal.h>

#include <json/value.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "channel_server.h"
#include "cpu_descriptor.h"
#include "host_testing/arm_loop.h"
#include "host_testing/host_rows.h"
#include "pipe_factory.h"
#include "qx_testing/temporary_folder.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "web_testing/host_process.h"
#include "web_testing/json_text.h"
#include "web_testing/service_session.h"

namespace {

using WebTesting::CompactJson;
using WebTesting::ParsedJson;

constexpr const char* kCore = "vell2/Armv8a_0";

std::string LoadProgram(const std::string& image)
{
    return std::string(kCore) + "=" + image + "@0x1000";
}

// The property of that name in the tree, searched depth first; null when
// there is none.
Json::Value* Property(Json::Value& tree, const std::string& name)
{
    for (Json::Value& property : tree) {
        if (property["name"] == name) {
            return &property;
        }
        if (Json::Value* found = Property(property["sub_properties"], name)) {
            return found;
        }
    }
    return nullptr;
}

// A browser's connection: each command's reply waited for, the events that
// come before it kept.
class Browser {
public:
    explicit Browser(WebTesting::WsClient& client) : client_(client) {}

    Json::Value Call(const std::string& command, const Json::Value& data)
    {
        Json::Value request(Json::objectValue);
        request["command"] = command;
        request["id"] = ++id_;
        request["data"] = data;
        client_.SendText(CompactJson(request));
        for (;;) {
            const auto message = client_.Receive(std::chrono::seconds(10));
            if (!message) {
                return Json::Value();
            }
            Json::Value parsed = ParsedJson(message->payload);
            if (!parsed.isMember("event")) {
                return parsed;
            }
            events_.push_back(std::move(parsed));
        }
    }

    Json::Value Call(const std::string& command, unsigned handle)
    {
        Json::Value data(Json::arrayValue);
        data.append(handle);
        return Call(command, data);
    }

    // The events so far, waiting at most 10 s for one that ends with that
    // event name (a target event's) or size event's isFinal.
    const std::vector<Json::Value>& EventsUntil(const std::string& eventName)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Seen(eventName) && std::chrono::steady_clock::now() < deadline) {
            if (const auto message = client_.Receive(std::chrono::milliseconds(100))) {
                events_.push_back(ParsedJson(message->payload));
            }
        }
        return events_;
    }

private:
    bool Seen(const std::string& eventName) const
    {
        for (const Json::Value& event : events_) {
            if (event["data"]["eventName"] == eventName) {
                return true;
            }
        }
        return false;
    }

    WebTesting::WsClient& client_;
    unsigned id_ = 0;
    std::vector<Json::Value> events_;
};

std::string Reply(const Json::Value& reply)
{
    Json::Value shown = reply;
    shown.removeMember("response");
    shown.removeMember("error");
    return CompactJson(shown);
}

constexpr const char* kSuccess = R"({"data":{"success":1}})";

// The rows of a second decoder of the core's on-chip channel, made as the
// user's road makes one: the installation's PipeFactory.so given the
// channel server's driver and CPU record over a second connection to the
// live session.
std::vector<std::string> RowsOfASecondDecoder()
{
    const std::string folder = QX_WEB_TEST_BIN_DIR "/host_install/wkb_base/probe/analysis/bin/";
    const auto getManager = HostTesting::Bound<EvxTrace::EVXT_GetSessionManager_t>(
        (folder + "qx_evxt_session.so").c_str(), "EVXT_GetSessionManager");
    const auto create = HostTesting::Bound<Qx::Kel::Trace::CreatePipeFactoryFunction>(
        (folder + "PipeFactory.so").c_str(), Qx::Kel::Trace::kCreatePipeFactory);
    const auto destroy = HostTesting::Bound<Qx::Kel::Trace::DestroyPipeFactoryFunction>(
        (folder + "PipeFactory.so").c_str(), "DestroyPipeFactory");
    if (getManager == nullptr || create == nullptr || destroy == nullptr) {
        ADD_FAILURE() << "the installation's session library or PipeFactory.so is missing";
        return {};
    }
    EvxTrace::ISessionManager_t* const manager = getManager();
    std::string error;
    EvxTrace::ISession_t* const session = manager->ConnectToSession(error);
    if (session == nullptr) {
        ADD_FAILURE() << error;
        return {};
    }
    std::vector<std::string> rows;
    auto* const device = dynamic_cast<EvxTrace::IDeviceSession_t*>(session->GetDeviceForCpu(kCore, error));
    Qx::Kel::Trace::CChannelServer* const server = device == nullptr ? nullptr : device->GetChannelServer();
    Qx::Kel::Trace::CChannelDriver* driver = nullptr;
    if (server != nullptr) {
        server->GetChannelDriver(kCore, &driver);
    }
    Qx::Kel::Trace::CPipeFactory* const factory = create();
    if (driver != nullptr && factory != nullptr) {
        Qx::Kel::Trace::CpuDescriptor cpu;
        server->GetTracingCpuInfo(kCore, &cpu);
        cpu.name = kCore;
        Qx::Kel::Trace::CFmtrIn* decoder = nullptr;
        factory->CreateDecoder2(driver, "ETB", &cpu, nullptr, &decoder, nullptr);
        if (decoder != nullptr) {
            rows = HostTesting::DecodedRows(*decoder);
            factory->DestroyDecoder(decoder);
        }
    }
    EXPECT_NE(driver, nullptr) << error;
    if (factory != nullptr) {
        destroy(factory);
    }
    manager->DisconnectSession(session);
    return rows;
}

// A trace operation of the core into the on-chip buffer, its trace created,
// captured and read; the sizes the reading announced, in order. afterReading
// runs before the trace goes.
std::vector<unsigned> TraceTheLoop(Browser& browser, const std::function<void()>& afterReading = {})
{
    const Json::Value devices = browser.Call("webScope.getDevices", ParsedJson(R"([{"live":true}])"));
    EXPECT_EQ(devices["data"]["devices"][0]["name"], "vell2") << CompactJson(devices);

    const Json::Value created = browser.Call("webScope.createOperation", ParsedJson(R"(["vell2/Armv8a_0","Trace"])"));
    EXPECT_TRUE(created["data"].isMember("handle")) << CompactJson(created);
    const unsigned handle = created["data"]["handle"].asUInt();
    const std::string handled = R"({"data":{"handle":)" + std::to_string(handle) + "}}";

    // The receiver first: its own settings appear once it is chosen.
    for (const auto& [name, value] : std::vector<std::pair<std::string, Json::Value>>{
             {"Receiver", "ETB"}, {"Synchronize with target", false}}) {
        Json::Value tree = browser.Call("webScope.getProperties", handle)["data"]["cfg"];
        Json::Value* const property = Property(tree, name);
        if (property == nullptr) {
            ADD_FAILURE() << "no property " << name << " in " << CompactJson(tree);
            return {};
        }
        (*property)["value"] = value;
        Json::Value set(Json::arrayValue);
        set.append(handle);
        set.append(tree);
        EXPECT_EQ(Reply(browser.Call("webScope.setProperties", set)), handled) << name;
    }
    Json::Value enable(Json::arrayValue);
    enable.append(handle);
    enable.append(true);
    EXPECT_EQ(Reply(browser.Call("webScope.setEnableOperation", enable)), kSuccess);
    EXPECT_EQ(Reply(browser.Call("webScope.createTrace", handle)), kSuccess);
    EXPECT_EQ(Reply(browser.Call("webScope.readObjectFile", handle)), kSuccess);
    EXPECT_EQ(Reply(browser.Call("webScope.enableTargetEvents", ParsedJson(R"(["vell2/Armv8a_0"])"))), kSuccess);
    for (const char* command :
         {"webScope.enableTraceTableSizeEvent", "webScope.startTraceCapture", "webScope.stopTraceCapture"}) {
        EXPECT_EQ(Reply(browser.Call(command, handle)), kSuccess) << command;
    }
    // The decoder's own columns, the browser having chosen none.
    EXPECT_EQ(Reply(browser.Call("webScope.readTraceColumnNames", handle)),
              R"x({"data":{"columns":["Program Address","Program Data","Read Address","Read Data",)x"
              R"x("Read Size (In Bits)","Write Address","Write Data","Write Size (In Bits)","Cycles",)x"
              R"x("Trace Status","Trace Status Flag","Global Time Stamp"]}})x");
    EXPECT_EQ(Reply(browser.Call("webScope.fetchTraceData", handle)), kSuccess);

    std::vector<unsigned> sizes;
    std::vector<std::string> targetEvents;
    for (const Json::Value& event : browser.EventsUntil("TraceDataRead")) {
        if (event["event"] == "webScope.traceTableSizeEvent") {
            EXPECT_EQ(event["data"]["handle"].asUInt(), handle);
            EXPECT_EQ(event["data"]["gaps"].asUInt(), 0u);
            sizes.push_back(event["data"]["size"].asUInt());
            EXPECT_EQ(event["data"]["isFinal"].asBool(), targetEvents.size() == 1) << CompactJson(event);
        } else if (event["event"] == "webScope.targetEvent") {
            EXPECT_EQ(event["data"]["target"], kCore);
            targetEvents.push_back(event["data"]["eventName"].asString());
        }
    }
    // The channel's stop, then the reading's end after its final size.
    EXPECT_EQ(targetEvents, (std::vector<std::string>{"traceChannelStoppedTrigger", "TraceDataRead"}));
    if (afterReading) {
        afterReading();
    }

    EXPECT_EQ(Reply(browser.Call("webScope.destroyTrace", handle)), kSuccess);
    EXPECT_EQ(Reply(browser.Call("webScope.destroyTrace", handle)),
              R"({"data":{"message":"DestroyTrace failed: Operation not found"}})");
    return sizes;
}

// The loop's rows and the end row.
const unsigned kLoopRows = static_cast<unsigned>(HostTesting::kA32LoopRun.size()) + 1;

class WebTraceRoad : public ::testing::Test {
protected:
    WebTraceRoad()
    {
        QxTesting::WriteFile(image_, HostTesting::ImageOf(HostTesting::kA32Loop, HostTesting::kA32LoopWords));
    }

    QxTesting::TemporaryFolder folder_;
    const std::string image_ = folder_ / "loop.img";
};

TEST_F(WebTraceRoad, TheBrowserTracesALoadedProgramAndTheEngineReadsItsRows)
{
    WebTesting::ServiceSession session(QX_WEB_TEST_BIN_DIR "/targets/vell2.xml", "", {LoadProgram(image_)});
    const auto client = session.Connect();
    Browser browser(*client);
    std::vector<std::string> decoded;
    const std::vector<unsigned> sizes = TraceTheLoop(browser, [&] { decoded = RowsOfASecondDecoder(); });
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), kLoopRows);
    // The channel the engine read holds the loop's run and the end row.
    EXPECT_EQ(HostTesting::ProgramAddresses(decoded), HostTesting::kA32LoopRun);
    EXPECT_EQ(decoded.size(), kLoopRows);
}

TEST_F(WebTraceRoad, TheSameRoadThroughTheHostsStandIn)
{
    WebTesting::HostProcess host({"--load-program", LoadProgram(image_)});
    WebTesting::WsClient client(host.Port());
    ASSERT_TRUE(client.IsOpen());
    Browser browser(client);
    const std::vector<unsigned> sizes = TraceTheLoop(browser);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), kLoopRows);
    EXPECT_EQ(host.Stop(SIGTERM), 0);
}

}  // namespace
