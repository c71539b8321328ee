#include "target_cortexa15.h"

#include <stdexcept>
#include <string>

#include "corvane2_device.h"
#include "corvane2_ids.h"
#include "id_layouts.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Corvane2 {

using SocCommon::ArmDebug;

namespace {

constexpr SocCommon::ArmCoreKind_t kCortexA15Kind = {
    "EvxTrace::Corvane2::TargetCortexA15_t",
    "TargetA15_t",
    "ArmV7a",
    "EVXT_property_cvn2_armv7a15.xml",
    QX_KEL::ProcessorId::kFamily.Put(kArmCpuFamily) | QX_KEL::ProcessorId::kSubfamily.Put(kCortexA15CpuSubfamily),
    6,
    "CoresightDecoder",
    &SocCommon::ArmDebugCalls_t::pmu_remove,
    &SocCommon::ArmDebugCalls_t::A15_core_remove_breakpoint,
    &SocCommon::ArmDebugCalls_t::A15_core_remove_watchpoint,
    SocCommon::ArmSettingsLog_t::kOnRefresh,
    true,
    SocCommon::ArmReceivers(SocCommon::kSocCoreReceivers),
};

// The bundles, in the order the frame builds them.
enum Bundle_t : size_t { kCpuRegBundle, kCoreBundle, kPmuBundle, kPtmBundle, kBundles };

constexpr int32_t kNumberValue = 2;
constexpr int32_t kBooleanValue = 0;

// CPSR: E (big-endian data) and T (Thumb state).
constexpr uint32_t kCpsrEndianBit = 1u << 9;
constexpr uint32_t kCpsrThumbBit = 1u << 5;

// How an attribute is answered: a fixed text, a PTM register in decimal, a
// CPSR bit ("1" when it is as asked), or the ATB id.
enum class AttributeSource_t { kFixed, kPtmRegister, kCpsrBit, kAtbId };

struct TraceAttribute_t {
    const char* name;
    int32_t valueType;
    AttributeSource_t source;
    const char* text;  // the fixed text or the register's name
    uint32_t cpsrBit;
    bool oneWhenSet;
};

constexpr TraceAttribute_t kTraceAttributes[] = {
    {"ETMPacketSize", kNumberValue, AttributeSource_t::kFixed, "8", 0, false},
    {"ETMSignalSize", kNumberValue, AttributeSource_t::kFixed, "0", 0, false},
    {"TargetMemoryAccessSize", kNumberValue, AttributeSource_t::kFixed, "2", 0, false},
    {"ETMDataAccess", kNumberValue, AttributeSource_t::kFixed, "0", 0, false},
    {"ETMControl", kNumberValue, AttributeSource_t::kPtmRegister, "ETMCR", 0, false},
    {"ETMConfigurationCode", kNumberValue, AttributeSource_t::kPtmRegister, "ETMCCR", 0, false},
    {"ETMConfigurationCodeEx", kNumberValue, AttributeSource_t::kPtmRegister, "ETMCCER", 0, false},
    {"ETMSyncFreq", kNumberValue, AttributeSource_t::kPtmRegister, "ETMSYNCFR", 0, false},
    {"ETMID", kNumberValue, AttributeSource_t::kPtmRegister, "ETMIDR", 0, false},
    {"TargetEndianity", kNumberValue, AttributeSource_t::kCpsrBit, nullptr, kCpsrEndianBit, false},
    {"TargetIsArmMode", kBooleanValue, AttributeSource_t::kCpsrBit, nullptr, kCpsrThumbBit, false},
    {"TargetIsThumbMode", kBooleanValue, AttributeSource_t::kCpsrBit, nullptr, kCpsrThumbBit, true},
    {"ATBID", kNumberValue, AttributeSource_t::kAtbId, nullptr, 0, false},
    {"Protocol", kNumberValue, AttributeSource_t::kFixed, "6", 0, false},
};

Corvane2Device_t& DeviceOf(Corvane2Device_t* device)
{
    if (device == nullptr) {
        throw std::runtime_error("null device pointer");
    }
    return *device;
}

// The low 32 bits of a block's base: the core's blocks sit below 4 GB.
uint64_t BaseOf(const RegisterAccess_t& block)
{
    return static_cast<uint32_t>(block.baseAddress);
}

}  // namespace

TargetCortexA15_t::TargetCortexA15_t(Corvane2Device_t* device, const std::string& name)
    : ArmCoreTarget_t(&DeviceOf(device), name, kCortexA15Kind),
      coreDetail_(device->GetArmCoreDetailByName(name)),
      coreComponentId_(device->GetComponentId(name))
{
}

std::vector<SocCommon::ArmAccessBundleRequest_t> TargetCortexA15_t::AccessBundles() const
{
    return {{coreComponentId_, 0, true},
            {coreDetail_.coreDebug.accessComponentId, coreDetail_.coreDebug.page, true},
            {coreDetail_.performanceMonitor.accessComponentId, coreDetail_.performanceMonitor.page, true},
            {coreDetail_.ptm.accessComponentId, coreDetail_.ptm.page, true}};
}

arm_debug_init_t TargetCortexA15_t::InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const
{
    arm_debug_init_t record{};
    record.cpu_reg_access = bundles[kCpuRegBundle].get();
    record.core_access = bundles[kCoreBundle].get();
    record.core_type = e_ARM_DEBUG_CORE_A15;
    record.core_base = BaseOf(coreDetail_.coreDebug);
    record.core_memory_mapped = coreDetail_.coreDebug.accessMode != 0;
    record.pmu_access = bundles[kPmuBundle].get();
    record.pmu_type = e_ARM_DEBUG_PMU_V2;
    record.pmu_base = BaseOf(coreDetail_.performanceMonitor);
    record.pmu_memory_mapped = coreDetail_.performanceMonitor.accessMode != 0;
    record.etm_access = bundles[kPtmBundle].get();
    record.etm_type = e_ARM_DEBUG_PTM_1P1;
    record.etm_base = BaseOf(coreDetail_.ptm);
    record.etm_memory_mapped = coreDetail_.ptm.accessMode != 0;
    return record;
}

TargetAccess_t* TargetCortexA15_t::CpuRegAccess() const
{
    return bundles_.size() > kCpuRegBundle ? bundles_[kCpuRegBundle].get() : nullptr;
}

bool TargetCortexA15_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                          std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane2::TargetCortexA15_t::GetTraceAttribute");
    const TraceAttribute_t* attribute = nullptr;
    for (const TraceAttribute_t& candidate : kTraceAttributes) {
        if (name == candidate.name) {
            attribute = &candidate;
            break;
        }
    }
    if (attribute == nullptr) {
        error = "Unknown attribute";
        return false;
    }
    std::string answer;
    switch (attribute->source) {
    case AttributeSource_t::kFixed:
        answer = attribute->text;
        break;
    case AttributeSource_t::kAtbId:
        answer = std::to_string(GetAtid());
        break;
    case AttributeSource_t::kPtmRegister: {
        uint64_t registerValue = 0;
        bool readFailed = false;
        // A failed read gives no text of its own.
        if (!ReadEtmRegister(attribute->text, registerValue, error, readFailed)) {
            return false;
        }
        answer = std::to_string(registerValue);
        break;
    }
    case AttributeSource_t::kCpsrBit: {
        if (!EnsureOpenFor("ConnectTrace", error)) {
            return false;
        }
        uint32_t cpsr = 0;
        if (ArmDebug().cpu_reg_read_32(armHandle_, "CPSR", &cpsr) != 0) {
            return false;
        }
        const bool set = (cpsr & attribute->cpsrBit) != 0;
        answer = set == attribute->oneWhenSet ? "1" : "0";
        break;
    }
    }
    value = answer;
    valueType = attribute->valueType;
    return true;
}

}  // namespace Corvane2
}  // namespace EvxTrace
