// What the Arm core targets' settings readers share: tables from a setting's
// texts to the codes the driver's records take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace EvxTrace {
namespace Corvane3 {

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

}  // namespace Corvane3
}  // namespace EvxTrace
