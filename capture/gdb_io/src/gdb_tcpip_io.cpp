#include "gdb_io.h"

#include <poll.h>

#include <cerrno>

#include "uSocket.h"

namespace PYL_GDB_AGENT {

namespace {

// kGdbIoOk when the descriptor is readable (or has hung up, which the read
// then reports) within the time-out, kGdbIoTimeout when not.
uint32_t WaitForInput(int handle, int32_t milliseconds)
{
    pollfd wanted{handle, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&wanted, 1, milliseconds < 0 ? -1 : milliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        return kGdbIoSocketError;
    }
    return ready == 0 ? kGdbIoTimeout : kGdbIoOk;
}

}  // namespace

GdbTcpipIo::GdbTcpipIo(int32_t port, const char* bindAddress)
    : listenSocket(new QX_KEL::uSocket),
      port(port),
      hasBindAddress(bindAddress != nullptr),
      bindAddress(bindAddress != nullptr ? bindAddress : "")
{
}

GdbTcpipIo::~GdbTcpipIo() = default;

uint32_t GdbTcpipIo::Open()
{
    if (!listenSocket) {
        return kGdbIoNoListener;
    }
    const int result = listenSocket->Listen(static_cast<uint32_t>(port), hasBindAddress ? bindAddress.c_str() : nullptr);
    return result == QX_KEL::uSocket::kSuccess ? kGdbIoOk : kGdbIoOpenFailed;
}

uint32_t GdbTcpipIo::Close()
{
    if (listenSocket) {
        listenSocket->Close();
    }
    return kGdbIoOk;
}

uint32_t GdbTcpipIo::Accept(int32_t milliseconds)
{
    if (peerSocket) {
        return kGdbIoOk;
    }
    // Without a listening socket a wait without limit would never end.
    if (!listenSocket || listenSocket->GetHandle() < 0) {
        return kGdbIoNoListener;
    }
    const uint32_t waited = WaitForInput(listenSocket->GetHandle(), milliseconds);
    if (waited != kGdbIoOk) {
        return waited;
    }
    // A failed accept keeps no peer; IsConnected tells the caller.
    peerSocket = listenSocket->AcceptClient();
    return kGdbIoOk;
}

std::string GdbTcpipIo::GetPeerName()
{
    if (!peerSocket) {
        return "";
    }
    return peerSocket->GetHost() + ":" + std::to_string(peerSocket->GetRemotePort());
}

void GdbTcpipIo::Disconnect()
{
    if (peerSocket) {
        peerSocket->Close();
        peerSocket.reset();
    }
}

uint32_t GdbTcpipIo::Read(void* buffer, uint32_t size, uint32_t* count)
{
    uint32_t received = 0;
    const uint32_t result = peerSocket ? PeerResult(peerSocket->Receive(buffer, size, 0, received)) : kGdbIoNotConnected;
    if (count != nullptr) {
        *count = received;
    }
    return result;
}

uint32_t GdbTcpipIo::PeerResult(int socketResult)
{
    if (socketResult == QX_KEL::uSocket::kClosed) {
        Disconnect();
        return kGdbIoPeerClosed;
    }
    return socketResult == QX_KEL::uSocket::kSuccess ? kGdbIoOk : kGdbIoSocketError;
}

uint32_t GdbTcpipIo::WaitReadable(int32_t milliseconds)
{
    if (!peerSocket) {
        return kGdbIoNotConnected;
    }
    return WaitForInput(peerSocket->GetHandle(), milliseconds) == kGdbIoOk ? kGdbIoOk : kGdbIoTimeout;
}

uint32_t GdbTcpipIo::Write(const void* buffer, uint32_t length, uint32_t* count)
{
    uint32_t sent = 0;
    const uint32_t result = peerSocket ? PeerResult(peerSocket->Send(buffer, length, 0, sent)) : kGdbIoNotConnected;
    if (count != nullptr) {
        *count = sent;
    }
    return result;
}

uint32_t GdbTcpipIo::IsConnected()
{
    return peerSocket ? kGdbIoOk : kGdbIoNotConnected;
}

uint32_t GdbTcpipIo::Connect(const char* host)
{
    if (peerSocket) {
        return kGdbIoOk;
    }
    std::unique_ptr<QX_KEL::uSocket> peer(new QX_KEL::uSocket);
    if (peer->Connect(host, static_cast<uint32_t>(port)) != QX_KEL::uSocket::kSuccess) {
        return kGdbIoSocketError;
    }
    peerSocket = std::move(peer);
    return kGdbIoOk;
}

int32_t GdbTcpipIo::GetPort()
{
    return port;
}

}  // namespace PYL_GDB_AGENT
