/*
 * Ends a capture into the trace buffer router and turns what the router reports into the status
 * record. StopCapture and CheckRecordingStatus both act on a snapshot of the router's state and
 * take a new one after a stop, because the stop makes the first stale. Stopping the route and
 * re-applying the flush trigger come in as callbacks, so the route decides what they involve. The
 * word count found once capture is off is kept in words_.
 */
#include "trace_route_tbr_capture.h"

#include "platform_log.h"
#include "route_status_records.h"
#include "target_tbr.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

// A word is four bytes, so 256 words give "1024". The callers append what follows the number.
std::string BytesText(uint64_t words)
{
    return std::to_string(words * 4);
}

}  // namespace

bool TbrCaptureControl_t::StopCapture(TargetTbr_t& tbr, const ReapplyFlushTrigger& reapplyFlushTrigger,
                                      TraceStatus_t& record, std::string& error)
{
    TbrCaptureState_t state;
    if (!tbr.GetCaptureState(&state, error)) {
        return false;
    }
    // Stays true when capture was already off on entry: nothing is stopped, yet the result is
    // still recorded and the call succeeds.
    bool stopped = true;
    if (state.enabled) {
        if (reapplyFlushTrigger) {
            // Without a stopped formatter the trigger is left alone and only a log entry is made;
            // the stop below goes ahead either way.
            if (state.formatter_stopped) {
                reapplyFlushTrigger();
            } else {
                PLATFORM_LOG(PLATFORM_LOG_ERROR, texts_.logFunction,
                             "%s flushin trigger failed to stop formatter. Check cross triggering configuration.",
                             texts_.routeName);
            }
        }
        stopped = tbr.StopCapture(error);
        // A failed stop keeps its own text.
        std::string stateError;
        if (!tbr.GetCaptureState(&state, stateError)) {
            if (stopped) {
                error = stateError;
            }
            return false;
        }
    }
    // If the router still reports capture as enabled, record and words_ keep their earlier values.
    if (!state.enabled) {
        words_ = state.words_available;
        const std::string text =
            words_ > 0 ? BytesText(words_) + texts_.stoppedBytesSuffix : std::string("No data available");
        SetStoppedStatus(record, kStopReasonStopped, "Receiver stopped due to End All Trace: " + text, words_ > 0);
    }
    return stopped;
}

void TbrCaptureControl_t::CheckRecordingStatus(TargetTbr_t& tbr, const ReapplyFlushTrigger& reapplyFlushTrigger,
                                               const StopRoute& stopRoute, TraceStatus_t& record)
{
    TbrCaptureState_t state;
    std::string error;
    if (!tbr.GetCaptureState(&state, error)) {
        return;
    }
    // The second read lets the branches below see the stopped router and replace the record of the
    // stop with the actual reason.
    if (state.enabled && state.full) {
        stopRoute(record, error);
        if (!tbr.GetCaptureState(&state, error)) {
            return;
        }
    }
    if (state.enabled) {
        if (state.wrapped) {
            record.text = "Recording trace data - buffer has wrapped";
            record.bufferWrapped = true;
        } else {
            record.progress += 5;
            // From 99 the sum is 104, which falls back to 99, so a long recording stays there from
            // poll to poll.
            if (record.progress > 100) {
                record.progress = 99;
            }
        }
    } else if (state.triggered) {
        // Tested before full, so a router that has both triggered and filled up reports the
        // trigger.
        RecordStop(state, kStopReasonStopped, "Receiver stopped due to Trace Trigger", record);
    } else if (state.full) {
        RecordStop(state, texts_.fullStopReason, "Receiver stopped due to Buffer Full", record);
    } else {
        RecordStop(state, kStopReasonEndAllTrace, "Receiver stopped due to End All Trace", record);
    }

    if (texts_.stopsOnCoreHalt && state.enabled && state.formatter_stopped && reapplyFlushTrigger) {
        reapplyFlushTrigger();
        record.subCode = kStopReasonEndAllTrace;
        record.text = "Receiver stopped due to core halt.";
        // A stop that ends capture writes its own record over this one.
        stopRoute(record, error);
    }
}

void TbrCaptureControl_t::RecordStop(const TbrCaptureState_t& state, int32_t stopReason, const char* reason,
                                     TraceStatus_t& record)
{
    words_ = state.words_available;
    const std::string bytes =
        words_ > 0 ? ": " + BytesText(words_) + " bytes of data available" : std::string(": No data available");
    SetStoppedStatus(record, stopReason, reason + bytes, words_ > 0);
}

}  // namespace Corvane3
}  // namespace EvxTrace
