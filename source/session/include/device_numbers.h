// The SoC numbers the session reads from the target and the trace files
// carry, taken from the platforms' own id tables.
#pragma once

#include <cstdint>

#include "corvane3_ids.h"

namespace EvxTrace {

// A TAP that has no identification register of its own reports its SoC in
// DEVICE_ID: the code in bits 27-0, the version field above it.
constexpr uint32_t kDeviceIdCodeMask = 0x0FFFFFFF;

// The SoCs whose DEVICE_ID code is their id as read.
constexpr uint32_t kDeviceIdRegisterCodes[] = {
    Corvane3::kVell1DeviceId & kDeviceIdCodeMask,
    Corvane3::kVell2DeviceId & kDeviceIdCodeMask,
};

// The id of a device whose DEVICE_ID holds any other code. The platform
// database gives it to the microcontroller platform, which serves it with its
// generic tables.
constexpr uint32_t kUnknownDeviceId = 0xF0F0F0F0;

// The CPU family and subfamily codes by role, as CPU records carry them. A
// subfamily code also serves as a family where CPUs are looked up by family,
// so all five are distinct numbers. System trace is marked by the family and
// subfamily of the system-trace processor id, DSP cores by their family.
constexpr uint32_t CPU_FAMILY_ARM = Corvane3::kSystemTraceFamily;
constexpr uint32_t CPU_SUBFAMILY_SYSTRACE = Corvane3::kSystemTraceSubfamily;
constexpr uint32_t CPU_FAMILY_DSP = QX_KEL::ProcessorId::kFamily.Get(Corvane3::kQ5xProcessorId);
// The subfamily of the Cortex-M cores' processor id.
constexpr uint32_t CPU_SUBFAMILY_CORTEX_M = QX_KEL::ProcessorId::kSubfamily.Get(Corvane3::kArmv7mProcessorId);
// The micro-trace-buffer cores: no platform of the package reports them, so
// the number only has to differ from the others.
constexpr uint32_t CPU_FAMILY_MTB = 8;
static_assert(CPU_FAMILY_DSP == QX_KEL::ProcessorId::kFamily.Get(Corvane3::kQ9xProcessorId),
              "both DSP core kinds are one family");
static_assert(CPU_FAMILY_ARM == QX_KEL::ProcessorId::kFamily.Get(Corvane3::kArmv8aProcessorId) &&
                  CPU_FAMILY_ARM == QX_KEL::ProcessorId::kFamily.Get(Corvane3::kArmv7mProcessorId),
              "system trace is marked in the Arm family");
static_assert(CPU_SUBFAMILY_SYSTRACE != Corvane3::kArmFamily && CPU_SUBFAMILY_SYSTRACE != Corvane3::kDspFamily &&
                  CPU_SUBFAMILY_SYSTRACE != Corvane3::kSocInfrastructureFamily,
              "the system-trace subfamily is no family number");
static_assert(CPU_SUBFAMILY_CORTEX_M != Corvane3::kArmFamily && CPU_SUBFAMILY_CORTEX_M != Corvane3::kDspFamily &&
                  CPU_SUBFAMILY_CORTEX_M != Corvane3::kSocInfrastructureFamily,
              "the Cortex-M subfamily is no family number");
static_assert(CPU_FAMILY_MTB != CPU_FAMILY_ARM && CPU_FAMILY_MTB != CPU_FAMILY_DSP &&
                  CPU_FAMILY_MTB != CPU_SUBFAMILY_SYSTRACE && CPU_FAMILY_MTB != CPU_SUBFAMILY_CORTEX_M &&
                  CPU_FAMILY_MTB != Corvane3::kSocInfrastructureFamily && CPU_SUBFAMILY_CORTEX_M != CPU_SUBFAMILY_SYSTRACE,
              "the five family codes differ");
// The revision the microcontroller platform's Cortex-M core reports when no
// target adapter describes it: its CPU number is CPU_FAMILY_ARM * 100 + 14.
constexpr uint32_t kMicrocontrollerCortexMRevision = 14;

// The CPU a version-1 header, which names none, was recorded on: the
// default first-generation DSP (subfamily 0).
constexpr uint32_t kDefaultFirstGenerationDspCpuId = CPU_FAMILY_DSP * 100;

// The CPU number a trace file's header records for the traced CPU (the
// cpuId of its CPU information) and the processor id the platform database
// gives that CPU kind, which the device registers the CPU with when it reads
// the file. The cell cores and blocks report family x 100 + subfamily, the
// DSP cores their subfamily x 100 (the vector DSP's revision 0), the system
// trace sources their own number. The trace buffer router reports its
// processor id itself, so it needs no row.
struct CpuNumberRow_t {
    uint32_t cpuNumber;
    uint32_t processorId;
};

constexpr uint32_t CellCpuNumber(uint32_t processorId)
{
    return QX_KEL::ProcessorId::kFamily.Get(processorId) * 100 + QX_KEL::ProcessorId::kSubfamily.Get(processorId);
}

constexpr CpuNumberRow_t kCpuNumberRows[] = {
    {Corvane3::kQ5xCpuId, Corvane3::kQ5xProcessorId},
    {Corvane3::kQ9xCpuIdBase, Corvane3::kQ9xProcessorId},
    {CellCpuNumber(Corvane3::kArmv8aProcessorId), Corvane3::kArmv8aProcessorId},
    {CellCpuNumber(Corvane3::kArmv7rProcessorId), Corvane3::kArmv7rProcessorId},
    {CellCpuNumber(Corvane3::kArmv7mProcessorId), Corvane3::kArmv7mProcessorId},
    {CPU_FAMILY_ARM * 100 + kMicrocontrollerCortexMRevision, Corvane3::kArmv7mProcessorId},
    {Corvane3::kSystemTraceCpuId, Corvane3::kSystemTraceProcessorId},
    {CellCpuNumber(Corvane3::kTallySet2ProcessorId), Corvane3::kTallySet2ProcessorId},
    {CellCpuNumber(Corvane3::kHtsProcessorId), Corvane3::kHtsProcessorId},
};

// A number without a row passes unchanged.
constexpr uint32_t CpuNumberToProcessorId(uint32_t cpuNumber)
{
    for (const CpuNumberRow_t& row : kCpuNumberRows) {
        if (row.cpuNumber == cpuNumber) {
            return row.processorId;
        }
    }
    return cpuNumber;
}

}  // namespace EvxTrace
