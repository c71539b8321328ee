// The receivers a SoC device makes: the external receiver "Vanta Trace",
// and no other.
#pragma once

#include <string>

namespace EvxTrace {

class DeviceBase_t;

namespace Trace {
class Receiver_t;
}

namespace SocCommon {

// The device's new external receiver for "Vanta Trace", kept until the
// process ends; null with the reason in error when it cannot be made, and
// null with "Receiver is not supported on this device" for any other name.
// Throws nothing.
Trace::Receiver_t* CreateSocReceiver(DeviceBase_t* device, const std::string& receiverName, std::string& error);

}  // namespace SocCommon
}  // namespace EvxTrace
