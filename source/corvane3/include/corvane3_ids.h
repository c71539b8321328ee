// The fixed numbers of the third-generation platform: the SoCs' device ids,
// the host processor ids of the component kinds, and the components that
// have the same id on every SoC.
#pragma once

#include <cstdint>

#include "id_layouts.h"

namespace EvxTrace {
namespace Corvane3 {

// SoC identification codes as the session reads them from the target (JTAG
// codes: version in bits 31-28, part number in bits 27-12, manufacturer field
// 0, bit 0 set). A device is selected by all 32 bits.
constexpr uint32_t kVell1DeviceId = 0x0C301001;
// vell1's second silicon revision.
constexpr uint32_t kVell1Pg2DeviceId = 0x1C301001;
constexpr uint32_t kVell2DeviceId = 0x0C302001;
constexpr uint32_t kVell3DeviceId = 0x0C303001;
// The moraine SoC, whose trace export clock and pins the SoC cell drivers
// know; a placeholder until checked against the silicon.
constexpr uint32_t kMoraineDeviceId = 0x0C304001;

// A host processor id: its family and subfamily fields. Components register
// it with kHostProcessorIdMask, so the bits below the subfamily (the
// revision and the rest) are ignored when the host's processors are mapped
// onto components.
constexpr uint32_t HostProcessorId(uint32_t family, uint32_t subfamily)
{
    return QX_KEL::ProcessorId::kFamily.Put(family) | QX_KEL::ProcessorId::kSubfamily.Put(subfamily);
}
constexpr uint32_t kHostProcessorIdMask = HostProcessorId(QX_KEL::ProcessorId::kFamily.mask,
                                                          QX_KEL::ProcessorId::kSubfamily.mask);
// Kinds without a host processor id register 0 under this mask.
constexpr uint32_t kNoHostProcessorIdMask = 0xFFFFFFFF;

// These must equal what the host's target configuration reports for the
// processors of each kind; the core targets take their default family and
// subfamily from here.
constexpr uint32_t kDspFamily = 5;
constexpr uint32_t kArmFamily = 4;
constexpr uint32_t kSocInfrastructureFamily = 6;

constexpr uint32_t kQ5xProcessorId = HostProcessorId(kDspFamily, 1);
constexpr uint32_t kQ9xProcessorId = HostProcessorId(kDspFamily, 2);
constexpr uint32_t kArmv8aProcessorId = HostProcessorId(kArmFamily, 1);
constexpr uint32_t kArmv7rProcessorId = HostProcessorId(kArmFamily, 2);
constexpr uint32_t kArmv7mProcessorId = HostProcessorId(kArmFamily, 3);
constexpr uint32_t kTbrProcessorId = HostProcessorId(kSocInfrastructureFamily, 1);
// The system trace macrocell and the trace aggregators share one. It is in
// the Arm family, as recorded trace files mark system trace; its subfamily
// is no family number, so it is never taken for one.
constexpr uint32_t kSystemTraceProcessorId = HostProcessorId(kArmFamily, 7);
constexpr uint32_t kDapProcessorId = HostProcessorId(kSocInfrastructureFamily, 3);
// The counter blocks and the accelerator thread schedulers tell these
// family and subfamily numbers when no adapter describes them.
constexpr uint32_t kTallySet2Subfamily = 4;
constexpr uint32_t kHtsSubfamily = 5;
constexpr uint32_t kTallySet2ProcessorId = HostProcessorId(kSocInfrastructureFamily, kTallySet2Subfamily);
constexpr uint32_t kHtsProcessorId = HostProcessorId(kSocInfrastructureFamily, kHtsSubfamily);
// The DSP cores' identification in their CPU information, which the
// decoders match: family and subfamily are those of the kind's host
// processor id. The DSP core's CPU id is its subfamily times 100 (revision
// 0); the vector-DSP core's CPU id is its revision plus the base, and its
// default extra word family * 100 + subfamily.
constexpr uint32_t kQ5xFamily = QX_KEL::ProcessorId::kFamily.Get(kQ5xProcessorId);
constexpr uint32_t kQ5xSubfamily = QX_KEL::ProcessorId::kSubfamily.Get(kQ5xProcessorId);
constexpr uint32_t kQ5xCpuId = kQ5xSubfamily * 100;
constexpr uint32_t kQ9xFamily = QX_KEL::ProcessorId::kFamily.Get(kQ9xProcessorId);
constexpr uint32_t kQ9xSubfamily = QX_KEL::ProcessorId::kSubfamily.Get(kQ9xProcessorId);
constexpr uint32_t kQ9xCpuIdBase = kQ9xSubfamily * 100;
constexpr uint32_t kQ9xDefaultExtra = kQ9xFamily * 100 + kQ9xSubfamily;

// The system-trace sources' identification in their CPU information when no
// adapter describes them: the family and subfamily of their host processor
// id, CPU id family x 100 + subfamily, revision 0.
constexpr uint32_t kSystemTraceFamily = QX_KEL::ProcessorId::kFamily.Get(kSystemTraceProcessorId);
constexpr uint32_t kSystemTraceSubfamily = QX_KEL::ProcessorId::kSubfamily.Get(kSystemTraceProcessorId);
constexpr uint32_t kSystemTraceCpuId = kSystemTraceFamily * 100 + kSystemTraceSubfamily;

// The family the TPIU reports in its CPU information; a placeholder until
// checked against what the host reports for it.
constexpr uint32_t kTpiuFamily = kSocInfrastructureFamily;

// Components with one id on every SoC. The trace path finds its fixed
// stations by these ids.
constexpr int32_t kSystemStmId = 70;
constexpr int32_t kTpiuId = 95;
constexpr int32_t kDapId = 96;
constexpr int32_t kGtcId = 97;
constexpr int32_t kFunnelId = 99;
constexpr int32_t kDrmId = 104;
constexpr int32_t kPllId = 105;

}  // namespace Corvane3
}  // namespace EvxTrace
