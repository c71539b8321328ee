/*
 * Records the system trace straight into a router, with no funnel or replicator between them. The
 * constructor first resolves the names of both components through the SoC's tables and then
 * fetches the targets by name, throwing if either is missing. _Connect and _Disconnect handle the
 * two cells and the ATB id, while TbrEtbRoute_t runs the capture with the texts of kRow. The route
 * also answers one attribute of its own.
 */
#include "trace_route_mipi_stm_tbr.h"

#include "cell_targets.h"
#include "corvane2_device.h"
#include "soc_route_construction.h"
#include "soc_route_status_records.h"
#include "soc_route_undo_list.h"
#include "target_mipi_stm.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

// A user's stop is recorded as such; the poll sees every stop as the end of
// all trace. The route has no flush trigger.
constexpr TbrEtbRow_t kRow = {{"EvxTrace::Corvane2::TraceRouteMipiStmTbr_t::_Disable", nullptr,
                               SocCommon::kStopReasonBufferFull, SocCommon::kBytesAvailableSuffix, false,
                               SocCommon::kStopReasonUserRequest, SocCommon::kUserRequestLead, false, false},
                              "EvxTrace::Corvane2::TraceRouteMipiStmTbr_t::_Enable",
                              "Error enabling trace on TBR",
                              "Error enabling trace on MIPI STM",
                              "Recording trace data."};

}  // namespace

using SocCommon::FindComponent;
using SocCommon::RequireTarget;

TraceRouteMipiStmTbr_t* TraceRouteMipiStmTbr_t::Construct(Corvane2Device_t* device, const std::string& cpuName,
                                                          std::string& error)
{
    return SocCommon::ConstructRoute<TraceRouteMipiStmTbr_t>(device, cpuName, error);
}

TraceRouteMipiStmTbr_t::TraceRouteMipiStmTbr_t(Corvane2Device_t* device, const std::string& cpuName)
    : TbrEtbRoute_t(device, cpuName, kRow)
{
    const std::string stmName =
        FindComponent(soc_, [&] { return soc_.GetComponentId(cpuName); }, TargetSystemStm, "", cpuName);
    // The router is found in two steps, from cpuName to its component id and from there to the
    // router assigned to that source. "TBR " ends in a space because the failure text puts it
    // directly before "component".
    const std::string tbrName = FindComponent(
        soc_, [&] { return soc_.GetTbrForSource(soc_.GetComponentId(cpuName)); }, TargetTbr, "TBR ", cpuName);
    std::string error;
    // The target is fetched by the resolved stmName, but the message names cpuName, the name the
    // caller knows.
    stm_ = RequireTarget<TargetMipiStm_t>(soc_.GetTarget(stmName, error), error,
                                          "Internal Error: target object returned for " + cpuName +
                                              " was not a MIPI STM");
    TargetTbr_t* tbr = RequireTarget<TargetTbr_t>(soc_.GetTarget(tbrName, error), error,
                                                  "Internal Error: target object returned  was not a TBR");
    // From here on the STM serves as the base's CPU target: its settings, decoder information and
    // ATB id go through the same pointers as a core's.
    SetPath(*stm_, *tbr);
}

TraceRouteMipiStmTbr_t::~TraceRouteMipiStmTbr_t()
{
    DisconnectAll();
}

bool TraceRouteMipiStmTbr_t::_Connect(TraceStatus_t& record, std::string& error)
{
    SocCommon::RouteUndoList_t undo;
    // The id is taken first, so the STM already has it when it is connected. If the router
    // refuses, the STM is disconnected and the id given back.
    if (!TakeAtid(undo, error) || !undo.Connect(*stm_, error) || !undo.Connect(*tbr_, error)) {
        return false;
    }
    // From here the cells and the id belong to the connected route, and _Disconnect has to give
    // them back.
    undo.Keep();
    SocCommon::SetConnectedStatus(record);
    return true;
}

void TraceRouteMipiStmTbr_t::_Disconnect(TraceStatus_t& record)
{
    stm_->DisconnectTrace();
    tbr_->DisconnectTrace();
    // Still calls the router after its DisconnectTrace, so tbr_ must stay valid to the end of this
    // step.
    ReleaseAtid();
    SocCommon::SetDisconnectedStatus(record);
}

// Asked only after the router and the STM have both failed to answer the name. For any other name
// value stays untouched, and the caller reports the unknown attribute.
bool TraceRouteMipiStmTbr_t::RouteAttribute(const std::string& name, std::string& value)
{
    if (name != "STM_ATB_Id") {
        return false;
    }
    // Read back from the STM and not from the route's own record of the id, and given as decimal
    // text: an id of 5 becomes "5".
    value = std::to_string(stm_->GetAtid());
    return true;
}

}  // namespace Corvane2
}  // namespace EvxTrace
