// The hooks of CoresightDecoder: the Arm error table and status texts, the
// CoreSight CPU table and the OpenCSD sample manager. The one source file of
// the library's hooks.
#include <new>

#include "arm_decoder_tables.h"
#include "cpu_descriptor.h"
#include "decoder_library_hooks.h"
#include "ocsd_sample_manager.h"

namespace Qx {
namespace Kel {
namespace Trace {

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
    FillArmCpuRow(info, CpuInfo::GetFamilyId(cpu.cpuId), cpu.kind, ArmCpuTable::Coresight);
}

Decoder* CreateSampleManager(const CpuDescriptor*)
{
    try {
        return new OCSDSampleManager;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DestroySampleManager(Decoder* manager)
{
    delete manager;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
