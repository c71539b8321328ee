// The packaging decoder of pin-sampled system trace (STP version 1). Until
// its decoding exists, every read raises decoder error 4: the data cannot be
// read by this decoder.
#pragma once

#include "packaging_decoder.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CStmDecode : public CPackagingDecoderIF {
public:
    void SetDeviceConfigManager(CDeviceConfigManager*) override { }
    void Init(CDataSourceBillow*, CpuInfo*, int) override { }
    void SetRouter(CDecodeRouterIF*) override { }
    void Reset() override { }
    void SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count,
                  std::uint32_t* outputSize, std::uint8_t** output, bool* outputReady, bool* endOfData) override;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
