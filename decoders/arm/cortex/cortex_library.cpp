// The hooks of CortexDecoder: the Cortex CPU table (with the low-power DSP
// rows), the Arm error table and status texts, and the flow-history sample
// manager over the engine of the CPU's family. The one source file of the
// library's hooks.
#include "arm_decoder_tables.h"
#include "arm_sample_manager.h"
#include "cpu_descriptor.h"
#include "host_cpu_ids.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using namespace HostCpuId;

// The data-trace cores and the engine that decodes each one's trace.
constexpr FlowEngineRow kFlowEngines[] = {
    {kCortexA8, "Etmv3FlowEngineQX"}, {kCortexR4, "Etmv3FlowEngineQX"}, {kCortexR5, "Etmv3FlowEngineQX"},
    {kCortexA7, "EtmFlowEngineQX"},
    {kCortexA9, "PtmFlowEngine"},     {kCortexA15, "PtmFlowEngine"},
};

}  // namespace

DecoderErrorTable DecoderLibraryErrorTable()
{
    return ArmErrorTable();
}

const StatusTextSet& DecoderLibraryStatusTexts()
{
    return ArmStatusTextSet();
}

void FillCpuInfo(const CpuDescriptor& cpu, CpuInfo& info)
{
    FillArmCpuRow(info, CpuInfo::GetFamilyId(cpu.cpuId), cpu.kind, ArmCpuTable::Cortex);
}

Decoder* CreateSampleManager(const CpuDescriptor* cpu)
{
    if (cpu == nullptr)
        return nullptr;
    return new ArmSampleManager(*cpu, {kFlowEngines, sizeof(kFlowEngines) / sizeof(kFlowEngines[0])});
}

void DestroySampleManager(Decoder* manager)
{
    delete manager;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
