#include "trace_route_armv7m4_itm_swo.h"

#include <stdexcept>

#include "brisk_device.h"
#include "platform_log.h"
#include "receiver_names.h"
#include "soc_route_construction.h"
#include "soc_route_status_records.h"
#include "soc_route_undo_list.h"
#include "swo_receiver.h"
#include "system_clock.h"
#include "target_armv7m.h"
#include "target_swo.h"

namespace EvxTrace {
namespace Brisk {

namespace {

using SocCommon::RouteUndoList_t;

constexpr const char* kDestructor = "EvxTrace::Brisk::TraceRouteArmv7mItmSwo_t::~TraceRouteArmv7mItmSwo_t";
constexpr const char* kConnect = "EvxTrace::Brisk::TraceRouteArmv7mItmSwo_t::_Connect";
constexpr const char* kDisconnect = "EvxTrace::Brisk::TraceRouteArmv7mItmSwo_t::_Disconnect";
constexpr const char* kEnable = "EvxTrace::Brisk::TraceRouteArmv7mItmSwo_t::_Enable";
constexpr const char* kDisable = "EvxTrace::Brisk::TraceRouteArmv7mItmSwo_t::_Disable";
constexpr const char* kReset = "EvxTrace::Brisk::TraceRouteArmv7mItmSwo_t::_Reset";

// The record of a route whose captured data was dropped.
constexpr int32_t kResetCode = 11;
// The data source of the serial-wire receiver's raw stream.
constexpr int32_t kSwoDataFormat = 5;

void SetIdleFlags(TraceStatus_t& record, int32_t code, const char* text)
{
    SocCommon::SetDisconnectedStatus(record);
    record.code = code;
    record.text = text;
}

}  // namespace

TraceRouteArmv7mItmSwo_t* TraceRouteArmv7mItmSwo_t::Construct(BriskDevice_t* device, const std::string& cpuName,
                                                              std::string& error)
{
    return SocCommon::ConstructRoute<TraceRouteArmv7mItmSwo_t>(device, cpuName, error);
}

TraceRouteArmv7mItmSwo_t::TraceRouteArmv7mItmSwo_t(BriskDevice_t* device, const std::string& cpuName)
    : TraceRouteBase_t(device, cpuName, Trace::kSwoTraceReceiverName), soc_(device)
{
    const std::string coreName = SocCommon::FindComponent(
        *soc_, [&] { return soc_->GetComponentId(cpuName); }, TargetCore, "", cpuName);
    const std::string swoName = SocCommon::FindComponent(
        *soc_, [&] { return soc_->GetSwoForSourceName(cpuName); }, TargetSwo, "SWO ", cpuName);
    std::string error;
    core_ = SocCommon::RequireTarget<TargetArmV7m_t>(soc_->GetTarget(coreName, error), error, "");
    swo_ = SocCommon::RequireTarget<TargetSwo_t>(soc_->GetTarget(swoName, error), error, "");
    Trace::Receiver_t* receiver = soc_->GetReceiver(Trace::kSwoTraceReceiverName, cpuName, error);
    receiver_ = dynamic_cast<Trace::SwoReceiver_t*>(receiver);
    if (receiver_ == nullptr) {
        throw std::runtime_error(receiver == nullptr ? error : "");
    }
    source = core_;
    sink = swo_;
}

TraceRouteArmv7mItmSwo_t::~TraceRouteArmv7mItmSwo_t()
{
    PLATFORM_LOG_ENTRY(kDestructor);
    DisconnectAll();
}

bool TraceRouteArmv7mItmSwo_t::DetectSystemClock(uint32_t& hz, std::string& error)
{
    return Brisk::DetectSystemClock(soc_->GetDeviceId(), core_->GetTargetAdapter(), hz, error);
}

bool TraceRouteArmv7mItmSwo_t::_Connect(TraceStatus_t& record, std::string& error)
{
    PLATFORM_LOG_ENTRY(kConnect);
    RouteUndoList_t undo;
    uint32_t atid = 0;
    if (!swo_->AllocateAtid(atid, error)) {
        return false;
    }
    undo.Add([this, atid] { swo_->ReleaseAtid(atid); });
    core_->SetAtid(atid);
    if (!undo.Connect(*core_, error) || !undo.Connect(*swo_, error)) {
        return false;
    }
    uint32_t hz = 0;
    std::string clockError;
    if (DetectSystemClock(hz, clockError)) {
        receiver_->SetSWOSystemClockFrequency(hz);
    } else if (receiver_->IsSystemClockAuto()) {
        // The undo list gives the path back on the way out.
        throw std::runtime_error(clockError);
    }
    undo.Keep();
    SocCommon::SetConnectedStatus(record);
    return true;
}

void TraceRouteArmv7mItmSwo_t::_Disconnect(TraceStatus_t& record)
{
    PLATFORM_LOG_ENTRY(kDisconnect);
    const uint32_t atid = core_->GetAtid();
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kDisconnect, "Disconnecting trace for %s", core_->Name().c_str());
    core_->DisconnectTrace();
    swo_->DisconnectTrace();
    swo_->ReleaseAtid(atid);
    SetIdleFlags(record, TraceStatusCode::Disconnected, "Trace Disconnected");
}

bool TraceRouteArmv7mItmSwo_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    PLATFORM_LOG_ENTRY(kEnable);
    if (!swo_->Flush(error)) {
        return false;
    }
    swo_->DisableFormatter(error);
    if ((resetBuffer && !_Reset(record, false, error)) || receiver_->StartRecording(error) != 0) {
        return false;
    }
    uint32_t prescaler = 0;
    receiver_->GetSWOSystemClockPrescalar(prescaler);
    std::string ignored;
    if (!swo_->ConfigurePrescaler(prescaler, error)) {
        receiver_->StopRecording(ignored);
        error = "Error configuring prescaler";
        return false;
    }
    swo_->DisableFormatter(error);
    if (!core_->EnableTrace(error)) {
        receiver_->StopRecording(ignored);
        error = "Error enabling trace on M4";
        return false;
    }
    SocCommon::SetRecordingStatus(record);
    return true;
}

bool TraceRouteArmv7mItmSwo_t::_Disable(TraceStatus_t& record, std::string& error)
{
    PLATFORM_LOG_ENTRY(kDisable);
    // Every stop runs, so that the receiver's collector ends whatever the
    // core or the unit say; the first failure is the step's.
    std::string firstError;
    if (!core_->DisableTrace(firstError)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kDisable, "%s", firstError.c_str());
    }
    std::string flushError;
    if (!swo_->Flush(flushError) && firstError.empty()) {
        firstError = flushError.empty() ? "Error" : flushError;
    }
    std::string stopError;
    if (receiver_->StopRecording(stopError) != 0 && firstError.empty()) {
        firstError = stopError;
    }
    if (!firstError.empty()) {
        error = firstError;
        return false;
    }
    swo_->DisableFormatter(error);
    SocCommon::SetStoppedStatus(record, SocCommon::kStopReasonUserRequest, "Receiver stopped due to user request",
                                _DataAvailable() > 0);
    return true;
}

bool TraceRouteArmv7mItmSwo_t::_Reset(TraceStatus_t& record, bool, std::string& error)
{
    PLATFORM_LOG_ENTRY(kReset);
    TraceStatus_t current;
    GetStatus(current);
    if (current.code == TraceStatusCode::Recording) {
        if (receiver_->StopRecording(error) != 0 || !core_->DisableTrace(error)) {
            return false;
        }
    }
    SetIdleFlags(record, kResetCode, "Reset trace data.");
    return true;
}

bool TraceRouteArmv7mItmSwo_t::_Calibrate(TraceStatus_t& record, std::string&)
{
    return SocCommon::CalibrateRoute(record);
}

bool TraceRouteArmv7mItmSwo_t::_SetConfiguration(const std::string& settingsPath, std::string& error)
{
    return SocCommon::ReadRouteSettings(settingsPath, {core_, swo_}, error);
}

bool TraceRouteArmv7mItmSwo_t::_SaveConfiguration(const std::string& settingsPath, std::string& error)
{
    return SocCommon::WriteRouteSettings(settingsPath, {core_, swo_}, error);
}

bool TraceRouteArmv7mItmSwo_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    receiver_->AddTraceProperties(property);
    core_->AddTraceProperties(property);
    swo_->AddTraceProperties(property);
    return true;
}

bool TraceRouteArmv7mItmSwo_t::_RefreshTraceProperties(TargetOperations::IProperty* property)
{
    receiver_->RefreshTraceProperties(property);
    core_->RefreshTraceProperties(property);
    swo_->RefreshTraceProperties(property);
    return true;
}

bool TraceRouteArmv7mItmSwo_t::_ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                                         uint64_t& samplesRead, std::string& error)
{
    return receiver_->ReadData(firstSample, sampleCount, buffer, samplesRead, error);
}

uint64_t TraceRouteArmv7mItmSwo_t::_DataAvailable()
{
    uint64_t samples = 0;
    std::string ignored;
    receiver_->AvailableData(samples, ignored);
    return samples;
}

bool TraceRouteArmv7mItmSwo_t::_GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                                  std::string& error)
{
    if (swo_->GetTraceAttribute(name, value, valueType, error) ||
        core_->GetTraceAttribute(name, value, valueType, error) ||
        receiver_->GetTraceAttribute(name, value, valueType, error)) {
        return true;
    }
    if (name == "TargetMemoryAccessSize" || name == "TargetEndianity") {
        valueType = 2;
        value = name == "TargetEndianity" ? "1" : "2";
        return true;
    }
    error = "Unknown attribute";
    return false;
}

bool TraceRouteArmv7mItmSwo_t::_SetTraceAttribute(const std::string& name, const std::string& value,
                                                  std::string& error)
{
    if (swo_->SetTraceAttribute(name, value, error) || core_->SetTraceAttribute(name, value, error) ||
        receiver_->SetTraceAttribute(name, value, error)) {
        return true;
    }
    error = "Unknown or read only attribute";
    return false;
}

bool TraceRouteArmv7mItmSwo_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat,
                                                        std::string& decoderName, std::string&)
{
    dataFormat = kSwoDataFormat;
    return core_->GetDecoderInfo(dataType, decoderName);
}

}  // namespace Brisk
}  // namespace EvxTrace
