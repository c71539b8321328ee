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

// Arm cores.
constexpr std::uint32_t kCortexA8 = 4008;
constexpr std::uint32_t kCortexA9 = 4009;
constexpr std::uint32_t kCortexA15 = 4015;
constexpr std::uint32_t kCortexA53 = 4053;  // 64-bit addresses
constexpr std::uint32_t kCortexR5 = 4105;
constexpr std::uint32_t kCortexM4 = 4204;  // no data trace

}  // namespace HostCpuId
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
