// The decoder of digital state sampling without energy: the pulse stream's
// configuration, heartbeat, program-counter, digital-word and pause records.
#pragma once

#include <cstdint>

#include "decoder_framework.h"

namespace Joulemark {

// The technology the NoJM decoder gives the sink's Configure.
constexpr uint32_t kNoJMTechnology = 2;

class DecoderStateMachineNoJM : public PulseStreamStateMachine {
public:
    DecoderStateMachineNoJM(uint32_t samplingFrequency, IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                            uint32_t digitalSetting);
};

class Joulemark_NoJMDecoder final : public DecoderWrapper {
public:
    Joulemark_NoJMDecoder(uint32_t samplingFrequency, IDataNotifierWrapper* notifier, TraceBuffer* buffer,
                          uint32_t digitalSetting);
};

}  // namespace Joulemark
