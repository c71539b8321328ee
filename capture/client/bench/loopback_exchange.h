// Whole sends and receives over QX_KEL::uSocket for the gateway benchmarks'
// loopback floors, and a free loopback port.
#pragma once

#include <cstdint>

#include "uSocket.h"

namespace GatewayBench {

// Receives exactly count bytes; false when the connection failed first.
inline bool ReceiveAll(QX_KEL::uSocket& socket, char* buffer, uint32_t count)
{
    for (uint32_t got = 0; got < count;) {
        uint32_t received = 0;
        if (socket.Receive(buffer, count - got, got, received) != QX_KEL::uSocket::kSuccess || received == 0) {
            return false;
        }
        got += received;
    }
    return true;
}

inline bool SendAll(QX_KEL::uSocket& socket, const char* bytes, uint32_t count)
{
    for (uint32_t sent = 0; sent < count;) {
        uint32_t written = 0;
        if (socket.Send(bytes, count - sent, sent, written) != QX_KEL::uSocket::kSuccess) {
            return false;
        }
        sent += written;
    }
    return true;
}

inline uint32_t FreePort()
{
    QX_KEL::uSocket probe;
    return probe.Listen(0, "127.0.0.1") == QX_KEL::uSocket::kSuccess ? probe.GetLocalPort() : 0;
}

}  // namespace GatewayBench
