/*
 * Calibrates the probe's analog readings and passes the result on to the decoder. The constructor
 * settles the supply voltage and range first, because the calibration loads are chosen by range.
 * Calibrate turns the loads into points and segments, and Decoder puts both into its order, so an
 * order made before calibration carries empty lists.
 */
#include "joulemark_rflo.h"

namespace Joulemark {

namespace {

constexpr uint32_t kRadioPacketKind = 1;
// The current at which the second segment begins, in nA: the low range's
// and the high range's.
constexpr double kSecondSegmentLowRange = 4000000;
constexpr double kSecondSegmentHighRange = 20000000;

}  // namespace

Joulemark_RFLO::Joulemark_RFLO(const JoulemarkManagerParams* params, IEmulatorComm* probe)
    : JoulemarkManagerBase(params, probe)
{
    const HardwareRow& row = AcceptedHardware(kRfloHardware, hardwareVersion_);
    supplyVoltage_ = CheckedSupplyVoltage(row, *params);
    range_ = row.range == kFromParameters ? params->range : row.range;
    TakeDigitalSetting(row, *params);
    TakeSamplingFrequency(*params, StateSamplingRate::kProbes);
    TakeMode(*params, params->mode <= 2);
    TakeNotifierAndTrigger(*params);
    loads_ = CalibrationLoads(kRfloCalibrationLoads, hardwareVersion_, range_);
    SetUpProbe(range_, kRadioPacketKind, SetupFailure::kStream);
}

int32_t Joulemark_RFLO::Calibrate()
{
    points_.clear();
    segments_.clear();
    for (const CalibrationResistor& load : loads_) {
        uint32_t sum = 0;
        uint32_t count = 0;
        // The first failing load ends the run, leaving the points measured before it and no
        // segments.
        if (const int32_t status = Measure(load, sum, count)) {
            return status;
        }
        // The front end's readings are signed.
        const double reading = static_cast<int32_t>(sum) / static_cast<double>(count);
        points_.push_back({reading, ReferenceCurrent(load, supplyVoltage_, 0), sum, count});
    }
    for (std::size_t index = 0; index + 1 < points_.size(); ++index) {
        const CalibrationPoint& from = points_[index];
        const CalibrationPoint& to = points_[index + 1];
        segments_.push_back({(to.current - from.current) / (to.count - from.count), from.count});
    }
    if (segments_.size() >= 2) {
        const double threshold = range_ == 0 ? kSecondSegmentLowRange : kSecondSegmentHighRange;
        // The first segment's line counts as 0 nA at its start, which fits the no-load entry that
        // leads each row of the table. In range 0, a slope of 1000 and a start of 100 give 4000000
        // / 1000 + 100 = 4100. The second segment's slope stays as measured.
        segments_[1].start = threshold / segments_[0].slope + segments_[0].start;
    }
    return 0;
}

int32_t Joulemark_RFLO::GetFirmwareVersions(std::map<std::string, uint32_t>&)
{
    return 0;
}

DecoderOrder Joulemark_RFLO::Decoder(TraceBuffer* buffer) const
{
    return DecoderOrder{DecoderOrder::Kind::kRFLO, points_, segments_, {}, samplingFrequency_, supplyVoltage_,
                        notifier_, buffer, digitalSetting_, 0};
}

}  // namespace Joulemark
