/*
 * Routes decode-tree callbacks to the sample builder held in an OcsdCallbackContext, elements to
 * OnTraceElement and memory reads to ReadProgramMemory, after checking the untyped context they
 * arrive with.
 */
#include "ocsd_callbacks.h"

#include "ocsd_sample_builder.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

OcsdSampleBuilder* BuilderOf(const void* context)
{
    const auto* record = static_cast<const OcsdCallbackContext*>(context);
    // The tag guards the cast from void*: a context without it gives null, which the callers turn
    // into a fatal response or zero bytes read.
    if (record == nullptr || record->tag != OcsdCallbackContext::kTag) {
        return nullptr;
    }
    return record->builder;
}

}  // namespace

ocsd_datapath_resp_t ElementCallback(const void* context, ocsd_trc_index_t, std::uint8_t,
                                     const ocsd_generic_trace_elem* element)
{
    OcsdSampleBuilder* builder = BuilderOf(context);
    if (builder == nullptr || element == nullptr) {
        return OCSD_RESP_FATAL_SYS_ERR;
    }
    return builder->OnTraceElement(*element);
}

std::uint32_t MemoryAccessCallback(const void* context, ocsd_vaddr_t address, ocsd_mem_space_acc_t,
                                   std::uint32_t byteCount, std::uint8_t* buffer)
{
    OcsdSampleBuilder* builder = BuilderOf(context);
    if (builder == nullptr || buffer == nullptr) {
        return 0;
    }
    return builder->ReadProgramMemory(address, byteCount, buffer);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
