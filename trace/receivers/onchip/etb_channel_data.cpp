// The channel driver's data side: the captured samples, the attributes and
// the trace data file. Not built yet: each operation says so.
#include "etb_channel_driver.h"
#include "etb_channel_internal.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

[[noreturn]] void NotAvailable()
{
    ThrowChannelError(kChannelDriverTitle, "Not available yet", Lumen::lumenToolsErrorIF::Error);
}

}  // namespace

void ETBChannelDriver::GetAttribute(const char*, TraceAttribute&) { NotAvailable(); }
void ETBChannelDriver::SaveFile(std::string, int32_t) { NotAvailable(); }
void ETBChannelDriver::LoadFile(std::string, uint32_t, int32_t) { NotAvailable(); }
void ETBChannelDriver::SeekReadTraceData(uint32_t, uint32_t, uint64_t*, uint32_t*) { NotAvailable(); }
uint32_t ETBChannelDriver::GetNumSamples() { NotAvailable(); }
std::string ETBChannelDriver::GetTODStamp(int32_t, uintptr_t) { NotAvailable(); }
void ETBChannelDriver::GetProgress(int32_t*, int32_t*, std::string&) { NotAvailable(); }

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
