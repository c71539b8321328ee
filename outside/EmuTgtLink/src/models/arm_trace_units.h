// The trace units of the simulated Arm cores. An ETMv4 unit has the
// registers its driver reads and writes at discovery and around a capture:
// the identification registers (read-only), the software lock (the key opens
// it) and the OS lock (1 locks it, anything else opens it), TRCSTATR.IDLE
// while TRCPRGCTLR.EN is clear, and the rest as plain words. When the unit
// is enabled, its core runs the A32 program at its PC (cores/a32_runner.h)
// and the unit sends the run's ETMv4 trace to its sink.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

// "etmv4": parameters: none. Values: traceSink (the id of the model its
// trace goes to). Data: core (the global name of the processor whose PC and
// memory, page 0, the unit traces).
class Etmv4Model : public Model {
public:
    static constexpr uint32_t kPrgCtlr = 0x004;
    static constexpr uint32_t kStatR = 0x00C;
    static constexpr uint32_t kConfigR = 0x010;
    static constexpr uint32_t kTraceIdR = 0x040;
    static constexpr uint32_t kOsLar = 0x300;
    static constexpr uint32_t kOsLsr = 0x304;
    static constexpr uint32_t kIdr0 = 0x1E0;
    static constexpr uint32_t kIdr1 = 0x1E4;
    static constexpr uint32_t kIdr2 = 0x1E8;
    static constexpr uint32_t kIdr4 = 0x1F0;
    static constexpr uint32_t kLar = 0xFB0;
    static constexpr uint32_t kLsr = 0xFB4;

    explicit Etmv4Model(const ModelPlacement& placement);

    bool SetValue(const std::string& name, uint64_t value) override;
    bool GetValue(const std::string& name, uint64_t& value) override;
    bool WriteData(const std::string& name, const std::vector<uint8_t>& data) override;
    bool ReadData(const std::string& name, std::vector<uint8_t>& data) override;

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override;

private:
    // The core's run from its PC, as the unit traces it.
    std::vector<uint8_t> TraceOfRun() const;

    int traceSink_ = 0;
    std::string core_;
};

}  // namespace EmuTgtLinkSimulation
