// What the Arm core targets' settings readers share: tables from a setting's
// texts to the codes the driver's records take, and the decoders of the
// breakpoint and watchpoint settings the Armv7 cores (Cortex-R5F,
// Cortex-A15) read alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace EvxTrace {
namespace SocCommon {

struct SettingCode_t {
    const char* text;
    int32_t code;
};

// The code of the row whose text is the setting's; throws Error with the
// error text when no row has it.
template <typename Error, size_t Size>
int32_t SettingCode(const SettingCode_t (&table)[Size], const std::string& text, const std::string& error)
{
    for (const SettingCode_t& row : table) {
        if (text == row.text) {
            return row.code;
        }
    }
    throw Error(error);
}

// The Armv7 debug fields of "Access Mode" (privilege: "Any" 3, "Privileged"
// 1, "User" 2), "Memory" (load/store: "Write" 2, "Read" 1, "Any" 3) and
// "Access Width" ("8 Bit", "16 Bit", "32 Bit": the bits). Any other text
// throws std::invalid_argument "Internal error : invalid access_mode
// encoding" (access_type, access_size).
uint32_t ArmAccessMode(const std::string& text);
uint32_t ArmAccessType(const std::string& text);
uint32_t ArmAccessWidth(const std::string& text);

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::SettingCode;
using SocCommon::SettingCode_t;
}  // namespace Corvane3

}  // namespace EvxTrace
