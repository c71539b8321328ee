// WebScope.so loaded by name, as a host loads it: its server listens on a
// port of 127.0.0.1 alone soon after the load and serves WebSocket clients,
// each connection with its own replies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/held_library.h"
#include "qx_testing/eventually.h"
#include "web_testing/json_text.h"
#include "web_testing/ws_client.h"

namespace {

using WebTesting::WsClient;

class WebScopeLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library_ = new Platform::HeldLibrary("WebScope", "the web trace service");
        instance_ = library_->Bind<void* (*)()>("_ZN12WebScopeInit11getInstanceEv")();
    }

    // The exported members, called as the host's C++ code calls them.
    static bool HasPort()
    {
        return library_->Bind<bool (*)(void*)>("_ZN12WebScopeInit13hasPortNumberEv")(instance_);
    }
    static uint16_t Port()
    {
        return library_->Bind<uint16_t (*)(void*)>("_ZN12WebScopeInit13getPortNumberEv")(instance_);
    }

    static uint16_t ListeningPort()
    {
        EXPECT_TRUE(QxTesting::Eventually(HasPort, std::chrono::seconds(5)));
        return Port();
    }

    // The reply of "listCommands" with that id: the service's commands.
    static void ExpectCommandList(const std::string& reply, int id)
    {
        const Json::Value parsed = WebTesting::ParsedJson(reply);
        EXPECT_EQ(parsed["response"], id) << reply;
        std::set<std::string> names;
        for (const Json::Value& name : parsed["data"]["commands"]) {
            names.insert(name.asString());
        }
        EXPECT_TRUE(names.count("listCommands") == 1 && names.count("webScope.getDevices") == 1) << reply;
    }

    static std::string Reply(WsClient& client)
    {
        const auto message = client.Receive();
        return message ? message->payload : "(no reply)";
    }

    // Held for the whole program: the service is never unloaded.
    static Platform::HeldLibrary* library_;
    static void* instance_;
};

Platform::HeldLibrary* WebScopeLibrary::library_ = nullptr;
void* WebScopeLibrary::instance_ = nullptr;

TEST_F(WebScopeLibrary, ListensOnAPortOfTheDynamicRangeSoonAfterTheLoad)
{
    const uint16_t port = ListeningPort();
    EXPECT_GE(port, 49152);
    EXPECT_LE(port, 65535);
}

TEST_F(WebScopeLibrary, EachClientGetsItsOwnRepliesAndOutlivesTheOther)
{
    const uint16_t port = ListeningPort();
    WsClient first(port);
    WsClient second(port);
    ASSERT_TRUE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ(first.HandshakeStatus(), 101);

    first.SendText(R"({"command":"listCommands","id":1})");
    second.SendText(R"({"command":"listCommands","id":2})");
    ExpectCommandList(Reply(first), 1);
    ExpectCommandList(Reply(second), 2);
    EXPECT_FALSE(first.Receive(std::chrono::milliseconds(200)).has_value());

    first.Close();
    second.SendText(R"({"command":"listCommands","id":3})");
    ExpectCommandList(Reply(second), 3);
    // A message that names no operation is answered; the connection stays.
    second.SendText(R"([1,2])");
    EXPECT_EQ(Reply(second), R"({"data":{"message":"No operation specified: \"[1,2]\""},"error":null})");
    second.SendText(R"({"command":"listCommands","id":4})");
    ExpectCommandList(Reply(second), 4);
}

TEST_F(WebScopeLibrary, SelectsTheFirstOfferedSubprotocol)
{
    const uint16_t port = ListeningPort();
    WsClient::Options offering;
    offering.subprotocols = {"b", "a"};
    WsClient chosen(port, offering);
    ASSERT_TRUE(chosen.IsOpen());
    EXPECT_EQ(chosen.Subprotocol(), "b");

    WsClient plain(port);
    ASSERT_TRUE(plain.IsOpen());
    EXPECT_EQ(plain.Subprotocol(), "");
}

TEST_F(WebScopeLibrary, AnswersABinaryMessageAsText)
{
    WsClient client(ListeningPort());
    client.SendBinary(R"({"command":"listCommands","id":5})");
    const auto reply = client.Receive();
    ASSERT_TRUE(reply.has_value());
    EXPECT_FALSE(reply->binary);
    ExpectCommandList(reply->payload, 5);
}

TEST_F(WebScopeLibrary, RefusesPagesOfOtherOriginsWith403)
{
    const uint16_t port = ListeningPort();
    WsClient::Options foreign;
    foreign.origin = "http://example.test";
    WsClient refused(port, foreign);
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_EQ(refused.HandshakeStatus(), 403);

    WsClient::Options local;
    local.origin = "http://127.0.0.1:8000";
    WsClient accepted(port, local);
    EXPECT_TRUE(accepted.IsOpen());
}

// The listening sockets of the port in a /proc/net/tcp file: their local
// addresses, as the kernel writes them (hex address, hex port).
std::vector<std::string> ListeningAddresses(const char* table, uint16_t port)
{
    char portText[8];
    std::snprintf(portText, sizeof portText, "%04X", port);
    std::vector<std::string> addresses;
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const auto colon = local.find(':');
        if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == portText) {
            addresses.push_back(local.substr(0, colon));
        }
    }
    return addresses;
}

TEST_F(WebScopeLibrary, ListensOnTheLoopbackAddressOnly)
{
    const uint16_t port = ListeningPort();
    EXPECT_EQ(ListeningAddresses("/proc/net/tcp", port), std::vector<std::string>{"0100007F"});
    EXPECT_TRUE(ListeningAddresses("/proc/net/tcp6", port).empty());
}

}  // namespace
