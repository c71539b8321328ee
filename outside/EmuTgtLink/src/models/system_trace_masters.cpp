#include "models/system_trace_masters.h"

#include "models/ownership.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kProbeId = 0x00;
constexpr uint32_t kProbeOwn = 0x04;
constexpr uint32_t kProbeCntl = 0x08;
constexpr uint32_t kProbeStatus = 0x10;
constexpr uint32_t kBwt2Span = 0x50;
// PROBE_ID to PROBE_STATUS; the address filter, qualifier and mask words.
constexpr WordRange kBwt2Words[] = {{kProbeId, kProbeStatus}, {0x20, kBwt2Span - 4}};

constexpr uint32_t kRevision = 0x00;
constexpr uint32_t kGcfg = 0x10;
constexpr uint32_t kTraceEnable = 0x80000000;
constexpr uint32_t kRingAccSpan = 0x44;
// REVISION, GCFG, OVERFLOW and ERROR_EVT.
constexpr WordRange kRingAccWords[] = {{kRevision, kRevision}, {kGcfg, kGcfg}, {0x20, 0x20}, {0x40, 0x40}};

// The probe: PROBE_ID with the module id in bits 27:16, the ownership
// register PROBE_OWN, PROBE_CNTL, PROBE_STATUS whose bit 0 follows the
// control's enable bit unless it is stuck, and the filter registers as
// plain memory.
class Bwt2 final : public OwnedCell {
public:
    // Free and stopped.
    Bwt2(const ModelPlacement& placement, uint32_t moduleId) : OwnedCell(placement, kBwt2Span, kProbeOwn)
    {
        SetWord(kProbeId, (moduleId & 0xFFF) << 16);
        SetWord(kProbeCntl, 0);
        SetWord(kProbeStatus, 0);
    }

    // running, statusStuck.
    bool SetValue(const std::string& name, uint64_t value) override
    {
        if (name == "running") {
            SetWord(kProbeStatus, value != 0 ? 1 : 0);
        } else if (name == "statusStuck") {
            statusStuck_ = value != 0;
        } else {
            return OwnedCell::SetValue(name, value);
        }
        return true;
    }

    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "running") {
            value = Word(kProbeStatus) & 1;
        } else if (name == "statusStuck") {
            value = statusStuck_ ? 1 : 0;
        } else {
            return OwnedCell::GetValue(name, value);
        }
        return true;
    }

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset == kProbeCntl && !statusStuck_) {
            SetWord(kProbeStatus, value & 1);
        }
        OwnedCell::OnWrite(offset, value);
    }

    bool HasWord(uint32_t offset) const override { return InRanges(offset, kBwt2Words); }

private:
    bool statusStuck_ = false;
};

// The ring accelerator: REVISION with the module id in bits 31:16, the trace
// control GCFG (bit 31 reads back as written unless the enable is stuck),
// OVERFLOW and ERROR_EVT as plain memory.
class RingAcc final : public Model {
public:
    RingAcc(const ModelPlacement& placement, uint32_t moduleId) : Model(placement, kRingAccSpan)
    {
        SetWord(kRevision, (moduleId & 0xFFFF) << 16);
        SetWord(kGcfg, 0);
    }

    // enableStuck: bit 31 of GCFG keeps its value; the other bits take.
    bool SetValue(const std::string& name, uint64_t value) override
    {
        if (name != "enableStuck") {
            return Model::SetValue(name, value);
        }
        enableStuck_ = value != 0;
        return true;
    }

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset == kGcfg && enableStuck_) {
            value = (value & ~kTraceEnable) | (Word(kGcfg) & kTraceEnable);
        }
    }

    bool HasWord(uint32_t offset) const override { return InRanges(offset, kRingAccWords); }

private:
    bool enableStuck_ = false;
};

}  // namespace

std::unique_ptr<Model> MakeBwt2(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<Bwt2>(placement, parameters.GetWord("moduleId", 0));
}

std::unique_ptr<Model> MakeRingAcc(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<RingAcc>(placement, parameters.GetWord("moduleId", 0));
}

}  // namespace EmuTgtLinkSimulation
