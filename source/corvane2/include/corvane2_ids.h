// The fixed numbers of the second-generation platform: the device ids of
// its SoC variants, the host processor ids each kind of component registers,
// the components that have the same id in every variant, and what the
// system trace module reports of itself.
#pragma once

#include <cstdint>

#include "corvane3_ids.h"

namespace EvxTrace {
namespace Corvane2 {

// The variants' identification codes as the session reads them from the
// target (JTAG codes: version in bits 31-28, part number in bits 27-12,
// manufacturer field 0, bit 0 set). A variant is selected by the code
// without its version, so that every silicon revision of a SoC selects it.
// The variants are named by their DSP and Cortex-A15 cores.
constexpr uint32_t kVariant8D4ADeviceId = 0x0C201001;
constexpr uint32_t kVariant1D4ADeviceId = 0x0C202001;
constexpr uint32_t kVariant4D2ADeviceId = 0x0C203001;
constexpr uint32_t kVariant1D1ADeviceId = 0x0C204001;
constexpr uint32_t kDeviceIdVersionMask = 0xF0000000;

// Host processor ids, as the host's target configuration reports the
// processors of each kind; a component matches a processor when both agree
// under the component's mask.
constexpr uint32_t kProcessorIdMask = 0xFFFFFC00;
constexpr uint32_t kQ5xProcessorId = 0x50019800;
constexpr uint32_t kCortexA15ProcessorId = 0x75805400;
// The CPU numbers a Cortex-A15 core answers when the target adapter does not
// describe it: the Arm family and the core within it, so that its CPU id
// (family x 100 + subfamily) is the decoders' Cortex-A15.
constexpr uint32_t kArmCpuFamily = 40;
constexpr uint32_t kCortexA15CpuSubfamily = 15;
// The SoC's and the Arm cluster's system trace macrocells.
constexpr uint32_t kStmProcessorId = 0x75809800;
constexpr uint32_t kTbrProcessorId = 0x75809400;
constexpr uint32_t kDapProcessorId = 0x38000409;
// The JTAG router is told apart by all but its two lowest bits.
constexpr uint32_t kJtagRouterProcessorId = 0x3c000c09;
constexpr uint32_t kJtagRouterProcessorIdMask = 0xFFFFFFFC;
// The groups the clusters are registered under match no processor.
constexpr uint32_t kGroupProcessorIdMask = 0xFFFFFFFF;

// Components with one id in every variant. The trace path finds its fixed
// stations by these ids.
constexpr int32_t kDebugSsTbrId = 25;
constexpr int32_t kSystemStmId = 51;
constexpr int32_t kTpiuId = 52;
constexpr int32_t kDrmId = 53;
constexpr int32_t kDapId = 54;
constexpr int32_t kJtagRouterId = 55;
constexpr int32_t kPllId = 89;
// The debug subsystem's CTI, which carries the Cortex-A15 cores' running
// events.
constexpr int32_t kDebugSsCtiId = 94;

// The SoC's system trace module (MIPI STM): the low byte of its PID0 and
// the low four bits of its PID1. Not yet checked against the silicon.
constexpr uint32_t kMipiStmPid0Byte = 0x52;
constexpr uint32_t kMipiStmPid1Nibble = 0xB;

// The CPU the system trace module reports when no target adapter describes
// it: the package's system-trace numbers (CPU_FAMILY_ARM and
// CPU_SUBFAMILY_SYSTRACE of device_numbers.h), by which the session and the
// pipe factory treat its trace as system trace; revision 0.
constexpr uint32_t kMipiStmDefaultCpuId = Corvane3::kSystemTraceCpuId;
constexpr uint32_t kMipiStmDefaultFamily = Corvane3::kSystemTraceFamily;
constexpr uint32_t kMipiStmDefaultSubfamily = Corvane3::kSystemTraceSubfamily;

// The CPU the trace buffer routers report when no target adapter describes
// them: the Arm family (the package's) with revision 37 in the revision
// field (bits 21:10), revision 0 below it.
constexpr uint32_t kTbrDefaultProcessorId = Corvane3::HostProcessorId(Corvane3::kArmFamily, 37);
// The family the TPIU always reports (revision and sub-revision 0).
constexpr uint32_t kTpiuFamily = Corvane3::kArmFamily;

// The CPU the DSP cores' trace buffers (XETB) report when no target adapter
// describes them: the SoC infrastructure family and subfamily 6, a number no
// kind of CPU uses; CPU id family x 100 + subfamily, revision 0.
constexpr uint32_t kXetbDefaultFamily = Corvane3::kSocInfrastructureFamily;
constexpr uint32_t kXetbDefaultSubfamily = 6;
constexpr uint32_t kXetbDefaultCpuId = kXetbDefaultFamily * 100 + kXetbDefaultSubfamily;

}  // namespace Corvane2
}  // namespace EvxTrace
