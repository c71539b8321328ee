// A TCP socket over BSD sockets (IPv4, stream sockets only): a listening
// server socket, a client socket connected to a host, or the peer socket of a
// connection that a server socket accepted. Every failure is answered with a
// small result code and leaves its text, with the description of the socket
// error, in the object until the next failure; nothing throws. The object
// owns its socket: Close and destruction shut it down in both directions and
// close it. One thread uses an object at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace QX_KEL {

class uSocket {
public:
    // The result codes.
    static constexpr int kSuccess = 0;
    // The socket could not be bound or set listening.
    static constexpr int kListenError = 1;
    static constexpr int kNullBuffer = 2;
    // A socket error other than a closed connection; also a failed connect.
    static constexpr int kSocketError = 4;
    // The peer closed the connection, or it was aborted, reset or broken.
    static constexpr int kClosed = 5;

    uSocket() = default;
    uSocket(const uSocket&) = delete;
    uSocket& operator=(const uSocket&) = delete;
    virtual ~uSocket();

    // Listens on the port with a backlog of one, closing any socket held
    // before: on the dotted IPv4 bind address, or on every local address when
    // it is null (an address that is no dotted IPv4 one fails to bind). A restarted server binds its port again
    // while connections of the one before linger (SO_REUSEADDR); a port that
    // another socket listens on fails. Port 0 takes a port the system
    // chooses, read back as the remote and local port. A failed TCP_NODELAY
    // is recorded and does not stop the listen.
    int Listen(uint32_t port, const char* bindAddress = nullptr);
    // Accepts one pending connection of a listening socket (blocking until
    // one comes): the peer's socket, with the peer's dotted address as its
    // host, or null.
    std::unique_ptr<uSocket> AcceptClient();
    // Connects to the host, a dotted IPv4 address (there is no name lookup),
    // at the port, closing any socket held before. A failed TCP_NODELAY is
    // recorded and does not stop the connect.
    int Connect(const char* host, uint32_t port);
    // Shuts the socket down in both directions and closes it.
    void Close();
    // One receive of at most size bytes into data + offset; received is the
    // count that arrived, which may be fewer.
    int Receive(void* data, uint32_t size, uint32_t offset, uint32_t& received);
    // One send of length bytes from data + offset; success when at least one
    // byte went, the rest being the caller's to send. A peer that has gone
    // gives kClosed, never a signal.
    int Send(const void* data, uint32_t length, uint32_t offset, uint32_t& sent);
    // A receive that waits longer than that fails with kSocketError; 0 waits
    // without limit. Applies to the connection held and to later ones.
    void SetReceiveTimeout(uint32_t milliseconds);

    // For a client socket the host it was asked to connect to; for an
    // accepted socket the peer's dotted address.
    const std::string& GetHost() const { return host_; }
    // The peer's port; a listening socket's own port.
    uint32_t GetRemotePort() const { return remotePort_; }
    uint32_t GetLocalPort() const { return localPort_; }
    // The socket descriptor, -1 when closed or never opened.
    int GetHandle() const { return handle_; }
    const std::string& GetLastError() const { return lastError_; }

    // The description of a socket error code as failure texts give it
    // ("Connection refused (ECONNREFUSED)"; "Unknown Socket Error (0x3039)"
    // for a code without one).
    static std::string DescribeError(int code);

private:
    // Sets the last error to the text alone and returns the result.
    int Record(int result, const char* text);
    // Sets the last error to the text, ": " and the description of the
    // socket error code, and returns the result.
    int RecordError(int result, const char* text, int code);
    // Creates the stream socket with TCP_NODELAY on; false when no socket
    // could be made, errno then telling why.
    bool Open();
    void ApplyReceiveTimeout();

    bool server_ = false;
    int handle_ = -1;
    uint32_t localPort_ = 0;
    uint32_t remotePort_ = 0;
    std::string host_;
    std::string lastError_;
    uint32_t receiveTimeout_ = 0;
};

}  // namespace QX_KEL
