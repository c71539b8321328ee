#include "arm_job_settings.h"

#include <stdexcept>

namespace EvxTrace {
namespace SocCommon {

namespace {

constexpr SettingCode_t kAccessModes[] = {{"Any", 3}, {"Privileged", 1}, {"User", 2}};
constexpr SettingCode_t kAccessTypes[] = {{"Write", 2}, {"Read", 1}, {"Any", 3}};
constexpr SettingCode_t kAccessWidths[] = {{"8 Bit", 8}, {"16 Bit", 16}, {"32 Bit", 32}};

template <size_t Size>
uint32_t CodeOf(const SettingCode_t (&table)[Size], const std::string& text, const char* error)
{
    return static_cast<uint32_t>(SettingCode<std::invalid_argument>(table, text, error));
}

}  // namespace

uint32_t ArmAccessMode(const std::string& text)
{
    return CodeOf(kAccessModes, text, "Internal error : invalid access_mode encoding");
}

uint32_t ArmAccessType(const std::string& text)
{
    return CodeOf(kAccessTypes, text, "Internal error : invalid access_type encoding");
}

uint32_t ArmAccessWidth(const std::string& text)
{
    return CodeOf(kAccessWidths, text, "Internal error : invalid access_size encoding");
}

}  // namespace SocCommon
}  // namespace EvxTrace
