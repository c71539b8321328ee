// The part's flash controller: the address and data registers, the
// control register that programs a word, erases a page or the whole flash,
// the write buffer of one 128-byte row with its valid bits and the control
// register that programs it, and the peripheral properties with the page
// size. An operation takes effect when it is started; its bit then reads 1
// for `flash-busy-reads` reads of its control register. The other words of
// the controller's page are plain memory.
#pragma once

#include <array>
#include <cstdint>

#include "memory_map.h"
#include "part_options.h"

namespace SimTargetModel {

class FlashController {
public:
    FlashController(MemoryMap& memory, const PartOptions& options) : memory_(memory), options_(options) {}

    // Every register clear, no operation running (power-on and system
    // reset).
    void Reset();

    // Whether the address is one of the controller's registers.
    static bool Claims(uint32_t address);
    // Word accesses only; false is a bus error.
    bool Read(uint32_t address, uint32_t size, uint32_t& value);
    bool Write(uint32_t address, uint32_t size, uint32_t value);

private:
    // A control register's operations in progress: their bits, and the
    // reads still to show them.
    struct Running {
        uint32_t bits = 0;
        uint32_t readsLeft = 0;

        void Start(uint32_t started, uint32_t reads);
        // The bits this read shows.
        uint32_t Read();
    };

    void Control(uint32_t value);
    void Control2(uint32_t value);
    // A flash word takes new = old AND data (programming clears bits only).
    void ProgramWord(uint32_t address, uint32_t data);
    void ErasePage(uint32_t address);
    uint32_t PageSize() const;

    MemoryMap& memory_;
    const PartOptions& options_;

    uint32_t address_ = 0;
    uint32_t data_ = 0;
    Running control_;
    Running control2_;
    uint32_t bufferValid_ = 0;
    std::array<uint32_t, 32> buffer_{};
};

}  // namespace SimTargetModel
