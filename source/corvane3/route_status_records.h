// The status records that the platform's routes write at the same points of
// their lives, whatever their sink: connected, recording, stopped,
// disconnected, and the one calibration step of a route that needs none.
#pragma once

#include <cstdint>
#include <string>

#include "trace_status.h"

namespace EvxTrace {
namespace Corvane3 {

// Ready to start: nothing to calibrate, no capture, no data.
inline void SetConnectedStatus(TraceStatus_t& record)
{
    record.code = TraceStatusCode::Connected;
    record.subCode = 0;
    record.text = "Trace Connected";
    record.calibrationRequired = false;
    record.calibrationPending = false;
    record.canStart = true;
    record.idle = true;
    record.canStop = false;
    record.dataAvailable = false;
    record.progress = -1;
}

// Capture running; only a stop is possible.
inline void SetRecordingStatus(TraceStatus_t& record)
{
    record.code = TraceStatusCode::Recording;
    record.subCode = 0;
    record.calibrationRequired = false;
    record.calibrationPending = false;
    record.canStart = false;
    record.idle = false;
    record.canStop = true;
    record.dataAvailable = false;
    record.progress = 0;
}

// Capture ended for the reason; the flags of a connected route, with data
// when any was captured.
inline void SetStoppedStatus(TraceStatus_t& record, int32_t stopReason, const std::string& text, bool hasData)
{
    SetConnectedStatus(record);
    record.code = TraceStatusCode::Stopped;
    record.subCode = stopReason;
    record.text = text;
    record.dataAvailable = hasData;
}

// Nothing connected: whatever a stop, a recording or a calibration left in
// the record goes with the path, and no start is possible.
inline void SetDisconnectedStatus(TraceStatus_t& record)
{
    SetConnectedStatus(record);
    record.code = TraceStatusCode::Disconnected;
    record.text = "Trace Disconnected";
    record.canStart = false;
    record.idle = false;
}

// A step that fails with the route's own text: the text becomes the error,
// and so the route's error status; the cell's reason is logged under the
// step's function. False.
bool FailWithRouteText(const char* function, const std::string& text, const std::string& reason,
                       std::string& error);

// The calibration of a route that needs none: done at once, so that the
// route is never asked again.
inline bool CalibrateRoute(TraceStatus_t& record)
{
    record.code = TraceStatusCode::Stopped;
    record.calibrationPending = false;
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
