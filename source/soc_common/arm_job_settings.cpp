#include "arm_job_settings.h"

#include <stdexcept>

namespace EvxTrace {
namespace SocCommon {

namespace {

constexpr SettingCode_t kAccessModes[] = {{"Any", 3}, {"Privileged", 1}, {"User", 2}};
constexpr SettingCode_t kAccessTypes[] = {{"Write", 2}, {"Read", 1}, {"Any", 3}};
constexpr SettingCode_t kAccessWidths[] = {{"8 Bit", 8}, {"16 Bit", 16}, {"32 Bit", 32}};

constexpr uint32_t kContextOnly = 0;
constexpr uint32_t kAddress = 1;
constexpr uint32_t kAddressAndContext = 2;
constexpr uint32_t kDataAddress = 3;
constexpr uint32_t kDataAddressAndContext = 4;

// Event codes of the property databases: bit 31 marks a PMU event, bit 16
// the cycle counter, the low byte the event number.
constexpr uint32_t kPmuEvent = 1u << 31;
constexpr uint32_t kCycleEvent = 1u << 16;
constexpr uint32_t kEventNumberMask = 0xFF;
constexpr uint32_t kCycleCounter = 0;
constexpr uint32_t kEventCounter = 1;

// The trace units' comparator size codes.
constexpr uint32_t kByteSize = 0;
constexpr uint32_t kHalfwordSize = 1;
constexpr uint32_t kWordSize = 3;

template <size_t Size>
uint32_t CodeOf(const SettingCode_t (&table)[Size], const std::string& text, const char* error)
{
    return static_cast<uint32_t>(SettingCode<std::invalid_argument>(table, text, error));
}

}  // namespace

uint32_t ArmAccessMode(const std::string& text)
{
    return CodeOf(kAccessModes, text, "Internal error : invalid access_mode encoding");
}

uint32_t ArmAccessType(const std::string& text)
{
    return CodeOf(kAccessTypes, text, "Internal error : invalid access_type encoding");
}

uint32_t ArmAccessWidth(const std::string& text)
{
    return CodeOf(kAccessWidths, text, "Internal error : invalid access_size encoding");
}

ArmBreakpointSettings_t ReadArmBreakpointSettings(JobBase_t& jobs, TargetOperations::IProperty* root)
{
    const bool hasLocation = jobs.PropertyFind(root, "Location") != nullptr;
    const auto address = static_cast<uint32_t>(jobs.PropertyGetLocation(root, "Location", nullptr));
    const std::string mode = jobs.PropertyGetString(root, "Access Mode");
    const bool matchContext = jobs.PropertyGetBoolean(root, "Match Context");
    const auto contextId = static_cast<uint32_t>(jobs.PropertyGetInteger(root, "Context ID"));

    ArmBreakpointSettings_t settings{};
    if (hasLocation) {
        settings.type = matchContext ? kAddressAndContext : kAddress;
        settings.address = address;
    } else if (matchContext) {
        settings.type = kContextOnly;
    } else {
        throw std::invalid_argument("Internal error : invalid HWBP request");
    }
    settings.contextId = matchContext ? contextId : 0;
    settings.privilege = ArmAccessMode(mode);
    return settings;
}

ArmWatchpointSettings_t ReadArmWatchpointSettings(JobBase_t& jobs, TargetOperations::IProperty* root)
{
    ArmWatchpointSettings_t settings{};
    settings.address = static_cast<uint32_t>(jobs.PropertyGetLocation(root, "Location", nullptr));
    settings.mask = static_cast<uint32_t>(jobs.PropertyGetId(root, "Range Mask"));
    const std::string memory = jobs.PropertyGetString(root, "Memory");
    const std::string width = jobs.PropertyGetString(root, "Access Width");
    const std::string mode = jobs.PropertyGetString(root, "Access Mode");
    settings.type = jobs.PropertyGetBoolean(root, "Match Context") ? kDataAddressAndContext : kDataAddress;
    settings.contextId = static_cast<uint32_t>(jobs.PropertyGetInteger(root, "Context ID"));
    settings.loadStore = ArmAccessType(memory);
    settings.width = ArmAccessWidth(width);
    settings.privilege = ArmAccessMode(mode);
    return settings;
}

arm_debug_pmu_config_t ArmPmuEvent(uint32_t event)
{
    if ((event & kPmuEvent) == 0) {
        throw std::invalid_argument("Internal error : Event enum is not properly encoded");
    }
    arm_debug_pmu_config_t request{};
    if ((event & kCycleEvent) != 0) {
        request.type = kCycleCounter;
    } else {
        request.type = kEventCounter;
        request.event = static_cast<uint8_t>(event & kEventNumberMask);
    }
    return request;
}

ArmTraceAccess_t ReadArmTraceAccess(JobBase_t& jobs, TargetOperations::IProperty* root, int32_t defaultPcSize)
{
    const std::string width = jobs.PropertyGetString(root, "Access Width");
    // An empty width is the instruction size.
    const bool wordSized = width == "32 Bit" || (width.empty() && defaultPcSize == 32);
    ArmTraceAccess_t access{};
    if (width == "8 Bit") {
        access.sizeCode = kByteSize;
        access.bytes = 1;
    } else if (width == "16 Bit" || (width.empty() && !wordSized)) {
        access.sizeCode = kHalfwordSize;
        access.bytes = 2;
    } else if (wordSized) {
        access.sizeCode = kWordSize;
        access.bytes = 4;
    } else {
        throw std::invalid_argument("Internal error : Invalid Trace Setting (Access Width)");
    }
    const bool read = jobs.PropertyGetBoolean(root, "Memory Read");
    const bool write = jobs.PropertyGetBoolean(root, "Memory Write");
    access.accessType = read && write ? 4 : read ? 5 : write ? 6 : 1;
    access.contextMatch = jobs.PropertyGetBoolean(root, "Match Context");
    return access;
}

arm_debug_etm_event_t ArmTraceEvent(uint32_t a, uint32_t b)
{
    return {{a, 0}, {b, 0}, 0};
}

arm_debug_etm_comparator_set_t ArmComparatorSet(arm_debug_resource_t id)
{
    arm_debug_etm_comparator_set_t set{};
    set.count = 1;
    set.ids[0] = id;
    return set;
}

}  // namespace SocCommon
}  // namespace EvxTrace
