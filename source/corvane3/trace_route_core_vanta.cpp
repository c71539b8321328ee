// The core routes to the external receiver.
#include "trace_route_core_vanta.h"

#include <stdexcept>

#include "device_base.h"
#include "platform_log.h"
#include "route_undo_list.h"
#include "target_atbrep.h"
#include "target_cstf.h"
#include "target_cv3_export_clock.h"
#include "target_gtc.h"
#include "target_tpiu.h"
#include "trace_receiver_vanta.h"

namespace EvxTrace {
namespace Corvane3 {

// The base takes the kind's texts and kind_ keeps a reference to the row itself, so the row must
// outlive the route; the Q5x and Q9 routes pass constants at namespace scope. A throw in this body
// means the derived route's destructor, with its EndRoute call, does not run.
TraceRouteCoreVanta_t::TraceRouteCoreVanta_t(DeviceBase_t* device, const std::string& cpuName,
                                             const CoreVantaRouteKind_t& kind)
    : TraceRouteTpiuVanta_t(device, cpuName, kind.texts), kind_(kind)
{
    std::string error;
    TargetBase_t* target = device->GetTarget(cpuName, error);
    if (target == nullptr) {
        throw std::runtime_error(error);
    }
    // A core of another class shows itself by a null target in its faces. With coreKind "an Q9"
    // and cpuName "dsp0" the text becomes "Internal Error: target object returned for dsp0 was not
    // an Q9".
    core = kind.facesOf(target);
    if (core.target == nullptr) {
        throw std::runtime_error("Internal Error: target object returned for " + cpuName + " was not " +
                                 kind.coreKind);
    }
    source = core.target;
    LookUpReplicator(WrongCellWording::Named);
    LookUpTpiu(WrongCellWording::Named);
    LookUpFunnel();
    LookUpPinManager();
    LookUpExportClock();
    if (kind.usesTimestampCounter) {
        LookUpTimestampCounter();
    }
}

// Guards the pointers that _Connect relies on. The export clock and the timestamp counter are left
// out because a route may lack them; the loop in _Connect skips them when null.
bool TraceRouteCoreVanta_t::RouteStateValid(std::string& error) const
{
    if (core.target == nullptr || replicator == nullptr || tpiu == nullptr || funnel == nullptr) {
        error = "Internal error.  Route state is invalid";
        return false;
    }
    return true;
}

bool TraceRouteCoreVanta_t::_Connect(TraceStatus_t& record, std::string& error)
{
    // With channelBeforeCellCheck set, a channel that cannot be made is reported ahead of an
    // invalid route state. Otherwise a missing cell ends the step before GetChannel is called.
    std::string channelError;
    if (kind_.channelBeforeCellCheck && GetChannel(channelError) == nullptr) {
        return FailStep(channelError, error);
    }
    if (!RouteStateValid(error)) {
        return false;
    }
    Trace::VantaChannel_t* channel = GetChannel(channelError);
    if (channel == nullptr) {
        return FailStep(channelError, error);
    }

    // A connection that fails part way undoes what it did, last first.
    RouteUndoList_t undo;
    uint32_t atid = 0;
    if (!TakeAtid(atid, error)) {
        return false;
    }
    undo.Add([this, atid] { tpiu->ReleaseAtid(atid); });
    // The core must carry the id before it is connected. It also keeps it for the whole
    // connection: _Disconnect reads it back from here to release it.
    core.trace->SetAtid(atid);
    if (!ConnectCell(core.target, undo, error)) {
        return false;
    }

    // The trigger serves the automatic stop on a halt: only while the route
    // follows the target. Its outcome does not fail the connection; the
    // port's stop then stops the formatter itself.
    if (IsSynchronizedWithTarget()) {
        std::string triggerError;
        ConfigureFlushTrigger(core.trigger, triggerError);
        // Added whatever ConfigureFlushTrigger returned, since its outcome is ignored. A later
        // failure then clears both the trigger and the TPIU's cross-trigger flag.
        undo.Add([this] {
            DeconfigureFlushTrigger();
            tpiu->SetCrossTriggerConnected(false);
        });
    } else {
        tpiu->SetCrossTriggerConnected(false);
    }

    for (TargetBase_t* cell : {static_cast<TargetBase_t*>(replicator), static_cast<TargetBase_t*>(funnel),
                               static_cast<TargetBase_t*>(tpiu), static_cast<TargetBase_t*>(exportClock),
                               static_cast<TargetBase_t*>(gtc)}) {
        if (cell != nullptr && !ConnectCell(cell, undo, error)) {
            return false;
        }
    }
    // The receiver joins last, when the path on the chip is complete. A failure here still rolls
    // back the cells, because Keep has not been called yet.
    if (!channel->Connect(error)) {
        return false;
    }
    undo.Keep();
    _CheckRecordingStatus(record);
    return true;
}

// Takes the path down without stopping at a failing step. The assignments at the end replace
// whatever _CheckRecordingStatus left in the record's code and text, so the caller sees a
// disconnected route.
void TraceRouteCoreVanta_t::_Disconnect(TraceStatus_t& record)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("_Disconnect").c_str(), "Disconnecting vanta receiver channel");
    if (Trace::VantaChannel_t* channel = Channel()) {
        std::string error;
        channel->Disconnect(error);
        _CheckRecordingStatus(record);
    } else if (kind_.checksStatusWithoutChannel) {
        _CheckRecordingStatus(record);
    }
    // Read before the core is disconnected, so that the id to release does not depend on what
    // disconnecting does to the core's settings.
    const uint32_t atid = core.trace->GetAtid();
    DisconnectCell(core.target, "_Disconnect");
    DeconfigureFlushTrigger();
    ReleaseAtid(atid, "_Disconnect");
    DisconnectCell(tpiu, "_Disconnect");
    DisconnectCell(replicator, "_Disconnect");
    DisconnectCell(funnel, "_Disconnect");
    if (gtc != nullptr) {
        gtc->DisconnectTrace();
    }
    record.code = TraceStatusCode::Disconnected;
    record.text = "Trace disconnected";
}

bool TraceRouteCoreVanta_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    Trace::VantaChannel_t* channel = Channel();
    if (channel == nullptr) {
        return FailStep(kind_.texts.noChannelText, error);
    }
    // The counter starts before the channel, and its failure returns before the receiver is
    // touched. Kinds without a counter have a null gtc and go straight to the channel.
    if (gtc != nullptr && !gtc->EnableTrace(error)) {
        return false;
    }
    return EnableChannel(*channel, record, resetBuffer, kind_.preparation, error);
}

bool TraceRouteCoreVanta_t::_Disable(TraceStatus_t& record, std::string& error)
{
    Trace::VantaChannel_t* channel = Channel();
    if (channel == nullptr) {
        return FailStep(kind_.texts.noChannelText, error);
    }
    // The result is held back so that the counter is stopped even when the channel refuses. If
    // both fail the caller gets the counter's text; if only the channel fails, its own text stays
    // in error.
    const bool disabled = DisableChannel(*channel, record, error);
    if (gtc != nullptr) {
        std::string counterError;
        if (!gtc->DisableTrace(counterError)) {
            error = counterError;
            return false;
        }
    }
    return disabled;
}

bool TraceRouteCoreVanta_t::_SetConfiguration(const std::string& settingsPath, std::string& error)
{
    return ConfigureSourceAndChannel(core.config, settingsPath, error);
}

// Creating and refreshing share this path and differ only in the flag, so both cover the same
// sections in the same order.
void TraceRouteCoreVanta_t::AddProperties(TargetOperations::IProperty* property, bool refresh)
{
    AddChannelProperties(property, refresh);
    AddConfigProperties(core.config, property, refresh);
    if (kind_.tpiuConfigured) {
        AddConfigProperties(tpiu, property, refresh);
    }
}

bool TraceRouteCoreVanta_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    AddProperties(property, false);
    return true;
}

bool TraceRouteCoreVanta_t::_RefreshTraceProperties(TargetOperations::IProperty* property)
{
    AddProperties(property, true);
    return true;
}

bool TraceRouteCoreVanta_t::_GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                               std::string& error)
{
    // The order of the operands decides who answers: with tpiuConfigured (Q9) the core is asked
    // only when the TPIU has no answer; without it (Q5x) the TPIU is not asked at all.
    return (kind_.tpiuConfigured && AskAttribute(tpiu, name, value, valueType, error)) ||
           AskCoreAttribute(core.config, name, value, valueType, error);
}

bool TraceRouteCoreVanta_t::_SetTraceAttribute(const std::string& name, const std::string& value,
                                               std::string& error)
{
    // A setting that the TPIU accepts does not reach the core.
    return (kind_.tpiuConfigured && TellAttribute(tpiu, name, value, error)) ||
           TellCoreAttribute(core.config, name, value, error);
}

// ---------------------------------------------------------------------------
// The port's start and stop

bool TraceRouteCoreVanta_t::EnablePort(std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("EnablePort").c_str(), "Enabling Trace on %s",
                 core.target->Name().c_str());
    return core.trace->EnableTrace(error);
}

// Stops the source first and then makes sure of the formatter. If the core refuses, the step
// returns with the formatter untouched.
bool TraceRouteCoreVanta_t::DisablePort(std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("DisablePort").c_str(), "Disabling trace for %s",
                 core.target->Name().c_str());
    if (!core.trace->DisableTrace(error)) {
        return false;
    }
    // An unreadable state says nothing about the flush trigger; the
    // formatter is stopped all the same.
    TpiuFormatterState_t state{};
    std::string stateError;
    const bool stateRead = tpiu->GetState(state, stateError);
    // With a flush trigger, stopped 1 reapplies the trigger and the step succeeds without
    // DisableFormatter; stopped 0 logs the error and lets DisableFormatter decide the result. A
    // failed read counts as not stopped, logs nothing here and also goes to DisableFormatter.
    const bool stopped = stateRead && state.stopped != 0;
    if (stateRead && HasFlushTrigger()) {
        if (stopped) {
            ReapplyFlushTrigger();
        } else {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, Function("DisablePort").c_str(),
                         "%s flushin trigger failed to stop formatter. Check cross triggering configuration.",
                         kind_.flushInRouteName);
        }
    }
    return stopped || tpiu->DisableFormatter(error);
}

// Gives 1 when the core's trace stopped, or 0 with the reason in error. Unlike DisablePort it
// leaves the formatter alone.
int32_t TraceRouteCoreVanta_t::StopTraceSource(std::string& error)
{
    return core.trace->DisableTrace(error) ? 1 : 0;
}

}  // namespace Corvane3
}  // namespace EvxTrace
