// The exports of the DSP channel-driver library EMUCD, bound by name:
// ConnectChannelServer attaches to a channel server (channel_server.h) whose
// GetChannelDriver (slot 18) gives a CPU's channel driver, and
// CreateChannelServer makes one; a server goes back to
// DisconnectChannelServer or DestroyChannelServer. Null means no server.
#pragma once

namespace Qx {
namespace Kel {
namespace Trace {

class CChannelServer;

using ConnectChannelServerFunction = CChannelServer* (*)();
using DisconnectChannelServerFunction = void (*)(CChannelServer* server);
using CreateChannelServerFunction = CChannelServer* (*)();
using DestroyChannelServerFunction = void (*)(CChannelServer* server);

constexpr const char* kChannelDriverLibrary = "EMUCD";
constexpr const char* kConnectChannelServer = "ConnectChannelServer";
constexpr const char* kDisconnectChannelServer = "DisconnectChannelServer";
constexpr const char* kCreateChannelServer = "CreateChannelServer";
constexpr const char* kDestroyChannelServer = "DestroyChannelServer";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
