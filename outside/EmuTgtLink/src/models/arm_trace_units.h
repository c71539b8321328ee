// The trace units of the simulated Arm cores, each with the registers its
// driver reads and writes at discovery and around a capture. When a unit
// starts tracing, its core runs the A32 program at its PC
// (cores/a32_runner.h) for as long as it runs, and the unit sends the run's
// trace to its sink as it goes, with a synchronisation at the start and
// again after every synchronisation period of trace bytes, as its
// synchronisation register sets the period.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/core_trace_unit.h"

namespace EmuTgtLinkSimulation {

// "etmv4": an ETMv4 unit of an Armv8-A core: the identification registers
// (read-only), the software lock (the key opens it) and the OS lock (1
// locks it, anything else opens it), TRCSTATR.IDLE while TRCPRGCTLR.EN is
// clear, TRCSYNCPR (an alignment synchronisation and trace information,
// then the address with context, every 2^PERIOD bytes, PERIOD its bits 4:0;
// 0 for none; 2^10 at reset), and the rest as plain words. It traces from
// the write that sets TRCPRGCTLR.EN.
class Etmv4Model : public CoreTraceUnit {
public:
    static constexpr uint32_t kPrgCtlr = 0x004;
    static constexpr uint32_t kStatR = 0x00C;
    static constexpr uint32_t kConfigR = 0x010;
    static constexpr uint32_t kSyncPr = 0x034;
    static constexpr uint32_t kOsLar = 0x300;
    static constexpr uint32_t kOsLsr = 0x304;
    static constexpr uint32_t kLar = 0xFB0;
    static constexpr uint32_t kLsr = 0xFB4;

    explicit Etmv4Model(const ModelPlacement& placement);

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override;
    // The trace registers up to 0x7FC and the management registers from
    // 0xF00.
    bool HasWord(uint32_t offset) const override;
};

// What the ETMv3.3 unit of an Armv7-R core and the PTM 1.1 unit of a
// Cortex-A core share, the programming model of the ETM architecture:
// ETMCCR and ETMIDR (read-only), the software lock, ETMSR's programming bit
// following ETMCR's unless the status is stuck (statusStuck), ETMSR's other
// bits but the start/stop status read-only, ETMSYNCFR (an alignment and an
// instruction synchronisation every that many bytes, its bits 11:0; 0 for
// none; 0x400 at reset), and the rest as plain words. It traces from the
// write that clears ETMCR's programming bit.
class Etmv3StyleUnit : public CoreTraceUnit {
public:
    static constexpr uint32_t kCr = 0x000;
    static constexpr uint32_t kCcr = 0x004;
    static constexpr uint32_t kSr = 0x010;
    static constexpr uint32_t kSyncFr = 0x1E0;
    static constexpr uint32_t kIdr = 0x1E4;
    static constexpr uint32_t kLar = 0xFB0;
    static constexpr uint32_t kLsr = 0xFB4;

    Etmv3StyleUnit(const ModelPlacement& placement, uint32_t configurationCode, uint32_t identification);

    // statusStuck.
    bool SetValue(const std::string& name, uint64_t value) override;
    bool GetValue(const std::string& name, uint64_t& value) override;

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override;
    // The trace registers up to ETMEXTINSELR 0x1EC and the management
    // registers from 0xF00.
    bool HasWord(uint32_t offset) const override;
    // Traces the core's run in the unit's protocol.
    virtual void TraceRun(uint64_t syncPeriod) = 0;

private:
    const uint32_t configurationCode_;
    const uint32_t identification_;
    bool statusStuck_ = false;
};

// "etmv3": the ETMv3.3 unit of an Armv7-R core, whose trace packs runs of
// E atoms into format-1 P-headers. Its configuration code is given at
// placement; its registers may also answer by the host's ETM names on a
// processor (attachByName), so that the host's register access by name and
// the debug access port's memory access reach the same unit.
class Etmv3Model : public Etmv3StyleUnit {
public:
    // Four address comparator pairs, a context-ID comparator and the
    // start/stop block.
    static constexpr uint32_t kDefaultConfiguration = 4u | 1u << 24 | 1u << 26;

    Etmv3Model(const ModelPlacement& placement, uint32_t configurationCode);

    // attachByName (the processor's name).
    bool WriteData(const std::string& name, const std::vector<uint8_t>& data) override;

protected:
    void TraceRun(uint64_t syncPeriod) override;
};

// "ptm": the PTM 1.1 unit of a Cortex-A core, one atom packet a branch.
class PtmModel : public Etmv3StyleUnit {
public:
    explicit PtmModel(const ModelPlacement& placement);

protected:
    void TraceRun(uint64_t syncPeriod) override;
};

}  // namespace EmuTgtLinkSimulation
