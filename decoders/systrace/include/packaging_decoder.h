// The packaging decoder: the part of the system-trace sample manager that
// reads raw system trace from the data source, decodes its packets into
// messages and routes them to the decode units. The sample manager makes one
// and drives it only through this interface.
#pragma once

#include <cstdint>

#include "fmtr_in.h"
#include "trace_position.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CDataSourceBillow;
class CDecodeRouterIF;
class CDeviceConfigManager;
struct CpuInfo;

class CPackagingDecoderIF {
public:
    // 0
    virtual ~CPackagingDecoderIF() = default;
    // 1: not owned; may be null.
    virtual void SetDeviceConfigManager(CDeviceConfigManager* manager) = 0;
    // 2: binds the data source (not owned) and resets.
    virtual void Init(CDataSourceBillow* dataSource, CpuInfo* cpuInfo, int sampleBytes) = 0;
    // 3: the router that receives the decoded messages from now on.
    virtual void SetRouter(CDecodeRouterIF* router) = 0;
    // 4, 5: no operation; nothing calls them.
    virtual void ReservedPackagingSlot4(std::uint32_t) { }
    virtual void ReservedPackagingSlot5(std::uint32_t, std::uint32_t) { }
    // 6: back to the state before any data was read.
    virtual void Reset() = 0;
    // 7: clears both flags, writes output records at the start of *output
    // (a new[] buffer of *outputSize bytes, which a decoder that needs more
    // room replaces with a larger new[] buffer, freeing the old one) ending
    // them with 0xFF; sets *outputReady when it wrote records to convert and
    // *endOfData when the data source is exhausted.
    virtual void SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count,
                          std::uint32_t* outputSize, std::uint8_t** output, bool* outputReady, bool* endOfData) = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
