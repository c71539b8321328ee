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

// The CPU numbers a recorded trace file's header is read with. System trace
// is marked by the family and subfamily of the system-trace processor id,
// DSP cores by their family.
constexpr uint32_t kSystemTraceModuleFamily = Corvane3::kSystemTraceFamily;
constexpr uint32_t kSystemTraceModuleSubfamily = Corvane3::kSystemTraceSubfamily;
constexpr uint32_t kDspCoreFamily = QX_KEL::ProcessorId::kFamily.Get(Corvane3::kQ5xProcessorId);
static_assert(kDspCoreFamily == QX_KEL::ProcessorId::kFamily.Get(Corvane3::kQ9xProcessorId),
              "both DSP core kinds are one family");
static_assert(kSystemTraceModuleFamily == QX_KEL::ProcessorId::kFamily.Get(Corvane3::kArmv8aProcessorId),
              "system trace is marked in the Arm family");
static_assert(kSystemTraceModuleSubfamily != Corvane3::kArmFamily && kSystemTraceModuleSubfamily != Corvane3::kDspFamily &&
                  kSystemTraceModuleSubfamily != Corvane3::kSocInfrastructureFamily,
              "the system-trace subfamily is no family number");
// The CPU a version-1 header, which names none, was recorded on: the
// default first-generation DSP (subfamily 0).
constexpr uint32_t kDefaultFirstGenerationDspCpuId = kDspCoreFamily * 100;

}  // namespace EvxTrace
