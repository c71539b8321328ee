#include "stm_decode.h"

#include "decoder_errors.h"

namespace Qx {
namespace Kel {
namespace Trace {

void CStmDecode::SeekRead(eTraceSeek, unsigned, TracePosition, unsigned, std::uint32_t*, std::uint8_t**,
                          bool* outputReady, bool* endOfData)
{
    *outputReady = false;
    *endOfData = false;
    RaiseDecoderError(kErrorUnsupportedSeek);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
