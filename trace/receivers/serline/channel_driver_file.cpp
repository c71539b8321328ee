// The serial-wire channel's raw trace file, read back as samples and saved.
// Nothing is recorded yet: the channel has no samples.
#include "channel_driver.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

uint32_t ChannelDriver::GetNumSamples()
{
    return 0;
}

void ChannelDriver::SeekReadTraceData(uint32_t /*firstSample*/, uint32_t /*sampleCount*/, uint64_t* /*buffer*/,
                                      uint32_t* samplesRead)
{
    if (samplesRead != nullptr) {
        *samplesRead = 0;
    }
}

void ChannelDriver::SaveFile(std::string /*fileName*/, int32_t /*fileType*/) {}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
