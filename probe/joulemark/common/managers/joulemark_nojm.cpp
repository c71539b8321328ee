/*
 * Takes the digital setting, frequency and mode for state sampling without analog measurement,
 * sets the probe up with them, and describes the matching decoder with empty calibration lists and
 * a supply voltage of 0.
 */
#include "joulemark_nojm.h"

namespace Joulemark {

namespace {

constexpr uint32_t kStateSamplingKind = 2;
constexpr uint32_t kStateOnly = 1;
// The range value of state sampling.
constexpr uint32_t kNoRange = 2;

}  // namespace

Joulemark_NoJM::Joulemark_NoJM(const JoulemarkManagerParams* params, IEmulatorComm* probe)
    : JoulemarkManagerBase(params, probe)
{
    const HardwareRow& row = AcceptedHardware(kNoJMHardware, hardwareVersion_);
    // Hardware 33 leaves this setting to the parameters; the rows for 35 and 43 fix 1, and 40
    // fixes 0.
    TakeDigitalSetting(row, *params);
    TakeSamplingFrequency(*params, StateSamplingRate::kProbes);
    TakeMode(*params, params->mode == kStateOnly);
    TakeNotifierAndTrigger(*params);
    SetUpProbe(kNoRange, kStateSamplingKind, SetupFailure::kJoulemark);
}

int32_t Joulemark_NoJM::Calibrate()
{
    return 0;
}

int32_t Joulemark_NoJM::GetFirmwareVersions(std::map<std::string, uint32_t>& versions)
{
    return ReadDcdcVersion(versions);
}

DecoderOrder Joulemark_NoJM::Decoder(TraceBuffer* buffer) const
{
    return DecoderOrder{DecoderOrder::Kind::kNoJM, {}, {}, {}, samplingFrequency_, 0, notifier_, buffer,
                        digitalSetting_, 0};
}

}  // namespace Joulemark
