// How the platform's routes are made and run a step on their settings file:
// the helpers of the SoC platforms (soc_route_construction.h).
#pragma once

#include "soc_route_construction.h"

namespace EvxTrace {
namespace Corvane3 {

using SocCommon::ConstructRoute;
using SocCommon::FindComponent;
using SocCommon::RequireTarget;
using SocCommon::RunSettingsStep;

}  // namespace Corvane3
}  // namespace EvxTrace
