// A TCP client socket over BSD sockets (IPv4, stream sockets only). Every
// failure is answered with a small result code and leaves its text, with the
// description of the socket error, in the object until the next failure;
// nothing throws. The object owns its socket: destruction shuts it down in
// both directions and closes it. One thread uses an object at a time.
#pragma once

#include <cstdint>
#include <string>

namespace QX_KEL {

class uSocket {
public:
    // The result codes.
    static constexpr int kSuccess = 0;
    static constexpr int kNullBuffer = 2;
    // A socket error other than a closed connection; also a failed connect.
    static constexpr int kSocketError = 4;
    // The peer closed the connection, or it was aborted or reset.
    static constexpr int kClosed = 5;

    uSocket() = default;
    uSocket(const uSocket&) = delete;
    uSocket& operator=(const uSocket&) = delete;
    virtual ~uSocket();

    // Connects to the host, a dotted IPv4 address (there is no name lookup),
    // at the port, closing any connection held before. A failed TCP_NODELAY
    // is recorded and does not stop the connect.
    int Connect(const char* host, uint32_t port);
    // Shuts the socket down in both directions and closes it.
    void Close();
    // One receive of at most size bytes into data + offset; received is the
    // count that arrived, which may be fewer.
    int Receive(void* data, uint32_t size, uint32_t offset, uint32_t& received);
    // One send of length bytes from data + offset; success when at least one
    // byte went, the rest being the caller's to send.
    int Send(const void* data, uint32_t length, uint32_t offset, uint32_t& sent);
    // A receive that waits longer than that fails with kSocketError; 0 waits
    // without limit. Applies to the connection held and to later ones.
    void SetReceiveTimeout(uint32_t milliseconds);

    const std::string& GetHost() const { return host_; }
    uint32_t GetRemotePort() const { return remotePort_; }
    uint32_t GetLocalPort() const { return localPort_; }
    const std::string& GetLastError() const { return lastError_; }

private:
    // Sets the last error to the text, ": " and the description of the
    // socket error code (the text alone for code 0), and returns the result.
    int Record(int result, const char* text, int code);
    void ApplyReceiveTimeout();

    int handle_ = -1;
    uint32_t localPort_ = 0;
    uint32_t remotePort_ = 0;
    std::string host_;
    std::string lastError_;
    uint32_t receiveTimeout_ = 0;
};

}  // namespace QX_KEL
