#include "trace_route_q5x_vanta.h"

#include "corvane2_device.h"
#include "pin_manager.h"
#include "platform_log.h"
#include "soc_route_construction.h"
#include "soc_route_status_records.h"
#include "soc_route_undo_list.h"
#include "target_cv2_export_clock.h"
#include "target_q5x.h"
#include "trace_receiver_vanta.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

using SocCommon::ConstructRoute;
using SocCommon::RequireTarget;
using SocCommon::RouteUndoList_t;

const SocCommon::VantaRouteTexts_t kQ5xRoute = {
    "EvxTrace::Corvane2::TraceRouteQ5xVanta_t", "NULL channel", "NULL channel", false, nullptr, false,
};
constexpr const char* kWrongClassPrefix = "Internal Error: target object returned ";

// The bytes one flush request of the receiver pushes out of the core's
// transmitter.
constexpr uint32_t kFlushBytes = 1024;
// The core's pattern of functional trace.
constexpr int32_t kNoTestPattern = 255;
// The TR_SYNC value of every enable.
constexpr int32_t kTraceEnableFlag = 10;
// The debug resource manager's functions of the DSP's pins, and the name
// its pin-outs give the DSP.
constexpr uint32_t kDspClockFunction = 2;
constexpr uint32_t kDspDataFunction = 3;
constexpr const char* kDspTransmitter = "dsp";
// The receiver's pin usages: 16 the clock the pin manager knows, 16 and 17
// the core's clocks, any other a data bit.
constexpr uint32_t kClockPinUsage = 16;
constexpr uint32_t kSecondClockPinUsage = 17;
// The core's kinds of a trace pin.
constexpr int32_t kCoreClockPin = 2;
constexpr int32_t kCoreDataPin = 3;

}  // namespace

TraceRouteQ5xVanta_t* TraceRouteQ5xVanta_t::Construct(Corvane2Device_t* device, const std::string& cpuName,
                                                      std::string& error)
{
    return ConstructRoute<TraceRouteQ5xVanta_t>(device, cpuName, error);
}

TraceRouteQ5xVanta_t::TraceRouteQ5xVanta_t(Corvane2Device_t* device, const std::string& cpuName)
    : SocCommon::VantaChannelRoute_t(device, cpuName, kQ5xRoute)
{
    std::string error;
    q5 = RequireTarget<TargetQ5_t>(device->GetTarget(cpuName, error), error,
                                   kWrongClassPrefix + ("for " + cpuName) + " was not an Q5");
    source = q5;
    exportClock = RequireTarget<TargetCV2ExportClock_t>(device->GetTargetForCpu(cpuName, TargetExportClock, error),
                                                        error,
                                                        std::string(kWrongClassPrefix) + "was not an export clock");
    pins = RequireTarget<PinManager_t>(device->GetTargetForCpu(cpuName, TargetDrm, error), error,
                                       std::string(kWrongClassPrefix) + "was not a pin manager");
    pinManager = dynamic_cast<TargetBase_t*>(pins);
}

TraceRouteQ5xVanta_t::~TraceRouteQ5xVanta_t()
{
    EndRoute();
}

// ---------------------------------------------------------------------------
// Connection

bool TraceRouteQ5xVanta_t::_Connect(TraceStatus_t& record, std::string& error)
{
    std::string channelError;
    Trace::VantaChannel_t* channel = GetChannel(channelError);
    if (channel == nullptr) {
        return FailStep(channelError, error);
    }
    // A connection that fails part way undoes what it did, last first.
    RouteUndoList_t undo;
    for (TargetBase_t* cell : {static_cast<TargetBase_t*>(q5), static_cast<TargetBase_t*>(exportClock), pinManager}) {
        if (!undo.Connect(*cell, error)) {
            return false;
        }
    }
    if (!channel->Connect(error)) {
        return false;
    }
    undo.Keep();
    _CheckRecordingStatus(record);
    return true;
}

void TraceRouteQ5xVanta_t::_Disconnect(TraceStatus_t& record)
{
    q5->DisconnectTrace();
    exportClock->DisconnectTrace();
    pinManager->DisconnectTrace();
    if (Trace::VantaChannel_t* channel = Channel()) {
        std::string error;
        channel->Disconnect(error);
    }
    _CheckRecordingStatus(record);
}

// ---------------------------------------------------------------------------
// Capture

bool TraceRouteQ5xVanta_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    Trace::VantaChannel_t* channel = Channel();
    if (channel == nullptr) {
        return FailStep(Texts().noChannelText, error);
    }
    q5->SetTraceEnableFlag(kTraceEnableFlag, error);
    return EnableChannel(*channel, record, resetBuffer, SocCommon::ReceiverPreparation::Unpublished, error);
}

bool TraceRouteQ5xVanta_t::_Disable(TraceStatus_t& record, std::string& error)
{
    Trace::VantaChannel_t* channel = Channel();
    const bool disabled = (channel == nullptr || channel->Disable(error)) && pins->UnreserveAll(error);
    if (disabled) {
        _CheckRecordingStatus(record);
    } else {
        _SetErrorStatus(error);
    }
    return disabled;
}

bool TraceRouteQ5xVanta_t::_Reset(TraceStatus_t&, bool, std::string&)
{
    return true;
}

bool TraceRouteQ5xVanta_t::_SaveConfiguration(const std::string&, std::string&)
{
    return true;
}

bool TraceRouteQ5xVanta_t::_ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                                     uint64_t& samplesRead, std::string& error)
{
    Trace::VantaChannel_t* channel = Channel();
    return channel != nullptr && channel->ReadData(firstSample, sampleCount, buffer, samplesRead, error);
}

bool TraceRouteQ5xVanta_t::_Calibrate(TraceStatus_t& record, std::string&)
{
    return SocCommon::CalibrateRoute(record);
}

bool TraceRouteQ5xVanta_t::_Initialize(std::string&)
{
    return true;
}

bool TraceRouteQ5xVanta_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                                    std::string&)
{
    dataFormat = 4;
    return q5->GetTraceSource()->GetDecoderInfo(dataType, decoderName);
}

// ---------------------------------------------------------------------------
// Settings, properties and attributes: the channel's properties first, the
// core's attributes first

bool TraceRouteQ5xVanta_t::_SetConfiguration(const std::string& settingsPath, std::string& error)
{
    return ConfigureSourceAndChannel(q5, settingsPath, error);
}

bool TraceRouteQ5xVanta_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    AddChannelProperties(property, false);
    AddConfigProperties(q5, property, false);
    return true;
}

bool TraceRouteQ5xVanta_t::_RefreshTraceProperties(TargetOperations::IProperty* property)
{
    AddChannelProperties(property, true);
    AddConfigProperties(q5, property, true);
    return true;
}

bool TraceRouteQ5xVanta_t::_GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                              std::string& error)
{
    return AskCoreAttribute(q5, name, value, valueType, error);
}

bool TraceRouteQ5xVanta_t::_SetTraceAttribute(const std::string& name, const std::string& value, std::string& error)
{
    return TellCoreAttribute(q5, name, value, error);
}

// ---------------------------------------------------------------------------
// Transmitter operations

std::string TraceRouteQ5xVanta_t::GetOutputName()
{
    return pinManager != nullptr ? pinManager->Name() : std::string();
}

bool TraceRouteQ5xVanta_t::FlushBuffer()
{
    std::string error;
    if (!q5->FlushTransmitter(kFlushBytes, error)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("FlushBuffer").c_str(), "%s", error.c_str());
        return false;
    }
    return true;
}

int32_t TraceRouteQ5xVanta_t::StopTraceSource(std::string& error)
{
    return q5->DisableTrace(error) ? 1 : 0;
}

bool TraceRouteQ5xVanta_t::SetFunctionMode(int32_t mode, std::string& error)
{
    return q5->SetTransmitterMode(mode, kNoTestPattern, error);
}

bool TraceRouteQ5xVanta_t::SetTestMode(int32_t mode, int32_t pattern, std::string& error)
{
    return q5->SetTransmitterMode(mode, pattern, error);
}

bool TraceRouteQ5xVanta_t::DisablePort(std::string& error)
{
    return pins->UnreserveAll(error) && q5->DisableTrace(error);
}

bool TraceRouteQ5xVanta_t::DisablePins(std::string&)
{
    return true;
}

bool TraceRouteQ5xVanta_t::ResetTraceStatus(uint32_t, std::string&)
{
    return true;
}

bool TraceRouteQ5xVanta_t::EnablePort(std::string& error)
{
    return q5->EnableTrace(error) && pins->ProgramPins(error);
}

bool TraceRouteQ5xVanta_t::EnablePins(std::string&)
{
    return true;
}

uint32_t TraceRouteQ5xVanta_t::GetNumberOfClockSteps()
{
    return static_cast<uint32_t>(exportClock->GetNumberOfClockSteps());
}

bool TraceRouteQ5xVanta_t::GetDivideFactor(uint32_t step, float* divideFactor, std::string& error)
{
    if (divideFactor == nullptr) {
        error = "Null parameter pointer";
        return false;
    }
    return exportClock->GetDivideFactor(step, *divideFactor, error);
}

bool TraceRouteQ5xVanta_t::SetClockStep(uint32_t step, std::string& error)
{
    return exportClock->SetClockStep(step, error);
}

// A pin the pin manager refuses (another function holds it) is neither
// recorded in the core's pin table nor listed: giving it back later would
// free the other function's pin. One the pin manager took is listed even
// when the core has no such trace pin, so that ReleasePins gives it back.
bool TraceRouteQ5xVanta_t::AllocatePin(uint32_t pin, uint32_t usage, uint32_t dataIndex, std::string& error)
{
    if (!pins->AllocatePin(pin, usage == kClockPinUsage ? kDspClockFunction : kDspDataFunction, dataIndex, error)) {
        return false;
    }
    allocatedPins_.Add(pin);
    const bool clock = usage == kClockPinUsage || usage == kSecondClockPinUsage;
    return q5->SetPinFunction(static_cast<int32_t>(pin), clock ? kCoreClockPin : kCoreDataPin, dataIndex);
}

bool TraceRouteQ5xVanta_t::ReleasePins(std::string&)
{
    for (uint32_t pin : allocatedPins_.TakeAll()) {
        pins->ReleasePin(pin);
        q5->ClearPinFunction(static_cast<int32_t>(pin));
    }
    return true;
}

bool TraceRouteQ5xVanta_t::SetTriggerCount(uint32_t, std::string&)
{
    return true;
}

std::vector<uint32_t> TraceRouteQ5xVanta_t::GetTracePins()
{
    std::string error;
    return pins->GetPortWidthsForTransmitter(kDspTransmitter, error);
}

// A width the core refuses puts the pin manager back on the pin-out of the
// width kept, so that the pins the receiver is given match the port.
bool TraceRouteQ5xVanta_t::SetTraceDataOutputWidth(uint64_t width, std::string& error)
{
    bool applied = pins->ReserveFunction(kDspDataFunction, static_cast<uint32_t>(width), error);
    if (applied && !q5->SetTransmitterPortWidth(width, error)) {
        std::string unused;
        pins->ReserveFunction(kDspDataFunction, static_cast<uint32_t>(portWidth_.load()), unused);
        applied = false;
    }
    if (!applied) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("SetTraceDataOutputWidth").c_str(), "%s", error.c_str());
        return false;
    }
    portWidth_ = width;
    return true;
}

bool TraceRouteQ5xVanta_t::GetPortWidth(uint64_t& width, std::string& error)
{
    error.clear();
    width = portWidth_;
    return true;
}

std::vector<int32_t> TraceRouteQ5xVanta_t::GetClockAndDataPins()
{
    return PinOrder(*pins, kDspDataFunction);
}

std::string TraceRouteQ5xVanta_t::GetTransmitterType(std::string& version)
{
    return q5->GetTransmitterName(version);
}

}  // namespace Corvane2
}  // namespace EvxTrace
