// The browser's road of a trace on the simulated vell2, for the road tests:
// a connection that waits for each reply and keeps the events before it, a
// trace operation of vell2/Armv8a_0 into the on-chip buffer, its capture and
// its reading, with hooks before and after the reading; a second decoder of
// the core's channel (or of a saved file) made as the user's road makes one,
// and a test folder holding the loop's image.
#pragma once

#include <gtest/gtest.h>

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
#include "web_testing/json_text.h"
#include "web_testing/ws_client.h"

namespace TraceRoad {

using WebTesting::CompactJson;
using WebTesting::ParsedJson;

inline constexpr const char* kCore = "vell2/Armv8a_0";

inline std::string LoadProgram(const std::string& image)
{
    return std::string(kCore) + "=" + image + "@0x1000";
}

// The property of that name in the tree, searched depth first; null when
// there is none.
inline Json::Value* Property(Json::Value& tree, const std::string& name)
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
        return EventsUntil([&eventName](const Json::Value& event) { return event["data"]["eventName"] == eventName; });
    }

    // The events so far, waiting at most 10 s for one the test takes.
    const std::vector<Json::Value>& EventsUntil(const std::function<bool(const Json::Value& event)>& wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Seen(wanted) && std::chrono::steady_clock::now() < deadline) {
            if (const auto message = client_.Receive(std::chrono::milliseconds(100))) {
                events_.push_back(ParsedJson(message->payload));
            }
        }
        return events_;
    }

private:
    bool Seen(const std::function<bool(const Json::Value& event)>& wanted) const
    {
        for (const Json::Value& event : events_) {
            if (wanted(event)) {
                return true;
            }
        }
        return false;
    }

    WebTesting::WsClient& client_;
    unsigned id_ = 0;
    std::vector<Json::Value> events_;
};

inline std::string Reply(const Json::Value& reply)
{
    Json::Value shown = reply;
    shown.removeMember("response");
    shown.removeMember("error");
    return CompactJson(shown);
}

inline constexpr const char* kSuccess = R"({"data":{"success":1}})";

// A trace operation of the core into the on-chip buffer, its trace created,
// captured and read; the sizes the reading announced, in order. The hooks
// get the operation's handle: beforeReading once its columns are read,
// afterReading before the trace goes. With database parameters the trace is
// made with a trace table database (createTraceDb) instead.
struct RoadHooks {
    std::function<void(unsigned handle)> beforeReading;
    std::function<void(unsigned handle)> afterReading;
    Json::Value database;
    // The trace left made at the end, for a test whose host ends holding it.
    bool keepTrace = false;
};

inline std::vector<unsigned> TraceTheLoop(Browser& browser, const RoadHooks& hooks = {})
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
    if (hooks.database.isNull()) {
        EXPECT_EQ(Reply(browser.Call("webScope.createTrace", handle)), kSuccess);
    } else {
        Json::Value made(Json::arrayValue);
        made.append(handle);
        made.append(hooks.database);
        EXPECT_EQ(Reply(browser.Call("webScope.createTraceDb", made)), kSuccess);
    }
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
    if (hooks.beforeReading) {
        hooks.beforeReading(handle);
    }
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
    if (hooks.afterReading) {
        hooks.afterReading(handle);
    }

    if (hooks.keepTrace) {
        return sizes;
    }
    EXPECT_EQ(Reply(browser.Call("webScope.destroyTrace", handle)), kSuccess);
    EXPECT_EQ(Reply(browser.Call("webScope.destroyTrace", handle)),
              R"({"data":{"message":"DestroyTrace failed: Operation not found"}})");
    return sizes;
}

// The rows of a second decoder of the core's on-chip channel, made as the
// user's road makes one: the installation's PipeFactory.so given the
// channel server's driver and CPU record over a second connection to the
// live session. With a saved trace data file, the rows of that file read as
// the user's road reads them: through the factory's file channel driver.
inline std::vector<std::string> RowsOfASecondDecoder(const std::string& savedFile = "")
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
        Qx::Kel::Trace::CChannelDriver* fileDriver = nullptr;
        if (savedFile.empty()) {
            factory->CreateDecoder2(driver, "ETB", &cpu, nullptr, &decoder, nullptr);
        } else {
            factory->CreateFileChannelDriver(&fileDriver);
            fileDriver->LoadFile(savedFile, 0, Qx::Kel::Trace::kTraceFileFormattedCompressed);
            factory->CreateDecoder2(fileDriver, "ETB", &cpu, nullptr, &decoder, savedFile.c_str());
            decoder->LoadFile(savedFile, 0, Qx::Kel::Trace::kTraceFileFormattedCompressed);
        }
        if (decoder != nullptr) {
            rows = HostTesting::DecodedRows(*decoder);
            factory->DestroyDecoder(decoder);
        }
        if (fileDriver != nullptr) {
            factory->DestroyFileChannelDriver(fileDriver);
        }
    }
    EXPECT_NE(driver, nullptr) << error;
    if (factory != nullptr) {
        destroy(factory);
    }
    manager->DisconnectSession(session);
    return rows;
}

// The loop's rows and the end row.
inline const unsigned kLoopRows = static_cast<unsigned>(HostTesting::kA32LoopRun.size()) + 1;

// A test with a temporary folder that holds the loop's image, as
// --load-program takes it.
class LoopImageTest : public ::testing::Test {
protected:
    LoopImageTest()
    {
        QxTesting::WriteFile(image_, HostTesting::ImageOf(HostTesting::kA32Loop, HostTesting::kA32LoopWords));
    }

    QxTesting::TemporaryFolder folder_;
    const std::string image_ = folder_ / "loop.img";
};

}  // namespace TraceRoad
