// What the channel driver's sources share: the component name that begins
// each of its records, the module's trace log, the driver's failures and the
// probe kind whose firmware it checks.
#pragma once

#include <cstdint>
#include <string>

#include "lumenToolsError.h"
#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {
namespace DriverInternal {

inline constexpr const char* kComponent = "SerlineRcvr_ChannelDriver";
// The mid-range probe family.
inline constexpr uint32_t kMidRangeProbe = 0;

inline QX_KEL::uLogManager& Log()
{
    return QX_KEL::uLogManager::Instance();
}

// Throws the text as lumenToolsError with severity Error.
[[noreturn]] inline void Fail(const std::string& text)
{
    throw Lumen::lumenToolsError(text, Lumen::lumenToolsError::Error);
}

}  // namespace DriverInternal
}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
