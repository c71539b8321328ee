// The byte-stream I/O under the remote-protocol engines (the gateway proxy,
// the gateway and the GDB agent) and its TCP form. Every failure is a result
// code; nothing throws. None of these objects locks: one thread at a time
// uses an object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace QX_KEL {
class uSocket;
}

namespace PYL_GDB_AGENT {

// Result codes of the I/O operations.
constexpr uint32_t kGdbIoOk = 0;
// There is no listening socket object.
constexpr uint32_t kGdbIoNoListener = 1;
constexpr uint32_t kGdbIoSocketError = 32;
// The peer closed the connection; the peer has been dropped.
constexpr uint32_t kGdbIoPeerClosed = 33;
// The listening socket could not be opened.
constexpr uint32_t kGdbIoOpenFailed = 34;
// Nothing arrived within the time-out.
constexpr uint32_t kGdbIoTimeout = 35;
constexpr uint32_t kGdbIoNotConnected = 36;

class IGdbIo {
public:
    virtual ~IGdbIo() = default;
    virtual uint32_t Open() = 0;
    virtual uint32_t Close() = 0;
    // A negative time-out waits without limit.
    virtual uint32_t Accept(int32_t milliseconds) = 0;
    // "address:port" of the peer, "" without one.
    virtual std::string GetPeerName() = 0;
    virtual void Disconnect() = 0;
    virtual uint32_t Read(void* buffer, uint32_t size, uint32_t* count) = 0;
    virtual uint32_t WaitReadable(int32_t milliseconds) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t length, uint32_t* count) = 0;
    virtual uint32_t IsConnected() = 0;
    virtual uint32_t Connect(const char* host) = 0;
};

// TCP I/O holding at most one peer: a server through Open and Accept, a
// client through Connect. The server listens on the bind address only, by
// default loopback, so that no other host reaches the probe through it;
// null listens on every address.
class GdbTcpipIo : public IGdbIo {
public:
    static constexpr const char* kDefaultBindAddress = "127.0.0.1";

    explicit GdbTcpipIo(int32_t port, const char* bindAddress = kDefaultBindAddress);
    GdbTcpipIo(const GdbTcpipIo&) = delete;
    GdbTcpipIo& operator=(const GdbTcpipIo&) = delete;
    // Frees the listening socket; a connected peer is dropped with it.
    ~GdbTcpipIo() override;

    uint32_t Open() override;
    uint32_t Close() override;
    uint32_t Accept(int32_t milliseconds) override;
    std::string GetPeerName() override;
    void Disconnect() override;
    uint32_t Read(void* buffer, uint32_t size, uint32_t* count) override;
    uint32_t WaitReadable(int32_t milliseconds) override;
    uint32_t Write(const void* buffer, uint32_t length, uint32_t* count) override;
    uint32_t IsConnected() override;
    uint32_t Connect(const char* host) override;
    virtual int32_t GetPort();

private:
    // The result of a receive or send of the peer's socket; a closed
    // connection drops the peer.
    uint32_t PeerResult(int socketResult);

    std::unique_ptr<QX_KEL::uSocket> listenSocket;
    std::unique_ptr<QX_KEL::uSocket> peerSocket;
    int32_t port;
    bool hasBindAddress;
    std::string bindAddress;
};

}  // namespace PYL_GDB_AGENT
