// How an event-trace job names a system-trace source (soc_system_trace_job.h),
// under the names the third-generation targets use.
#pragma once

#include "soc_system_trace_job.h"

namespace EvxTrace {
namespace Corvane3 {

using SocCommon::ForEachNamedSystemTraceSource;
using SocCommon::kSystemTraceSourceNameProperty;

}  // namespace Corvane3
}  // namespace EvxTrace
