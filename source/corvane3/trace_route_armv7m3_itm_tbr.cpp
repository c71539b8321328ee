/*
 * Moves a Cortex-M core's ITM trace into the on-chip trace buffer router and keeps the cells on
 * that path in step. The constructor finds the core, the router, the replicator and the optional
 * timestamp counter, or throws. _Connect then takes an ATB id from the router and links the cells,
 * _Enable and _Disable start and stop recording, and ReleasePath gives everything back. The id in
 * atid_ ties these steps together: it is valid from a successful _Connect until ReleasePath
 * returns it. Settings and attributes are shared between core and router.
 */
#include "trace_route_armv7m3_itm_tbr.h"

#include <stdexcept>

#include "corvane3_device.h"
#include "platform_log.h"
#include "route_construction.h"
#include "route_status_records.h"
#include "route_undo_list.h"
#include "system_trace_attributes.h"
#include "target_armv7m.h"
#include "target_atbrep.h"
#include "target_gtc.h"
#include "target_tbr.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

constexpr const char* kConnect = "EvxTrace::Corvane3::TraceRouteArmv7mItmTbr_t::_Connect";
constexpr const char* kDisconnect = "EvxTrace::Corvane3::TraceRouteArmv7mItmTbr_t::_Disconnect";
constexpr const char* kEnable = "EvxTrace::Corvane3::TraceRouteArmv7mItmTbr_t::_Enable";
constexpr const char* kDisable = "EvxTrace::Corvane3::TraceRouteArmv7mItmTbr_t::_Disable";

constexpr TbrStopTexts_t kStopTexts = {kDisable, "ARMV7M3_ITM_TBR", kStopReasonStopped, ": bytes of data available",
                                       false};

}  // namespace

TraceRouteArmv7mItmTbr_t* TraceRouteArmv7mItmTbr_t::Construct(Corvane3Device_t* device, const std::string& cpuName,
                                                              std::string& error)
{
    return ConstructRoute<TraceRouteArmv7mItmTbr_t>(device, cpuName, error);
}

TraceRouteArmv7mItmTbr_t::TraceRouteArmv7mItmTbr_t(Corvane3Device_t* device, const std::string& cpuName)
    : TraceRouteTbr_t(device, cpuName, kStopTexts)
{
    // The three names are looked up before a target is requested, so a gap in the database throws
    // before a target is made.
    const std::string coreName = FindComponent(
        soc_, [&] { return soc_.GetComponentId(cpuName); }, TargetArmv7m, "", cpuName);
    const std::string tbrName = FindComponent(
        soc_, [&] { return soc_.GetTbrForSourceName(cpuName); }, TargetTbr, "TBR ", cpuName);
    // The replicator is found through the router's name, not the core's; cpuName serves only the
    // error text. A failure for a core "X" reads "Could not find appropriate ATBREP component for
    // X".
    const std::string replicatorName = FindComponent(
        soc_, [&] { return soc_.GetAtbRepForSinkName(tbrName).replicatorId; }, TargetAtbReplicator, "ATBREP ",
        cpuName);
    std::string error;
    core_ = RequireTarget<TargetArmV7m_t>(soc_.GetTarget(coreName, error), error,
                                          "Internal Error: target object returned was not a Cortex-M core");
    SetRouter(RequireTarget<TargetTbr_t>(soc_.GetTarget(tbrName, error), error,
                                         "Internal Error: target object returned was not a TBR"));
    replicator_ = RequireTarget<TargetAtbRep_t>(soc_.GetTarget(replicatorName, error), error,
                                                "Internal Error: target object returned was not a replicator");
    // A plain cast instead of RequireTarget, because the counter is optional: a failed lookup
    // leaves gtc_ null, its text is dropped with the local string, and the later steps test the
    // pointer before they use it.
    gtc_ = dynamic_cast<TargetGtc_t*>(soc_.GetConnectedTarget(cpuName, TargetGtc, error));
    source = core_;
}

TraceRouteArmv7mItmTbr_t::~TraceRouteArmv7mItmTbr_t()
{
    // Called here and not left to the base destructor, because ReleasePath is virtual and resolves
    // to this class only while this destructor body runs.
    DisconnectAll();
}

bool TraceRouteArmv7mItmTbr_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    core_->AddTraceProperties(property);
    tbr_->AddTraceProperties(property);
    return true;
}

bool TraceRouteArmv7mItmTbr_t::_RefreshTraceProperties(TargetOperations::IProperty* property)
{
    core_->RefreshTraceProperties(property);
    tbr_->RefreshTraceProperties(property);
    return true;
}

bool TraceRouteArmv7mItmTbr_t::_Connect(TraceStatus_t& record, std::string& error)
{
    PLATFORM_LOG_ENTRY(kConnect);
    // Each step that succeeds adds its reversal, and an early return leaves the list to run them.
    // If the router's ConnectTrace fails, for example, the core is disconnected and the ATB id
    // goes back to the router.
    RouteUndoList_t undo;
    if (!tbr_->AllocateAtid(&atid_, error)) {
        return false;
    }
    undo.Add([this] { tbr_->ReleaseAtid(atid_); });
    // The id has to be in the core before the core connects. A refusal is not looked at here, and
    // the id stays allocated either way.
    core_->SetAtid(atid_);
    if (!core_->ConnectTrace(error)) {
        return false;
    }
    undo.Add([this] { core_->DisconnectTrace(); });
    if (IsSynchronizedWithTarget()) {
        // A string of its own keeps the text of this optional step out of error, which would
        // otherwise carry a message although the connection succeeds.
        std::string triggerError;
        if (!flushTrigger_.Configure(soc_, *core_, *tbr_, undo, triggerError)) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kConnect, "%s", triggerError.c_str());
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
    // The last step that can fail, so it needs no entry in the undo list.
    if (gtc_ != nullptr && !gtc_->ConnectTrace(error)) {
        return false;
    }
    // Without this the list would take the finished path apart at the end of the scope, so it must
    // follow the last step that can fail.
    undo.Keep();
    SetConnectedStatus(record);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kConnect, nullptr);
    return true;
}

void TraceRouteArmv7mItmTbr_t::ReleasePath()
{
    PLATFORM_LOG_ENTRY(kDisconnect);
    // The core lets go before its ATB id is released, so the router cannot hand out an id that the
    // core still uses. The trigger is removed even if _Connect never configured one.
    core_->DisconnectTrace();
    tbr_->DisconnectTrace();
    tbr_->ReleaseAtid(atid_);
    flushTrigger_.Remove(soc_, *tbr_);
    replicator_->DisconnectTrace();
    if (gtc_ != nullptr) {
        gtc_->DisconnectTrace();
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDisconnect, nullptr);
}

bool TraceRouteArmv7mItmTbr_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    PLATFORM_LOG_ENTRY(kEnable);
    if (gtc_ != nullptr && !gtc_->EnableTrace(error)) {
        return false;
    }
    std::string reason;
    // The router starts before the core, so that it already captures when the first trace data
    // arrives.
    if (!tbr_->StartCapture(resetBuffer, reason)) {
        return FailWithRouteText(kEnable, "Error enabling trace on ETB", reason, error);
    }
    if (!core_->EnableTrace(reason)) {
        // The router captures nothing without the core's trace.
        std::string ignored;
        // The stop's own text is thrown away, so that the caller reads why the core refused.
        tbr_->StopCapture(ignored);
        return FailWithRouteText(kEnable, "Error enabling trace on " + cpuName, reason, error);
    }
    SetRecordingStatus(record);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kEnable, nullptr);
    return true;
}

bool TraceRouteArmv7mItmTbr_t::_Disable(TraceStatus_t& record, std::string& error)
{
    PLATFORM_LOG_ENTRY(kDisable);
    // The stop goes on when the core refuses.
    bool stopped = core_->DisableTrace(error);
    if (gtc_ != nullptr && !gtc_->DisableTrace(error)) {
        return false;
    }
    if (!StopCapture(record, error)) {
        stopped = false;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDisable, nullptr);
    return stopped;
}

bool TraceRouteArmv7mItmTbr_t::_Reset(TraceStatus_t&, bool option, std::string& error)
{
    // The flag is inverted on the way down: option false passes true and resets the buffer, option
    // true passes false and only rewinds it.
    return tbr_->ResetCapture(!option, error);
}

bool TraceRouteArmv7mItmTbr_t::_SetConfiguration(const std::string& settingsPath, std::string& error)
{
    // The lambda returns nothing, so a failure in it can leave only as an exception;
    // RunSettingsStep supplies the result and the error text.
    return RunSettingsStep(
        [&] {
            QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
            settings.SetPath(settingsPath.c_str());
            settings.Read();
            core_->SetTraceConfiguration(settings);
            tbr_->SetTraceConfiguration(settings);
        },
        error);
}

bool TraceRouteArmv7mItmTbr_t::_SaveConfiguration(const std::string& settingsPath, std::string& error)
{
    return RunSettingsStep(
        [&] {
            QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
            // Core and router fill the same object before the single Write, so both sets of
            // settings reach the file together.
            core_->GetTraceConfiguration(settings);
            tbr_->GetTraceConfiguration(settings);
            settings.SetPath(settingsPath.c_str());
            settings.Write();
        },
        error);
}

bool TraceRouteArmv7mItmTbr_t::_GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                                  std::string& error)
{
    // The order decides who answers: a name known to both router and core gets the router's value.
    // Text left in error by a part that declined is replaced when nobody answers, so error has
    // meaning only after false.
    if (tbr_->GetTraceAttribute(name, value, valueType, error) ||
        core_->GetTraceAttribute(name, value, valueType, error) || GetCoreMemoryAttribute(name, value, valueType)) {
        return true;
    }
    error = "Unknown attribute";
    return false;
}

bool TraceRouteArmv7mItmTbr_t::_SetTraceAttribute(const std::string& name, const std::string& value,
                                                  std::string& error)
{
    // The first part to accept the value ends the search, so the core never sees a setting the
    // router took.
    if (tbr_->SetTraceAttribute(name, value, error) || core_->SetTraceAttribute(name, value, error)) {
        return true;
    }
    error = "Unknown or read only attribute";
    return false;
}

bool TraceRouteArmv7mItmTbr_t::_GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat,
                                                        std::string& decoderName, std::string&)
{
    // Set before the core is asked, so the format is filled in even when the core has no decoder
    // to name.
    dataFormat = 2;
    return core_->GetDecoderInfo(dataType, decoderName);
}

}  // namespace Corvane3
}  // namespace EvxTrace
