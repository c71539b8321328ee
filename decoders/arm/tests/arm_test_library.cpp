// The hooks of the Arm test decoder library, as an Arm decoder library
// defines them in its one hooks source file: the Arm error table and status
// texts, the Arm CPU rows of the table a test chooses, and the scripted
// sample manager.
#include "arm_test_library.h"

#include "cpu_descriptor.h"
#include "decoder_testing/sample_manager_script.h"
#include "decoder_testing/scripted_sample_manager.h"

namespace ArmDecoderTesting {

Qx::Kel::Trace::ArmCpuTable& TestCpuTable()
{
    static Qx::Kel::Trace::ArmCpuTable table = Qx::Kel::Trace::ArmCpuTable::Cortex;
    return table;
}

}  // namespace ArmDecoderTesting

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
    FillArmCpuRow(info, CpuInfo::GetFamilyId(cpu.cpuId), cpu.kind, ArmDecoderTesting::TestCpuTable());
}

Decoder* CreateSampleManager(const CpuDescriptor*)
{
    return DecoderTesting::CreateScriptedSampleManager(DecoderTesting::TestDecoderScript());
}

void DestroySampleManager(Decoder* manager)
{
    delete manager;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
