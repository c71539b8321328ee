// The end of capture of the routes into a trace buffer router, shared by
// every such route of the SoC platforms: the router's part of the stop
// sequence and the status poll, which reads the router's capture state and
// says why capture stopped. Each route owns one, with its own texts and stop
// reasons, and keeps the words captured at the last stop in it.
//
// The route keeps its flush cross-trigger, where it has one, and its own
// stop steps; it hands in what re-arms the trigger (nothing when the route
// has none) and, for the poll, its whole stop step. Called with the route
// mutex held.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "soc_route_status_records.h"
#include "trace_status.h"

namespace EvxTrace {
namespace SocCommon {

struct TbrCaptureState_t;
class TargetTbr_t;

// How one route speaks of the end of capture. The fields after the first
// five default to what the third generation's routes do.
struct TbrStopTexts_t {
    // The route's qualified stop step, the function of its log records.
    const char* logFunction;
    // Begins the level-1 line logged when the flush trigger did not stop
    // the formatter ("AGGR_TBR").
    const char* routeName;
    // The stop reason of a full buffer seen by the poll.
    int32_t fullStopReason;
    // Follows the byte count when the stop sequence ends capture.
    const char* stoppedBytesSuffix;
    // Whether the poll stops the capture of a halted core: a formatter
    // stopped by the flush trigger while the router still captures.
    bool stopsOnCoreHalt;
    // The stop reason and the lead of the text when the stop sequence ends
    // capture.
    int32_t stoppedReason = kStopReasonStopped;
    const char* stoppedLead = kEndAllTraceLead;
    // Whether the stop sequence flushes the router before it stops capture.
    bool flushesBeforeStop = false;
    // Whether the poll tells a full buffer, a wrap, a trigger and the end of
    // all trace apart. Else it only moves the progress on while the router
    // captures and records every stop it finds as the end of all trace
    // (reason 3, the End All Trace lead, the bytes with the suffix).
    bool pollReadsStopCause = true;
};

class TbrCaptureControl_t {
public:
    // Re-arms the route's flush trigger; empty when the route has none.
    using ReapplyFlushTrigger = std::function<void()>;
    // The route's whole stop step (_Disable).
    using StopRoute = std::function<bool(TraceStatus_t& record, std::string& error)>;

    explicit TbrCaptureControl_t(const TbrStopTexts_t& texts) : texts_(texts) {}

    // The router's part of the stop sequence. While the router captures, a
    // formatter stopped by the flush trigger gets the trigger re-armed and a
    // running one is logged; then capture is flushed (where the route says
    // so) and stops. When the router then shows capture stopped, the record
    // says so (code 7, the route's reason and lead with the bytes captured)
    // and the words are kept. False with the router's text when its state
    // cannot be read or it cannot flush or stop; a failed flush still stops.
    bool StopCapture(TargetTbr_t& tbr, const ReapplyFlushTrigger& reapplyFlushTrigger, TraceStatus_t& record,
                     std::string& error);

    // The status poll while recording: a full buffer is stopped through the
    // route's stop step; a running capture shows its wrap or moves the
    // progress on; a stopped one gets its reason (trigger 3, full as the
    // route says, else 5) and its bytes. A route that stops on core halt
    // stops a capture whose formatter the flush trigger stopped. A route
    // whose poll reads no stop cause sees only running and stopped. Nothing
    // changes when the router's state cannot be read.
    void CheckRecordingStatus(TargetTbr_t& tbr, const ReapplyFlushTrigger& reapplyFlushTrigger,
                              const StopRoute& stopRoute, TraceStatus_t& record);

    // The words captured at the last stop as 64-bit samples, rounded up.
    uint64_t SamplesAvailable() const { return (words_ + 1) / 2; }

private:
    // The end-of-capture record: the reason, the text with ": " and the
    // bytes or "No data available"; the words are kept.
    void RecordStop(const TbrCaptureState_t& state, int32_t stopReason, const char* reason, TraceStatus_t& record);

    const TbrStopTexts_t texts_;
    uint64_t words_ = 0;
};

}  // namespace SocCommon
}  // namespace EvxTrace
