// The web trace service in the test program itself, as a host runs it: the
// program links WebScope.so (whose load starts the server), and the host's
// set-up (web_host_setup.h) runs on a target configuration of build/bin and
// the installation tree of the build. Its connections are WsClients; a
// command is sent as {"command", "id", "data"} and its reply waited for,
// bounded, while the events that come before it are kept for their client.
#pragma once

#include <json/value.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "web_host_setup.h"
#include "web_testing/ws_client.h"

namespace WebTesting {

class ServiceSession {
public:
    static constexpr std::chrono::milliseconds kReplyWait{10000};

    // On the host's base folder (by default the build's installation tree's
    // wkb_base/), with the host's programs loaded (each as qx_web_host's
    // --load-program takes it); throws std::runtime_error when the service
    // does not listen, the live session cannot be connected or a program
    // cannot be loaded.
    explicit ServiceSession(const std::string& targetFile = QX_WEB_TEST_BIN_DIR "/targets/vell2.xml",
                            const std::string& baseFolder = "", const std::vector<std::string>& loadPrograms = {});
    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;

    std::uint16_t Port() const { return setup_.Port(); }

    // A new connection; throws when it does not open.
    std::unique_ptr<WsClient> Connect();

    // The reply to the request's text: the first message that is no event,
    // as received; "" when none came in time.
    std::string Request(WsClient& client, const std::string& text,
                        std::chrono::milliseconds wait = kReplyWait);
    // The command with that id and, unless null, data; its reply parsed
    // (null when none came in time).
    Json::Value Call(WsClient& client, const std::string& command, const Json::Value& data = Json::Value(),
                     unsigned id = 1, std::chrono::milliseconds wait = kReplyWait);

    // The events the client received, oldest first, taken out; waits at
    // most the time until there are at least count.
    std::vector<Json::Value> TakeEvents(WsClient& client, std::size_t count = 0,
                                        std::chrono::milliseconds wait = std::chrono::milliseconds(0));

private:
    // The next message, kept as an event when it is one; a reply's text
    // else, "" when nothing came in time.
    std::string NextReply(WsClient& client, std::chrono::steady_clock::time_point deadline);
    bool ReceiveOne(WsClient& client, std::chrono::steady_clock::time_point deadline, std::string& reply);

    WebHostSetup::HostSetup setup_;
    std::map<const WsClient*, std::vector<Json::Value>> events_;
};

}  // namespace WebTesting
