// The status records that the routes of the SoC platforms write at the same
// points of their lives, whatever their sink: connected, recording, stopped
// (with the texts of the end of capture and the stop reasons, the record's
// sub-code), disconnected, the progress of a running capture, and the one
// calibration step of a route that needs none.
#pragma once

#include <cstdint>
#include <string>

#include "trace_status.h"

namespace EvxTrace {
namespace SocCommon {

// Why capture stopped.
constexpr int32_t kStopReasonUserRequest = 2;
// Stopped by the route's stop sequence or by a trigger.
constexpr int32_t kStopReasonStopped = 3;
constexpr int32_t kStopReasonEndAllTrace = 5;
constexpr int32_t kStopReasonBufferFull = 6;

// The leads of the stop texts, and the suffix of the byte count that most
// routes write after them.
constexpr const char* kEndAllTraceLead = "Receiver stopped due to End All Trace: ";
constexpr const char* kUserRequestLead = "Receiver stopped due to User Request: ";
constexpr const char* kBytesAvailableSuffix = ": bytes of data available";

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

// The record of a capture that ended for the reason, with words left in the
// buffer: the text is the lead, then their bytes (4 a word) and the suffix,
// or the lead and "No data available"; data is available when there are
// words.
void SetCaptureEndedStatus(TraceStatus_t& record, int32_t stopReason, const std::string& lead, uint64_t words,
                           const std::string& bytesSuffix);

// A running capture polled again: 5 percent more, 99 once past 100.
inline void AdvanceCaptureProgress(TraceStatus_t& record)
{
    record.progress += 5;
    if (record.progress > 100) {
        record.progress = 99;
    }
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

}  // namespace SocCommon
}  // namespace EvxTrace
