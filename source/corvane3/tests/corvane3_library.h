// The platform library as the session binds it: loaded by name, its
// GetDevice found by name. The library stays loaded, as in the session: its
// platform object lives until the process ends.
#pragma once

#include <string>

#include "soc_testing/platform_devices.h"

namespace EvxTrace {
namespace Corvane3 {
namespace Testing {

using SocTesting::GetDevice_t;

// The export; null with the reason.
inline GetDevice_t BindGetDevice(std::string& error)
{
    return SocTesting::BindGetDevice("qx_evxt_corvane3", error);
}

}  // namespace Testing
}  // namespace Corvane3
}  // namespace EvxTrace
