// The manager of the low-power radio targets: analog current and energy from
// the probe's ADC readings, optionally with digital state sampling, decoded
// by the RFLO decoder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "joulemark_manager_base.h"

namespace Joulemark {

class Joulemark_RFLO final : public JoulemarkManagerBase {
public:
    // Checks the parameters for the probe's hardware and sets the probe up;
    // a refusal is in the last error and thrown as a JMException.
    Joulemark_RFLO(const JoulemarkManagerParams* params, IEmulatorComm* probe);

    // Measures every calibration load: a point each in list order, a
    // segment between neighbours, the second segment's start moved to the
    // reading of 4 mA (range 0) or 20 mA.
    int32_t Calibrate() override;
    // The probe has no DC-DC controller to ask: 0, nothing read.
    int32_t GetFirmwareVersions(std::map<std::string, uint32_t>& versions) override;

    uint32_t SupplyVoltage() const { return supplyVoltage_; }
    uint32_t Range() const { return range_; }
    const std::vector<CalibrationResistor>& Loads() const { return loads_; }
    const std::vector<CalibrationPoint>& Points() const { return points_; }
    const std::vector<CalibrationSegment>& Segments() const { return segments_; }

private:
    DecoderOrder Decoder(TraceBuffer* buffer) const override;

    uint32_t supplyVoltage_ = 0;
    uint32_t range_ = 2;  // before the set-up
    std::vector<CalibrationResistor> loads_;
    std::vector<CalibrationPoint> points_;
    std::vector<CalibrationSegment> segments_;
};

}  // namespace Joulemark
