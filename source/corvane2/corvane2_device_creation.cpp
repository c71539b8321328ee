// The device's creation operations: the target of each component, the route
// of each (CPU, receiver) pair and the receivers. Each answers null with a
// text rather than throwing; what it returns is kept and owned by
// DeviceBase_t.
//
// The targets of the DSP cores, the Cortex-A15 cores, the debug cells
// (the system trace module, the funnels, the replicator, the export clock,
// the cross-trigger interfaces, the trace pin manager, the TPIU) and the trace buffers (the DSP cores'
// XETBs, the trace buffer routers) are made here; every other component
// answers "Unsupported target type". The routes into the on-chip trace
// buffers ("ETB") of the DSP cores, the Cortex-A15 cores and the system
// trace module, and the DSP and Cortex-A15 cores' routes to the external
// receiver ("Vanta Trace"), are made here.
#include <stdexcept>

#include "cell_targets.h"
#include "corvane2_device.h"
#include "platform_log.h"
#include "receiver_names.h"
#include "soc_receivers.h"
#include "target_cortexa15.h"
#include "target_cv2_export_clock.h"
#include "target_drm.h"
#include "target_mipi_stm.h"
#include "target_q5x.h"
#include "target_xetb.h"
#include "trace_route_arm_vanta.h"
#include "trace_route_cortexa15_tbr.h"
#include "trace_route_mipi_stm_tbr.h"
#include "trace_route_q5_etb.h"
#include "trace_route_q5x_vanta.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

constexpr const char* kRouteNotSupported = "Trace Route not supported";

using MakeRoute = TraceRoutePlatform_t* (*)(Corvane2Device_t* device, const std::string& cpuName,
                                            std::string& error);

template <typename Route>
TraceRoutePlatform_t* Make(Corvane2Device_t* device, const std::string& cpuName, std::string& error)
{
    return Route::Construct(device, cpuName, error);
}

// What each (CPU type, receiver) pair gives, for the CPU types that have
// routes: the route into the on-chip buffer ("ETB"), the route to "Vanta
// Trace" or, without one, its text, and the texts of "Marl V2 Trace" and
// any other receiver.
const struct {
    int32_t cpuType;
    MakeRoute etb;
    MakeRoute vanta;
    const char* vantaText;
    const char* marlV2;
    const char* other;
} kRoutes[] = {
    {TargetQ5x, &Make<TraceRouteQ5Etb_t>, &Make<TraceRouteQ5xVanta_t>, nullptr,
     "Receiver not supported for Q5 CPU trace", "Receiver not supported for Q5 CPU trace"},
    {TargetCortexA15, &Make<TraceRouteCortexA15Tbr_t>, &Make<TraceRouteArmVanta_t>, nullptr,
     "Receiver not supported for ARMv7a CPU trace", "Receiver not supported for ARMv7a CPU trace"},
    {TargetSystemStm, &Make<TraceRouteMipiStmTbr_t>, nullptr, "TODO: Add support for Vanta receiver",
     "TODO: Add support for PYLHv2 receiver", "Receiver not supported for STM trace"},
};

// The pair's route, or null with its text.
TraceRoutePlatform_t* RouteOf(Corvane2Device_t* device, const std::string& cpuName, int32_t cpuType,
                              const std::string& receiverName, std::string& error)
{
    for (const auto& row : kRoutes) {
        if (row.cpuType != cpuType) {
            continue;
        }
        if (receiverName == Trace::kEtbReceiverName) {
            return row.etb(device, cpuName, error);
        }
        if (receiverName == Trace::kVantaTraceReceiverName) {
            if (row.vanta != nullptr) {
                return row.vanta(device, cpuName, error);
            }
            error = row.vantaText;
        } else {
            error = receiverName == Trace::kMarlV2TraceReceiverName ? row.marlV2 : row.other;
        }
        return nullptr;
    }
    error = kRouteNotSupported;
    return nullptr;
}

}  // namespace

TargetBase_t* Corvane2Device_t::CreateTarget(const std::string& componentName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::Corvane2::Corvane2Device_t::CreateTarget";
    PLATFORM_LOG_ENTRY(kFunction);
    TargetBase_t* target = nullptr;
    // A constructor that throws leaves nothing behind: new frees the object.
    try {
        // An unknown component throws here.
        switch (GetComponentEntryByName(componentName).targetType) {
        case TargetSystemStm:
            // The system-trace queries and routes find the SoC's STM by this
            // name.
            SetSystemStmName(componentName);
            target = new TargetMipiStm_t(this, componentName);
            break;
        case TargetFunnel:
            target = new TargetCsTf_t(this, componentName);
            break;
        case TargetAtbReplicator:
            target = new TargetAtbRep_t(this, componentName);
            break;
        case TargetExportClock:
            target = new TargetCV2ExportClock_t(this, componentName);
            break;
        case TargetDrm:
            target = new TargetDrm_t(this, componentName);
            break;
        case TargetTpiu:
            target = new TargetTpiu_t(this, componentName);
            break;
        case TargetCti:
            target = new TargetCsCti_t(this, componentName);
            break;
        case TargetQ5x:
            target = new TargetQ5_t(this, componentName);
            break;
        case TargetCortexA15:
            target = new TargetCortexA15_t(this, componentName);
            break;
        case TargetXetb:
            target = new TargetXetb_t(this, componentName);
            break;
        case TargetTbr:
            target = new TargetTbr_t(this, componentName);
            break;
        default:
            error = "Unsupported target type";
        }
    } catch (const std::runtime_error& failure) {
        error = failure.what();
    } catch (...) {
        error = "Unknown exception creating target object";
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Returning target %p", static_cast<void*>(target));
    return target;
}

TraceRoutePlatform_t* Corvane2Device_t::CreateTraceRoute(const std::string& cpuName, const std::string& receiverName,
                                                         std::string& error)
{
    try {
        // An unknown CPU throws here.
        return RouteOf(this, cpuName, GetComponentEntryByName(cpuName).targetType, receiverName, error);
    } catch (const std::runtime_error& failure) {
        error = std::string("Exception when creating trace route: ") + failure.what();
    } catch (...) {
        error = "Unknown exception creating trace route";
    }
    return nullptr;
}

Trace::Receiver_t* Corvane2Device_t::CreateReceiver(const std::string& receiverName, const std::string&,
                                                    std::string& error)
{
    return SocCommon::CreateSocReceiver(this, receiverName, error);
}

}  // namespace Corvane2
}  // namespace EvxTrace
