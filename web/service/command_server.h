// The service's WebSocket server: plain TCP on 127.0.0.1, one inbox per open
// connection, the library's logs routed into the host's logger. Everything
// of WebSocket runs on the thread that runs the server's event loop; the
// connections' workers send and close through the library's thread-safe
// calls, which queue the work for that thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include "json_interface.h"
#include "origin_policy.h"
#include "service_log.h"

// A stream buffer that hands each line the library logs (one flush each) to
// the host's logger and empties itself: N 0 for the access log (kind 0), 1
// for the error log (kind 5).
template <int N>
class LogBufAdapter : public std::stringbuf {
protected:
    int sync() override
    {
        WebServiceLog::Text(WebServiceLog::kServerCategory,
                            N == 0 ? WebServiceLog::kPlainText : WebServiceLog::kLibraryErrorLine, str());
        str(std::string());
        return 0;
    }
};

// The ports the server tries: uniform over 49152 to 65535, seeded once from
// the system's random source.
class PortGenerator {
public:
    static constexpr uint16_t kFirstPort = 49152;
    static constexpr uint16_t kLastPort = 65535;

    PortGenerator();
    uint16_t operator()();

private:
    std::mt19937 engine_;
    std::uniform_int_distribution<uint16_t> ports_;
};

// The log streams come before the library's parts, so that they outlive
// the library's loggers, which point at them.
struct CommandServerLogs {
    LogBufAdapter<0> accessBuffer;
    LogBufAdapter<1> errorBuffer;
    std::ostream accessStream{&accessBuffer};
    std::ostream errorStream{&errorBuffer};
};

class CommandServer : private CommandServerLogs, public websocketpp::server<websocketpp::config::asio> {
public:
    using PortSource = std::function<uint16_t()>;
    using AcceptHook = std::function<void()>;
    static constexpr int kListenAttempts = 10;

    // Builds the server and makes it listen on a port of the source (a
    // PortGenerator in the service); throws std::runtime_error when none of
    // kListenAttempts draws could be listened on. The origin allow-list is
    // read here. Each connection's translator gets the commands of the
    // registration. The accept hook, when given, runs on the server thread
    // as each TCP connection is accepted, before anything of it is read.
    explicit CommandServer(const PortSource& ports,
                           JSONInterface::Translator::CommandRegistration registerCommands,
                           AcceptHook onAccept = {});
    // Destroys the inboxes still open before the library's parts.
    ~CommandServer();

    // The port of the current (or last) listening attempt.
    uint16_t Port() const { return port_; }

    // Tries up to kListenAttempts ports of the source on 127.0.0.1, logging
    // each that fails.
    void ListenOnFreePort(const PortSource& ports);

    // From any thread; nothing happens when the connection is gone, and a
    // refusal of the library is ignored.
    void SendToConnection(const websocketpp::connection_hdl& connection, const std::string& text);
    // Closes with 1001 "Debugger was deconfigured"; from any thread, as
    // SendToConnection.
    void CloseConnection(const websocketpp::connection_hdl& connection);

    // After the event loop ended: destroys the open connections' inboxes,
    // whose workers then end.
    void DropConnections();

private:
    bool OnValidate(websocketpp::connection_hdl connection);
    void OnOpen(websocketpp::connection_hdl connection);
    void OnClose(websocketpp::connection_hdl connection);

    std::map<websocketpp::connection_hdl, std::unique_ptr<JSONInterface::Inbox>,
             std::owner_less<websocketpp::connection_hdl>>
        connections_;
    const OriginPolicy origins_;
    const JSONInterface::Translator::CommandRegistration registerCommands_;
    const AcceptHook onAccept_;
    uint16_t port_ = 0;
};
