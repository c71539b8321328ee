// What the routes into the on-chip trace buffer router ("ETB") share beyond
// the route base: the router as their sink and receiver, its end of capture
// (the router's part of the stop, the status poll, the samples of the last
// stop), the flush trigger from a core, and the steps that only the router
// answers. A route gives its stop texts, finds the router in its
// constructor (SetRouter) and fills in its own path (ReleasePath among
// its steps).
#pragma once

#include <cstdint>
#include <string>

#include "tbr_flush_trigger.h"
#include "trace_route_base.h"
#include "trace_route_tbr_capture.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;
class TargetTbr_t;

class TraceRouteTbr_t : public TraceRouteBase_t {
protected:
    // Throws std::runtime_error "NULL device" without a device.
    TraceRouteTbr_t(Corvane3Device_t* device, const std::string& cpuName, const TbrStopTexts_t& stopTexts);

    // The route's ReleasePath, then the record of a disconnected route.
    void _Disconnect(TraceStatus_t& record) final;
    // The router's samples.
    bool _ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                   std::string& error) override;
    // The router's capture state; a full buffer or a core halt stops the
    // route through its own _Disable.
    void _CheckRecordingStatus(TraceStatus_t& record) override;
    // Nothing to calibrate or prepare.
    bool _Calibrate(TraceStatus_t& record, std::string& error) override;
    bool _Initialize(std::string& error) override;
    // The 64-bit samples captured at the last stop.
    uint64_t _DataAvailable() override;

    // Gives back what the route's _Connect took: the ATB id, the cells and
    // the flush trigger.
    virtual void ReleasePath() = 0;
    // The router, also the base's sink; set once by the constructor.
    void SetRouter(TargetTbr_t* tbr);
    // The router's part of _Disable: re-arm the flush trigger or log the
    // route's flush-in line, stop capture, record the stop.
    bool StopCapture(TraceStatus_t& record, std::string& error);

    Corvane3Device_t& soc_;
    TargetTbr_t* tbr_ = nullptr;
    TbrFlushTrigger_t flushTrigger_;

private:
    TbrCaptureControl_t capture_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
