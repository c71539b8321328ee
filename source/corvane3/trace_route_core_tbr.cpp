/*
 * Runs the route from a processor core into the on-chip trace buffer router for several core
 * classes, with the differences held in a CoreTbrMember_t table. The constructor resolves the
 * cells and gets the core as a set of interfaces (target, trace, config, trigger), so no step
 * needs the concrete class. _Connect must come before _Enable, and ReleasePath undoes it; atid_
 * carries the router's ATB id between them. Flags and texts in member_ decide on the counter, the
 * preparation, the logging and the kind of reset.
 */
#include "trace_route_core_tbr.h"

#include <stdexcept>

#include "corvane3_device.h"
#include "platform_log.h"
#include "route_construction.h"
#include "route_status_records.h"
#include "route_undo_list.h"
#include "system_trace_attributes.h"
#include "target_atbrep.h"
#include "target_gtc.h"
#include "target_tbr.h"
#include "trace_faces.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane3 {

TraceRouteCoreTbr_t::TraceRouteCoreTbr_t(Corvane3Device_t* device, const std::string& cpuName,
                                         const CoreTbrMember_t& member)
    : TraceRouteTbr_t(device, cpuName, member.stopTexts), member_(member)
{
    const std::string coreName = FindComponent(
        soc_, [&] { return soc_.GetComponentId(cpuName); }, member.sourceType, "", cpuName);
    const std::string tbrName = FindComponent(
        soc_, [&] { return soc_.GetTbrForSourceName(cpuName); }, TargetTbr, "TBR ", cpuName);
    // Depends on tbrName from the lookup above, because the database lists a replicator by the
    // sink it feeds; cpuName only completes the error text.
    const std::string replicatorName = FindComponent(
        soc_, [&] { return soc_.GetAtbRepForSinkName(tbrName).replicatorId; }, TargetAtbReplicator, "ATBREP ",
        cpuName);
    std::string error;
    TargetBase_t* core = soc_.GetTarget(coreName, error);
    if (core == nullptr) {
        throw std::runtime_error(error);
    }
    // The member's function does the cast, as only it knows the concrete class. It leaves target
    // null for a core of another class, which is why that case has its own text and test.
    core_ = member.facesOf(core);
    if (core_.target == nullptr) {
        throw std::runtime_error(member.wrongCoreClass);
    }
    SetRouter(RequireTarget<TargetTbr_t>(soc_.GetTarget(tbrName, error), error,
                                         "Internal Error: target object returned was not a TBR"));
    replicator_ = RequireTarget<TargetAtbRep_t>(soc_.GetTarget(replicatorName, error), error,
                                                "Internal Error: target object returned was not a replicator");
    // A member that wants the counter cannot be built without it. For the others gtc_ stays null,
    // and the steps below skip the counter.
    if (member.hasTimestampCounter) {
        gtc_ = RequireTarget<TargetGtc_t>(soc_.GetConnectedTarget(cpuName, TargetGtc, error), error,
                                          "Internal Error: target object returned was not a timestamp counter");
    }
    source = core_.target;
}

TraceRouteCoreTbr_t::~TraceRouteCoreTbr_t()
{
    // ReleasePath is still this class's version here; in the base destructor the virtual call
    // would no longer reach it.
    DisconnectAll();
}

// Logs one step under the member's class name, for example
// "EvxTrace::Corvane3::TraceRouteArmv8aTbr_t::_Connect". A step that returns early on failure logs
// its entry but no exit.
void TraceRouteCoreTbr_t::LogStep(const char* step, bool entry) const
{
    if (!member_.logsSteps) {
        return;
    }
    const std::string function = std::string(member_.routeClass) + "::" + step;
    if (entry) {
        PLATFORM_LOG_ENTRY(function.c_str());
    } else {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function.c_str(), nullptr);
    }
}

bool TraceRouteCoreTbr_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    core_.config->AddTraceProperties(property);
    tbr_->AddTraceProperties(property);
    return true;
}

bool TraceRouteCoreTbr_t::_RefreshTraceProperties(TargetOperations::IProperty* property)
{
    core_.config->RefreshTraceProperties(property);
    tbr_->RefreshTraceProperties(property);
    return true;
}

bool TraceRouteCoreTbr_t::_Connect(TraceStatus_t& record, std::string& error)
{
    LogStep("_Connect", true);
    // Collects the reversal of each completed step. Any return before Keep gives those steps back,
    // so a new step that can fail belongs above Keep, with its own reversal added right after it
    // succeeds.
    RouteUndoList_t undo;
    if (!tbr_->AllocateAtid(&atid_, error)) {
        return false;
    }
    // The lambda reads atid_ when it runs, not when it is added, so atid_ must not change during
    // the connection.
    undo.Add([this] { tbr_->ReleaseAtid(atid_); });
    core_.trace->SetAtid(atid_);
    if (!core_.target->ConnectTrace(error)) {
        return false;
    }
    undo.Add([this] { core_.target->DisconnectTrace(); });
    if (IsSynchronizedWithTarget()) {
        std::string triggerError;
        // A trigger that cannot be configured costs only the flush at a halt, so it is logged and
        // the connection goes on. This error is logged even for members that do not log their
        // steps.
        if (!flushTrigger_.Configure(soc_, *core_.trigger, *tbr_, undo, triggerError)) {
            const std::string function = std::string(member_.routeClass) + "::_Connect";
            PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "%s", triggerError.c_str());
        }
    }
    if (!tbr_->ConnectTrace(error)) {
        return false;
    }
    undo.Add([this] { tbr_->DisconnectTrace(); });
    if (!replicator_->ConnectTrace(error)) {
        return false;
    }
    undo.Add([this] { replicator_->DisconnectTrace(); });
    // Nothing after the counter can fail, so its connection needs no reversal in the list.
    if (gtc_ != nullptr && !gtc_->ConnectTrace(error)) {
        return false;
    }
    undo.Keep();
    SetConnectedStatus(record);
    LogStep("_Connect", false);
    return true;
}

void TraceRouteCoreTbr_t::ReleasePath()
{
    LogStep("_Disconnect", true);
    // The id is released only after core and router have let go of the path, so it cannot be given
    // to another source while this core still sends with it.
    core_.target->DisconnectTrace();
    tbr_->DisconnectTrace();
    tbr_->ReleaseAtid(atid_);
    flushTrigger_.Remove(soc_, *tbr_);
    if (gtc_ != nullptr) {
        gtc_->DisconnectTrace();
    }
    LogStep("_Disconnect", false);
}

bool TraceRouteCoreTbr_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    LogStep("_Enable", true);
    const std::string function = std::string(member_.routeClass) + "::_Enable";
    std::string reason;
    std::string failure;
    // Runs before anything is started, so a failure here leaves nothing to stop. The hook fills
    // both the headline in failure and the detail in reason.
    if (member_.prepareCapture != nullptr && !member_.prepareCapture(*core_.target, failure, reason)) {
        return FailWithRouteText(function.c_str(), failure, reason, error);
    }
    // The router must be capturing before the core starts to send, or the beginning of the trace
    // would be lost.
    if (!tbr_->StartCapture(resetBuffer, reason)) {
        return FailWithRouteText(function.c_str(), member_.startCaptureFailure, reason, error);
    }
    if (!core_.trace->EnableTrace(reason)) {
        // The router captures nothing without the core's trace.
        std::string ignored;
        // Uses a separate string so that reason still holds the core's text for the message below.
        tbr_->StopCapture(ignored);
        // A member without a text of its own gets the default; for a cpuName of "X" that is "Error
        // enabling trace on X".
        const std::string text = member_.coreEnableFailure != nullptr ? std::string(member_.coreEnableFailure)
                                                                      : "Error enabling trace on " + cpuName;
        return FailWithRouteText(function.c_str(), text, reason, error);
    }
    if (gtc_ != nullptr && !gtc_->EnableTrace(error)) {
        return false;
    }
    SetRecordingStatus(record);
    LogStep("_Enable", false);
    return true;
}

bool TraceRouteCoreTbr_t::_Disable(TraceStatus_t& record, std::string& error)
{
    LogStep("_Disable", true);
    // The stop goes on when the core or the counter refuses.
    bool stopped = core_.trace->DisableTrace(error);
    // A refusal only clears the result, so the router below is stopped in every case. With several
    // refusals, error may hold the text of a later one.
    if (gtc_ != nullptr && !gtc_->DisableTrace(error)) {
        stopped = false;
    }
    if (!StopCapture(record, error)) {
        stopped = false;
    }
    LogStep("_Disable", false);
    return stopped;
}

bool TraceRouteCoreTbr_t::_Reset(TraceStatus_t&, bool option, std::string& error)
{
    // True asks for a full reset, false for a rewind. Option false gives true for an ordinary
    // member, but false for one with alwaysRewinds; option true always gives false.
    return tbr_->ResetCapture(!option && !member_.alwaysRewinds, error);
}

bool TraceRouteCoreTbr_t::_SetConfiguration(const std::string& settingsPath, std::string& error)
{
    return RunSettingsStep(
        [&] {
            QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
            settings.SetPath(settingsPath.c_str());
            // The file is read once and both parts take their settings from the same object. The
            // lambda has no result, so a failure must leave it as an exception.
            settings.Read();
            core_.config->SetTraceConfiguration(settings);
            tbr_->SetTraceConfiguration(settings);
        },
        error);
}

bool TraceRouteCoreTbr_t::_SaveConfiguration(const std::string& settingsPath, std::string& error)
{
    return RunSettingsStep(
        [&] {
            QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
            core_.config->GetTraceConfiguration(settings);
            tbr_->GetTraceConfiguration(settings);
            // The path is set only after both parts have added their settings, and the one Write
            // then stores them together.
            settings.SetPath(settingsPath.c_str());
            settings.Write();
        },
        error);
}

bool TraceRouteCoreTbr_t::_GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                             std::string& error)
{
    // Evaluation stops at the first part that knows the name: router, then core, then the core
    // memory's values. The router therefore wins when a name is known to more than one.
    if (tbr_->GetTraceAttribute(name, value, valueType, error) ||
        core_.config->GetTraceAttribute(name, value, valueType, error) ||
        GetCoreMemoryAttribute(name, value, valueType)) {
        return true;
    }
    error = "Unknown attribute";
    return false;
}

bool TraceRouteCoreTbr_t::_SetTraceAttribute(const std::string& name, const std::string& value, std::string& error)
{
    // Only one part takes the value: the core is asked just when the router declines. The text
    // below replaces whatever the two left in error.
    if (tbr_->SetTraceAttribute(name, value, error) || core_.config->SetTraceAttribute(name, value, error)) {
        return true;
    }
    error = "Unknown or read only attribute";
    return false;
}

bool TraceRouteCoreTbr_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                                   std::string&)
{
    // The format is the same for each member, while the data type and the decoder's name come from
    // the core, whose answer is also the result.
    dataFormat = 2;
    return core_.trace->GetDecoderInfo(dataType, decoderName);
}

}  // namespace Corvane3
}  // namespace EvxTrace
