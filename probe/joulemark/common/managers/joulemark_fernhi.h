// The manager of the 32-bit microcontroller targets measured through the
// probe's DC-DC energy controller, decoded by the Fernhi decoder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "joulemark_manager_base.h"

namespace Joulemark {

class Joulemark_Fernhi final : public JoulemarkManagerBase {
public:
    // Checks the parameters for the probe's hardware and sets the probe up;
    // a refusal is in the last error and thrown as a JMException.
    Joulemark_Fernhi(const JoulemarkManagerParams* params, IEmulatorComm* probe);

    // Measures every calibration load as pulses a ms: the points in
    // ascending order of current (equal currents in measuring order), a
    // segment and an energy factor for each neighbouring pair.
    int32_t Calibrate() override;
    // The DC-DC controller's firmware version under "DCDC".
    int32_t GetFirmwareVersions(std::map<std::string, uint32_t>& versions) override;

    uint32_t SupplyVoltage() const { return supplyVoltage_; }
    uint32_t MaximumCurrent() const { return maximumCurrent_; }
    const std::vector<CalibrationResistor>& Loads() const { return loads_; }
    const std::vector<CalibrationPoint>& Points() const { return points_; }
    const std::vector<CalibrationSegment>& Segments() const { return segments_; }
    const std::vector<double>& SegmentFactors() const { return segmentFactors_; }

private:
    DecoderOrder Decoder(TraceBuffer* buffer) const override;

    uint32_t supplyVoltage_ = 0;
    uint32_t maximumCurrent_ = 75;  // mA
    std::vector<CalibrationResistor> loads_;
    std::vector<CalibrationPoint> points_;
    std::vector<CalibrationSegment> segments_;
    // uJ per excess pulse, one a segment.
    std::vector<double> segmentFactors_;
};

}  // namespace Joulemark
