// What the channel driver's source files share: the titles of its errors and
// the status bits it reads from the buffer module and the transmitter.
#pragma once

#include <cstdint>

#include "lumenToolsError.h"

namespace Qx {
namespace Kel {
namespace Trace {

constexpr const char* kTraceReceiverTitle = "Trace Receiver";
constexpr const char* kReceiverTitle = "ETB Receiver";
constexpr const char* kChannelDriverTitle = "ETB Channel Driver";

// The buffer module's ReadStatus.
constexpr uint32_t kBufferFull = 0x1;
constexpr uint32_t kBufferTriggered = 0x2;
constexpr uint32_t kBufferComplete = 0x4;
// The transmitter's GetTraceStatus: the transmitter saw the trigger.
constexpr unsigned kTransmitterTriggered = 0x40000000;
// The transmitter's GetXmtrCharacter.
constexpr unsigned kFlushAfterTrace = 0x8;
constexpr unsigned kExportClockMode3 = 0x4;
// The buffer module type of a trace buffer router.
constexpr int kRouterModuleType = 8;

// Stop texts the driver stores in more than one place.
constexpr const char* kUserStopText = "Receiver stopped due to user request";
constexpr const char* kRunningStopText = "Receiver stopped due to user request and PC changed while not recording.";
constexpr const char* kUnusableText = "Channel uninitialized or disconnected. Cannot perform the operation.";

// Throws the error; a null title leaves the default title of the severity.
[[noreturn]] inline void ThrowChannelError(const char* title, const char* text,
                                           Lumen::lumenToolsErrorIF::Severity_Type severity)
{
    if (title == nullptr) {
        throw Lumen::lumenToolsError(text, severity);
    }
    throw Lumen::lumenToolsError(title, text, severity);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
