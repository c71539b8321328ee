// The hooks of SysStreamDecoder: the system-trace error table, the standard
// status texts, its CPU-info filler and its sample manager. The one source
// file of the library's hooks.
#include <new>

#include "decoder_library_hooks.h"
#include "status_text_set.h"
#include "systrace_library.h"
#include "systrace_sample_manager.h"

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
}

Decoder* CreateSampleManager(const CpuDescriptor*)
{
    try {
        return new SampleManager;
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
