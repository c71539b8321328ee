#include "uSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace QX_KEL {

namespace {

struct ErrorDescription {
    int code;
    const char* text;
};

// The descriptions of the socket error codes, as the failure texts give them.
constexpr ErrorDescription kErrorDescriptions[] = {
    {EINVAL, "Invalid parameter (EIVAL)"},
    {EWOULDBLOCK, "Operation would have blocked (EWOULDBLOCK/EGAIN)"},
    {EINPROGRESS, "Connection already in progress (EINPROGRESS)"},
    {EALREADY, "Socket already connected (EALREADY)"},
    {ENOTSOCK, "Socket operation on non-socket(ENOTSOCK)"},
    {EDESTADDRREQ, "Socket already connected (EDESTADDRREQ)"},
    {EMSGSIZE, "Message too long (EMSGSIZE)"},
    {EPROTOTYPE, "Invalid protocol type (EPROTOTYPE)"},
    {ENOPROTOOPT, "Protocol not available (ENOPROTOOPT)"},
    {EPROTONOSUPPORT, "Unknown protocol (EPROTONOTSUPPORT)"},
    {ESOCKTNOSUPPORT, "Socket type not supported (ESOCKTNOSUPPORT)"},
    {EOPNOTSUPP, "Operation not supported (EOPNOTSUPP)"},
    {EPFNOSUPPORT, "Protocol family not supported (EPFNOSUPPORT)"},
    {EAFNOSUPPORT, "Address family not supported (EAFNOSUPPORT)"},
    {EADDRINUSE, "Address already in use (EADDRINUSE)"},
    {EADDRNOTAVAIL, "Address not available (EADDRNOTAVAIL)"},
    {ENETDOWN, "Network interface is not configured (ENETDOWN)"},
    {ENETUNREACH, "Network is unreachable (ENETUNREACH)"},
    {ENETRESET, "Network has been reset (ENETRESET)"},
    {ECONNABORTED, "Connection aborted (ECONNABORTED)"},
    {ECONNRESET, "Connection reset by peer (ECONNRESET)"},
    {ENOBUFS, "No buffer space available (ENOBUFS)"},
    {EISCONN, "Socket is connected (EISCONN)"},
    {ENOTCONN, "Socket is not connected (ENOTCONN)"},
    {ESHUTDOWN, "Can't send after socket shutdown (ESHUTDOWN)"},
    {ETOOMANYREFS, "Too many open sockets (ETOOMANYREFS)"},
    {ETIMEDOUT, "Connection timed out (ETIMEDOUT)"},
    {ECONNREFUSED, "Connection refused (ECONNREFUSED)"},
    {EHOSTDOWN, "Host is down (EHOSTDOWN)"},
    {EHOSTUNREACH, "Host is unreachable (EHOSTUNREACH)"},
    {EUSERS, "Too many open users (EUSERS)"},
    {EDQUOT, "Quota exceeded (EDQUOT)"},
    {ESTALE, "Stale handle (ESTALE)"},
    {EPIPE, "Broken pipe (EPIPE)"},
};

// Errors that mean the connection is gone.
bool IsClosedError(int code)
{
    return code == ECONNABORTED || code == ECONNRESET || code == EPIPE;
}

uint32_t PortOf(const sockaddr_in& address)
{
    return ntohs(address.sin_port);
}

}  // namespace

uSocket::~uSocket()
{
    Close();
}

std::string uSocket::DescribeError(int code)
{
    for (const ErrorDescription& row : kErrorDescriptions) {
        if (row.code == code) {
            return row.text;
        }
    }
    // Formatted here, into the caller's own text, so that threads reporting
    // unknown codes at once share nothing.
    char text[48];
    std::snprintf(text, sizeof text, "Unknown Socket Error (0x%x)", static_cast<unsigned>(code));
    return text;
}

int uSocket::Record(int result, const char* text)
{
    lastError_ = text;
    return result;
}

int uSocket::RecordError(int result, const char* text, int code)
{
    lastError_ = text;
    lastError_ += ": ";
    lastError_ += DescribeError(code);
    return result;
}

void uSocket::ApplyReceiveTimeout()
{
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(receiveTimeout_ / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((receiveTimeout_ % 1000) * 1000);
    setsockopt(handle_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

void uSocket::SetReceiveTimeout(uint32_t milliseconds)
{
    receiveTimeout_ = milliseconds;
    if (handle_ >= 0) {
        ApplyReceiveTimeout();
    }
}

bool uSocket::Open()
{
    handle_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle_ < 0) {
        return false;
    }
    const int on = 1;
    if (setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        RecordError(kSuccess, "Error setting TCP_NODELAY", errno);
    }
    if (receiveTimeout_ != 0) {
        ApplyReceiveTimeout();
    }
    return true;
}

int uSocket::Listen(uint32_t port, const char* bindAddress)
{
    Close();
    server_ = true;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (port > 0xFFFF || (bindAddress != nullptr && inet_pton(AF_INET, bindAddress, &local.sin_addr) != 1)) {
        return RecordError(kListenError, "Error binding socket", EINVAL);
    }
    if (!Open()) {
        return RecordError(kListenError, "Error binding socket", errno);
    }
    // Without it a restarted server could not bind while the connections of
    // the one before wait out their close; a live listener still holds its
    // port against a second one.
    const int on = 1;
    setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(handle_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int code = errno;
        Close();
        return RecordError(kListenError, "Error binding socket", code);
    }
    socklen_t length = sizeof local;
    if (getsockname(handle_, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        port = PortOf(local);
    }
    localPort_ = port;
    remotePort_ = port;
    if (listen(handle_, 1) != 0) {
        const int code = errno;
        Close();
        return RecordError(kListenError, "Error listening socket", code);
    }
    return kSuccess;
}

std::unique_ptr<uSocket> uSocket::AcceptClient()
{
    if (!server_) {
        Record(kSocketError, "AcceptClient() is only valid on server socket");
        return nullptr;
    }
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int accepted = -1;
    do {
        accepted = accept4(handle_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    } while (accepted < 0 && errno == EINTR);
    if (accepted < 0) {
        RecordError(kSocketError, "Error accepting socket", errno);
        return nullptr;
    }
    std::unique_ptr<uSocket> client(new uSocket);
    client->handle_ = accepted;
    client->remotePort_ = PortOf(peer);
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
    client->host_ = dotted;
    sockaddr_in local{};
    length = sizeof local;
    if (getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        client->localPort_ = PortOf(local);
    }
    return client;
}

int uSocket::Connect(const char* host, uint32_t port)
{
    Close();
    server_ = false;
    host_ = host != nullptr ? host : "";
    remotePort_ = port;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (host == nullptr || port > 0xFFFF || inet_pton(AF_INET, host, &peer.sin_addr) != 1) {
        return RecordError(kSocketError, "Error on socket connect", EINVAL);
    }
    if (!Open()) {
        return RecordError(kSocketError, "Error on socket connect", errno);
    }
    if (connect(handle_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        const int code = errno;
        Close();
        return RecordError(kSocketError, "Error on socket connect", code);
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(handle_, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        localPort_ = PortOf(local);
    }
    length = sizeof peer;
    if (getpeername(handle_, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        remotePort_ = PortOf(peer);
    }
    return kSuccess;
}

void uSocket::Close()
{
    if (handle_ < 0) {
        return;
    }
    shutdown(handle_, SHUT_RDWR);
    close(handle_);
    handle_ = -1;
}

int uSocket::Receive(void* data, uint32_t size, uint32_t offset, uint32_t& received)
{
    received = 0;
    if (data == nullptr) {
        return Record(kNullBuffer, "Data buffer is NULL");
    }
    ssize_t count = 0;
    do {
        // Cleared, so that a connection the peer closed is described by
        // what this call left, not by an older failure.
        errno = 0;
        count = recv(handle_, static_cast<char*>(data) + offset, size, 0);
    } while (count < 0 && errno == EINTR);
    const int code = errno;
    if (count < 0) {
        return RecordError(IsClosedError(code) ? kClosed : kSocketError, "socket read error", code);
    }
    if (count == 0) {
        return RecordError(kClosed, "socket closed: read error", code);
    }
    received = static_cast<uint32_t>(count);
    return kSuccess;
}

int uSocket::Send(const void* data, uint32_t length, uint32_t offset, uint32_t& sent)
{
    sent = 0;
    if (data == nullptr) {
        return Record(kNullBuffer, "Data buffer is NULL");
    }
    ssize_t count = 0;
    do {
        errno = 0;
        // A peer that has gone answers EPIPE instead of a signal that would
        // end the process.
        count = send(handle_, static_cast<const char*>(data) + offset, length, MSG_NOSIGNAL);
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        sent = static_cast<uint32_t>(count);
        return kSuccess;
    }
    const int code = errno;
    return RecordError(IsClosedError(code) ? kClosed : kSocketError,
                       count < 0 ? "socket write error" : "socket closed: write error", code);
}

}  // namespace QX_KEL
