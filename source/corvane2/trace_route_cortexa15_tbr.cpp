/*
 * Finds the core, funnel, replicator and router of one core's trace path, and connects or releases
 * them as a unit. Starting, stopping, polling and reading come from TbrEtbRoute_t, which takes its
 * texts and stop reasons from kRow. The constructor throws unless it finds all four targets, so
 * the later steps use the pointers unchecked. _Connect takes an ATB id and then joins the cells
 * from the core towards the router; _Disconnect gives back the same things.
 */
#include "trace_route_cortexa15_tbr.h"

#include "cell_targets.h"
#include "corvane2_device.h"
#include "soc_route_construction.h"
#include "soc_route_status_records.h"
#include "soc_route_undo_list.h"
#include "target_cortexa15.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

// A user's stop flushes the router first; the poll tells the stop causes
// apart, a full buffer with reason 6. The route has no flush trigger.
constexpr TbrEtbRow_t kRow = {{"EvxTrace::Corvane2::TraceRouteCortexA15Tbr_t::_Disable", nullptr,
                               SocCommon::kStopReasonBufferFull, " bytes of data available", false,
                               SocCommon::kStopReasonUserRequest, "Receiver stopped due to user request : ", true,
                               true},
                              "EvxTrace::Corvane2::TraceRouteCortexA15Tbr_t::_Enable",
                              "Error enabling trace on ETB",
                              "Error enabling trace on A15",
                              "Recording trace data"};

}  // namespace

using SocCommon::RequireTarget;

TraceRouteCortexA15Tbr_t* TraceRouteCortexA15Tbr_t::Construct(Corvane2Device_t* device, const std::string& cpuName,
                                                              std::string& error)
{
    return SocCommon::ConstructRoute<TraceRouteCortexA15Tbr_t>(device, cpuName, error);
}

TraceRouteCortexA15Tbr_t::TraceRouteCortexA15Tbr_t(Corvane2Device_t* device, const std::string& cpuName)
    : TbrEtbRoute_t(device, cpuName, kRow)
{
    std::string error;
    // cpuName is itself the name of the core's target; the other three cells are looked up by
    // their kind for that core.
    a15_ = RequireTarget<TargetCortexA15_t>(soc_.GetTarget(cpuName, error), error,
                                            "Internal Error: target object returned for " + cpuName +
                                                " was not an a15");
    funnel_ = RequireTarget<TargetCsTf_t>(soc_.GetTargetForCpu(cpuName, TargetFunnel, error), error,
                                          "Internal Error: target object returned was not a trace funnel");
    replicator_ = RequireTarget<TargetAtbRep_t>(soc_.GetTargetForCpu(cpuName, TargetAtbReplicator, error), error,
                                                "Internal Error: target object returned was not a trace replicator");
    TargetTbr_t* tbr = RequireTarget<TargetTbr_t>(soc_.GetTargetForCpu(cpuName, TargetTbr, error), error,
                                                  "Internal Error: target object returned  was not a TBR");
    // Comes last, when every lookup has succeeded. It fills tbr_ as well as the base's source and
    // sink, and TakeAtid and the capture steps dereference tbr_ without a check.
    SetPath(*a15_, *tbr);
}

TraceRouteCortexA15Tbr_t::~TraceRouteCortexA15Tbr_t()
{
    // Has to be called from this class: once this destructor has ended, a virtual call made by a
    // base class no longer reaches this _Disconnect.
    DisconnectAll();
}

bool TraceRouteCortexA15Tbr_t::_Connect(TraceStatus_t& record, std::string& error)
{
    SocCommon::RouteUndoList_t undo;
    // The chain ends at the first refusal, and the undo list gives back what came before it. If
    // the funnel refuses, for example, the core is disconnected and the ATB id released.
    if (!TakeAtid(undo, error) || !undo.Connect(*a15_, error) || !undo.Connect(*funnel_, error)) {
        return false;
    }
    // The funnel reports a port it could not enable through the trace
    // that does not arrive; the connection goes on.
    funnel_->EnablePort(0);
    if (!undo.Connect(*replicator_, error) || !undo.Connect(*tbr_, error)) {
        return false;
    }
    // Must stay behind the last step that can fail. Any earlier, and a refusal by the router would
    // leave the other cells connected although _Connect returned false.
    undo.Keep();
    SocCommon::SetConnectedStatus(record);
    return true;
}

void TraceRouteCortexA15Tbr_t::_Disconnect(TraceStatus_t& record)
{
    // No result is looked at here, so a cell that cannot disconnect does not keep the rest from
    // being released.
    a15_->DisconnectTrace();
    funnel_->DisconnectTrace();
    replicator_->DisconnectTrace();
    ReleaseAtid();
    tbr_->DisconnectTrace();
    SocCommon::SetDisconnectedStatus(record);
}

}  // namespace Corvane2
}  // namespace EvxTrace
