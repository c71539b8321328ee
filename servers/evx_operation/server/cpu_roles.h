// The CPU ids that select special handling while servers are made, by role,
// read from the roles file: section [CpuRoles] of "evx_cpu_roles.ini" beside
// the library, or of the file QX_EVX_CPU_ROLES names. The values are the
// maker's part and family numbers in the host's CPU numbering; the installed
// file gives those of the simulated SoCs.
//
// Each key holds one number or a comma-separated list of a fixed length, in
// the C literal forms of uString::ToNumber ("0x" hexadecimal, a leading "0"
// octal, else decimal), each piece a whole number up to 0xFFFFFFFF. A role
// whose key is missing or bad (no such number, or a list of another length)
// matches nothing, with one error record naming it; a missing file gives no
// roles, with one error record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TargetOperations {

inline constexpr const char* kCpuRolesFile = "evx_cpu_roles.ini";
inline constexpr const char* kCpuRolesVariable = "QX_EVX_CPU_ROLES";
inline constexpr const char* kCpuRolesSection = "CpuRoles";

class CpuRoles {
public:
    // No roles: nothing matches.
    CpuRoles() = default;

    // The roles of the file at the path.
    static CpuRoles Read(const std::string& path);

    // Family number of the Arm-core debug family (bits 22 to 31 of an
    // identification word, or the first three digits of an eight-digit CPU
    // id).
    bool IsArmDebugFamily(std::int32_t family) const { return Has(armDebugFamily_, family); }
    // The family number; 0 when the role is missing.
    std::int32_t ArmDebugFamily() const { return armDebugFamily_.empty() ? 0 : armDebugFamily_.front(); }
    // One of the two normalised ids of the first SMP core pair.
    bool IsFirstSmpCpu(std::int32_t id) const { return Has(firstSmpCpuIds_, id); }
    // The normalised id of the SoC that has OCP watch-points.
    bool IsOcpSocCpu(std::int32_t id) const { return Has(ocpSocCpuId_, id); }
    // The hundred-block of the DSP CPU ids whose debug port may identify a
    // second silicon variant.
    bool IsGlacDspBlock(std::int32_t block) const { return Has(glacDspBlock_, block); }
    // One of the two CPU ids whose database depends on the megamodule type.
    bool IsHexmodCpu(std::int32_t id) const { return Has(hexmodCpuIds_, id); }
    // Core kind of a raw CPU id's hundred-block: 1 for the first of the
    // three blocks, 2 for the others, else 0.
    std::int32_t CoreKindOfBlock(std::int32_t block) const;
    // The debug-port identification (DP_ID shifted right by 2) of that
    // second variant.
    bool IsSecondVariantDpId(std::uint32_t value) const
    {
        return Has(secondVariantDpId_, static_cast<std::int32_t>(value));
    }

private:
    static bool Has(const std::vector<std::int32_t>& values, std::int32_t value);

    std::vector<std::int32_t> armDebugFamily_;
    std::vector<std::int32_t> firstSmpCpuIds_;
    std::vector<std::int32_t> ocpSocCpuId_;
    std::vector<std::int32_t> glacDspBlock_;
    std::vector<std::int32_t> hexmodCpuIds_;
    std::vector<std::int32_t> coreKindBlocks_;
    std::vector<std::int32_t> secondVariantDpId_;
};

// The roles of the process: the file is read on the first call.
const CpuRoles& InstalledCpuRoles();

}  // namespace TargetOperations
