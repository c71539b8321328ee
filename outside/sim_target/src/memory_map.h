// The part's memory map: flash at 0 (erased, bus writes ignored), SRAM at
// 0x20000000, the pages of plain words of the system control, flash
// controller and peripherals, the private peripheral bus and the ROM
// table's identification words. Everything else is a bus error.
#pragma once

#include <cstdint>
#include <vector>

#include "part_options.h"

namespace SimTargetModel {

class MemoryMap {
public:
    // Every region as at power-on, sized and filled from the options.
    void PowerOn(const PartOptions& options);
    // An option changed: a size makes its region anew, a word is written.
    void Apply(const PartOptions& options);
    // A system reset: the system control and flash controller pages as at
    // power-on; flash, SRAM and the other pages keep what they hold.
    void SystemReset(const PartOptions& options);

    // Sizes 1, 2 and 4 at an aligned address; false: a bus error.
    bool Read(uint32_t address, uint32_t size, uint32_t& value) const;
    bool Write(uint32_t address, uint32_t size, uint32_t value);
    // Raw bytes, read-only regions too; false (nothing moved) when a byte
    // lies outside every region.
    bool Poke(uint32_t address, const uint8_t* bytes, uint32_t count);
    bool Peek(uint32_t address, uint8_t* bytes, uint32_t count) const;

private:
    struct Region {
        uint32_t base;
        std::vector<uint8_t> bytes;
        bool busWritable;  // false: bus writes are taken and ignored
    };

    // The region holding [address, address + count), or null.
    Region* Find(uint32_t address, uint32_t count);
    const Region* Find(uint32_t address, uint32_t count) const;
    void SetWord(uint32_t address, uint32_t value);
    void SetIdentification(const PartOptions& options);

    std::vector<Region> regions_;
    uint32_t flashSize_ = 0;
    uint32_t sramSize_ = 0;
};

}  // namespace SimTargetModel
