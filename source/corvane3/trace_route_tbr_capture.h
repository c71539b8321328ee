// The end of capture of the platform's routes into the trace buffer router:
// that of the SoC platforms (soc_tbr_capture.h), with its stop reasons.
#pragma once

#include "soc_tbr_capture.h"

namespace EvxTrace {
namespace Corvane3 {

using SocCommon::kStopReasonBufferFull;
using SocCommon::kStopReasonEndAllTrace;
using SocCommon::kStopReasonStopped;
using SocCommon::TbrCaptureControl_t;
using SocCommon::TbrStopTexts_t;

}  // namespace Corvane3
}  // namespace EvxTrace
