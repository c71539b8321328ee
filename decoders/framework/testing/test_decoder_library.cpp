// The hooks of the test decoder library: the system-trace library's error
// table and CPU-info filler, and the scripted sample manager. The one source
// file of its hooks, as each decoder library has.
#include "decoder_library_hooks.h"
#include "decoder_testing/sample_manager_script.h"
#include "scripted_sample_manager.h"
#include "systrace_library.h"

namespace DecoderTesting {

SampleManagerScript& TestDecoderScript()
{
    static SampleManagerScript script;
    return script;
}

void ResetTestDecoderScript()
{
    TestDecoderScript() = SampleManagerScript();
}

}  // namespace DecoderTesting

namespace Qx {
namespace Kel {
namespace Trace {

DecoderErrorTable DecoderLibraryErrorTable()
{
    return SystraceErrorTable();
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
    DecoderTesting::SampleManagerScript& script = DecoderTesting::TestDecoderScript();
    if (script.journal != nullptr) {
        script.journal->Add("CreateSampleManager");
    }
    return script.makeManager ? new DecoderTesting::ScriptedSampleManager(script) : nullptr;
}

void DestroySampleManager(Decoder* manager)
{
    delete manager;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
