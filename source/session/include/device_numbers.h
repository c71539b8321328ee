// The SoC numbers the session reads from the target and the trace files
// carry, taken from the platforms' own id tables.
#pragma once

#include <cstdint>

#include "corvane3_ids.h"

namespace EvxTrace {

// A TAP that has no identification register of its own reports its SoC in
// DEVICE_ID: the code in bits 27-0, the version field above it.
constexpr uint32_t kDeviceIdCodeMask = 0x0FFFFFFF;

// The SoCs whose DEVICE_ID code is their id as read.
constexpr uint32_t kDeviceIdRegisterCodes[] = {
    Corvane3::kVell1DeviceId & kDeviceIdCodeMask,
    Corvane3::kVell2DeviceId & kDeviceIdCodeMask,
};

// The id of a device whose DEVICE_ID holds any other code. The platform
// database has no entry for it, so such a device stays a legacy device.
constexpr uint32_t kUnknownDeviceId = 0xF0F0F0F0;

}  // namespace EvxTrace
