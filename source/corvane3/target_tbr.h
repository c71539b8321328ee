// The target of a trace buffer router (DebugCellTbr_n): the router of the
// SoC platforms (soc_target_tbr.h) under the third-generation row, whose
// flush input follows the cross trigger that the routes connect to it
// (SetCrossTriggerConnected), and which reports the platform's router
// processor id without an adapter.
#pragma once

#include <string>

#include "soc_target_tbr.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

using SocCommon::TbrCaptureState_t;
using SocCommon::TbrTraceSettings_t;

class TargetTbr_t final : public SocCommon::TargetTbr_t {
public:
    TargetTbr_t(Corvane3Device_t* device, const std::string& name);
};

}  // namespace Corvane3
}  // namespace EvxTrace
