/*
 * Carries the router's half of a capture for routes that supply their own path. Stopping and
 * status polling go through capture_, which is handed the result of flushTrigger_.Reapply; a poll
 * that ends the capture comes back through the route's _Disable. SetRouter must have run before
 * these steps, as they dereference tbr_.
 */
#include "trace_route_tbr.h"

#include "corvane3_device.h"
#include "route_status_records.h"
#include "target_tbr.h"

namespace EvxTrace {
namespace Corvane3 {

// The base is built before soc_, so a null device has to throw there, ahead of the dereference.
TraceRouteTbr_t::TraceRouteTbr_t(Corvane3Device_t* device, const std::string& cpuName,
                                 const TbrStopTexts_t& stopTexts)
    : TraceRouteBase_t(device, cpuName, "ETB"), soc_(*device), capture_(stopTexts)
{
}

void TraceRouteTbr_t::SetRouter(TargetTbr_t* tbr)
{
    tbr_ = tbr;
    sink = tbr;
}

void TraceRouteTbr_t::_Disconnect(TraceStatus_t& record)
{
    ReleasePath();
    SetDisconnectedStatus(record);
}

bool TraceRouteTbr_t::StopCapture(TraceStatus_t& record, std::string& error)
{
    return capture_.StopCapture(*tbr_, flushTrigger_.Reapply(soc_, *tbr_), record, error);
}

bool TraceRouteTbr_t::_ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                                uint64_t& samplesRead, std::string& error)
{
    return tbr_->ReadData(firstSample, sampleCount, buffer, &samplesRead, error);
}

void TraceRouteTbr_t::_CheckRecordingStatus(TraceStatus_t& record)
{
    capture_.CheckRecordingStatus(
        *tbr_, flushTrigger_.Reapply(soc_, *tbr_),
        [this](TraceStatus_t& stopRecord, std::string& error) { return _Disable(stopRecord, error); }, record);
}

bool TraceRouteTbr_t::_Calibrate(TraceStatus_t& record, std::string&)
{
    return CalibrateRoute(record);
}

bool TraceRouteTbr_t::_Initialize(std::string&)
{
    return true;
}

uint64_t TraceRouteTbr_t::_DataAvailable()
{
    return capture_.SamplesAvailable();
}

}  // namespace Corvane3
}  // namespace EvxTrace
