/*
 * Supplies the steps that system-trace routes into the router have in common, for derived routes
 * to call from their own _Connect and ReleasePath. ConnectFlushTriggerAndRouter closes a
 * connection and ReleaseRouter closes a disconnection. Both need tbr_, and the attribute and
 * decoder steps need the source's faces, so SetRouter and SetSystemSource must have run first.
 */
#include "trace_route_system_tbr.h"

#include "corvane3_device.h"
#include "platform_log.h"
#include "target_tbr.h"
#include "trace_faces.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane3 {

TraceRouteSystemTbr_t::TraceRouteSystemTbr_t(Corvane3Device_t* device, const std::string& cpuName,
                                             const TbrStopTexts_t& stopTexts)
    : TraceRouteTbr_t(device, cpuName, stopTexts)
{
}

TargetBase_t* TraceRouteSystemTbr_t::FindConnectedTarget(int32_t targetType, std::string& error)
{
    return soc_.GetConnectedTarget(cpuName, targetType, error);
}

bool TraceRouteSystemTbr_t::ConnectFlushTriggerAndRouter(const std::string& flushSourceName, RouteUndoList_t& undo,
                                                         std::string& error)
{
    if (flushSourceName != "none") {
        // An empty name (no job named a source) finds nothing either.
        std::string lookupError;
        // lookupError is dropped, so an unknown name connects without a trigger; only a refusal
        // from Configure fails here. Should the router then refuse, the trigger stays set until
        // the caller's undo list removes it.
        auto* flushSource = dynamic_cast<XTrigger_t*>(soc_.GetTarget(flushSourceName, lookupError));
        if (flushSource != nullptr && !flushTrigger_.Configure(soc_, *flushSource, *tbr_, undo, error)) {
            return false;
        }
    }
    return tbr_->ConnectTrace(error);
}

void TraceRouteSystemTbr_t::DisconnectCell(const char* function, TargetBase_t& cell)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function, "Disconnecting trace for %s", cell.Name().c_str());
    cell.DisconnectTrace();
}

void TraceRouteSystemTbr_t::ReleaseRouter(const char* function, uint32_t atid)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function, "Releasing ATID %d", static_cast<int>(atid));
    tbr_->ReleaseAtid(atid);
    DisconnectCell(function, *tbr_);
    flushTrigger_.Remove(soc_, *tbr_);
}

bool TraceRouteSystemTbr_t::_RefreshTraceProperties(TargetOperations::IProperty* property)
{
    tbr_->RefreshTraceProperties(property);
    return true;
}

bool TraceRouteSystemTbr_t::_Reset(TraceStatus_t&, bool, std::string& error)
{
    return tbr_->ResetCapture(false, error);
}

bool TraceRouteSystemTbr_t::_SetConfiguration(const std::string&, std::string&)
{
    return true;
}

bool TraceRouteSystemTbr_t::_SaveConfiguration(const std::string&, std::string&)
{
    return true;
}

bool TraceRouteSystemTbr_t::_SetTraceAttribute(const std::string& name, const std::string& value,
                                               std::string& error)
{
    // The router is asked first, and a name it accepts never reaches the source. When both refuse,
    // their texts are replaced by the one below.
    if (tbr_->SetTraceAttribute(name, value, error) || sourceConfig_->SetTraceAttribute(name, value, error)) {
        return true;
    }
    error = "Unknown or read only attribute";
    return false;
}

bool TraceRouteSystemTbr_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat,
                                                     std::string& decoderName, std::string&)
{
    // Set before the source is asked, so it is 2 even when the source answers false.
    dataFormat = 2;
    return sourceTrace_->GetDecoderInfo(dataType, decoderName);
}

}  // namespace Corvane3
}  // namespace EvxTrace
