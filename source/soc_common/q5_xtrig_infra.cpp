// The DSP core as cross-trigger infrastructure: its trace control unit
// routes the core's global-breakpoint signal over trace pin 0 (channel 0) or
// 1 (channel 1), on a transmitter driver handle of its own beside the trace
// connection's.
#include <cstdint>
#include <string>

#include "platform_log.h"
#include "q5_core_target.h"

namespace EvxTrace {
namespace SocCommon {

namespace {

constexpr std::int32_t kXtrigChannels = 2;

}  // namespace

bool Q5CoreTarget_t::XtrigInfraConnect(std::string& error)
{
    PLATFORM_LOG_ENTRY(FunctionName("XtrigInfraConnect").c_str());
    // The ADTF record is the trace connection's; the driver does not use it
    // on this handle.
    return ConnectionAnswer(xtrigHandle_.Connect(
        [this](Q5TrcState*& state, std::string& reason) {
            return OpenTraceUnit(xtrigHandle_.Block(0), &traceHandle_.Block(1).record, state, reason);
        },
        error));
}

std::int32_t Q5CoreTarget_t::GetXtrigInfraNumChannels(std::string&)
{
    return kXtrigChannels;
}

bool Q5CoreTarget_t::XtrigInfraProgram(bool enable, std::int32_t channel, std::int32_t, std::int32_t,
                                       std::string& error)
{
    const std::string function = FunctionName("XtrigInfraProgram");
    PLATFORM_LOG_ENTRY(function.c_str());
    if (xtrigHandle_.Get() == nullptr && (!XtrigInfraConnect(error) || xtrigHandle_.Get() == nullptr)) {
        return false;
    }
    if (channel != 0 && channel != 1) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function.c_str(), "Invalid Q5 xtrig channel.");
        return false;
    }
    const int result = Q5_TRC_globalbp(xtrigHandle_.Get(), channel == 1, enable);
    if (result != 0) {
        PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function.c_str(), "Error programming Q5 xtrig channel (code = %d).",
                     result);
        return false;
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, function.c_str(), "Programmed Q5 xtrig channel.");
    return true;
}

void Q5CoreTarget_t::XtrigInfraDisconnect()
{
    PLATFORM_LOG_ENTRY(FunctionName("XtrigInfraDisconnect").c_str());
    xtrigHandle_.Disconnect();
}

bool Q5CoreTarget_t::XtrigAck(std::int32_t, std::int32_t, std::string&)
{
    return false;
}

bool Q5CoreTarget_t::XtrigInfraIsTrigInActive(std::int32_t, bool&)
{
    return false;
}

bool Q5CoreTarget_t::XtrigInfraIsTrigOutActive(std::int32_t, bool&)
{
    return false;
}

bool Q5CoreTarget_t::XtrigInfraIsChannelInActive(std::int32_t, bool&)
{
    return false;
}

bool Q5CoreTarget_t::XtrigInfraIsChannelOutActive(std::int32_t, bool&)
{
    return false;
}

}  // namespace SocCommon
}  // namespace EvxTrace
