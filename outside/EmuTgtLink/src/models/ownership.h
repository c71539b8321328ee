// Cells that a debugger claims or unlocks before it programs them: the
// ownership register of the maker's own cells, which the trace aggregator
// and the bus-traffic monitor have too (OwnedCell), a SoC register
// partition's lock, and the TallySet v2 counters with their ownership
// registers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "models/model.h"

namespace EmuTgtLinkSimulation {

// A cell with an ownership register at an offset: bits 2:1 the owner (0
// free, 1 this debugger, 2 and 3 others), bit 0 the last claim request. A
// request (bit 0 set) makes a free cell this debugger's; a write without it
// frees the cell, whoever held it. A stuck write of the register is a
// request that does not take.
class OwnedCell : public Model {
public:
    // Free.
    OwnedCell(const ModelPlacement& placement, uint32_t span, uint32_t ownership);

    // owner.
    bool SetValue(const std::string& name, uint64_t value) override;
    bool GetValue(const std::string& name, uint64_t& value) override;

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override;

private:
    const uint32_t ownership_;
};

std::unique_ptr<Model> MakeOwnership(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakePartition(const ModelPlacement& placement, const ModelParameters& parameters);
std::unique_ptr<Model> MakeTallySet(const ModelPlacement& placement, const ModelParameters& parameters);

}  // namespace EmuTgtLinkSimulation
