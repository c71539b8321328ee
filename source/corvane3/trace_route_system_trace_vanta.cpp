/*
 * Carries system trace from a source and its masters to the external receiver's channel. A derived
 * constructor looks up the counter, takes the source and then calls LookUpPortCells; CellsComplete
 * guards the connection, status, data and port steps. _Connect takes an ATB id and connects the
 * cells under an undo list, _Enable and _Disable drive only the channel, and EnablePort,
 * DisablePort and StopTraceSource switch the trace cells themselves. The status poll watches the
 * formatter to notice a stop caused by the flush trigger.
 */
#include "trace_route_system_trace_vanta.h"

#include "aggregator_route_masters.h"
#include "device_base.h"
#include "platform_log.h"
#include "route_undo_list.h"
#include "target_atbrep.h"
#include "target_cstf.h"
#include "target_cv3_export_clock.h"
#include "target_gtc.h"
#include "target_tpiu.h"
#include "trace_faces.h"
#include "trace_receiver_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// Logged by both the status poll and _DataAvailable; the function name passed to the log tells the
// two apart.
constexpr const char* kBadPointer = "Bad pointer in _DataAvailable().";
// The status's stop reason of a capture the flush trigger ended; the
// transmitter connection tells the plug-in so.
constexpr int32_t kStopReasonTraceTrigger = 4;

}  // namespace

TraceRouteSystemTraceVanta_t::TraceRouteSystemTraceVanta_t(DeviceBase_t* device, const std::string& cpuName,
                                                           const VantaRouteTexts_t& texts)
    : TraceRouteTpiuVanta_t(device, cpuName, texts)
{
}

void TraceRouteSystemTraceVanta_t::LookUpPortCells()
{
    LookUpReplicator(WrongCellWording::Plain);
    LookUpTpiu(WrongCellWording::Plain);
    LookUpFunnel();
    LookUpPinManager();
    LookUpExportClock();
}

bool TraceRouteSystemTraceVanta_t::CellsComplete() const
{
    return gtc != nullptr && source != nullptr && TraceRouteTpiuVanta_t::CellsComplete();
}

// ---------------------------------------------------------------------------
// Connection

bool TraceRouteSystemTraceVanta_t::FindTriggerSource(XTrigger_t*& triggerSource, std::string& error)
{
    triggerSource = nullptr;
    const std::string name = FlushSourceName();
    // Before any event-trace job the name may be empty: no trigger, as "none".
    if (name.empty() || name == "none") {
        return true;
    }
    std::string lookupError;
    // Success is judged by the lookup's text, not by the pointer. An unknown name therefore fails
    // the connection, while a known component without a cross-trigger face casts to null and
    // connects with no trigger.
    TargetBase_t* target = device->GetTarget(name, lookupError);
    if (!lookupError.empty()) {
        error = lookupError;
        return false;
    }
    triggerSource = dynamic_cast<XTrigger_t*>(target);
    return true;
}

bool TraceRouteSystemTraceVanta_t::_Connect(TraceStatus_t& record, std::string& error)
{
    std::string channelError;
    Trace::VantaChannel_t* channel = GetChannel(channelError);
    if (channel == nullptr) {
        return FailStep(channelError, error);
    }
    if (!CellsComplete()) {
        return false;
    }

    // A connection that fails part way undoes what it did, last first.
    RouteUndoList_t undo;
    if (!TakeAtid(atid, error)) {
        return false;
    }
    // The undo step captures a copy, so it gives back the id taken here even if the member changes
    // later.
    const uint32_t taken = atid;
    undo.Add([this, taken] { tpiu->ReleaseAtid(taken); });
    // The source holds the id from here on; _Disconnect reads it back from the source to release
    // it.
    sourceTrace->SetAtid(atid);
    // With two masters the order is source, counter, replicator, first master, second master,
    // funnel. If the second master refuses, the first master, replicator, counter and source are
    // disconnected in that order and the id is released last.
    std::vector<TargetBase_t*> sourceSide = {source, gtc, replicator};
    sourceSide.insert(sourceSide.end(), masters.begin(), masters.end());
    sourceSide.push_back(funnel);
    for (TargetBase_t* cell : sourceSide) {
        if (!ConnectCell(cell, undo, error)) {
            return false;
        }
    }

    XTrigger_t* triggerSource = nullptr;
    if (!FindTriggerSource(triggerSource, error)) {
        return false;
    }
    if (triggerSource != nullptr) {
        std::string triggerError;
        ConfigureFlushTrigger(triggerSource, triggerError);
        // Registered before the error is tested, so a trigger that was only partly configured is
        // also taken down.
        undo.Add([this] {
            DeconfigureFlushTrigger();
            tpiu->SetCrossTriggerConnected(false);
        });
        if (!triggerError.empty()) {
            error = triggerError;
            return false;
        }
    }

    // The channel comes last because it has no undo step here: no later step can fail, and its own
    // failure unwinds the cells.
    if (!ConnectCell(tpiu, undo, error) || !ConnectCell(exportClock, undo, error) || !channel->Connect(error)) {
        return false;
    }
    // From here the undo list no longer takes the connection down on leaving the function; that
    // falls to _Disconnect.
    undo.Keep();
    _CheckRecordingStatus(record);
    return true;
}

void TraceRouteSystemTraceVanta_t::_Disconnect(TraceStatus_t& record)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_Disconnect").c_str(), "Disconnecting vanta receiver channel");
    if (Trace::VantaChannel_t* channel = Channel()) {
        std::string error;
        channel->Disconnect(error);
    }
    // Polled before the cells are disconnected. The code and text are replaced at the end; other
    // fields keep what this poll stored.
    _CheckRecordingStatus(record);
    // Fetched before the source is disconnected, as the release comes several steps later; without
    // a source the member's id is used.
    const uint32_t sourceAtid = sourceTrace != nullptr ? sourceTrace->GetAtid() : atid;
    DisconnectCell(source, "_Disconnect");
    for (TargetBase_t* master : masters) {
        DisconnectCell(master, "_Disconnect");
    }
    DisconnectCell(gtc, "_Disconnect");
    DisconnectCell(replicator, "_Disconnect");
    if (tpiu != nullptr) {
        ReleaseAtid(sourceAtid, "_Disconnect");
        DisconnectCell(tpiu, "_Disconnect");
    }
    DisconnectCell(funnel, "_Disconnect");
    DeconfigureFlushTrigger();
    record.code = TraceStatusCode::Disconnected;
    record.text = "Trace disconnected";
}

// ---------------------------------------------------------------------------
// Capture

bool TraceRouteSystemTraceVanta_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    Trace::VantaChannel_t* channel = Channel();
    if (channel == nullptr) {
        return FailStep(Texts().noChannelText, error);
    }
    if (!channel->Enable(resetBuffer, error)) {
        _SetErrorStatus(error);
        return false;
    }
    _CheckRecordingStatus(record);
    return true;
}

bool TraceRouteSystemTraceVanta_t::_Disable(TraceStatus_t& record, std::string& error)
{
    Trace::VantaChannel_t* channel = Channel();
    if (channel == nullptr) {
        // Without a channel there is no capture to stop, so this succeeds, whereas _Enable fails
        // in the same case.
        _CheckRecordingStatus(record);
        return true;
    }
    if (!channel->Disable(error)) {
        _SetErrorStatus(error);
        return false;
    }
    _CheckRecordingStatus(record);
    return true;
}

// Runs on the status thread: a missing cell is logged, never thrown, so that
// the thread and its process go on.
void TraceRouteSystemTraceVanta_t::_CheckRecordingStatus(TraceStatus_t& record)
{
    if (!CellsComplete()) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("_CheckRecordingStatus").c_str(), "%s", kBadPointer);
        return;
    }
    ReadChannelStatus(record);
    // Without a trigger, or outside a recording, a stopped formatter is no sign of a trigger stop,
    // so the TPIU is not asked.
    if (!HasFlushTrigger() || record.code != TraceStatusCode::Recording) {
        return;
    }
    TpiuFormatterState_t state{};
    std::string error;
    // For example, stopped 1 with running 0 gives stop reason 4, while stopped 1 with running 1
    // leaves the record alone until a later poll. The code stays Recording; only the reason and
    // the text change.
    if (tpiu->GetState(state, error) && state.stopped != 0 && state.running == 0) {
        record.subCode = kStopReasonTraceTrigger;
        record.text = "Receiver stopped due to Trace Trigger";
        ReapplyFlushTrigger();
    }
}

uint64_t TraceRouteSystemTraceVanta_t::_DataAvailable()
{
    if (!CellsComplete()) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("_DataAvailable").c_str(), "%s", kBadPointer);
        return 0;
    }
    return ChannelDataAvailable();
}

bool TraceRouteSystemTraceVanta_t::_ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer,
                                             uint64_t& samplesRead, std::string& error)
{
    return CellsComplete() && ReadChannelData(firstSample, sampleCount, buffer, samplesRead, error);
}

bool TraceRouteSystemTraceVanta_t::_SetConfiguration(const std::string& settingsPath, std::string& error)
{
    return ConfigureChannel(settingsPath, error);
}

// ---------------------------------------------------------------------------
// Properties, attributes, decoder

bool TraceRouteSystemTraceVanta_t::AddProperties(TargetOperations::IProperty* property, bool refresh)
{
    if (!CellsComplete() || !AddChannelProperties(property, refresh)) {
        return false;
    }
    if (refresh) {
        tpiu->RefreshTraceProperties(property);
    } else {
        tpiu->AddTraceProperties(property);
    }
    return true;
}

bool TraceRouteSystemTraceVanta_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    return AddProperties(property, false);
}

bool TraceRouteSystemTraceVanta_t::_RefreshTraceProperties(TargetOperations::IProperty* property)
{
    return AddProperties(property, true);
}

bool TraceRouteSystemTraceVanta_t::_GetTraceAttribute(const std::string& name, std::string& value,
                                                      int32_t& valueType, std::string& error)
{
    // The first cell to answer wins, so GetOwnAttribute is only a fallback. Texts left by those
    // that declined are overwritten below.
    if (AskAttribute(tpiu, name, value, valueType, error) || AskChannelAttribute(name, value, valueType, error) ||
        AskAttribute(sourceConfig, name, value, valueType, error) || GetOwnAttribute(name, value, valueType)) {
        return true;
    }
    error = "Unknown attribute";
    return false;
}

bool TraceRouteSystemTraceVanta_t::_SetTraceAttribute(const std::string& name, const std::string& value,
                                                      std::string& error)
{
    if (!CellsComplete()) {
        return false;
    }
    if (TellAttribute(tpiu, name, value, error) || TellChannelAttribute(name, value, error) ||
        TellAttribute(sourceConfig, name, value, error)) {
        return true;
    }
    error = "Unknown or read only attribute";
    return false;
}

bool TraceRouteSystemTraceVanta_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat,
                                                            std::string& decoderName, std::string& error)
{
    return CellsComplete() && TraceRouteTpiuVanta_t::_GetDspStreamDecoderInfo(dataType, dataFormat, decoderName, error);
}

// ---------------------------------------------------------------------------
// The port's start and stop

bool TraceRouteSystemTraceVanta_t::EnablePort(std::string& error)
{
    if (!CellsComplete()) {
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("EnablePort").c_str(), "Enabling trace for %s",
                 source->Name().c_str());
    // The source's answer is held back, so the masters are switched on even when it refuses. Their
    // text goes to a separate string, which keeps the source's reason in error unless the masters
    // fail too.
    const bool sourceEnabled = sourceTrace->EnableTrace(error);
    std::string mastersError;
    if (!SwitchMastersTrace(masters, true, mastersError)) {
        return FailStep(mastersError, error);
    }
    if (!sourceEnabled) {
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("EnablePort").c_str(), "Enabling trace for %s", gtc->Name().c_str());
    return gtc->EnableTrace(error);
}

bool TraceRouteSystemTraceVanta_t::DisableMasters(std::string& error)
{
    std::string mastersError;
    return SwitchMastersTrace(masters, false, mastersError) || FailStep(mastersError, error);
}

bool TraceRouteSystemTraceVanta_t::DisablePort(std::string& error)
{
    // Trace is stopped at the masters, then the source, then the counter, and last the formatter.
    // A refusal at one step returns at once and leaves the later ones as they were.
    if (!CellsComplete() || !DisableMasters(error)) {
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("DisablePort").c_str(), "Disabling trace for %s",
                 source->Name().c_str());
    if (!sourceTrace->DisableTrace(error)) {
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("DisablePort").c_str(), "Disabling trace for %s",
                 gtc->Name().c_str());
    return gtc->DisableTrace(error) && tpiu->DisableFormatter(error);
}

int32_t TraceRouteSystemTraceVanta_t::StopTraceSource(std::string& error)
{
    // The same stops as DisablePort in the same order, but the TPIU's formatter is not touched. A
    // refusal gives 0 and skips the steps after it.
    const bool stopped = CellsComplete() && DisableMasters(error) && sourceTrace->DisableTrace(error) &&
                         gtc->DisableTrace(error);
    return stopped ? 1 : 0;
}

}  // namespace Corvane3
}  // namespace EvxTrace
