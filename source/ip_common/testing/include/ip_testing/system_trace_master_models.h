// The faces of the models of the system-trace masters of a trace aggregator
// that the targets program from a job: the bus-traffic monitor v2 probe
// ("bwt2") and the ring-accelerator trace control ("ringacc").
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ip_testing/cell_model.h"

namespace IpTesting {

// The probe: PROBE_ID with the module id, the ownership register PROBE_OWN
// (as OwnershipModel), PROBE_CNTL, PROBE_STATUS whose bit 0 follows the
// control's enable bit unless it is stuck, and the filter registers as
// plain memory.
class Bwt2Model : public CellModel {
public:
    static constexpr uint32_t kProbeId = 0x00;
    static constexpr uint32_t kProbeOwn = 0x04;
    static constexpr uint32_t kProbeCntl = 0x08;
    static constexpr uint32_t kProbeSampPeriod = 0x0C;
    static constexpr uint32_t kProbeStatus = 0x10;
    static constexpr uint32_t kFiltAddrLowLsb = 0x20;
    static constexpr uint32_t kFiltAddrLowMsb = 0x24;
    static constexpr uint32_t kFiltAddrHighLsb = 0x28;
    static constexpr uint32_t kFiltAddrHighMsb = 0x2C;
    static constexpr uint32_t kFiltQual0 = 0x30;
    static constexpr uint32_t kFiltMask0 = 0x40;

    // A free, stopped probe whose PROBE_ID carries the module id in bits
    // 27:16.
    Bwt2Model(std::string processor, uint16_t page, uint64_t base, uint32_t moduleId)
        : CellModel(std::move(processor), page, base, "bwt2",
                    EmuTgtLinkTesting::ModelParameterText({{"moduleId", moduleId}}))
    {
    }

    void SetOwner(uint32_t owner) { SetValue("owner", owner); }
    uint32_t Owner() const { return static_cast<uint32_t>(Value("owner")); }
    // The probe runs; a stuck status keeps its bit 0 whatever the control.
    void SetRunning(bool running) { SetValue("running", running ? 1 : 0); }
    bool Running() const { return Value("running") != 0; }
    void StickStatus(bool stuck) { SetValue("statusStuck", stuck ? 1 : 0); }
    uint32_t Control() const { return Word(kProbeCntl); }
    uint32_t Qualifier(int word) const { return Word(kFiltQual0 + 4 * static_cast<uint32_t>(word)); }
    uint32_t Mask(int word) const { return Word(kFiltMask0 + 4 * static_cast<uint32_t>(word)); }
};

// The ring accelerator: REVISION with the module id in bits 31:16, the
// trace control GCFG (bit 31 reads back as written unless it is stuck),
// OVERFLOW and ERROR_EVT as plain memory.
class RingAccModel : public CellModel {
public:
    static constexpr uint32_t kRevision = 0x00;
    static constexpr uint32_t kGcfg = 0x10;
    static constexpr uint32_t kOverflow = 0x20;
    static constexpr uint32_t kErrorEvt = 0x40;
    static constexpr uint32_t kTraceEnable = 0x80000000;

    RingAccModel(std::string processor, uint16_t page, uint64_t base, uint32_t moduleId)
        : CellModel(std::move(processor), page, base, "ringacc",
                    EmuTgtLinkTesting::ModelParameterText({{"moduleId", moduleId}}))
    {
    }

    uint32_t Gcfg() const { return Word(kGcfg); }
    // A stuck enable keeps bit 31 of GCFG as it is; the other bits take.
    void StickEnable(bool stuck) { SetValue("enableStuck", stuck ? 1 : 0); }
};

}  // namespace IpTesting
