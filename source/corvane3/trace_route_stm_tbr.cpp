/*
 * Carries the STM's trace through an ATB replicator into the trace buffer router, with the global
 * timestamp counter running. The constructor finds the four cells and gives the router and the
 * source to the base class for the shared steps. Connecting takes an ATB id from the router and
 * stores it in the STM, where it stays until the path is released. Enabling starts the counter,
 * the router and then the STM; disabling stops the STM before the router.
 */
#include "trace_route_stm_tbr.h"

#include "corvane3_device.h"
#include "platform_log.h"
#include "route_construction.h"
#include "route_status_records.h"
#include "route_undo_list.h"
#include "target_atbrep.h"
#include "target_cs_stm_500.h"
#include "target_gtc.h"
#include "target_tbr.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

constexpr const char* kConnect = "EvxTrace::Corvane3::TraceRouteStmTbr_t::_Connect";
constexpr const char* kDisconnect = "EvxTrace::Corvane3::TraceRouteStmTbr_t::_Disconnect";
constexpr const char* kEnable = "EvxTrace::Corvane3::TraceRouteStmTbr_t::_Enable";
constexpr const char* kDisable = "EvxTrace::Corvane3::TraceRouteStmTbr_t::_Disable";

// Unlike the Q5 and Q9 router routes, this one gives buffer full as its stop reason.
constexpr TbrStopTexts_t kStopTexts = {kDisable, "SYS TBR", kStopReasonBufferFull, " bytes of data available", true};

}  // namespace

TraceRouteStmTbr_t* TraceRouteStmTbr_t::Construct(Corvane3Device_t* device, const std::string& cpuName,
                                                  std::string& error)
{
    return ConstructRoute<TraceRouteStmTbr_t>(device, cpuName, error);
}

TraceRouteStmTbr_t::TraceRouteStmTbr_t(Corvane3Device_t* device, const std::string& cpuName)
    : TraceRouteSystemTbr_t(device, cpuName, kStopTexts)
{
    gtc_ = ConnectedTarget<TargetGtc_t>(TargetGtc, "Internal Error: target object returned was not a GTC");
    stm_ = ConnectedTarget<TargetCsStm500_t>(TargetStm, "Internal Error: target object returned was not an STM");
    replicator_ = ConnectedTarget<TargetAtbRep_t>(TargetAtbReplicator,
                                                  "Internal Error: target object returned was not a replicator");
    // The steps below use tbr_ without a null check, so the router must be set before any of them
    // runs.
    SetRouter(ConnectedTarget<TargetTbr_t>(TargetTbr, "Internal Error: target object returned was not a TBR"));
    SetSystemSource(stm_);
}

// Disconnects while this class's overrides can still be reached by virtual calls.
TraceRouteStmTbr_t::~TraceRouteStmTbr_t()
{
    DisconnectAll();
}

bool TraceRouteStmTbr_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    tbr_->AddTraceProperties(property);
    stm_->AddTraceProperties(property);
    return true;
}

bool TraceRouteStmTbr_t::_Connect(TraceStatus_t& record, std::string& error)
{
    RouteUndoList_t undo;
    uint32_t atid = 0;
    if (!tbr_->AllocateAtid(&atid, error)) {
        return false;
    }
    // Each step that succeeds adds its reverse, and a return before Keep runs them last first. If
    // the replicator fails, the counter is disconnected, then the STM, and the id goes back last.
    undo.Add([this, atid] { tbr_->ReleaseAtid(atid); });
    stm_->SetAtid(atid);
    if (!stm_->ConnectTrace(error)) {
        return false;
    }
    undo.Add([this] { stm_->DisconnectTrace(); });
    if (!gtc_->ConnectTrace(error)) {
        return false;
    }
    undo.Add([this] { gtc_->DisconnectTrace(); });
    if (!replicator_->ConnectTrace(error)) {
        return false;
    }
    undo.Add([this] { replicator_->DisconnectTrace(); });
    if (!ConnectFlushTriggerAndRouter(stm_->GetStmSetting().text, undo, error)) {
        return false;
    }
    undo.Keep();
    SetConnectedStatus(record);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kConnect, nullptr);
    return true;
}

void TraceRouteStmTbr_t::ReleasePath()
{
    PLATFORM_LOG_ENTRY(kDisconnect);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kDisconnect, "Disconnecting system TBR route.");
    // Taken before the STM is disconnected, because ReleaseRouter needs the id at the very end.
    const uint32_t atid = stm_->GetAtid();
    DisconnectCell(kDisconnect, *stm_);
    DisconnectCell(kDisconnect, *gtc_);
    DisconnectCell(kDisconnect, *replicator_);
    ReleaseRouter(kDisconnect, atid);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDisconnect, nullptr);
}

bool TraceRouteStmTbr_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    PLATFORM_LOG_ENTRY(kEnable);
    std::string reason;
    if (!gtc_->EnableTrace(reason)) {
        return FailWithRouteText(kEnable, "Error enabling global timestamp counter", reason, error);
    }
    // The router captures before the STM starts, so the first trace data finds a running buffer.
    if (!tbr_->StartCapture(resetBuffer, reason)) {
        return FailWithRouteText(kEnable, "Error enabling trace on ETB", reason, error);
    }
    if (!stm_->EnableTrace(reason)) {
        // The router captures nothing without the STM's trace.
        std::string ignored;
        // The outcome is dropped so that the caller gets the STM's reason, not one from the
        // clean-up.
        tbr_->StopCapture(ignored);
        return FailWithRouteText(kEnable, "Error enabling trace on STM", reason, error);
    }
    SetRecordingStatus(record);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kEnable, nullptr);
    return true;
}

bool TraceRouteStmTbr_t::_Disable(TraceStatus_t& record, std::string& error)
{
    PLATFORM_LOG_ENTRY(kDisable);
    // The stop goes on when the STM refuses.
    bool stopped = stm_->DisableTrace(error);
    // Runs even after an STM failure, so the router does not go on capturing; the step succeeds
    // only if both stops do.
    if (!StopCapture(record, error)) {
        stopped = false;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDisable, nullptr);
    return stopped;
}

bool TraceRouteStmTbr_t::_GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                            std::string& error)
{
    // The STM answers the stream's attributes, "STP_Global_Timestamp" among
    // them.
    if (tbr_->GetTraceAttribute(name, value, valueType, error) ||
        stm_->GetTraceAttribute(name, value, valueType, error)) {
        return true;
    }
    // Replaces whatever text the router or the STM left, so an unanswered name gives the same
    // error each time.
    error = "Unknown attribute";
    return false;
}

}  // namespace Corvane3
}  // namespace EvxTrace
