/*
 * Describes a Cortex-R5F core to the shared ArmCoreTarget_t machinery and answers named trace
 * attributes. The constructor passes the kind row to the base class and keeps the core's detail
 * record. AccessBundles and InitRecord give that record and the same layout to the shared ETM-core
 * helpers, so the bundles asked for and the driver record built from them agree on the blocks.
 * GetTraceAttribute answers from constants, the trace id or a live ETM register read.
 */
#include "target_armv7r.h"

#include <string>

#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr ArmCoreKind_t kArmV7rKind = {
    "EvxTrace::Corvane3::ArmCoreTarget_t",
    "TargetArmV7r_t", "ArmV7r", "EVXT_property_cvn3_armv7r5f.xml", kArmv7rProcessorId, 3, "CortexDecoder",
    &ArmDebugCalls_t::pmu_remove, &ArmDebugCalls_t::R5_core_remove_breakpoint,
    &ArmDebugCalls_t::R5_core_remove_watchpoint, ArmSettingsLog_t::kOnGet, false, ArmReceivers(kSocCoreReceivers)};

// The core debug unit, PMU and ETM are blocks 0, 1 and 3; block 2 is the
// cross-trigger interface, which the driver does not reach.
constexpr ArmEtmCoreLayout_t kLayout = {0, 1, 3, 3, {0, 1, 3},
                                         e_ARM_DEBUG_CORE_R5F, e_ARM_DEBUG_PMU_V2, e_ARM_DEBUG_ETM_3P3};

constexpr int32_t kNumberValue = 2;

// ETMCR bits 3:2: which data accesses are traced.
constexpr uint32_t kDataAccessShift = 2;
constexpr uint64_t kDataAccessMask = 0x3;

struct RegisterAttribute_t {
    const char* name;
    const char* registerName;
    bool dataAccessField;
};

// Two names read ETMCR: "ETMControl" answers the whole register, "ETMDataAccess" just its two data
// access bits.
constexpr RegisterAttribute_t kRegisterAttributes[] = {
    {"ETMControl", "ETMCR", false},
    {"ETMDataAccess", "ETMCR", true},
    {"ETMConfigurationCode", "ETMCCR", false},
    {"ETMConfigurationCodeEx", "ETMCCER", false},
    {"ETMSyncFreq", "ETMSYNCFR", false},
    {"ETMID", "ETMIDR", false},
};

}  // namespace

// The base class is built before coreDetail_ is filled, so AccessBundles and InitRecord, which
// read it, can be used only after construction.
TargetArmV7r_t::TargetArmV7r_t(Corvane3Device_t* device, const std::string& name)
    : ArmCoreTarget_t(device, name, kArmV7rKind), coreDetail_(device->GetArmv7rDetailByName(name))
{
}

std::vector<ArmAccessBundleRequest_t> TargetArmV7r_t::AccessBundles() const
{
    return EtmCoreBundles(coreDetail_, kLayout);
}

arm_debug_init_t TargetArmV7r_t::InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const
{
    return EtmCoreRecord(coreDetail_, kLayout, bundles);
}

int32_t TargetArmV7r_t::_GetWhatJobCausedHalt(JobErrorCallback* callback)
{
    (void)callback;
    return -1;
}

bool TargetArmV7r_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                       std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetArmV7r_t::GetTraceAttribute");
    bool answered = false;
    if (name == "ETMPacketSize" || name == "ETMSignalSize" || name == "ATBID" || name == "Protocol") {
        valueType = kNumberValue;
        // The last branch stands for "Protocol" because the condition above admits just these four
        // names. A name added there without its own branch here would be answered with the decoder
        // type.
        value = name == "ETMPacketSize" ? "8"
                : name == "ETMSignalSize" ? "0"
                : name == "ATBID"         ? std::to_string(GetAtid())
                                          : std::to_string(kArmV7rKind.decoderType);
        answered = true;
    } else {
        const RegisterAttribute_t* attribute = nullptr;
        for (const RegisterAttribute_t& candidate : kRegisterAttributes) {
            if (name == candidate.name) {
                attribute = &candidate;
            }
        }
        if (attribute == nullptr) {
            error = "Unknown attribute";
        } else {
            uint64_t registerValue = 0;
            bool readFailed = false;
            // A failed read gives no text of its own.
            if (ReadEtmRegister(attribute->registerName, registerValue, error, readFailed)) {
                if (attribute->dataAccessField) {
                    // An ETMCR value of 0x4C shifts to 0x13 and masks to 3, answered as "3".
                    registerValue = (registerValue >> kDataAccessShift) & kDataAccessMask;
                }
                // Type and value are written only after a successful read, so a failed one leaves
                // the caller's values as they were.
                valueType = kNumberValue;
                value = std::to_string(registerValue);
                answered = true;
            }
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::Corvane3::TargetArmV7r_t::GetTraceAttribute",
                 "ETB Channel Driver: Get the attribute %s.", name.c_str());
    return answered;
}

}  // namespace Corvane3
}  // namespace EvxTrace
