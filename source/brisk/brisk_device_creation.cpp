// The device's creation operations: the targets of the core, the TPIU and
// the serial-wire output unit, the route of the core's trace and the
// serial-wire receiver. Each answers null with a text rather than throwing;
// targets and routes are kept and owned by DeviceBase_t, the receiver by the
// device itself.
#include <stdexcept>

#include "brisk_device.h"
#include "platform_log.h"
#include "receiver_names.h"
#include "swo_receiver.h"
#include "target_armv7m.h"
#include "target_swo.h"
#include "target_tpiu.h"
#include "trace_route_armv7m4_itm_swo.h"

namespace EvxTrace {
namespace Brisk {

TargetBase_t* BriskDevice_t::CreateTarget(const std::string& componentName, std::string& error)
{
    static constexpr const char* kFunction = "EvxTrace::Brisk::BriskDevice_t::CreateTarget";
    PLATFORM_LOG_ENTRY(kFunction);
    // A constructor that throws leaves nothing behind: new frees the object.
    try {
        // An unknown component throws here.
        switch (GetComponentEntryByName(componentName).targetType) {
        case TargetCore:
            return new TargetArmV7m_t(this, componentName);
        case TargetTpiu:
            return new TargetTpiu_t(this, componentName);
        case TargetSwo:
            return new TargetSwo_t(this, componentName);
        default:
            error = "Unsupported target type";
            break;
        }
    } catch (const std::runtime_error& failure) {
        error = std::string("Exception when creating target: ") + failure.what();
    } catch (...) {
        error = "Unknown exception creating target";
    }
    return nullptr;
}

TraceRoutePlatform_t* BriskDevice_t::CreateTraceRoute(const std::string& cpuName, const std::string& receiverName,
                                                      std::string& error)
{
    try {
        // An unknown CPU throws here.
        if (GetComponentEntryByName(cpuName).targetType == TargetCore) {
            if (receiverName == Trace::kSwoTraceReceiverName) {
                return TraceRouteArmv7mItmSwo_t::Construct(this, cpuName, error);
            }
            error = "Receiver not supported for ARM CPU trace";
        } else if (receiverName == Trace::kEtbReceiverName) {
            error = "TODO: Add support for ETB receiver";
        } else if (receiverName == Trace::kVantaTraceReceiverName) {
            error = "TODO: Add support for Vanta receiver";
        } else {
            error = "Receiver not supported for trace";
        }
    } catch (const std::runtime_error& failure) {
        error = std::string("Exception when creating trace route: ") + failure.what();
    } catch (...) {
        error = "Unknown exception creating trace route";
    }
    return nullptr;
}

Trace::Receiver_t* BriskDevice_t::CreateReceiver(const std::string& receiverName, const std::string& cpuName,
                                                 std::string& error)
{
    if (receiverName != Trace::kSwoTraceReceiverName) {
        error = "Receiver is not supported on this device";
        return nullptr;
    }
    try {
        swoReceiver_ = Trace::SwoReceiver_t::Construct(this, cpuName, error);
        return swoReceiver_;
    } catch (const std::runtime_error& failure) {
        error = std::string("Exception when creating receiver: ") + failure.what();
    } catch (...) {
        error = "Unknown exception creating receiver";
    }
    return nullptr;
}

}  // namespace Brisk
}  // namespace EvxTrace
