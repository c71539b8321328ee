// The exports of the file channel driver library VedraFileChannelDriver,
// bound by name: CreateChannelDriver makes a channel driver over a saved
// trace file (the text is passed on to the driver; the pipe factory hands
// an empty one), DestroyChannelDriver deletes one. Null means no driver.
#pragma once

namespace Qx {
namespace Kel {
namespace Trace {

class CChannelDriver;

using CreateChannelDriverFunction = CChannelDriver* (*)(const char* text);
using DestroyChannelDriverFunction = void (*)(CChannelDriver* driver);

constexpr const char* kFileChannelDriverLibrary = "VedraFileChannelDriver";
constexpr const char* kCreateChannelDriver = "CreateChannelDriver";
constexpr const char* kDestroyChannelDriver = "DestroyChannelDriver";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
