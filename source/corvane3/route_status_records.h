// The status records that the platform's routes write at the same points of
// their lives: those of the SoC platforms (soc_route_status_records.h).
#pragma once

#include "soc_route_status_records.h"

namespace EvxTrace {
namespace Corvane3 {

using SocCommon::CalibrateRoute;
using SocCommon::FailWithRouteText;
using SocCommon::SetConnectedStatus;
using SocCommon::SetDisconnectedStatus;
using SocCommon::SetRecordingStatus;
using SocCommon::SetStoppedStatus;

}  // namespace Corvane3
}  // namespace EvxTrace
