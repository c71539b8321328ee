// Whether the host target's processor is of the families whose halts the
// debug tools detect: from the numeric processor id of eight digits, else
// from the identification word's family and sub-family. A core of the Arm
// debug family never is.
#pragma once

#include <cstdint>

namespace TargetOperations {

class CpuRoles;
class IHostTarget;

// The families of the identification word that name their own sub-families,
// and those sub-families.
inline constexpr std::uint32_t kFirstToolsFamily = 700;
inline constexpr std::uint32_t kFirstToolsSubFamilies[] = {0x40, 0x41};
inline constexpr std::uint32_t kSecondToolsFamily = 192;
inline constexpr std::uint32_t kSecondToolsSubFamily = 0x20;
// The sub-families of every other family (the word's sub-family shifted
// right by 4, or that of an eight-digit id).
inline constexpr std::uint32_t kToolsSubFamilies[] = {2, 5, 6};

// False without a target or identification. The two named families are
// logged at module log level 1 or more.
bool IsLumenToolsFamily(IHostTarget* target, const CpuRoles& roles);

}  // namespace TargetOperations
