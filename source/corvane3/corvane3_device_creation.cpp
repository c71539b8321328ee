// The device's creation operations: the target class of each component, the
// route of each (CPU, receiver) pair, the external receiver, and the
// system-trace master number of a bus-watch probe point or ring accelerator.
// Each answers null with a text rather than throwing; what it returns is
// kept and owned by DeviceBase_t.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "corvane3_device.h"
#include "platform_log.h"
#include "receiver_names.h"
#include "soc_receivers.h"
#include "target_armv7m.h"
#include "target_armv7r.h"
#include "target_armv8a.h"
#include "target_atbrep.h"
#include "target_bwt2.h"
#include "target_cs_stm_500.h"
#include "target_cscti.h"
#include "target_cstf.h"
#include "target_cv3_export_clock.h"
#include "target_gtc.h"
#include "target_hts.h"
#include "target_pin_manager.h"
#include "target_q5.h"
#include "target_q9.h"
#include "target_ringacc.h"
#include "target_tallyset2.h"
#include "target_tbr.h"
#include "target_tpiu.h"
#include "target_trace_aggr.h"
#include "trace_route_aggr_tbr.h"
#include "trace_route_aggr_vanta.h"
#include "trace_route_armv7m3_itm_tbr.h"
#include "trace_route_armv7m3_itm_vanta.h"
#include "trace_route_armv7r_tbr.h"
#include "trace_route_armv7r_vanta.h"
#include "trace_route_armv8a_tbr.h"
#include "trace_route_armv8a_vanta.h"
#include "trace_route_q5_tbr.h"
#include "trace_route_q5x_vanta.h"
#include "trace_route_q9_tbr.h"
#include "trace_route_q9_vanta.h"
#include "trace_route_stm_tbr.h"
#include "trace_route_stm_vanta.h"
#include "trace_route_tallyset2_tbr.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// The master record of a component that is no known system-trace master.
AggregatorMasterInfo_t NoAggregatorMaster()
{
    return {0, 0, "Unknown"};
}

// The mapping key of a master's processor row, and the largest master number
// a trace aggregator gives.
constexpr const char* kMasterProcessorKey = "masterid.proc";
constexpr unsigned long kLargestMasterId = 255;

constexpr const char* kSwoReceiverName = "SWO Trace";
constexpr const char* kUsbReceiverName = "USB";

constexpr const char* kNoEtbRoute = "TODO: Add support for ETB receiver";
constexpr const char* kNoVantaRoute = "TODO: Add support for Vanta receiver";
constexpr const char* kNoSwoRoute = "TODO: Add support for SWO receiver";
constexpr const char* kNoUsbRoute = "TODO: Add support for USB receiver";
constexpr const char* kNoArmCpuRoute = "Receiver not supported for ARM CPU trace";

// The master number at the end of a mapping key ("...$<n>", decimal, octal
// with a leading 0 or hexadecimal with "0x"); false when there are no digits
// or the number is no master number.
bool ParseMasterId(const std::string& key, uint8_t& masterId)
{
    const std::string::size_type lastSeparator = key.rfind('$');
    const std::string number = lastSeparator == std::string::npos ? key : key.substr(lastSeparator + 1);
    const char* start = number.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(start, &end, 0);
    if (end == start || errno == ERANGE || value > kLargestMasterId) {
        return false;
    }
    masterId = static_cast<uint8_t>(value);
    return true;
}

// Null with the text.
TraceRoutePlatform_t* NoRoute(std::string& error, const std::string& text)
{
    error = text;
    return nullptr;
}

// The texts of the DSP and Armv8-A cores' receivers that have no route:
// all but the router and the external receiver.
TraceRoutePlatform_t* CoreRouteElsewhere(const std::string& receiverName, std::string& error)
{
    if (receiverName == kSwoReceiverName) {
        return NoRoute(error, kNoSwoRoute);
    }
    if (receiverName == kUsbReceiverName) {
        return NoRoute(error, kNoUsbRoute);
    }
    return NoRoute(error, kNoArmCpuRoute);
}

}  // namespace

TargetBase_t* Corvane3Device_t::CreateTarget(const std::string& componentName, std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::Corvane3Device_t::CreateTarget");
    // A constructor that throws leaves nothing behind: new frees the object.
    try {
        // An unknown component throws here.
        const ComponentTableEntry_t& entry = GetComponentEntryByName(componentName);
        switch (entry.targetType) {
        case TargetQ5x:
            return new TargetQ5_t(this, componentName);
        case TargetQ9x:
            return new TargetQ9_t(this, componentName);
        case TargetArmv8a:
            return new TargetArmV8a_t(this, componentName);
        case TargetArmv7r:
            return new TargetArmV7r_t(this, componentName);
        case TargetArmv7m:
            return new TargetArmV7m_t(this, componentName);
        case TargetTbr:
            return new TargetTbr_t(this, componentName);
        case TargetAtbReplicator:
            return new TargetAtbRep_t(this, componentName);
        case TargetTpiu:
            return new TargetTpiu_t(this, componentName);
        case TargetStm:
            // The STM queries and the routes find the system STM by this name.
            SetSystemStmName(componentName);
            return new TargetCsStm500_t(this, componentName);
        case TargetBusWatchProbe:
            return new TargetBwt2_t(this, componentName, AggregatorMasterOf(entry.name));
        case TargetGtc:
            return new TargetGtc_t(this, componentName);
        case TargetFunnel:
            return new TargetCsTf_t(this, componentName);
        case TargetTallySet2:
            return new TargetTallyset2_t(this, componentName);
        case TargetPinManager:
            return new TargetPinManager_t(this, componentName);
        // The export clock is served by the target of its PLL; the clock
        // component itself has none.
        case TargetExportClockPll:
            return new TargetCV3ExportClock_t(this, componentName);
        case TargetCti:
            return new TargetCsCti_t(this, componentName);
        case TargetAggregator:
            return new TargetTraceAggr_t(this, componentName);
        case TargetRingAccelerator:
            return new TargetRingAcc_t(this, componentName, AggregatorMasterOf(entry.name));
        case TargetHts:
            return new TargetHts_t(this, componentName);
        default:
            // The debug access port, the JTAG router and the export clock are
            // reached, never served by a target.
            error = "Unsupported target type";
        }
    } catch (const std::runtime_error& failure) {
        error = std::string("Exception when creating target: ") + failure.what();
    } catch (...) {
        error = "Unknown exception creating target";
    }
    return nullptr;
}

AggregatorMasterInfo_t Corvane3Device_t::AggregatorMasterOf(const std::string& componentName) const
{
    AggregatorMasterInfo_t info{};
    if (!FindAggregatorMaster(componentName, info)) {
        info = NoAggregatorMaster();
    }
    return info;
}

bool Corvane3Device_t::FindAggregatorMaster(const std::string& componentName, AggregatorMasterInfo_t& info) const
{
    const int32_t componentId = GetComponentId(componentName);
    if (componentId == 0) {
        return false;
    }
    // The first aggregator that lists the component among its members.
    int32_t aggregatorId = 0;
    for (const auto& [id, entry] : *m_pComponentTableMap) {
        if (entry.targetType != TargetAggregator) {
            continue;
        }
        const std::vector<int32_t>& members = GetTraceAggregatorDetail(id).members;
        if (std::find(members.begin(), members.end(), componentId) != members.end()) {
            aggregatorId = id;
            break;
        }
    }
    if (aggregatorId == 0) {
        return false;
    }
    // An aggregator without mapping rows (vell3's) throws here, and the
    // component it carries is not built.
    for (const MappingRow_t& row : GetTargetMapping(TargetAggregator, aggregatorId)) {
        const std::string key = row.first;
        if (key.find(kMasterProcessorKey) != std::string::npos && componentName == row.second) {
            if (!ParseMasterId(key, info.masterId)) {
                return false;
            }
            info.masterName = componentName;
            return true;
        }
    }
    return false;
}

TraceRoutePlatform_t* Corvane3Device_t::CreateTraceRoute(const std::string& cpuName, const std::string& receiverName,
                                                         std::string& error)
{
    const bool toRouter = receiverName == Trace::kEtbReceiverName;
    const bool toVanta = receiverName == Trace::kVantaTraceReceiverName;
    try {
        // An unknown CPU throws here.
        switch (GetComponentEntryByName(cpuName).targetType) {
        case TargetQ5x:
            if (toRouter) {
                return TraceRouteQ5Tbr_t::Construct(this, cpuName, error);
            }
            if (toVanta) {
                return TraceRouteQ5xVanta_t::Construct(this, cpuName, error);
            }
            return CoreRouteElsewhere(receiverName, error);
        case TargetQ9x:
            if (toRouter) {
                return TraceRouteQ9Tbr_t::Construct(this, cpuName, error);
            }
            if (toVanta) {
                return TraceRouteQ9Vanta_t::Construct(this, cpuName, error);
            }
            return CoreRouteElsewhere(receiverName, error);
        case TargetArmv8a:
            if (toRouter) {
                return TraceRouteArmv8aTbr_t::Construct(this, cpuName, error);
            }
            if (toVanta) {
                return TraceRouteArmv8aVanta_t::Construct(this, cpuName, error);
            }
            return CoreRouteElsewhere(receiverName, error);
        case TargetArmv7r:
            if (toRouter) {
                return TraceRouteArmv7rTbr_t::Construct(this, cpuName, error);
            }
            if (toVanta) {
                return TraceRouteArmv7rVanta_t::Construct(this, cpuName, error);
            }
            return NoRoute(error, kNoArmCpuRoute);
        case TargetArmv7m:
            if (toRouter) {
                return TraceRouteArmv7mItmTbr_t::Construct(this, cpuName, error);
            }
            if (toVanta) {
                return TraceRouteArmv7mItmVanta_t::Construct(this, cpuName, error);
            }
            return NoRoute(error, kNoArmCpuRoute);
        case TargetStm:
            if (toRouter) {
                return TraceRouteStmTbr_t::Construct(this, cpuName, error);
            }
            if (toVanta) {
                return TraceRouteStmVanta_t::Construct(this, cpuName, error);
            }
            if (receiverName == kUsbReceiverName) {
                return NoRoute(error, kNoUsbRoute);
            }
            return NoRoute(error, receiverName + " not supported for STM CPU trace");
        case TargetTallySet2:
            if (toRouter) {
                return TraceRouteTallyset2Tbr_t::Construct(this, cpuName, error);
            }
            // No route of a counter block goes to the external receiver.
            if (toVanta) {
                return nullptr;
            }
            return NoRoute(error, "Receiver not supported for TALLYSET2 event trace");
        case TargetAggregator:
            if (toRouter) {
                return TraceRouteAggrTbr_t::Construct(this, cpuName, error);
            }
            if (toVanta) {
                return TraceRouteAggrVanta_t::Construct(this, cpuName, error);
            }
            if (receiverName == kUsbReceiverName) {
                return NoRoute(error, kNoUsbRoute);
            }
            return NoRoute(error, receiverName + " not supported for AGGR trace");
        default:
            if (toRouter) {
                return NoRoute(error, kNoEtbRoute);
            }
            return NoRoute(error, toVanta ? kNoVantaRoute : "Receiver not supported for trace");
        }
    } catch (const std::runtime_error& failure) {
        error = std::string("Exception when creating trace route: ") + failure.what();
    } catch (...) {
        error = "Unknown exception creating trace route";
    }
    return nullptr;
}

Trace::Receiver_t* Corvane3Device_t::CreateReceiver(const std::string& receiverName, const std::string&,
                                                    std::string& error)
{
    return SocCommon::CreateSocReceiver(this, receiverName, error);
}

}  // namespace Corvane3
}  // namespace EvxTrace
