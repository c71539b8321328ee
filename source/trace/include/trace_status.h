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

// The state codes of a route, named where they are used
// (TraceStatusCode::Recording) and compared with the record's plain code.
// 2, 5 and 11 have no name: only the external receiver's channel uses them.
struct TraceStatusCode {
    enum : int32_t {
        Unknown = 0,
        CpuAdded = 1,
        Connected = 3,
        Configuring = 4,
        Preparing = 6,
        Stopped = 7,
        Recording = 8,
        // Capture has stopped, the data is still being collected.
        Reading = 9,
        Disconnected = 10,
        Error = 12,
    };
};

struct TraceStatus_t {
    // A TraceStatusCode, or a receiver channel state.
    int32_t code = TraceStatusCode::Unknown;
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

// Field by field; a route publishes only a record unequal to the one it holds.
inline bool operator==(const TraceStatus_t& left, const TraceStatus_t& right)
{
    return left.code == right.code && left.subCode == right.subCode && left.text == right.text &&
           left.initializePending == right.initializePending &&
           left.calibrationRequired == right.calibrationRequired &&
           left.calibrationPending == right.calibrationPending && left.canStart == right.canStart &&
           left.idle == right.idle && left.canStop == right.canStop && left.dataAvailable == right.dataAvailable &&
           left.progress == right.progress && left.bufferWrapped == right.bufferWrapped &&
           left.spareFlag == right.spareFlag;
}

inline bool operator!=(const TraceStatus_t& left, const TraceStatus_t& right)
{
    return !(left == right);
}

}  // namespace EvxTrace
