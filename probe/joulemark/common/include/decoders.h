// The sample decoders. Each reads the probe's byte stream from a trace
// buffer on a thread of its own, from its creation on, and hands the samples
// and events it decodes to a sink; it ends at the end of the stream (the
// buffer's end marked and every byte read) or at bad data.
#pragma once

#include <cstdint>
#include <vector>

#include "data_notifier.h"
#include "trace_buffer.h"

namespace Joulemark {

// The slots are in this order; never reorder, insert or remove one.
class IJoulemark_Decoder {
public:
    // Blocks, without a limit, until the decoder thread has ended: 0, or
    // kDecoderWaitFailed when it cannot be waited for. Mark the buffer's end
    // first.
    virtual int32_t Wait() = 0;
    // Waits the same way before it releases the decoder.
    virtual ~IJoulemark_Decoder() = default;
};

// A calibration reading: the managers fill the list and the decoders copy it.
struct CalibrationPoint {
    double count;       // the reading derived from the probe's sum and count
    double current;     // nA
    uint32_t rawSum;    // what the probe returned
    uint32_t rawCount;
};

// One piece of the piecewise-linear calibration.
struct CalibrationSegment {
    double slope;  // nA per unit of the reading
    double start;  // the reading at which the segment begins
};

// Each gives a decoder whose thread runs, owned by the caller, after the
// sink's Configure on the calling thread; null when none can be made (a null
// sink or buffer, a sampling frequency of 0 for the pulse stream, calibration
// lists that do not fit). Never throws. The sink and the buffer must outlive
// the decoder.

// Digital state sampling over the pulse stream: Configure(2, digital setting).
IJoulemark_Decoder* CreateNoJMDecoder(uint32_t samplingFrequency, IDataNotifierWrapper* notifier,
                                      TraceBuffer* buffer, uint32_t digitalSetting);

// The low-power radio targets' packet stream: Configure(1, digital setting).
// At least two segments: segment 0 starts at the zero-current reading,
// segment 1's slope applies above its start. The points are only logged; the
// sampling frequency is not used (the stream gives its rates). Supply
// voltage in mV.
IJoulemark_Decoder* CreateRFLODecoder(const std::vector<CalibrationPoint>& points,
                                      const std::vector<CalibrationSegment>& segments, uint32_t samplingFrequency,
                                      uint32_t supplyVoltage, IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                                      uint32_t digitalSetting);
// The 32-bit microcontroller targets' energy pulses: Configure(0, digital
// setting). Points in ascending order of current (count in pulses a ms,
// point 0 the no-load rate), at least two; segment i joins points i and i +
// 1; a factor (uJ per excess pulse) for each segment. Supply voltage in mV,
// maximum current in mA (what OnOverCurrent reports).
IJoulemark_Decoder* CreateFernhiDecoder(const std::vector<CalibrationPoint>& points,
                                        const std::vector<CalibrationSegment>& segments,
                                        const std::vector<double>& segmentFactors, uint32_t samplingFrequency,
                                        uint32_t supplyVoltage, IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                                        uint32_t digitalSetting, uint32_t maximumCurrent);

}  // namespace Joulemark
