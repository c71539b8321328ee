// The core's instruction set: a Thumb-16 interpreter of the instructions a
// debugger's test programs and flash loaders use (README.md lists them),
// over the part's bus as the core's own loads and stores see it.
#pragma once

#include <cstdint>

namespace SimTargetModel {

// The bus as the core reaches it: fetches, loads and stores, unlogged.
// Values are right-aligned; false is a bus error.
class CoreBus {
public:
    virtual bool Load(uint32_t address, uint32_t size, uint32_t& value) = 0;
    virtual bool Store(uint32_t address, uint32_t size, uint32_t value) = 0;

protected:
    ~CoreBus() = default;
};

// r0 to r12, SP, LR and PC, and xPSR (NZCV in bits 31:28, T in bit 24).
struct ThumbState {
    uint32_t r[16] = {};
    uint32_t xpsr = 0;
};

enum class Outcome {
    kRetired,      // executed, PC on the next instruction
    kBreakpoint,   // a BKPT: PC stays on it
    kUnsupported,  // not in the set: nothing done
    kFetchFault,   // PC outside memory
    kDataFault,    // a load or store failed on the bus: PC stays on it
};

struct Executed {
    Outcome outcome;
    uint16_t halfword;  // the instruction fetched
};

// Fetches the halfword at PC and executes it.
Executed ExecuteOne(ThumbState& state, CoreBus& bus);

}  // namespace SimTargetModel
