/*
 * Carries out the steps that do not depend on which cells lie between source and buffer.
 * TraceRouteEtb_t hands settings, properties and attributes to the CPU target and the sink;
 * TbrEtbRoute_t adds the router's ATB id and its capture. A derived constructor must call SetPath
 * before any step runs, as the target pointers start out null and are not checked. A capture then
 * runs from TakeAtid through _Enable to _Disable, called by the user or by the poll, with capture_
 * shared by stop, poll and sample count.
 */
#include "trace_route_etb.h"

#include "cell_targets.h"
#include "corvane2_device.h"
#include "soc_route_construction.h"
#include "soc_route_status_records.h"
#include "soc_route_undo_list.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

// The data-source kind of a router's data.
constexpr int32_t kRouterDataFormat = 2;

}  // namespace

// The base constructor runs before soc_ is bound, so its exception for a null device comes before
// the pointer is dereferenced.
TraceRouteEtb_t::TraceRouteEtb_t(Corvane2Device_t* device, const std::string& cpuName, int32_t dataFormat)
    : TraceRouteBase_t(device, cpuName, "ETB"), soc_(*device), dataFormat_(dataFormat)
{
}

bool TraceRouteEtb_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    cpuConfig_->AddTraceProperties(property);
    sinkConfig_->AddTraceProperties(property);
    return true;
}

bool TraceRouteEtb_t::_RefreshTraceProperties(TargetOperations::IProperty* property)
{
    cpuConfig_->RefreshTraceProperties(property);
    sinkConfig_->RefreshTraceProperties(property);
    return true;
}

bool TraceRouteEtb_t::_SetConfiguration(const std::string& settingsPath, std::string& error)
{
    return SocCommon::ReadRouteSettings(settingsPath, {cpuConfig_, sinkConfig_}, error);
}

bool TraceRouteEtb_t::_SaveConfiguration(const std::string& settingsPath, std::string& error)
{
    return SocCommon::WriteRouteSettings(settingsPath, {cpuConfig_, sinkConfig_}, error);
}

bool TraceRouteEtb_t::_Calibrate(TraceStatus_t& record, std::string&)
{
    return SocCommon::CalibrateRoute(record);
}

bool TraceRouteEtb_t::_Initialize(std::string&)
{
    return true;
}

bool TraceRouteEtb_t::_GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                         std::string& error)
{
    // The first to know the name answers, so a sink attribute hides one of the same name in the
    // CPU target. Go by the result and not by error, which may still hold the sink's text when the
    // CPU target has answered.
    if (sinkConfig_->GetTraceAttribute(name, value, valueType, error) ||
        cpuConfig_->GetTraceAttribute(name, value, valueType, error) || RouteAttribute(name, value)) {
        return true;
    }
    error = "Unknown attribute";
    return false;
}

bool TraceRouteEtb_t::RouteAttribute(const std::string&, std::string&)
{
    return false;
}

bool TraceRouteEtb_t::_SetTraceAttribute(const std::string& name, const std::string& value, std::string& error)
{
    if (sinkConfig_->SetTraceAttribute(name, value, error) || cpuConfig_->SetTraceAttribute(name, value, error)) {
        return true;
    }
    // Replaces whatever reason the targets gave, so an unknown name and a refused value end in the
    // same text.
    error = "Unknown or read only attribute";
    return false;
}

bool TraceRouteEtb_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                               std::string&)
{
    // Set before the CPU target is asked, so the format is filled in even when the decoder
    // information fails.
    dataFormat = dataFormat_;
    return cpuTrace_->GetDecoderInfo(dataType, decoderName);
}

// row_ is a reference, so the row must outlive the route. The routes pass a constant of namespace
// scope; a temporary would dangle.
TbrEtbRoute_t::TbrEtbRoute_t(Corvane2Device_t* device, const std::string& cpuName, const TbrEtbRow_t& row)
    : TraceRouteEtb_t(device, cpuName, kRouterDataFormat), row_(row), capture_(row.stopTexts)
{
}

bool TbrEtbRoute_t::TakeAtid(SocCommon::RouteUndoList_t& undo, std::string& error)
{
    if (!tbr_->AllocateAtid(&atid_, error)) {
        return false;
    }
    // Added only after the allocation succeeded, so a refused id is never released. The lambda
    // holds this and reads atid_ when it runs, so the list must not outlive the route.
    undo.Add([this] { ReleaseAtid(); });
    cpuTrace_->SetAtid(atid_);
    return true;
}

void TbrEtbRoute_t::ReleaseAtid()
{
    tbr_->ReleaseAtid(atid_);
}

bool TbrEtbRoute_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    std::string reason;
    // The router starts first, so that it is already capturing when the source sends its first
    // data.
    if (!tbr_->StartCapture(resetBuffer, reason)) {
        return SocCommon::FailWithRouteText(row_.enableFunction, row_.startCaptureFailure, reason, error);
    }
    if (!cpuTrace_->EnableTrace(reason)) {
        // The router captures nothing without the source's trace.
        std::string ignored;
        // The stop gets a string of its own because reason still holds the source's refusal, which
        // is what the caller must see.
        tbr_->StopCapture(ignored);
        return SocCommon::FailWithRouteText(row_.enableFunction, row_.sourceEnableFailure, reason, error);
    }
    SocCommon::SetRecordingStatus(record);
    record.text = row_.recordingText;
    return true;
}

bool TbrEtbRoute_t::_Disable(TraceStatus_t& record, std::string& error)
{
    // The router stops also when the source's trace does not.
    bool stopped = cpuTrace_->DisableTrace(error);
    std::string stopError;
    // StopCapture has to stay the left operand: behind "stopped &&" it would be skipped whenever
    // the source refuses. If both fail, error keeps the source's text and stopError is dropped; if
    // only the router fails, error takes stopError.
    if (!capture_.StopCapture(*tbr_, {}, record, stopError) && stopped) {
        error = stopError;
        stopped = false;
    }
    return stopped;
}

bool TbrEtbRoute_t::_Reset(TraceStatus_t&, bool, std::string& error)
{
    return tbr_->ResetCapture(false, error);
}

bool TbrEtbRoute_t::_ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                              std::string& error)
{
    return tbr_->ReadData(firstSample, sampleCount, buffer, &samplesRead, error);
}

void TbrEtbRoute_t::_CheckRecordingStatus(TraceStatus_t& record)
{
    // The poll stops through _Disable, so the source's trace is turned off too. That calls
    // capture_.StopCapture while CheckRecordingStatus of the same object is still running.
    capture_.CheckRecordingStatus(
        *tbr_, {}, [this](TraceStatus_t& stopRecord, std::string& error) { return _Disable(stopRecord, error); },
        record);
}

uint64_t TbrEtbRoute_t::_DataAvailable()
{
    return capture_.SamplesAvailable();
}

}  // namespace Corvane2
}  // namespace EvxTrace
