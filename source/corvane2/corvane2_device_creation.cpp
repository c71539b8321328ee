// The device's creation operations: the target of each component, the route
// of each (CPU, receiver) pair and the receivers. Each answers null with a
// text rather than throwing; what it returns is kept and owned by
// DeviceBase_t.
//
// The targets of the DSP cores, the Cortex-A15 cores, the debug cells
// (the system trace module, the funnels, the replicator, the export clock,
// the cross-trigger interfaces) and the trace buffers (the DSP cores'
// XETBs, the trace buffer routers) are made here; every other component
// answers "Unsupported target type". The routes into the trace buffers and
// to the external receiver join as their classes are written; until then a
// pair that would have a route class answers "Trace Route not supported".
#include <stdexcept>

#include "cell_targets.h"
#include "corvane2_device.h"
#include "platform_log.h"
#include "receiver_names.h"
#include "soc_receivers.h"
#include "target_cortexa15.h"
#include "target_cv2_export_clock.h"
#include "target_mipi_stm.h"
#include "target_q5x.h"
#include "target_xetb.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

constexpr const char* kRouteNotSupported = "Trace Route not supported";

// The text each (CPU type, receiver) pair answers, for the CPU types that
// have routes: "ETB", "Vanta Trace", "Marl V2 Trace", any other receiver.
const struct {
    int32_t cpuType;
    const char* etb;
    const char* vanta;
    const char* marlV2;
    const char* other;
} kRouteTexts[] = {
    {TargetQ5x, kRouteNotSupported, kRouteNotSupported, "Receiver not supported for Q5 CPU trace",
     "Receiver not supported for Q5 CPU trace"},
    {TargetCortexA15, kRouteNotSupported, kRouteNotSupported, "Receiver not supported for ARMv7a CPU trace",
     "Receiver not supported for ARMv7a CPU trace"},
    {TargetSystemStm, kRouteNotSupported, "TODO: Add support for Vanta receiver",
     "TODO: Add support for PYLHv2 receiver", "Receiver not supported for STM trace"},
};

const char* RouteText(int32_t cpuType, const std::string& receiverName)
{
    for (const auto& row : kRouteTexts) {
        if (row.cpuType != cpuType) {
            continue;
        }
        if (receiverName == Trace::kEtbReceiverName) {
            return row.etb;
        }
        if (receiverName == Trace::kVantaTraceReceiverName) {
            return row.vanta;
        }
        return receiverName == Trace::kMarlV2TraceReceiverName ? row.marlV2 : row.other;
    }
    return kRouteNotSupported;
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
        error = RouteText(GetComponentEntryByName(cpuName).targetType, receiverName);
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
