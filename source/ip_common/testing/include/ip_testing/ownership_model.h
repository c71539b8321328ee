// The ownership register of the maker's own cells (the trace aggregator,
// the bus-traffic monitor): bits 2:1 the owner, bit 0 the last claim
// request. A request (bit 0 set) makes a free cell this debugger's; a write
// without it frees the cell, whoever held it. Stick the register for a
// request that does not take.
#pragma once

#include <cstdint>

#include "ip_testing/cell_model.h"

namespace IpTesting {

// What the ownership register holds after a write that takes, from what it
// held: a request makes a free cell this debugger's, a write without one
// frees it.
uint32_t OwnershipAfterWrite(uint32_t held, uint32_t written);

class OwnershipModel : public CellModel {
public:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kThisDebugger = 1;
    static constexpr uint32_t kAnotherOwner = 2;

    // The register at the address, free.
    OwnershipModel(std::string processor, uint16_t page, uint64_t address);

    void SetOwner(uint32_t owner) { SetWord(0, owner << 1); }
    uint32_t Owner() const { return (Word(0) >> 1) & 0x3; }

protected:
    void OnWrite(uint32_t offset, uint32_t& value) override;
};

}  // namespace IpTesting
