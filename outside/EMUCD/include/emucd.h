// The exports of the DSP channel-driver library EMUCD, bound by name:
// ConnectChannelServer hands out a channel server (channel_server.h) whose
// GetChannelDriver (slot 18) gives a CPU's channel driver; the server goes
// back to DisconnectChannelServer. Null means no server.
#pragma once

namespace Qx {
namespace Kel {
namespace Trace {

class CChannelServer;

using ConnectChannelServerFunction = CChannelServer* (*)();
using DisconnectChannelServerFunction = void (*)(CChannelServer* server);

constexpr const char* kChannelDriverLibrary = "EMUCD";
constexpr const char* kConnectChannelServer = "ConnectChannelServer";
constexpr const char* kDisconnectChannelServer = "DisconnectChannelServer";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
