// Host CPU ids of the maker's cores, as the host's CPU list numbers them.
// Ids below 10000 come in hundreds, larger ids in thousands, one hundred or
// thousand per core family; the decoders know DSP cores by their family's
// id (CpuInfo::GetFamilyId).
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {
namespace HostCpuId {

// DSP family ids.
constexpr std::uint32_t kQ5xFamily = 5500;
constexpr std::uint32_t kQ5xLowPowerFamily = 5700;
constexpr std::uint32_t kQ8xFamily = 80000;
constexpr std::uint32_t kQ9xFamily = 90000;
// A low-power Q5x core numbered among another family's hundred.
constexpr std::uint32_t kQ5xLowPowerOutlier = 5650;

// The low-power DSP families as the Arm decoders' CPU table knows them: the
// low-power DSP and the family with its extended instruction set.
constexpr std::uint32_t kLowPowerDspFamily = kQ5xLowPowerFamily;
constexpr std::uint32_t kLowPowerDspExtendedFamily = kQ5xFamily;
// A low-power DSP of one SoC, numbered outside the DSP families: it stands
// for itself.
constexpr std::uint32_t kLowPowerDspSocSpecific = 5810;

// Arm cores.
constexpr std::uint32_t kCortexA7 = 4007;
constexpr std::uint32_t kCortexA8 = 4008;
constexpr std::uint32_t kCortexA9 = 4009;
constexpr std::uint32_t kCortexA15 = 4015;
constexpr std::uint32_t kCortexA53 = 4053;  // 64-bit addresses
constexpr std::uint32_t kCortexR4 = 4104;
constexpr std::uint32_t kCortexR5 = 4105;
constexpr std::uint32_t kCortexM4 = 4204;  // no data trace

// The decoders' three Arm groups: 32-bit addresses with data trace, no data
// trace, 64-bit addresses.
constexpr std::uint32_t kArmDataTraceCores[] = {kCortexA7, kCortexA8, kCortexA9, kCortexA15, kCortexR4, kCortexR5};
constexpr std::uint32_t kArmCoreWithoutDataTrace = kCortexM4;
constexpr std::uint32_t kArm64BitCore = kCortexA53;

}  // namespace HostCpuId
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
