#include "target_ringacc.h"

#include <stdexcept>

#include "corvane3_device.h"
#include "platform_log.h"
#include "prop_accessors.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// adapter text ending, device text, counted, own adapter first, text names
// the cell
constexpr CellKind_t kRingAccKind = {"for RINGACC access", "Internal Error: Null device pointer ", true, false,
                                     true};

constexpr const char* kNotConnected = "Ring accelerator trace not connected";
constexpr const char* kNoDevice = "Unable to program ring accelerator trace (device = null).";

constexpr RingAccConfig_t kDefaultConfiguration = {1, 0, 1, 0xFFFE, 0xFFFF};

// The job's property ids: the component the ring accelerator is reached
// through, and its trace settings.
constexpr uint32_t kAccessComponentProperty = 0x80860000;
constexpr uint32_t kAllRingsProperty = 0x80860001;
constexpr uint32_t kRingProperty = 0x80860002;
constexpr uint32_t kOptionProperty = 0x80860003;
constexpr uint32_t kOverflowEventProperty = 0x80860004;
constexpr uint32_t kErrorEventProperty = 0x80860005;

constexpr const char* kNoComponent = "none";
// Through the named component itself.
constexpr int32_t kThroughComponent = 1;

}  // namespace

TargetRingAcc_t::TargetRingAcc_t(Corvane3Device_t* device, const std::string& name,
                                 const AggregatorMasterInfo_t& master)
    : TargetCell_t(device, name, kRingAccKind),
      CellModule_t(name, "RINGACC"),
      SystemTraceMasterSource_t(master),
      constructedDescription_(Description()),
      config_(kDefaultConfiguration)
{
}

bool TargetRingAcc_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetRingAcc_t::ConnectTrace");
    return ConnectCell(error);
}

void TargetRingAcc_t::DisconnectTrace()
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetRingAcc_t::DisconnectTrace");
    DisconnectCell();
}

bool TargetRingAcc_t::EnableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetRingAcc_t::EnableTrace");
    if (jobConfigured_) {
        if (!DriverReachable(error)) {
            return false;
        }
        const int result = MasterEnabled() ? RINGACC_enable(Driver(), &config_) : RINGACC_disable(Driver());
        if (result != kIpOk) {
            return DriverFailure(result, error);
        }
    }
    return true;
}

bool TargetRingAcc_t::DisableTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetRingAcc_t::DisableTrace");
    if (jobConfigured_) {
        if (!DriverReachable(error)) {
            return false;
        }
        const int result = RINGACC_disable(Driver());
        if (result != kIpOk) {
            error = "Unable to disable ring accelerator trace (errStr = " + std::to_string(result) + ")";
            return false;
        }
    }
    return true;
}

bool TargetRingAcc_t::DriverReachable(std::string& error)
{
    if (GetDevice() == nullptr) {
        error = kNoDevice;
        return false;
    }
    if (Driver() == nullptr) {
        error = kNotConnected;
        return false;
    }
    return true;
}

RingAccMasterInfo_t TargetRingAcc_t::GetMasterInfo() const
{
    return {Master().masterId, Master().masterName, Master().probeDomain, config_, true};
}

void TargetRingAcc_t::ResetConfiguration()
{
    config_ = kDefaultConfiguration;
    SetDescription(constructedDescription_);
}

bool TargetRingAcc_t::SetUseCaseProperties(TargetOperations::JobManagerInterface* jobManager,
                                           TargetOperations::IProperty* node)
{
    ResetConfiguration();
    std::string component;
    prop_read_string(node, jobManager, &component, kAccessComponentProperty);
    if (component.empty() || component == kNoComponent) {
        return true;
    }
    auto* device = dynamic_cast<Corvane3Device_t*>(GetDevice());
    if (device == nullptr) {
        return false;
    }
    try {
        ComponentTableEntry_t description = device->GetComponentEntryByName(component);
        description.baseAddress = constructedDescription_.baseAddress;
        description.page = 0;
        description.accessComponentId = device->GetComponentId(component);
        description.accessMode = kThroughComponent;
        SetDescription(description);
    } catch (const std::runtime_error& failure) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::Corvane3::TargetRingAcc_t::SetUseCaseProperties", "%s",
                     failure.what());
        return false;
    }
    prop_read_short(node, jobManager, &config_.ring, kRingProperty);
    prop_read_bool(node, jobManager, &config_.all_rings, kAllRingsProperty);
    prop_read_bool(node, jobManager, &config_.option_flag, kOptionProperty);
    prop_read_short(node, jobManager, &config_.overflow_event, kOverflowEventProperty);
    prop_read_short(node, jobManager, &config_.error_event, kErrorEventProperty);
    jobConfigured_ = true;
    return true;
}

}  // namespace Corvane3
}  // namespace EvxTrace
