// The fixed numbers of the microcontroller platform: the device ids of the
// microcontrollers it serves and the host processor ids of its component
// kinds.
#pragma once

#include <cstdint>

#include "corvane3_ids.h"
#include "device_numbers.h"

namespace EvxTrace {
namespace Brisk {

// The microcontrollers' identification codes as the session reads them
// (JTAG codes: version in bits 31-28, part number in bits 27-12, maker in
// bits 11-1, bit 0 set). A microcontroller is selected by the code without
// its version; placeholders until checked against the parts. Two parts of
// kind A share one table set, kind B has its own, the two parts of kind C
// share one set with a list of exceptions each.
constexpr uint32_t kBriskKindA1DeviceId = 0x0BB4102F;
constexpr uint32_t kBriskKindA2DeviceId = 0x0BB4202F;
constexpr uint32_t kBriskKindBDeviceId = 0x0BB4302F;
constexpr uint32_t kBriskKindC1DeviceId = 0x0BB4402F;
constexpr uint32_t kBriskKindC2DeviceId = 0x0BB4502F;
// The id of a part whose code is none of those (kUnknownDeviceId of the
// session's numbers); selected by all 32 bits, with the generic table set.
constexpr uint32_t kBriskGenericDeviceId = kUnknownDeviceId;
static_assert(kBriskGenericDeviceId == 0xF0F0F0F0, "the session's id of an unknown part");
// The bits that select a part by its code.
constexpr uint32_t kBriskDeviceCodeMask = kDeviceIdCodeMask;

// Host processor ids of the components, as the third-generation platform's
// Cortex-M core and debug access port; the JTAG router in the
// infrastructure family, matched under all but its two lowest bits.
constexpr uint32_t kArmv7mProcessorId = Corvane3::kArmv7mProcessorId;
constexpr uint32_t kDapProcessorId = Corvane3::kDapProcessorId;
constexpr uint32_t kJtagRouterProcessorId = Corvane3::HostProcessorId(Corvane3::kSocInfrastructureFamily, 7);
constexpr uint32_t kProcessorIdMask = Corvane3::kHostProcessorIdMask;
constexpr uint32_t kJtagRouterProcessorIdMask = 0xFFFFFFFC;
// The subsystems and the cells without a host processor id match none.
constexpr uint32_t kNoProcessorIdMask = Corvane3::kNoHostProcessorIdMask;

// The CPU the core reports when no target adapter describes it: the Arm
// family, revision 14 (CPU_FAMILY_ARM * 100 + 14, which the session's CPU
// numbers map to kArmv7mProcessorId).
constexpr uint32_t kCoreCpuDefaults = Corvane3::HostProcessorId(CPU_FAMILY_ARM, kMicrocontrollerCortexMRevision);

}  // namespace Brisk
}  // namespace EvxTrace
