#include "trace_route_q5_etb.h"

#include "corvane2_device.h"
#include "soc_route_construction.h"
#include "soc_route_status_records.h"
#include "soc_route_undo_list.h"
#include "target_cv2_export_clock.h"
#include "target_q5x.h"
#include "target_xetb.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

constexpr const char* kEnable = "EvxTrace::Corvane2::TraceRouteQ5Etb_t::_Enable";
constexpr const char* kInitialize = "EvxTrace::Corvane2::TraceRouteQ5Etb_t::_Initialize";
// The data-source kind of the on-chip buffer's data.
constexpr int32_t kOnchipDataFormat = 1;
// The transmitter's on-chip buffer mode, without a test pattern, on its
// widest port.
constexpr int32_t kBufferMode = 9;
constexpr int32_t kNoPattern = 255;
constexpr uint64_t kBufferPortWidth = 20;
constexpr const char* kEtbFailure = "Error enabling trace on ETB";

}  // namespace

using SocCommon::FailWithRouteText;
using SocCommon::RequireTarget;

TraceRouteQ5Etb_t* TraceRouteQ5Etb_t::Construct(Corvane2Device_t* device, const std::string& cpuName,
                                                std::string& error)
{
    return SocCommon::ConstructRoute<TraceRouteQ5Etb_t>(device, cpuName, error);
}

TraceRouteQ5Etb_t::TraceRouteQ5Etb_t(Corvane2Device_t* device, const std::string& cpuName)
    : TraceRouteEtb_t(device, cpuName, kOnchipDataFormat)
{
    std::string error;
    q5_ = RequireTarget<TargetQ5_t>(soc_.GetTarget(cpuName, error), error,
                                    "Internal Error: target object returned for " + cpuName + " was not a Q5");
    clock_ = RequireTarget<TargetCV2ExportClock_t>(soc_.GetTargetForCpu(cpuName, TargetExportClock, error), error,
                                                   "Internal Error: target object returned was not an export clock");
    xetb_ = RequireTarget<TargetXetb_t>(soc_.GetTargetForCpu(cpuName, TargetXetb, error), error,
                                        "Internal Error: target object returned  was not a XETB");
    SetPath(*q5_, *xetb_);
}

TraceRouteQ5Etb_t::~TraceRouteQ5Etb_t()
{
    DisconnectAll();
}

bool TraceRouteQ5Etb_t::_Connect(TraceStatus_t& record, std::string& error)
{
    SocCommon::RouteUndoList_t undo;
    if (!undo.Connect(*q5_, error) || !undo.Connect(*clock_, error) || !undo.Connect(*xetb_, error)) {
        return false;
    }
    undo.Keep();
    SocCommon::SetConnectedStatus(record);
    return true;
}

void TraceRouteQ5Etb_t::_Disconnect(TraceStatus_t& record)
{
    q5_->DisconnectTrace();
    clock_->DisconnectTrace();
    xetb_->DisconnectTrace();
    SocCommon::SetDisconnectedStatus(record);
}

bool TraceRouteQ5Etb_t::_Initialize(std::string& error)
{
    std::string reason;
    if (!clock_->SetMaximumDivideFactor(reason)) {
        return FailWithRouteText(kInitialize, kEtbFailure, reason, error);
    }
    return true;
}

bool TraceRouteQ5Etb_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    std::string reason;
    if (!q5_->SetTransmitterMode(kBufferMode, kNoPattern, reason) ||
        !q5_->SetTransmitterPortWidth(kBufferPortWidth, reason) || !q5_->SetTraceEnableFlag(0, reason) ||
        !clock_->SetMinimumDivideFactor(reason) || !xetb_->StartCapture(resetBuffer, reason)) {
        return FailWithRouteText(kEnable, kEtbFailure, reason, error);
    }
    if (!q5_->EnableTrace(reason)) {
        // The buffer captures nothing without the core's trace.
        std::string ignored;
        xetb_->StopCapture(ignored);
        return FailWithRouteText(kEnable, "Error enabling trace on q5", reason, error);
    }
    SocCommon::SetRecordingStatus(record);
    record.text = "Recording trace data.";
    return true;
}

bool TraceRouteQ5Etb_t::_Disable(TraceStatus_t& record, std::string& error)
{
    // The buffer stops also when the core's trace does not.
    bool stopped = q5_->DisableTrace(error);
    XetbCaptureState_t state;
    if (!xetb_->GetCaptureState(state, error)) {
        return false;
    }
    if (state.capturing) {
        std::string stopError;
        if (!xetb_->StopCapture(stopError)) {
            if (stopped) {
                error = stopError;
            }
            stopped = false;
        }
        std::string stateError;
        if (!xetb_->GetCaptureState(state, stateError)) {
            if (stopped) {
                error = stateError;
            }
            return false;
        }
    }
    if (!state.capturing) {
        words_ = state.words_available;
        SocCommon::SetCaptureEndedStatus(record, SocCommon::kStopReasonUserRequest, SocCommon::kUserRequestLead,
                                         words_, SocCommon::kBytesAvailableSuffix);
    }
    return stopped;
}

bool TraceRouteQ5Etb_t::_Reset(TraceStatus_t&, bool, std::string& error)
{
    return xetb_->ResetCapture(false, error);
}

bool TraceRouteQ5Etb_t::_ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                                  uint64_t& samplesRead, std::string& error)
{
    return xetb_->ReadData(firstSample, sampleCount, buffer, samplesRead, error);
}

void TraceRouteQ5Etb_t::_CheckRecordingStatus(TraceStatus_t& record)
{
    XetbCaptureState_t state;
    std::string error;
    if (!xetb_->GetCaptureState(state, error)) {
        return;
    }
    if (state.capturing) {
        SocCommon::AdvanceCaptureProgress(record);
        return;
    }
    words_ = state.words_available;
    SocCommon::SetCaptureEndedStatus(record, SocCommon::kStopReasonStopped, SocCommon::kEndAllTraceLead, words_,
                                     SocCommon::kBytesAvailableSuffix);
}

uint64_t TraceRouteQ5Etb_t::_DataAvailable()
{
    return (words_ + 1) / 2;
}

}  // namespace Corvane2
}  // namespace EvxTrace
