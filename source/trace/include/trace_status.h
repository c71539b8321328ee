// The status record of a trace route: what the route, or the receiver channel
// behind it, is doing. Routes publish a changed record to their device, which
// hands it to the session by reference, so every library uses this one
// layout.
//
// Implemented by the trace routes subsystem (source/trace); declared here so
// that the device and the session can pass it on.
#pragma once

#include <cstdint>
#include <string>

namespace EvxTrace {

struct TraceStatus_t {
    // State code: 0 unknown, 1 CPU added, 3 connected, 4 configuring,
    // 6 preparing, 7 stopped, 8 recording, 9 reading, 10 disconnected,
    // 12 error; 2, 5 and 11 are receiver channel states.
    int32_t code = 0;
    // Why capture stopped, with codes 7 and 9; else 0.
    int32_t subCode = 0;
    std::string text = "Unknown";
    bool initializePending = true;
    bool calibrationRequired = true;
    bool calibrationPending = true;
    bool canStart = false;
    bool idle = false;
    bool canStop = false;
    bool dataAvailable = false;
    // Percent done of the current step; -1 when there is none.
    int32_t progress = -1;
    bool bufferWrapped = false;
    bool spareFlag = true;
};

}  // namespace EvxTrace
