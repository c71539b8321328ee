#include "target_armv7m.h"

#include <cstdlib>
#include <iterator>
#include <string>

#include "core_target_access.h"
#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr ArmCoreKind_t kArmV7mKind = {
    "EvxTrace::Corvane3::ArmCoreTarget_t",
    "TargetArmV7m_t", "ArmV7m", "EVXT_property_cvn3_armv7m3.xml", kArmv7mProcessorId, 2, "ItmStreamReader",
    &ArmDebugCalls_t::V7M_dwt_remove_counter, &ArmDebugCalls_t::V7M_fpb_remove_breakpoint,
    &ArmDebugCalls_t::V7M_dwt_remove_watchpoint, ArmSettingsLog_t::kOnSet, false};

constexpr size_t kCpuRegBundle = 0;
constexpr size_t kMemBundle = 1;

constexpr uint32_t kAllStimulusPorts = 0xFFFFFFFF;
constexpr const char* kChannelAttribute = "ITMChannelType_";
// The local timestamp prescaler codes 0 to 3 divide by these.
constexpr const char* kPrescaleTexts[] = {"1", "4", "16", "64"};
constexpr const char* kComparatorAttributes[] = {"WP0 Comp", "WP1 Comp", "WP2 Comp", "WP3 Comp"};

constexpr int32_t kYesNoValue = 1;
constexpr int32_t kNumberValue = 2;

}  // namespace

TargetArmV7m_t::TargetArmV7m_t(Corvane3Device_t* device, const std::string& name)
    : ArmCoreTarget_t(device, name, kArmV7mKind), coreDetail_(device->GetArmv7mDetailByName(name))
{
    itmPortEnabled_[0] = 1;
}

std::vector<ArmAccessBundleRequest_t> TargetArmV7m_t::AccessBundles() const
{
    return {{coreDetail_.coreComponentId, 0, false},
            {coreDetail_.memAccessComponentId, coreDetail_.memPage, true}};
}

arm_debug_init_t TargetArmV7m_t::InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const
{
    arm_debug_init_t record{};
    TargetAccess_t* memory = bundles[kMemBundle].get();
    record.fpb_access = memory;
    record.fpb_type = e_ARM_DEBUG_FPB_V7M;
    record.fpb_base = coreDetail_.fpbBase;
    record.itm_access = memory;
    record.itm_type = e_ARM_DEBUG_ITM_V7M;
    record.itm_base = coreDetail_.itmBase;
    record.dwt_access = memory;
    record.dwt_type = e_ARM_DEBUG_DWT_V7M;
    record.dwt_base = coreDetail_.dwtBase;
    return record;
}

TargetAccess_t* TargetArmV7m_t::CpuRegAccess() const
{
    return bundles_.size() > kCpuRegBundle ? bundles_[kCpuRegBundle].get() : nullptr;
}

TargetAccess_t* TargetArmV7m_t::MemAccess() const
{
    return bundles_.size() > kMemBundle ? bundles_[kMemBundle].get() : nullptr;
}

void TargetArmV7m_t::AddJobBreakpoint(int32_t job, const arm_debug_fpb_breakpoint_config_t& request,
                                      arm_debug_resource_t id)
{
    jobBreakpoints_[job] = request.address;
    ArmCoreTarget_t::AddJobBreakpoint(job, id);
}

void TargetArmV7m_t::DisconnectTrace()
{
    // Handle 0 of a driver not yet open may be another core's system.
    if (!driverConnected_) {
        return;
    }
    const arm_debug_v7m_itm_control_t closed{};
    ArmDebug().V7M_itm_sp_program(armHandle_, &closed);
}

void TargetArmV7m_t::SetAtid(uint32_t atbId)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetArmV7m_t::SetAtid");
    if (!driverConnected_ && !ConnectDriver(nullptr)) {
        return;
    }
    const int result = ArmDebug().V7M_itm_set_trace_id(armHandle_, atbId);
    if (result != 0) {
        ProcessError(result, nullptr, nullptr);
        return;
    }
    atid_ = atbId;
}

bool TargetArmV7m_t::EnableTrace(std::string& error)
{
    if (!EnsureOpenFor("EnableTrace", error)) {
        return false;
    }
    arm_debug_v7m_itm_control_t open{};
    for (uint32_t& word : open.enables) {
        word = kAllStimulusPorts;
    }
    int result = ArmDebug().V7M_itm_sp_program(armHandle_, &open);
    if (result == 0) {
        result = ArmDebug().V7M_itm_enable(armHandle_);
    }
    if (result != 0) {
        GetDriverErrorText(result, error);
    }
    return result == 0;
}

bool TargetArmV7m_t::DisableTrace(std::string& error)
{
    if (!EnsureOpenFor("DisableTrace", error)) {
        return false;
    }
    const int result = ArmDebug().V7M_itm_disable(armHandle_);
    if (result != 0) {
        GetDriverErrorText(result, error);
    }
    return result == 0;
}

bool TargetArmV7m_t::ReadComparatorAttribute(uint32_t comparator, std::string& value, int32_t& valueType,
                                             std::string& error)
{
    // Handle 0 of a driver not yet open may be another core's system.
    if (!EnsureOpenFor("ConnectTrace", error)) {
        return false;
    }
    uint32_t compared = 0;
    if (ArmDebug().V7M_dwt_read_comparator(armHandle_, comparator, &compared) != 0) {
        error = "Read comparator " + std::to_string(comparator) + " failed";
        return false;
    }
    valueType = kNumberValue;
    value = std::to_string(compared);
    return true;
}

bool TargetArmV7m_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                       std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::Corvane3::TargetArmV7m_t::GetTraceAttribute",
                 "%s: Channel Driver: Get the attribute %s.", kArmV7mKind.className, name.c_str());
    if (name == "ATBID") {
        valueType = kNumberValue;
        value = std::to_string(GetAtid());
        return true;
    }
    if (name == "Protocol") {
        valueType = kNumberValue;
        value = std::to_string(kArmV7mKind.decoderType);
        return true;
    }
    if (name.find(kChannelAttribute) != std::string::npos) {
        // What follows the first "_"; a text that is no number reads as 0.
        const long port = std::strtol(name.c_str() + name.find('_') + 1, nullptr, 10);
        if (port < 0 || port >= static_cast<long>(itmPortEnabled_.size())) {
            return false;
        }
        valueType = kYesNoValue;
        value = itmPortEnabled_[port] != 0 ? "1" : "0";
        return true;
    }
    for (uint32_t comparator = 0; comparator < std::size(kComparatorAttributes); ++comparator) {
        if (name == kComparatorAttributes[comparator]) {
            return ReadComparatorAttribute(comparator, value, valueType, error);
        }
    }
    if (name == "ITM Timestamp Prescale") {
        if (localTimestampPrescaler_ >= std::size(kPrescaleTexts)) {
            return false;
        }
        valueType = kNumberValue;
        value = kPrescaleTexts[localTimestampPrescaler_];
        return true;
    }
    error = "Unknown attribute";
    return false;
}

}  // namespace Corvane3
}  // namespace EvxTrace
