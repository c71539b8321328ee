#include "command_server.h"

#include <stdexcept>
#include <utility>

#include <websocketpp/common/network.hpp>

namespace {

constexpr const char* kDeconfigured = "Debugger was deconfigured";

}  // namespace

PortGenerator::PortGenerator() : engine_(std::random_device()()), ports_(kFirstPort, kLastPort) {}

uint16_t PortGenerator::operator()()
{
    return ports_(engine_);
}

CommandServer::CommandServer(const PortSource& ports, JSONInterface::Translator::CommandRegistration registerCommands,
                             AcceptHook onAccept)
    : origins_(OriginPolicy::FromEnvironment()),
      registerCommands_(std::move(registerCommands)),
      onAccept_(std::move(onAccept))
{
    // The library's 64-bit byte-order swap learns the host's byte order on
    // its first call and keeps it in a static of its own, unguarded. Every
    // frame header goes through it, and the connections' workers build their
    // frames each on its own thread: the first call is made here, before any
    // connection (and so any worker) exists, so that they all only read it.
    static_cast<void>(websocketpp::lib::net::_htonll(0));
    get_alog().set_ostream(&accessStream);
    get_elog().set_ostream(&errorStream);
    init_asio();
    if (onAccept_) {
        // Set before the first accept is started, which takes the handler
        // over into its waiting connection.
        set_tcp_pre_init_handler([this](websocketpp::connection_hdl) { onAccept_(); });
    }
    set_validate_handler([this](websocketpp::connection_hdl connection) { return OnValidate(connection); });
    set_open_handler([this](websocketpp::connection_hdl connection) { OnOpen(connection); });
    set_close_handler([this](websocketpp::connection_hdl connection) { OnClose(connection); });
    ListenOnFreePort(ports);
}

CommandServer::~CommandServer()
{
    connections_.clear();
}

void CommandServer::ListenOnFreePort(const PortSource& ports)
{
    const auto loopback = boost::asio::ip::address_v4::loopback();
    for (int attempt = 0; attempt < kListenAttempts; ++attempt) {
        port_ = ports();
        try {
            listen(boost::asio::ip::tcp::endpoint(loopback, port_));
            start_accept();
            return;
        } catch (const websocketpp::exception& failure) {
            QX_WEB_SERVICE_LOG(WebServiceLog::kInterfaceCategory, "Failed to listen on port %u: %s",
                               static_cast<unsigned>(port_), failure.what());
            websocketpp::lib::error_code ignored;
            if (is_listening()) {
                stop_listening(ignored);
            }
            if (attempt == kListenAttempts - 1) {
                throw std::runtime_error(std::string("Unable to find an open port.  Last error was: ") +
                                         failure.what());
            }
        }
    }
}

void CommandServer::SendToConnection(const websocketpp::connection_hdl& connection, const std::string& text)
{
    websocketpp::lib::error_code ignored;
    send(connection, text, websocketpp::frame::opcode::text, ignored);
}

void CommandServer::CloseConnection(const websocketpp::connection_hdl& connection)
{
    websocketpp::lib::error_code ignored;
    close(connection, websocketpp::close::status::going_away, kDeconfigured, ignored);
}

void CommandServer::DropConnections()
{
    connections_.clear();
}

bool CommandServer::OnValidate(websocketpp::connection_hdl connection)
{
    const connection_ptr handshake = get_con_from_hdl(connection);
    const std::string origin = handshake->get_origin();
    if (!origin.empty() && !origins_.Allows(origin)) {
        QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Refused connection from origin %s", origin.c_str());
        handshake->set_status(websocketpp::http::status_code::forbidden);
        return false;
    }
    const std::vector<std::string>& offered = handshake->get_requested_subprotocols();
    if (!offered.empty()) {
        websocketpp::lib::error_code ignored;
        handshake->select_subprotocol(offered.front(), ignored);
    }
    return true;
}

void CommandServer::OnOpen(websocketpp::connection_hdl connection)
{
    try {
        std::unique_ptr<JSONInterface::Inbox>& entry = connections_[connection];
        entry = std::make_unique<JSONInterface::Inbox>(
            [this, connection](const std::string& text) { SendToConnection(connection, text); },
            [this, connection] { CloseConnection(connection); }, registerCommands_);
        JSONInterface::Inbox* inbox = entry.get();
        get_con_from_hdl(connection)->set_message_handler(
            [inbox](websocketpp::connection_hdl, message_ptr message) { inbox->Post(message->get_payload()); });
    } catch (const std::exception& failure) {
        // One connection that cannot be served must not end the server for
        // every other one.
        QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Failed to open connection: %s", failure.what());
        connections_.erase(connection);
        websocketpp::lib::error_code ignored;
        close(connection, websocketpp::close::status::internal_endpoint_error, failure.what(), ignored);
    }
}

void CommandServer::OnClose(websocketpp::connection_hdl connection)
{
    connections_.erase(connection);
}
