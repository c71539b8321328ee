// The browser's road through the host's stand-in: qx_web_host as a child
// process serves the live vell2 session, and one connection lists its
// devices, makes an event-triggering operation, reads and writes its
// properties, releases it and shuts its front down; the host then ends on
// SIGTERM with 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <json/value.h>

#include <string>

#include "web_testing/host_process.h"
#include "web_testing/json_text.h"
#include "web_testing/ws_client.h"

namespace {

using WebTesting::CompactJson;
using WebTesting::ParsedJson;

Json::Value Call(WebTesting::WsClient& client, const std::string& command, const std::string& data, unsigned id)
{
    client.SendText(R"({"command":")" + command + R"(","id":)" + std::to_string(id) +
                    (data.empty() ? "" : R"(,"data":)" + data) + "}");
    for (;;) {
        const auto message = client.Receive();
        if (!message) {
            return Json::Value();
        }
        const Json::Value reply = ParsedJson(message->payload);
        if (!reply.isMember("event")) {
            return reply;
        }
    }
}

TEST(WebFrontHost, ServesAnOperationsRoundOverTheHostsConnection)
{
    WebTesting::HostProcess host;
    WebTesting::WsClient client(host.Port());
    ASSERT_TRUE(client.IsOpen());

    const Json::Value devices = Call(client, "webScope.getDevices", R"([{"live":true}])", 1);
    ASSERT_EQ(devices["data"]["devices"].size(), 1u) << CompactJson(devices);
    EXPECT_EQ(devices["data"]["devices"][0]["name"], "vell2");

    const Json::Value created = Call(client, "webScope.createOperation", R"(["vell2/Q9x_0","EVX"])", 2);
    ASSERT_TRUE(created["data"].isMember("handle")) << CompactJson(created);
    const std::string handle = std::to_string(created["data"]["handle"].asUInt());

    const Json::Value properties = Call(client, "webScope.getProperties", "[" + handle + "]", 3);
    ASSERT_TRUE(properties["data"]["cfg"].isArray()) << CompactJson(properties);
    EXPECT_GT(properties["data"]["cfg"].size(), 0u);
    EXPECT_EQ(CompactJson(Call(client, "webScope.setProperties",
                               "[" + handle + "," + CompactJson(properties["data"]["cfg"]) + "]", 4)),
              R"({"data":{"handle":)" + handle + R"(},"response":4})");
    EXPECT_EQ(CompactJson(Call(client, "webScope.releaseOperation", "[" + handle + "]", 5)),
              R"({"data":{"success":1},"response":5})");
    EXPECT_EQ(CompactJson(Call(client, "webScope.shutdown", "", 6)), R"({"data":{},"response":6})");

    EXPECT_EQ(host.Stop(SIGTERM), 0);
}

}  // namespace
