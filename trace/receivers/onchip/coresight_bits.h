// The bits the buffer modules share with every CoreSight cell: the software
// lock (LSR / LOCKSTAT and the key that opens it) and the formatter's flush
// control (FFCR / OPCTRL) and status (FFSR / OPSTAT).
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {
namespace CoreSightBits {

constexpr uint32_t kLockKey = 0xC5ACCE55;
constexpr uint32_t kLockPresent = 0x1;
constexpr uint32_t kLocked = 0x2;
constexpr uint32_t kStopOnFlush = 0x1000;
constexpr uint32_t kManualFlush = 0x40;
constexpr uint32_t kFlushInProgress = 0x1;

}  // namespace CoreSightBits
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
