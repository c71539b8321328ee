// The decoder tests read the test program's trace-side log through the shared
// capture.
#pragma once

#include "trace_log_testing/trace_log_capture.h"

namespace DecoderTesting {

using QxTesting::TraceLogCapture;

}  // namespace DecoderTesting
