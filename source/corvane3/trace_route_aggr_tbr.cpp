#include "trace_route_aggr_tbr.h"

#include "aggregator_route_masters.h"
#include "corvane3_device.h"
#include "platform_log.h"
#include "route_construction.h"
#include "route_status_records.h"
#include "route_undo_list.h"
#include "system_trace_attributes.h"
#include "target_atbrep.h"
#include "target_gtc.h"
#include "target_tbr.h"
#include "target_trace_aggr.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

constexpr const char* kConnect = "EvxTrace::Corvane3::TraceRouteAggrTbr_t::_Connect";
constexpr const char* kDisconnect = "EvxTrace::Corvane3::TraceRouteAggrTbr_t::_Disconnect";
constexpr const char* kEnable = "EvxTrace::Corvane3::TraceRouteAggrTbr_t::_Enable";
constexpr const char* kDisable = "EvxTrace::Corvane3::TraceRouteAggrTbr_t::_Disable";

constexpr TbrStopTexts_t kStopTexts = {kDisable, "AGGR_TBR", kStopReasonBufferFull, ": bytes of data available", true};

}  // namespace

TraceRouteAggrTbr_t* TraceRouteAggrTbr_t::Construct(Corvane3Device_t* device, const std::string& cpuName,
                                                    std::string& error)
{
    return ConstructRoute<TraceRouteAggrTbr_t>(device, cpuName, error);
}

TraceRouteAggrTbr_t::TraceRouteAggrTbr_t(Corvane3Device_t* device, const std::string& cpuName)
    : TraceRouteSystemTbr_t(device, cpuName, kStopTexts)
{
    gtc_ = ConnectedTarget<TargetGtc_t>(TargetGtc, "Internal Error: target object returned was not a GTC");
    aggregator_ = ConnectedTarget<TargetTraceAggr_t>(TargetAggregator,
                                                     "Internal Error: target object returned was not an aggregator");
    replicator_ = ConnectedTarget<TargetAtbRep_t>(TargetAtbReplicator,
                                                  "Internal Error: target object returned was not a replicator");
    SetRouter(ConnectedTarget<TargetTbr_t>(TargetTbr, "Internal Error: target object returned was not a TBR"));
    masters_ = FindAggregatorMasters(soc_, *aggregator_);
    SetSystemSource(aggregator_);
}

TraceRouteAggrTbr_t::~TraceRouteAggrTbr_t()
{
    DisconnectAll();
}

bool TraceRouteAggrTbr_t::_CreateTraceProperties(TargetOperations::IProperty* property)
{
    tbr_->AddTraceProperties(property);
    return true;
}

bool TraceRouteAggrTbr_t::_Connect(TraceStatus_t& record, std::string& error)
{
    PLATFORM_LOG_ENTRY(kConnect);
    RouteUndoList_t undo;
    uint32_t atid = 0;
    if (!tbr_->AllocateAtid(&atid, error)) {
        return false;
    }
    undo.Add([this, atid] { tbr_->ReleaseAtid(atid); });
    if (!gtc_->ConnectTrace(error)) {
        return false;
    }
    undo.Add([this] { gtc_->DisconnectTrace(); });
    aggregator_->SetAtid(atid);
    if (!aggregator_->ConnectTrace(error)) {
        return false;
    }
    undo.Add([this] { aggregator_->DisconnectTrace(); });
    if (!replicator_->ConnectTrace(error)) {
        return false;
    }
    undo.Add([this] { replicator_->DisconnectTrace(); });
    for (TargetBase_t* master : masters_) {
        if (!master->ConnectTrace(error)) {
            return false;
        }
        undo.Add([master] { master->DisconnectTrace(); });
    }
    if (!ConnectFlushTriggerAndRouter(aggregator_->GetXTriggerSource().componentName, undo, error)) {
        return false;
    }
    undo.Keep();
    SetConnectedStatus(record);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kConnect, nullptr);
    return true;
}

void TraceRouteAggrTbr_t::ReleasePath()
{
    PLATFORM_LOG_ENTRY(kDisconnect);
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kDisconnect, "Disconnecting system TBR route.");
    const uint32_t atid = aggregator_->GetAtid();
    DisconnectCell(kDisconnect, *aggregator_);
    for (TargetBase_t* master : masters_) {
        DisconnectCell(kDisconnect, *master);
    }
    DisconnectCell(kDisconnect, *replicator_);
    DisconnectCell(kDisconnect, *gtc_);
    ReleaseRouter(kDisconnect, atid);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDisconnect, nullptr);
}

bool TraceRouteAggrTbr_t::_Enable(TraceStatus_t& record, bool resetBuffer, std::string& error)
{
    PLATFORM_LOG_ENTRY(kEnable);
    std::string reason;
    if (!gtc_->EnableTrace(reason)) {
        return FailWithRouteText(kEnable, "Error enabling global timestamp counter", reason, error);
    }
    if (!tbr_->StartCapture(resetBuffer, reason)) {
        return FailWithRouteText(kEnable, "Error enabling trace on ETB.", reason, error);
    }
    if (!aggregator_->EnableTrace(reason)) {
        return FailWithRouteText(kEnable, "Error enabling trace on trace aggregator.", reason, error);
    }
    if (!SwitchMastersTrace(masters_, true, error)) {
        return false;
    }
    SetRecordingStatus(record);
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kEnable, nullptr);
    return true;
}

bool TraceRouteAggrTbr_t::_Disable(TraceStatus_t& record, std::string& error)
{
    PLATFORM_LOG_ENTRY(kDisable);
    if (!SwitchMastersTrace(masters_, false, error)) {
        // Also when the status thread stops the route.
        _SetErrorStatus(error);
        return false;
    }
    bool stopped = aggregator_->DisableTrace(error);
    if (!StopCapture(record, error)) {
        stopped = false;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kDisable, nullptr);
    return stopped;
}

bool TraceRouteAggrTbr_t::_GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                             std::string& error)
{
    if (tbr_->GetTraceAttribute(name, value, valueType, error) ||
        aggregator_->GetTraceAttribute(name, value, valueType, error)) {
        return true;
    }
    // The aggregator's ATB id, as the aggregator answers it.
    if (name == "STM_ATB_Id" && aggregator_->GetTraceAttribute("ATBID", value, valueType, error)) {
        return true;
    }
    if (GetSystemTraceMasterAttribute(soc_.GetSplitGrayTimestampMap(), soc_.GetQuirkMasters(), masters_, name, value,
                                      valueType)) {
        return true;
    }
    error = "Unknown attribute";
    return false;
}

}  // namespace Corvane3
}  // namespace EvxTrace
