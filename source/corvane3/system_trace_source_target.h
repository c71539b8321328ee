// The system-trace source targets of the SoC platforms
// (soc_system_trace_source.h) under the names the third-generation targets
// use.
#pragma once

#include "soc_system_trace_source.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

using SocCommon::SystemTraceSourceRow_t;
using SocCommon::SystemTraceSourceTarget_t;

}  // namespace Corvane3
}  // namespace EvxTrace
