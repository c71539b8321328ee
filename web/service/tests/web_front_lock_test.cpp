// The front's locks over the engine tests' session double, whose event
// triggering server takes 500 ms to enable an operation: another
// connection's command waits for the engine while commands that need no
// engine do not, and a target event for the connection whose command holds
// the engine reaches it before that command's reply. Also the installation
// root the front finds from its module's path.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "LumenTesting.h"
#include "front/install_root.h"
#include "qx_testing/eventually.h"
#include "web_session_double.h"
#include "web_testing/json_text.h"
#include "web_testing/service_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using WebTesting::CompactJson;
using WebTesting::ParsedJson;

constexpr const char* kCpu = "vell2/Q9x_0";
constexpr int kEventTriggering = 1;
constexpr auto kEnableTime = std::chrono::milliseconds(500);
const std::string kDoubleBase = QX_WEB_DOUBLE_TREE "/wkb_base/";

TEST(InstallRoot, IsThePathCutBeforeItsFifthSlashFromTheEnd)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/x/h/wkb_base/probe/analysis/bin/WebScope.so", "/x/h"},
        {"/wkb_base/probe/analysis/bin/WebScope.so", ""},
        {"h/wkb_base/probe/analysis/bin/WebScope.so", "h"},
        {"probe/analysis/bin/WebScope.so", ""},
        {"a/b", ""},
        {"", ""},
    };
    for (const auto& [path, root] : cases) {
        EXPECT_EQ(InstallRootOf(path), root) << path;
    }
}

TEST(WebFrontLocks, AnEngineCallHoldsOtherConnectionsButNotItsOwnEvents)
{
    WebTesting::ServiceSession session(QX_WEB_TEST_BIN_DIR "/targets/vell2.xml", kDoubleBase);
    const WebEngineTesting::SessionDouble sessionDouble(kDoubleBase + "probe/analysis/bin/qx_evxt_session.so");
    HostTesting::ScriptedOperationServer& server = sessionDouble.Server(kCpu, kEventTriggering);
    HostTesting::OperationScript slowEnable;
    slowEnable.enableDelay = kEnableTime;
    server.SetScript(slowEnable);
    LumenTest_AddCpu(kCpu, 1);
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCpu, true, true));

    const auto a = session.Connect();
    const auto b = session.Connect();
    const Json::Value created = session.Call(*a, "webScope.createOperation", ParsedJson(R"(["vell2/Q9x_0","EVX"])"));
    ASSERT_TRUE(created["data"].isMember("handle")) << CompactJson(created);
    const std::string handle = std::to_string(created["data"]["handle"].asUInt());
    ASSERT_EQ(CompactJson(session.Call(*a, "webScope.enableTargetEvents", ParsedJson(R"(["vell2/Q9x_0"])"))),
              R"({"data":{"success":1},"response":1})");
    session.TakeEvents(*a);

    a->SendText(R"({"command":"webScope.setEnableOperation","id":7,"data":[)" + handle + ",true]}");
    ASSERT_TRUE(QxTesting::Eventually([&] { return !server.Journal("Enable").empty(); }));
    const auto entered = Clock::now();

    // Without the engine, B is answered at once; with it, B waits for A.
    EXPECT_EQ(session.Request(*b, R"({"command":"webScope.bufferItmTraceData","id":1,"data":[0]})"),
              R"({"data":{"message":"BufferITMTrace not implemented: "},"error":1})");
    EXPECT_LT(Clock::now() - entered, kEnableTime / 2);

    // A's target event is delivered while A's command is in the engine.
    ASSERT_GE(EmuTgtLinkTesting::FireTargetState(kCpu, 7), 1);
    const auto message = a->Receive();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->payload,
              R"({"data":{"description":"Halted","eventName":"Halt","target":"vell2/Q9x_0"},)"
              R"("event":"webScope.targetEvent"})");

    EXPECT_EQ(session.Request(*b, R"({"command":"webScope.getProperties","id":2,"data":[)" + handle + "]}")
                  .rfind(R"({"data":{"cfg":)", 0),
              0u);
    EXPECT_GE(Clock::now() - entered, kEnableTime - std::chrono::milliseconds(50));
    const auto reply = a->Receive();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->payload, R"({"data":{"success":1},"response":7})");
}

}  // namespace
