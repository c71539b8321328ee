/*
 * Stops a trace capture in the TBR and turns the TBR's state flags into a status record. Both
 * public paths read the capture state first and give up with the record untouched if that read
 * fails. The texts_ table selects the wording and the optional steps, such as the flush before a
 * stop. Polling can itself end a capture through the stopRoute callback, and words_ keeps the
 * available count last seen when capture had ended.
 */
#include "soc_tbr_capture.h"

#include "platform_log.h"
#include "soc_route_status_records.h"
#include "soc_target_tbr.h"

namespace EvxTrace {
namespace SocCommon {

bool TbrCaptureControl_t::StopCapture(TargetTbr_t& tbr, const ReapplyFlushTrigger& reapplyFlushTrigger,
                                      TraceStatus_t& record, std::string& error)
{
    TbrCaptureState_t state;
    if (!tbr.GetCaptureState(&state, error)) {
        return false;
    }
    bool stopped = true;
    // A TBR that is already disabled skips all the stop steps; its ended status is still recorded
    // below and the call returns true.
    if (state.enabled) {
        if (reapplyFlushTrigger) {
            if (state.formatter_stopped) {
                reapplyFlushTrigger();
            } else {
                PLATFORM_LOG(PLATFORM_LOG_ERROR, texts_.logFunction,
                             "%s flushin trigger failed to stop formatter. Check cross triggering configuration.",
                             texts_.routeName);
            }
        }
        // Capture stops also when the flush fails; the first failure keeps
        // its text.
        if (texts_.flushesBeforeStop) {
            stopped = tbr.FlushCapture(error);
        }
        std::string stopError;
        if (!tbr.StopCapture(stopError)) {
            if (stopped) {
                error = stopError;
            }
            stopped = false;
        }
        std::string stateError;
        // The first state was read while capture ran, so the word count and the enabled flag must
        // be read again after the stop.
        if (!tbr.GetCaptureState(&state, stateError)) {
            if (stopped) {
                error = stateError;
            }
            return false;
        }
    }
    // Tested on the fresh state, not on stopped: if the flush failed but the TBR did stop, the
    // record shows an ended capture while the call returns false.
    if (!state.enabled) {
        words_ = state.words_available;
        SetCaptureEndedStatus(record, texts_.stoppedReason, texts_.stoppedLead, words_, texts_.stoppedBytesSuffix);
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
    // Without pollReadsStopCause the triggered and full flags are ignored, and a disabled TBR gets
    // the same stop reason whatever ended it.
    if (!texts_.pollReadsStopCause) {
        if (state.enabled) {
            AdvanceCaptureProgress(record);
        } else {
            words_ = state.words_available;
            SetCaptureEndedStatus(record, kStopReasonStopped, kEndAllTraceLead, words_, texts_.stoppedBytesSuffix);
        }
        return;
    }
    // A full buffer on a running TBR is stopped from here. The second read lets the same poll
    // report the result: once disabled, the state falls through to the triggered or full case
    // below.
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
            AdvanceCaptureProgress(record);
        }
    } else if (state.triggered) {
        // Triggered is tested before full, so a capture with both flags set is reported as a
        // trigger stop.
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
    SetCaptureEndedStatus(record, stopReason, std::string(reason) + ": ", words_, " bytes of data available");
}

}  // namespace SocCommon
}  // namespace EvxTrace
