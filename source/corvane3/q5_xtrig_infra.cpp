// The DSP core as cross-trigger infrastructure: its trace control unit
// routes the core's global-breakpoint signal over trace pin 0 (channel 0) or
// 1 (channel 1), on a transmitter driver handle of its own beside the trace
// connection's.
#include <cstdint>
#include <string>

#include "platform_log.h"
#include "target_q5.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

#define Q5_FUNCTION(operation) "EvxTrace::Corvane3::TargetQ5_t::" operation

constexpr std::int32_t kXtrigChannels = 2;

}  // namespace

bool TargetQ5_t::XtrigInfraConnect(std::string& error)
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("XtrigInfraConnect"));
    // The ADTF record is the trace connection's; the driver does not use it
    // on this handle.
    return xtrigHandle_.Connect(
        [this](Q5TrcState*& state, std::string& reason) {
            return OpenTraceUnit(xtrigHandle_.Block(0), &traceHandle_.Block(1).record, state, reason);
        },
        error);
}

std::int32_t TargetQ5_t::GetXtrigInfraNumChannels(std::string&)
{
    return kXtrigChannels;
}

bool TargetQ5_t::XtrigInfraProgram(bool enable, std::int32_t channel, std::int32_t, std::int32_t,
                                   std::string& error)
{
    static constexpr const char* kFunction = Q5_FUNCTION("XtrigInfraProgram");
    PLATFORM_LOG_ENTRY(kFunction);
    if (xtrigHandle_.Get() == nullptr && (!XtrigInfraConnect(error) || xtrigHandle_.Get() == nullptr)) {
        return false;
    }
    if (channel != 0 && channel != 1) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Invalid Q5 xtrig channel.");
        return false;
    }
    const int result = Q5_TRC_globalbp(xtrigHandle_.Get(), channel == 1, enable);
    if (result != 0) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Error programming Q5 xtrig channel (code = %d).",
                     result);
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, kFunction, "Programmed Q5 xtrig channel.");
    return true;
}

void TargetQ5_t::XtrigInfraDisconnect()
{
    PLATFORM_LOG_ENTRY(Q5_FUNCTION("XtrigInfraDisconnect"));
    xtrigHandle_.Disconnect();
}

bool TargetQ5_t::XtrigAck(std::int32_t, std::int32_t, std::string&)
{
    return false;
}

bool TargetQ5_t::XtrigInfraIsTrigInActive(std::int32_t, bool&)
{
    return false;
}

bool TargetQ5_t::XtrigInfraIsTrigOutActive(std::int32_t, bool&)
{
    return false;
}

bool TargetQ5_t::XtrigInfraIsChannelInActive(std::int32_t, bool&)
{
    return false;
}

bool TargetQ5_t::XtrigInfraIsChannelOutActive(std::int32_t, bool&)
{
    return false;
}

}  // namespace Corvane3
}  // namespace EvxTrace
