// The two functions through which OpenCSD's decode tree reaches the
// decoder: the generic element output and program memory. The tree runs in
// the decode worker, so OcsdRemoteTree calls them here with what it emitted
// and what it asked for. Both take the manager's context record and check
// its tag before using it, so that a stray context answers a failure
// instead of being followed.
#pragma once

#include <opencsd/c_api/ocsd_c_api_types.h>

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

class OcsdSampleBuilder;

struct OcsdCallbackContext {
    static constexpr std::uint32_t kTag = 0x55445544;

    std::uint32_t tag = kTag;
    OcsdSampleBuilder* builder = nullptr;
};

// The element's response, or OCSD_RESP_FATAL_SYS_ERR for a foreign context.
ocsd_datapath_resp_t ElementCallback(const void* context, ocsd_trc_index_t index, std::uint8_t channelId,
                                     const ocsd_generic_trace_elem* element);

// The bytes read into `buffer`, 0 for a foreign context or a failed read.
std::uint32_t MemoryAccessCallback(const void* context, ocsd_vaddr_t address, ocsd_mem_space_acc_t memorySpace,
                                   std::uint32_t byteCount, std::uint8_t* buffer);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
