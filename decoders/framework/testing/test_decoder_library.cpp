// The hooks of the test decoder library: the system-trace library's error
// table and CPU-info filler, the standard status texts and the scripted
// sample manager. The one source file of its hooks, as each decoder library
// has.
#include "decoder_library_hooks.h"
#include "decoder_testing/sample_manager_script.h"
#include "decoder_testing/scripted_sample_manager.h"
#include "status_text_set.h"
#include "systrace_library.h"

namespace Qx {
namespace Kel {
namespace Trace {

DecoderErrorTable DecoderLibraryErrorTable()
{
    return SystraceErrorTable();
}

const StatusTextSet& DecoderLibraryStatusTexts()
{
    return StandardStatusTextSet();
}

void FillCpuInfo(const CpuDescriptor& cpu, CpuInfo& info)
{
    FillSystraceCpuInfo(cpu, info);
    const DecoderTesting::SampleManagerScript& script = DecoderTesting::TestDecoderScript();
    if (!script.isaLibrary.empty()) {
        info.isaLibraryPresent = true;
        info.isaLibraryName = script.isaLibrary;
    }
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
