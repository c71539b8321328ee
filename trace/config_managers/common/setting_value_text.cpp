#include "setting_value_text.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Qx {
namespace Kel {
namespace Trace {

std::int32_t IntegerText(const std::string& text)
{
    // strtoll saturates beyond its own range, so clamping its result is enough.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t NumberText(const std::string& text)
{
    const double value = std::strtod(text.c_str(), nullptr);
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // The conversion truncates toward zero.
    return static_cast<std::int32_t>(value);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
