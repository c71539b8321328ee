// What the Arm core targets' settings readers share: tables from a setting's
// texts to the codes the driver's records take, and the readers of the
// settings the Armv7 cores (Cortex-R5F, Cortex-A15) read alike: the
// breakpoint and watchpoint fields, the PMU event, the access of a trace
// comparator and the driver records their trace jobs build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "arm_debug.h"
#include "job_base.h"

namespace EvxTrace {
namespace SocCommon {

struct SettingCode_t {
    const char* text;
    int32_t code;
};

// The code of the row whose text is the setting's; throws Error with the
// error text when no row has it.
template <typename Error, size_t Size>
int32_t SettingCode(const SettingCode_t (&table)[Size], const std::string& text, const std::string& error)
{
    for (const SettingCode_t& row : table) {
        if (text == row.text) {
            return row.code;
        }
    }
    throw Error(error);
}

// The Armv7 debug fields of "Access Mode" (privilege: "Any" 3, "Privileged"
// 1, "User" 2), "Memory" (load/store: "Write" 2, "Read" 1, "Any" 3) and
// "Access Width" ("8 Bit", "16 Bit", "32 Bit": the bits). Any other text
// throws std::invalid_argument "Internal error : invalid access_mode
// encoding" (access_type, access_size).
uint32_t ArmAccessMode(const std::string& text);
uint32_t ArmAccessType(const std::string& text);
uint32_t ArmAccessWidth(const std::string& text);

// What the breakpoint job of an Armv7 core asks for: "Location" and "Match
// Context" give the type (0 the context ID alone, 1 the address, 2 the
// address linked to the context ID; neither throws std::invalid_argument
// "Internal error : invalid HWBP request"), with the address, the "Context
// ID" when the context is matched, and the privilege of "Access Mode".
struct ArmBreakpointSettings_t {
    uint32_t type;
    uint32_t address;
    uint32_t contextId;
    uint32_t privilege;
};
ArmBreakpointSettings_t ReadArmBreakpointSettings(JobBase_t& jobs, TargetOperations::IProperty* root);

// What the watchpoint job of an Armv7 core asks for: type 3 (4 when linked
// to "Context ID" by "Match Context"), "Location", "Range Mask" (all ones
// when absent), and the load/store, width and privilege fields of "Memory",
// "Access Width" and "Access Mode", decoded in that order.
struct ArmWatchpointSettings_t {
    uint32_t type;
    uint32_t address;
    uint32_t mask;
    uint32_t contextId;
    uint32_t loadStore;
    uint32_t width;
    uint32_t privilege;
};
ArmWatchpointSettings_t ReadArmWatchpointSettings(JobBase_t& jobs, TargetOperations::IProperty* root);

// The PMU counter of a job's event code: bit 31 marks a PMU event (else
// std::invalid_argument "Internal error : Event enum is not properly
// encoded"), bit 16 the cycle counter, else the low byte is the event the
// event counter counts.
arm_debug_pmu_config_t ArmPmuEvent(uint32_t event);

// The access of a trace comparator of an ETMv3.3 or PTM unit: the size code
// of "Access Width" (0 byte, 1 halfword, 3 word; empty: the instruction
// size) and its bytes, the access type of "Memory Read" and "Memory Write"
// (4 either, 5 loads, 6 stores, 1 instructions) and "Match Context". Another
// width throws std::invalid_argument "Internal error : Invalid Trace Setting
// (Access Width)".
struct ArmTraceAccess_t {
    uint32_t sizeCode;
    uint32_t bytes;
    uint32_t accessType;
    bool contextMatch;
};
ArmTraceAccess_t ReadArmTraceAccess(JobBase_t& jobs, TargetOperations::IProperty* root, int32_t defaultPcSize);

// An ETMv3.3 or PTM event of resource codes a and b, function 0 (A alone).
arm_debug_etm_event_t ArmTraceEvent(uint32_t a, uint32_t b);
// The comparator set of the one comparator.
arm_debug_etm_comparator_set_t ArmComparatorSet(arm_debug_resource_t id);

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::SettingCode;
using SocCommon::SettingCode_t;
}  // namespace Corvane3

}  // namespace EvxTrace
