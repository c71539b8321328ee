#include "aggregator_route_masters.h"

#include <stdexcept>

#include "corvane3_device.h"
#include "platform_log.h"
#include "target_bwt2.h"
#include "target_ringacc.h"
#include "target_trace_aggr.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

// How the texts name the master: "BWT2 probe (<name>)"; empty for a target
// that is no system-trace master.
std::string MasterLabel(TargetBase_t* master)
{
    if (const auto* probe = dynamic_cast<const TargetBwt2_t*>(master)) {
        return "BWT2 probe (" + probe->GetMasterInfo().masterName + ")";
    }
    if (const auto* ringAccelerator = dynamic_cast<const TargetRingAcc_t*>(master)) {
        return "RINGACC source (" + ringAccelerator->GetMasterInfo().masterName + ")";
    }
    return {};
}

}  // namespace

std::vector<TargetBase_t*> FindAggregatorMasters(Corvane3Device_t& device, const TargetTraceAggr_t& aggregator)
{
    std::vector<TargetBase_t*> masters;
    for (const int32_t id : aggregator.GetMasterIds()) {
        std::string error;
        TargetBase_t* master = nullptr;
        try {
            master = device.GetTarget(device.GetComponentName(id), error);
        } catch (const std::runtime_error& unknownId) {
            error = unknownId.what();
        }
        if (master == nullptr || MasterLabel(master).empty()) {
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::Corvane3::FindAggregatorMasters",
                         "Master %d of %s skipped: %s", static_cast<int>(id), aggregator.Name().c_str(),
                         error.c_str());
            continue;
        }
        masters.push_back(master);
    }
    return masters;
}

bool SwitchMastersTrace(const std::vector<TargetBase_t*>& masters, bool enable, std::string& error)
{
    for (TargetBase_t* master : masters) {
        // Every master found is a system-trace master source.
        auto* source = dynamic_cast<TraceSource_t*>(master);
        std::string reason;
        const bool switched = enable ? source->EnableTrace(reason) : source->DisableTrace(reason);
        if (!switched) {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::Corvane3::SwitchMastersTrace", "%s: %s",
                         master->Name().c_str(), reason.c_str());
            error = std::string(enable ? "Error enabling" : "Error disabling") + " trace on " + MasterLabel(master) +
                    ".";
            return false;
        }
    }
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
