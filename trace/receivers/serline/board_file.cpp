#include "board_file.h"

#include <cstring>

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

bool IsBoardBlank(char c)
{
    return c == ' ' || c == '\t';
}

const char* SkipBoardBlanks(const char* text)
{
    while (IsBoardBlank(*text)) {
        ++text;
    }
    return text;
}

bool StartsWith(const char* text, const std::string& prefix)
{
    return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

std::string BoardSettingValue(const char* line)
{
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr) {
        return {};
    }
    const char* value = equals + 1;
    while (IsBoardBlank(*value) || *value == '"') {
        ++value;
    }
    return std::string(value, std::strcspn(value, " \t\n\""));
}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
