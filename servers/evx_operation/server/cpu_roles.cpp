/*
 * Loads lists of CPU numbers from an ini section and answers membership questions about them. The
 * first call of InstalledCpuRoles finds the file, Read fills one list per key through Role and
 * Numbers, and later calls return the same object. A key that fails leaves its own list empty and
 * the others untouched, so its test is simply false.
 */
#include "cpu_roles.h"

#include <algorithm>
#include <optional>

#include "platform/dynamic_library.h"
#include "uConfig.h"
#include "uEnvironment.h"
#include "uLogManager.h"
#include "uString.h"

namespace TargetOperations {

namespace {

// The numbers of the value, when there are exactly that many good ones.
std::optional<std::vector<std::int32_t>> Numbers(const std::string& value, std::size_t count)
{
    std::vector<std::string> pieces;
    QX_KEL::uString::Split(pieces, value.c_str(), ",");
    if (pieces.size() != count) {
        return std::nullopt;
    }
    std::vector<std::int32_t> numbers;
    for (const std::string& piece : pieces) {
        const std::optional<std::uint32_t> number = QX_KEL::uString::ToWholeNumber<std::uint32_t>(piece.c_str(), 0);
        if (!number) {
            return std::nullopt;
        }
        // Numbers above 0x7FFFFFFF turn negative here, 0xFFFFFFFF into -1. IsSecondVariantDpId
        // casts its argument the same way, so such values still compare equal.
        numbers.push_back(static_cast<std::int32_t>(*number));
    }
    return numbers;
}

// The role's numbers; none, logged, when its key is missing or bad.
std::vector<std::int32_t> Role(const QX_KEL::uConfig& file, const std::string& path, const char* key,
                               std::size_t count)
{
    std::optional<std::vector<std::int32_t>> numbers;
    try {
        numbers = Numbers(file.GetVariable(key, kCpuRolesSection).value, count);
    } catch (const QX_KEL::uConfig::name_error&) {
    }
    // A missing key and a list of the wrong length both arrive here as no value, so one record
    // covers both.
    if (!numbers) {
        QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError,
                                                  "EVXOperationServer: CPU role %s is missing or bad in %s", key,
                                                  path.c_str());
        return {};
    }
    return *numbers;
}

std::string RolesFilePath()
{
    const std::string named = QX_KEL::uEnvironment::GetVariable(kCpuRolesVariable);
    if (!named.empty()) {
        return named;
    }
    // Beside the library; nowhere when its file cannot be told.
    std::string path = Platform::ModulePathOf(reinterpret_cast<const void*>(&InstalledCpuRoles));
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    // Keeps the slash: "/opt/evx/server.so" becomes "/opt/evx/" before the file name is added.
    path.erase(slash + 1);
    return path + kCpuRolesFile;
}

}  // namespace

CpuRoles CpuRoles::Read(const std::string& path)
{
    QX_KEL::uConfig file;
    file.SetPath(path.c_str());
    try {
        file.Read();
    } catch (const QX_KEL::uConfig::error&) {
        QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError,
                                                  "EVXOperationServer: CPU role file %s not found", path.c_str());
        return CpuRoles();
    }
    CpuRoles roles;
    roles.armDebugFamily_ = Role(file, path, "ARM_DEBUG_FAMILY", 1);
    roles.firstSmpCpuIds_ = Role(file, path, "FIRST_SMP_CPU_IDS", 2);
    roles.ocpSocCpuId_ = Role(file, path, "OCP_SOC_CPU_ID", 1);
    roles.glacDspBlock_ = Role(file, path, "GLAC_DSP_BLOCK", 1);
    roles.hexmodCpuIds_ = Role(file, path, "HEXMOD_CPU_IDS", 2);
    roles.coreKindBlocks_ = Role(file, path, "CORE_KIND_BLOCKS", 3);
    roles.secondVariantDpId_ = Role(file, path, "SECOND_VARIANT_DP_ID", 1);
    return roles;
}

std::int32_t CpuRoles::CoreKindOfBlock(std::int32_t block) const
{
    // The list is empty or holds exactly three blocks, since Read asks for that count. With
    // 51,52,53 block 51 gives 1, block 53 gives 2 and block 60 gives 0.
    const auto found = std::find(coreKindBlocks_.begin(), coreKindBlocks_.end(), block);
    if (found == coreKindBlocks_.end()) {
        return 0;
    }
    return found == coreKindBlocks_.begin() ? 1 : 2;
}

bool CpuRoles::Has(const std::vector<std::int32_t>& values, std::int32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

const CpuRoles& InstalledCpuRoles()
{
    // Made once and never deleted, so the reference stays valid even while other statics are
    // destroyed at exit. A change of the variable or the file after the first call has no effect.
    static const CpuRoles& roles = *new CpuRoles(CpuRoles::Read(RolesFilePath()));
    return roles;
}

}  // namespace TargetOperations
