// Recording of the serial-wire channel: the trace port, the collector and
// the target states. Recording is not offered yet: the operations do
// nothing.
#include "channel_driver.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

void ChannelDriver::StartRecording(uint8_t /*flag*/) {}

void ChannelDriver::StopRecording() {}

void ChannelDriver::CheckTransmitterStatus() {}

void ChannelDriver::StopCollector() {}

void ChannelDriver::NotifySystemStateChange(uint32_t /*state*/) {}

void ChannelDriver::RegisterCpuHalt(const char* /*cpuName*/, bool /*halted*/) {}

void ChannelDriver::UnregisterCPU(const char* /*cpuName*/) {}

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
