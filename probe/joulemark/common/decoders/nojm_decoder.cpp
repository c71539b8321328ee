#include "nojm_decoder.h"

#include <memory>

namespace Joulemark {

DecoderStateMachineNoJM::DecoderStateMachineNoJM(uint32_t samplingFrequency, IDataNotifierWrapper* notifier,
                                                 TraceBuffer* buffer, uint32_t digitalSetting)
    : PulseStreamStateMachine(kNoJMRecords, samplingFrequency, notifier, buffer, digitalSetting)
{
}

Joulemark_NoJMDecoder::Joulemark_NoJMDecoder(uint32_t samplingFrequency, IDataNotifierWrapper* notifier,
                                             TraceBuffer* buffer, uint32_t digitalSetting)
    : DecoderWrapper(
          std::make_unique<DecoderStateMachineNoJM>(samplingFrequency, notifier, buffer, digitalSetting),
          kNoJMTechnology)
{
}

IJoulemark_Decoder* CreateNoJMDecoder(uint32_t samplingFrequency, IDataNotifierWrapper* notifier,
                                      TraceBuffer* buffer, uint32_t digitalSetting)
{
    try {
        return new Joulemark_NoJMDecoder(samplingFrequency, notifier, buffer, digitalSetting);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace Joulemark
