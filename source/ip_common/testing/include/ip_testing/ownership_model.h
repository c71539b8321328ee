// The face of the ownership register's model ("ownership") of the maker's
// own cells (the trace aggregator, the bus-traffic monitor): bits 2:1 the
// owner, bit 0 the last claim request. A request (bit 0 set) makes a free
// cell this debugger's; a write without it frees the cell, whoever held it.
// Stick the register for a request that does not take.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ip_testing/cell_model.h"

namespace IpTesting {

class OwnershipModel : public CellModel {
public:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kThisDebugger = 1;
    static constexpr uint32_t kAnotherOwner = 2;

    // The register at the address, free.
    OwnershipModel(std::string processor, uint16_t page, uint64_t address)
        : CellModel(std::move(processor), page, address, "ownership", "")
    {
    }

    void SetOwner(uint32_t owner) { SetValue("owner", owner); }
    uint32_t Owner() const { return static_cast<uint32_t>(Value("owner")); }
};

}  // namespace IpTesting
