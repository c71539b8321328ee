// A WebSocket client for the tests and benchmarks of the web trace service,
// on WebSocket++ as a browser's peer would be: it connects to
// ws://127.0.0.1:<port>/, optionally with an Origin and subprotocols, sends
// text and binary messages and receives with a time limit. The handshake's
// HTTP status tells an accepted connection (101) from a refused one (403).
// Every wait is bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace WebTesting {

class WsClient {
public:
    struct Options {
        // Sent as the Origin header when not empty (a browser always sends one).
        std::string origin;
        // Offered in this order.
        std::vector<std::string> subprotocols;
        // How long the handshake may take.
        std::chrono::milliseconds handshakeTimeout{std::chrono::seconds(10)};
    };

    struct Message {
        std::string payload;
        bool binary = false;
    };

    struct Closure {
        int code = 0;
        std::string reason;
    };

    // Connects and waits for the handshake to end either way; throws only
    // when the client itself cannot be set up.
    explicit WsClient(uint16_t port, const Options& options);
    explicit WsClient(uint16_t port);
    // Closes the connection if it is open, and stops the client's thread.
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    bool IsOpen() const;
    // The HTTP status of the handshake's answer; 0 when none came.
    int HandshakeStatus() const;
    // The subprotocol the server selected; empty when none.
    std::string Subprotocol() const;

    void SendText(const std::string& text);
    void SendBinary(const std::string& bytes);
    // The next message the server sent, waiting at most the time; nothing
    // when none came.
    std::optional<Message> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The server's closing of the connection, waiting at most the time;
    // nothing while it is still open.
    std::optional<Closure> WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Closes from this side (1000) and waits, bounded, for the end.
    void Close();

private:
    class Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace WebTesting
