// The manager of digital state sampling without analog energy measurement,
// decoded by the NoJM decoder.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "joulemark_manager_base.h"

namespace Joulemark {

class Joulemark_NoJM final : public JoulemarkManagerBase {
public:
    // Checks the parameters for the probe's hardware and sets the probe up;
    // a refusal is in the last error and thrown as a JMException.
    Joulemark_NoJM(const JoulemarkManagerParams* params, IEmulatorComm* probe);

    // Nothing to calibrate without analog measurement: 0.
    int32_t Calibrate() override;
    // The DC-DC controller's firmware version under "DCDC".
    int32_t GetFirmwareVersions(std::map<std::string, uint32_t>& versions) override;

private:
    DecoderOrder Decoder(TraceBuffer* buffer) const override;
};

}  // namespace Joulemark
