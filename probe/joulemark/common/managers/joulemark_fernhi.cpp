#include "joulemark_fernhi.h"

#include <algorithm>

#include "last_error.h"

namespace Joulemark {

namespace {

constexpr uint32_t kEnergyPulseKind = 0;
constexpr uint32_t kEnergyAndState = 2;
// The energy controller's own draw without a load on hardware 33, in nA
// per mV of supply.
constexpr double kControllerDrawPerMv = -280.0 / 1000;
constexpr uint32_t kControllerDrawHardware = 33;
constexpr int32_t kPlacePowerSupply = 3;
constexpr int32_t kPlaceDeviceMode = 18;

}  // namespace

Joulemark_Fernhi::Joulemark_Fernhi(const JoulemarkManagerParams* params, IEmulatorComm* probe)
    : JoulemarkManagerBase(params, probe)
{
    const HardwareRow& row = AcceptedHardware(kFernhiHardware, hardwareVersion_);
    if (row.probeMustSupplyPower && params->probeSuppliesPower == 0) {
        Refuse(kBadParameter, "Invalid target configuration. Probe must supply power.", kPlacePowerSupply);
    }
    if (row.refusesEnergyAndState && params->mode == kEnergyAndState) {
        Refuse(kBadParameter, "Device does not support this mode of joulemark.", kPlaceDeviceMode);
    }
    supplyVoltage_ = CheckedSupplyVoltage(row, *params);
    TakeDigitalSetting(row, *params);
    maximumCurrent_ = row.maximumCurrent;
    TakeSamplingFrequency(*params, StateSamplingRate::kRequested);
    TakeMode(*params, params->mode == 0 || params->mode == kEnergyAndState);
    TakeNotifierAndTrigger(*params);
    loads_ = CalibrationLoads(kFernhiCalibrationLoads, hardwareVersion_, 0);
    SetUpProbe(0, kEnergyPulseKind, SetupFailure::kJoulemark);
}

int32_t Joulemark_Fernhi::Calibrate()
{
    points_.clear();
    segments_.clear();
    segmentFactors_.clear();
    const double noLoadCurrent =
        hardwareVersion_ == kControllerDrawHardware ? supplyVoltage_ * kControllerDrawPerMv : 0;
    for (const CalibrationResistor& load : loads_) {
        uint32_t sum = 0;
        uint32_t count = 0;
        if (const int32_t status = Measure(load, sum, count)) {
            return status;
        }
        // The pulses of a ms of sampling.
        const double reading = sum / ((count / static_cast<double>(samplingFrequency_)) * 1000);
        const CalibrationPoint point{reading, ReferenceCurrent(load, supplyVoltage_, noLoadCurrent), sum, count};
        points_.insert(std::upper_bound(points_.begin(), points_.end(), point,
                                        [](const CalibrationPoint& one, const CalibrationPoint& other) {
                                            return one.current < other.current;
                                        }),
                       point);
    }
    if (points_.size() < 2) {
        return 0;
    }
    for (std::size_t index = 1; index < points_.size(); ++index) {
        const CalibrationPoint& from = points_[index - 1];
        const CalibrationPoint& to = points_[index];
        segments_.push_back({(to.current - from.current) / (to.count - from.count), from.count});
        segmentFactors_.push_back(to.current / (to.count - points_[0].count) / 1000 * (supplyVoltage_ / 1000.0) /
                                  1000);
    }
    return 0;
}

int32_t Joulemark_Fernhi::GetFirmwareVersions(std::map<std::string, uint32_t>& versions)
{
    return ReadDcdcVersion(versions);
}

DecoderOrder Joulemark_Fernhi::Decoder(TraceBuffer* buffer) const
{
    return DecoderOrder{DecoderOrder::Kind::kFernhi, points_,  segments_,       segmentFactors_, samplingFrequency_,
                        supplyVoltage_,              notifier_, buffer,         digitalSetting_, maximumCurrent_};
}

}  // namespace Joulemark
