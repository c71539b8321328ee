/*
 * Describes a Cortex-A53 core to the shared ArmCoreTarget_t machinery and answers named trace
 * attributes. The kind row goes to the base class, while the core's detail record and one layout
 * feed both the bundle request and the driver record, which must agree on the blocks.
 * GetTraceAttribute tries the ETM register table first, then the trace id and decoder type.
 */
#include "target_armv8a.h"

#include <string>

#include "corvane3_device.h"
#include "corvane3_ids.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

constexpr ArmCoreKind_t kArmV8aKind = {
    "EvxTrace::Corvane3::ArmCoreTarget_t",
    "TargetArmV8a_t", "ArmV8a", "EVXT_property_cvn3_armv8a53.xml", kArmv8aProcessorId, 7, "CoresightDecoder",
    &ArmDebugCalls_t::pmu_remove, &ArmDebugCalls_t::A53_core_remove_breakpoint,
    &ArmDebugCalls_t::A53_core_remove_watchpoint, ArmSettingsLog_t::kOnGet, false, ArmReceivers(kSocCoreReceivers)};

// The core debug unit, PMU and ETM are blocks 0 to 2; block 3's bundle is
// required too, though the driver never gets it.
constexpr ArmEtmCoreLayout_t kLayout = {0, 1, 2, 4, {0, 1, 2, 3},
                                         e_ARM_DEBUG_CORE_A53, e_ARM_DEBUG_PMU_V3, e_ARM_DEBUG_ETM_4};

constexpr int32_t kNumberValue = 2;

struct RegisterAttribute_t {
    const char* name;
    const char* registerName;
};

// Each entry answers with the whole register value in decimal; no field is cut out.
constexpr RegisterAttribute_t kRegisterAttributes[] = {
    {"ETMTrcConfigR", "ETMTRCCONFIGR"}, {"ETMVTrcIdr0", "ETMTRCIDR0"},   {"ETMVTrcIdr1", "ETMTRCIDR1"},
    {"ETMVTrcIdr2", "ETMTRCIDR2"},      {"ETMVTrcIdr8", "ETMTRCIDR8"},   {"ETMVTrcIdr9", "ETMTRCIDR9"},
    {"ETMVTrcIdr10", "ETMTRCIDR10"},    {"ETMVTrcIdr11", "ETMTRCIDR11"}, {"ETMVTrcIdr12", "ETMTRCIDR12"},
    {"ETMVTrcIdr13", "ETMTRCIDR13"},
};

}  // namespace

// The base class is built before coreDetail_ is filled, so the methods that read it must wait
// until construction is done.
TargetArmV8a_t::TargetArmV8a_t(Corvane3Device_t* device, const std::string& name)
    : ArmCoreTarget_t(device, name, kArmV8aKind), coreDetail_(device->GetArmv8aDetailByName(name))
{
}

std::vector<ArmAccessBundleRequest_t> TargetArmV8a_t::AccessBundles() const
{
    return EtmCoreBundles(coreDetail_, kLayout);
}

arm_debug_init_t TargetArmV8a_t::InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const
{
    return EtmCoreRecord(coreDetail_, kLayout, bundles);
}

bool TargetArmV8a_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                       std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetArmV8a_t::GetTraceAttribute");
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::Corvane3::TargetArmV8a_t::GetTraceAttribute",
                 "Get the attribute %s.", name.c_str());
    for (const RegisterAttribute_t& attribute : kRegisterAttributes) {
        if (name == attribute.name) {
            valueType = kNumberValue;
            // Done before the read, so a failed read leaves an empty value already typed as a
            // number.
            value.clear();
            uint64_t registerValue = 0;
            bool readFailed = false;
            if (!ReadEtmRegister(attribute.registerName, registerValue, error, readFailed)) {
                // Only a failed read gets this text; for any other failure, error stays as
                // ReadEtmRegister left it.
                if (readFailed) {
                    error = "Failed to read MMR value from ARM_DEBUG driver";
                }
                return false;
            }
            value = std::to_string(registerValue);
            return true;
        }
    }
    if (name == "ATBID" || name == "Protocol") {
        valueType = kNumberValue;
        value = std::to_string(name == "ATBID" ? GetAtid() : static_cast<uint32_t>(kArmV8aKind.decoderType));
        return true;
    }
    // Reached only when no name matched, with value and valueType still as the caller passed them.
    error = "Unknown Attrubute";
    return false;
}

}  // namespace Corvane3
}  // namespace EvxTrace
