// The DSP core's trace option store: bytes 0 to 9 hold options 1 to 10
// (boolean), byte 10 is spare and byte 11 is the trace port's width. The
// option rows, their settings keys and properties are in
// q5_trace_options.cpp; the trace connection hands options 1 to 4 and 7 and
// the width to the transmitter at every enable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace EvxTrace {
namespace SocCommon {

using Q5TraceOptions_t = std::array<std::uint8_t, 12>;

enum Q5TraceOption : std::int32_t {
    kTraceProgramFlow = 1,
    kTraceTiming = 2,
    kTraceMemoryReads = 3,
    kTraceMemoryWrites = 4,
    kTraceRealtimeInterrupts = 5,
    kTraceEmulationHalts = 6,
    kStallCpu = 7,
    kStallInDbgmCode = 8,
    kStallInHpiCode = 9,
    kSmallFrameSize = 10,
};

inline constexpr std::size_t kQ5PortWidthByte = 11;

inline constexpr std::size_t Q5OptionByte(std::int32_t option)
{
    return static_cast<std::size_t>(option - 1);
}

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::Q5TraceOptions_t;
}  // namespace Corvane3

}  // namespace EvxTrace
