// What every trace unit of a simulated core shares: the core it traces (its
// data "core", the core's global name) and the sink its trace goes to (its
// value "traceSink", a model's id, which takes the trace or not as its own
// state says).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

class CoreTraceUnit : public Model {
public:
    CoreTraceUnit(const ModelPlacement& placement, uint32_t span);

    bool SetValue(const std::string& name, uint64_t value) override;
    bool GetValue(const std::string& name, uint64_t& value) override;
    bool WriteData(const std::string& name, const std::vector<uint8_t>& data) override;
    bool ReadData(const std::string& name, std::vector<uint8_t>& data) override;

protected:
    // The core's simulation; null when none is named or it is not
    // simulated.
    std::shared_ptr<SimulatedTarget> Core() const;
    // Hands the trace to the sink, when there is one (models run under the
    // registry's lock).
    void Send(const std::vector<uint8_t>& bytes);

private:
    int traceSink_ = 0;
    std::string core_;
};

}  // namespace EmuTgtLinkSimulation
