// The routes to the external receiver: cells, channel, ATB id, flush
// trigger and the route steps they share. The transmitter operations are in
// trace_route_tpiu_port.cpp.
#include "trace_route_tpiu_vanta.h"

#include <stdexcept>

#include "corvane3_device.h"
#include "device_base.h"
#include "pin_manager.h"
#include "platform_log.h"
#include "receiver_names.h"
#include "route_undo_list.h"
#include "route_status_records.h"
#include "target_atbrep.h"
#include "target_cstf.h"
#include "target_cv3_export_clock.h"
#include "target_gtc.h"
#include "target_pin_manager.h"
#include "target_tpiu.h"
#include "trace_faces.h"
#include "trace_receiver_vanta.h"
#include "xtrig_manager.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

const char* const kWrongClassPrefix = "Internal Error: target object returned ";

Corvane3Device_t* ThirdGenerationDevice(DeviceBase_t* device)
{
    auto* soc = dynamic_cast<Corvane3Device_t*>(device);
    if (soc == nullptr) {
        throw std::runtime_error("NULL device");
    }
    return soc;
}

}  // namespace

TraceRouteTpiuVanta_t::TraceRouteTpiuVanta_t(DeviceBase_t* device, const std::string& cpuName,
                                             const VantaRouteTexts_t& texts)
    : TraceRouteVanta_t(device, cpuName), soc(ThirdGenerationDevice(device)), texts_(texts)
{
}

TraceRouteTpiuVanta_t::~TraceRouteTpiuVanta_t()
{
    ReleaseChannel();
}

void TraceRouteTpiuVanta_t::EndRoute()
{
    DisconnectAll();
    ReleaseChannel();
}

void TraceRouteTpiuVanta_t::ReleaseChannel()
{
    if (channel_ == nullptr) {
        return;
    }
    if (receiver_ != nullptr) {
        receiver_->DestroyChannel(channel_);
    }
    channel_ = nullptr;
    // The record names the route's destructor.
    const std::string className = texts_.className;
    const std::string destructor = "~" + className.substr(className.rfind("::") + 2);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function(destructor.c_str()).c_str(), "Destroyed trace route %p (%s to TPIU)",
                 static_cast<void*>(this), cpuName.c_str());
}

std::string TraceRouteTpiuVanta_t::Function(const char* operation) const
{
    return std::string(texts_.className) + "::" + operation;
}

void TraceRouteTpiuVanta_t::LogStep(const char* operation, const char* format, int value) const
{
    if (texts_.logsSteps) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function(operation).c_str(), format, value);
    }
}

// ---------------------------------------------------------------------------
// Cells

TargetBase_t* TraceRouteTpiuVanta_t::LookUp(const std::string& componentName, int32_t type)
{
    std::string error;
    TargetBase_t* target = soc->GetConnectedTarget(componentName, type, error);
    if (target == nullptr) {
        throw std::runtime_error(error);
    }
    return target;
}

void TraceRouteTpiuVanta_t::LookUpReplicator(WrongCellWording wording)
{
    replicator = dynamic_cast<TargetAtbRep_t*>(LookUp(cpuName, TargetAtbReplicator));
    if (replicator == nullptr) {
        throw std::runtime_error(wording == WrongCellWording::Plain
                                     ? std::string(kWrongClassPrefix) + "was not a replicator"
                                     : kWrongClassPrefix + ("for " + cpuName) + " was not an ATB_REP");
    }
}

void TraceRouteTpiuVanta_t::LookUpTpiu(WrongCellWording wording)
{
    tpiu = dynamic_cast<TargetTpiu_t*>(LookUp(cpuName, TargetTpiu));
    if (tpiu == nullptr) {
        throw std::runtime_error(wording == WrongCellWording::Plain
                                     ? std::string(kWrongClassPrefix) + "was not an TPIU"
                                     : kWrongClassPrefix + ("for " + cpuName) + " was not an TPIU");
    }
    sink = tpiu;
}

void TraceRouteTpiuVanta_t::LookUpFunnel()
{
    funnel = dynamic_cast<TargetCsTf_t*>(LookUp(tpiu->Name(), TargetFunnel));
    if (funnel == nullptr) {
        throw std::runtime_error(kWrongClassPrefix + ("for " + tpiu->Name()) + " was not a trace funnel");
    }
}

void TraceRouteTpiuVanta_t::LookUpPinManager()
{
    std::string error;
    TargetBase_t* target = soc->GetConnectedTarget(tpiu->Name(), TargetPinManager, error);
    pins = dynamic_cast<PinManager_t*>(target);
    if (pins == nullptr) {
        throw std::runtime_error("Pin manager could not be created: " + error);
    }
    pinTarget = dynamic_cast<TargetPinManager_t*>(target);
    if (pinTarget == nullptr) {
        throw std::runtime_error("Trace Pin manager could not be created: " + error);
    }
    pinManager = pinTarget;
}

void TraceRouteTpiuVanta_t::LookUpExportClock()
{
    exportClock = dynamic_cast<TargetCV3ExportClock_t*>(LookUp(cpuName, TargetExportClockPll));
    if (exportClock == nullptr) {
        throw std::runtime_error(std::string(kWrongClassPrefix) + "was not an export clock");
    }
}

void TraceRouteTpiuVanta_t::LookUpTimestampCounter()
{
    std::string error;
    gtc = dynamic_cast<TargetGtc_t*>(soc->GetConnectedTarget(cpuName, TargetGtc, error));
    if (gtc == nullptr) {
        throw std::runtime_error(error);
    }
}

bool TraceRouteTpiuVanta_t::CellsComplete() const
{
    return replicator != nullptr && funnel != nullptr && tpiu != nullptr && exportClock != nullptr;
}

bool TraceRouteTpiuVanta_t::ConnectCell(TargetBase_t* cell, RouteUndoList_t& undo, std::string& error)
{
    return undo.Connect(*cell, error);
}

void TraceRouteTpiuVanta_t::DisconnectCell(TargetBase_t* cell, const char* operation)
{
    if (cell == nullptr) {
        return;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function(operation).c_str(), "Disconnecting trace for %s",
                 cell->Name().c_str());
    cell->DisconnectTrace();
}

// ---------------------------------------------------------------------------
// Channel

Trace::VantaChannel_t* TraceRouteTpiuVanta_t::GetChannel(std::string& error)
{
    if (channel_ != nullptr) {
        return channel_;
    }
    if (receiver_ == nullptr) {
        receiver_ = dynamic_cast<Trace::VantaReceiver_t*>(
            device->GetReceiver(Trace::kVantaTraceReceiverName, cpuName, error));
    }
    if (receiver_ != nullptr) {
        channel_ = receiver_->CreateChannel(this, error);
    }
    return channel_;
}

bool TraceRouteTpiuVanta_t::FailStep(const std::string& text, std::string& error)
{
    _SetErrorStatus(text);
    error = text;
    return false;
}

// ---------------------------------------------------------------------------
// ATB id and flush trigger

bool TraceRouteTpiuVanta_t::TakeAtid(uint32_t& atid, std::string& error)
{
    return tpiu->AllocateAtid(atid, error);
}

void TraceRouteTpiuVanta_t::ReleaseAtid(uint32_t atid, const char* operation)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function(operation).c_str(), "Releasing ATID %d", static_cast<int>(atid));
    tpiu->ReleaseAtid(atid);
}

void TraceRouteTpiuVanta_t::ConfigureFlushTrigger(XTrigger_t* source, std::string& error)
{
    XTriggerManager_t* manager = device->GetXTriggerManager(error);
    if (manager != nullptr) {
        int32_t group = kXTriggerUnset;
        manager->ConfigureTrigger({source, tpiu}, kFlushTriggerKind, group, error);
        flushTrigger_.store(group);
    }
    tpiu->SetCrossTriggerConnected(true);
}

void TraceRouteTpiuVanta_t::DeconfigureFlushTrigger()
{
    const int32_t group = flushTrigger_.exchange(kXTriggerUnset);
    if (group == kXTriggerUnset) {
        return;
    }
    std::string error;
    if (XTriggerManager_t* manager = device->GetXTriggerManager(error)) {
        manager->DeconfigureTrigger(group, error);
    }
    if (!error.empty()) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("DeconfigureFlushTrigger").c_str(), "%s", error.c_str());
    }
}

void TraceRouteTpiuVanta_t::ReapplyFlushTrigger()
{
    std::string error;
    XTriggerManager_t* manager = device->GetXTriggerManager(error);
    if (manager == nullptr || !manager->ReapplyTrigger(tpiu, flushTrigger_.load())) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("ReapplyFlushTrigger").c_str(),
                     "The flush trigger of %s could not be armed again", cpuName.c_str());
    }
}

// ---------------------------------------------------------------------------
// Channel steps

void TraceRouteTpiuVanta_t::ReadChannelStatus(TraceStatus_t& record)
{
    const std::string function = Function("_CheckRecordingStatus");
    if (texts_.logsSteps) {
        PLATFORM_LOG_ENTRY(function.c_str());
    }
    LogStep("_CheckRecordingStatus", "Checking status of vanta receiver channel");
    if (channel_ != nullptr) {
        std::string error;
        channel_->TraceStatus(record, error);
    }
    if (texts_.logsSteps) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function.c_str(), nullptr);
    }
}

uint64_t TraceRouteTpiuVanta_t::ChannelDataAvailable()
{
    LogStep("_DataAvailable", "Checking whether data is available on vanta receiver channel");
    uint64_t count = 0;
    if (channel_ != nullptr) {
        std::string error;
        channel_->AvailableData(count, error);
    }
    LogStep("_DataAvailable", "%d samples available on vanta receiver channel", static_cast<int>(count));
    return count;
}

bool TraceRouteTpiuVanta_t::ReadChannelData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                                            uint64_t& samplesRead, std::string& error)
{
    if (channel_ == nullptr) {
        return FailStep(texts_.readNoChannelText, error);
    }
    LogStep("_ReadData", "Reading data from vanta channel");
    if (!channel_->ReadData(firstSample, sampleCount, buffer, samplesRead, error)) {
        LogStep("_ReadData", "Failed to read samples from vanta receiver channel");
        _SetErrorStatus(error);
        return false;
    }
    LogStep("_ReadData", "Data successfully read (%d samples) from vanta receiver channel",
            static_cast<int>(samplesRead));
    return true;
}

bool TraceRouteTpiuVanta_t::ConfigureChannel(const std::string& settingsFile, std::string& error)
{
    Trace::VantaChannel_t* channel = GetChannel(error);
    if (channel == nullptr) {
        return false;
    }
    try {
        channel->SetConfiguration(settingsFile);
    } catch (...) {
        error = "Exception thrown by SetConfiguration";
        return false;
    }
    return true;
}

bool TraceRouteTpiuVanta_t::AddChannelProperties(TargetOperations::IProperty* property, bool refresh)
{
    std::string error;
    Trace::VantaChannel_t* channel = GetChannel(error);
    if (channel == nullptr) {
        return false;
    }
    if (refresh) {
        channel->RefreshTraceProperties(property);
    } else {
        channel->AddTraceProperties(property);
    }
    return true;
}

bool TraceRouteTpiuVanta_t::AskAttribute(TraceConfig_t* config, const std::string& name, std::string& value,
                                         int32_t& valueType, std::string& error)
{
    return config != nullptr && config->GetTraceAttribute(name, value, valueType, error);
}

bool TraceRouteTpiuVanta_t::TellAttribute(TraceConfig_t* config, const std::string& name, const std::string& value,
                                          std::string& error)
{
    return config != nullptr && config->SetTraceAttribute(name, value, error);
}

bool TraceRouteTpiuVanta_t::AskChannelAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                                std::string& error)
{
    return channel_ != nullptr && channel_->GetTraceAttribute(name, value, valueType, error);
}

bool TraceRouteTpiuVanta_t::TellChannelAttribute(const std::string& name, const std::string& value,
                                                 std::string& error)
{
    return channel_ != nullptr && channel_->SetTraceAttribute(name, value, error);
}

// ---------------------------------------------------------------------------
// The steps every route of the family shares

bool TraceRouteTpiuVanta_t::_Reset(TraceStatus_t&, bool, std::string&)
{
    LogStep("_Reset", "Reset called but it does nothing");
    return true;
}

bool TraceRouteTpiuVanta_t::_SaveConfiguration(const std::string&, std::string&)
{
    LogStep("_SaveConfiguration", "Set configuration called but it does nothing");
    return true;
}

bool TraceRouteTpiuVanta_t::_Calibrate(TraceStatus_t& record, std::string&)
{
    return CalibrateRoute(record);
}

bool TraceRouteTpiuVanta_t::_Initialize(std::string&)
{
    LogStep("_Initialize", "Initialize called but it does nothing");
    return true;
}

bool TraceRouteTpiuVanta_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat,
                                                     std::string& decoderName, std::string&)
{
    TraceSource_t* traceSource = source != nullptr ? source->GetTraceSource() : nullptr;
    if (traceSource == nullptr) {
        return false;
    }
    dataFormat = 2;
    return traceSource->GetDecoderInfo(dataType, decoderName);
}

}  // namespace Corvane3
}  // namespace EvxTrace
