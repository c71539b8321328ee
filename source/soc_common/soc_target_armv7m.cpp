/*
 * Drives the debug and trace units of an ARMv7-M core through ArmDebug(), with row_ and
 * coreDetail_ supplying what differs between cores. AccessBundles and InitRecord describe how the
 * core's units are reached; the trace methods then work on armHandle_, which means something only
 * while the driver is open, so each one checks or opens it first. GetTraceAttribute answers mostly
 * from state kept in the object: the trace id, the port enables and the timestamp prescaler. The
 * job hooks fill the last two from a job's settings, while comparator values are read from the
 * hardware on request.
 */
#include "soc_target_armv7m.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>

#include "core_target_access.h"
#include "platform_log.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

// Places in the list that AccessBundles returns; a change of order there must be made here too.
constexpr size_t kCpuRegBundle = 0;
constexpr size_t kMemBundle = 1;

constexpr uint32_t kAllStimulusPorts = 0xFFFFFFFF;
constexpr const char* kChannelAttribute = "ITMChannelType_";
// The local timestamp prescaler codes 0 to 3 divide by these.
constexpr const char* kPrescaleTexts[] = {"1", "4", "16", "64"};
// A name's place is its comparator number: "WP2 Comp" reads comparator 2.
constexpr const char* kComparatorAttributes[] = {"WP0 Comp", "WP1 Comp", "WP2 Comp", "WP3 Comp"};

// The valueType codes GetTraceAttribute hands out: the first for a channel's "1" or "0", the
// second for numbers.
constexpr int32_t kYesNoValue = 1;
constexpr int32_t kNumberValue = 2;

}  // namespace

TargetArmV7m_t::TargetArmV7m_t(SocDevice_t* device, const std::string& name, const ArmV7mRow_t& row,
                               const Armv7mDetail_t& detail)
    : ArmCoreTarget_t(device, name, row.kind), row_(row), coreDetail_(detail)
{
    // Port 0 counts as enabled until ReadItmPortEnables finds a setting for it.
    itmPortEnabled_[0] = 1;
}

std::string TargetArmV7m_t::OwnFunction(const char* operation) const
{
    return std::string(row_.functionPrefix) + "::" + operation;
}

bool TargetArmV7m_t::ConnectTrace(std::string& error)
{
    // With the driver already open, such a row only turns trace on again and skips the base
    // class's connect.
    if (driverConnected_ && row_.reenablesTrace) {
        return ArmDebug().V7M_trace_enable(armHandle_) == 0;
    }
    return ArmCoreTarget_t::ConnectTrace(error);
}

bool TargetArmV7m_t::_JobInit(JobErrorCallback* callback)
{
    if (driverConnected_ && row_.reenablesTrace) {
        return ArmDebug().V7M_trace_enable(armHandle_) == 0;
    }
    return ArmCoreTarget_t::_JobInit(callback);
}

std::vector<ArmAccessBundleRequest_t> TargetArmV7m_t::AccessBundles() const
{
    return {{coreDetail_.coreComponentId, 0, false},
            {coreDetail_.memAccessComponentId, coreDetail_.memPage, true}};
}

arm_debug_init_t TargetArmV7m_t::InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const
{
    arm_debug_init_t record{};
    // The FPB, ITM and DWT are all reached through the memory bundle. The record borrows the
    // pointer, so the bundles must outlive its use, and the list must hold both entries.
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
    // Null while the list is too short, so callers must test the result as _GetWhatJobCausedHalt
    // does.
    return bundles_.size() > kCpuRegBundle ? bundles_[kCpuRegBundle].get() : nullptr;
}

TargetAccess_t* TargetArmV7m_t::MemAccess() const
{
    return bundles_.size() > kMemBundle ? bundles_[kMemBundle].get() : nullptr;
}

void TargetArmV7m_t::AddJobBreakpoint(int32_t job, const arm_debug_fpb_breakpoint_config_t& request,
                                      arm_debug_resource_t id)
{
    // Kept beside the base class's record so that _GetWhatJobCausedHalt can match the PC to a job.
    jobBreakpoints_[job] = request.address;
    ArmCoreTarget_t::AddJobBreakpoint(job, id);
}

void TargetArmV7m_t::DisconnectTrace()
{
    // Handle 0 of a driver not yet open may be another core's system.
    if (!driverConnected_) {
        return;
    }
    // Enable words of zero close the stimulus ports.
    const arm_debug_v7m_itm_control_t closed{};
    ArmDebug().V7M_itm_sp_program(armHandle_, &closed);
}

void TargetArmV7m_t::SetAtid(uint32_t atbId)
{
    PLATFORM_LOG_ENTRY(OwnFunction("SetAtid").c_str());
    if (driverConnected_) {
        if (row_.reenablesTrace) {
            // A failure shows in the trace id's own result.
            ArmDebug().V7M_trace_enable(armHandle_);
        }
    } else if (!ConnectDriver(nullptr)) {
        return;
    }
    const int result = ArmDebug().V7M_itm_set_trace_id(armHandle_, atbId);
    if (result != 0) {
        ProcessError(result, row_.traceIdFailure, nullptr);
        return;
    }
    // Set only once the driver has accepted the id, so a failure leaves the former one in place.
    atid_ = atbId;
}

bool TargetArmV7m_t::EnableTrace(std::string& error)
{
    if (!EnsureOpenFor("EnableTrace", error)) {
        return false;
    }
    arm_debug_v7m_itm_control_t open{};
    // All bits of all words are set, so each stimulus port opens whatever itmPortEnabled_ holds.
    for (uint32_t& word : open.enables) {
        word = kAllStimulusPorts;
    }
    int result = ArmDebug().V7M_itm_sp_program(armHandle_, &open);
    // The ITM is switched on only after its ports are programmed; otherwise the first failure is
    // the one reported.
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

bool TargetArmV7m_t::ChannelPort(const std::string& name, size_t& port) const
{
    // What follows the first "_".
    const char* number = name.c_str() + name.find('_') + 1;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const long parsed = std::strtol(number, &end, 10);
    // "ITMChannelType_5" gives port 5, and so does "ITMChannelType_5x", as text after the digits
    // is ignored. An overflow that passes here still fails the range test below, because strtol
    // then returns the largest or smallest long.
    if (row_.channelPortMustBeNumber && (end == number || errno == ERANGE)) {
        return false;
    }
    // Otherwise a text that is no number reads as 0.
    if (parsed < 0 || parsed >= static_cast<long>(itmPortEnabled_.size())) {
        return false;
    }
    port = static_cast<size_t>(parsed);
    return true;
}

bool TargetArmV7m_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                       std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, OwnFunction("GetTraceAttribute").c_str(),
                 "%s: Channel Driver: Get the attribute %s.", row_.kind.className, name.c_str());
    if (name == "ATBID") {
        valueType = kNumberValue;
        value = std::to_string(GetAtid());
        return true;
    }
    if (name == "Protocol") {
        valueType = kNumberValue;
        value = std::to_string(row_.kind.decoderType);
        return true;
    }
    if (name.find(kChannelAttribute) != std::string::npos) {
        size_t port = 0;
        if (!ChannelPort(name, port)) {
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
        // The prescaler comes from a job's settings without a range check, so it is tested before
        // it indexes the table: code 2 gives "16", code 4 is refused.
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

}  // namespace SocCommon
}  // namespace EvxTrace
