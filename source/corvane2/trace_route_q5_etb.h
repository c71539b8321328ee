// The route of a DSP core's trace (Q5_<n>) into the embedded trace buffer
// attached to it (Q5_QXETB_<n>), receiver "ETB": the core's transmitter in
// the buffer's mode, at 20 pins, the trace export clock at its slowest while
// the route prepares and at its fastest while it records, and the buffer's
// capture. The core's and the buffer's settings share the route's settings
// file.
#pragma once

#include <cstdint>
#include <string>

#include "trace_route_etb.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;
class TargetCV2ExportClock_t;
class TargetQ5_t;
class TargetXetb_t;

// Not final: the tests derive from it, to reach its steps.
class TraceRouteQ5Etb_t : public TraceRouteEtb_t {
public:
    // A new route, or null with the reason: the constructor's text, or
    // "Exception occured creating trace route".
    static TraceRouteQ5Etb_t* Construct(Corvane2Device_t* device, const std::string& cpuName, std::string& error);

    // Throws std::runtime_error: "NULL device", the device's text for a
    // target it cannot find, or the text of a target of another class.
    TraceRouteQ5Etb_t(Corvane2Device_t* device, const std::string& cpuName);
    ~TraceRouteQ5Etb_t() override;

protected:
    // The core, the export clock, the buffer; a failure gives back every
    // connection that succeeded.
    bool _Connect(TraceStatus_t& record, std::string& error) override;
    void _Disconnect(TraceStatus_t& record) override;
    // The core's transmitter (mode 9 without pattern, 20 pins, sync flag 0)
    // and the fastest export clock, the buffer's capture, the core's trace.
    bool _Enable(TraceStatus_t& record, bool resetBuffer, std::string& error) override;
    // The core's trace off (the stop goes on when it refuses), then the
    // buffer's capture, recording the stop as a user request.
    bool _Disable(TraceStatus_t& record, std::string& error) override;
    // Only rewinds the buffer.
    bool _Reset(TraceStatus_t& record, bool option, std::string& error) override;
    bool _ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                   std::string& error) override;
    // A running capture moves the progress on; a stopped one is the end of
    // all trace.
    void _CheckRecordingStatus(TraceStatus_t& record) override;
    // The slowest export clock.
    bool _Initialize(std::string& error) override;
    uint64_t _DataAvailable() override;

private:
    TargetQ5_t* q5_ = nullptr;
    TargetCV2ExportClock_t* clock_ = nullptr;
    TargetXetb_t* xetb_ = nullptr;
    // The words in the buffer at the last stop.
    uint64_t words_ = 0;
};

}  // namespace Corvane2
}  // namespace EvxTrace
