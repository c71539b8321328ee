// A channel in synchronous bit-bang mode: each byte written sets the output
// pins (those of the mask FT_SetBitMode gave) at once, and one byte, the pins
// as the byte found them, is read back for it. The wire sees the levels and
// an edge of ADBUS0 wherever bit 0 changes; the data line is then ADBUS3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "mpsse_engine.h"

namespace Ftd2xxSim {

class SyncBitBang {
public:
    explicit SyncBitBang(MpsseWire* wire = nullptr) : wire_(wire) {}

    // The mode entered with these pins as outputs.
    void Start(uint8_t direction) { direction_ = direction; }
    void Write(const uint8_t* bytes, std::size_t count);
    // Up to count of the bytes read back; the number given.
    std::size_t Read(uint8_t* buffer, std::size_t count);
    void DropInput() { input_.clear(); }

private:
    // The bytes read back that are kept; later ones are dropped.
    static constexpr std::size_t kInputRoom = 64 * 1024;

    MpsseWire* const wire_;
    std::deque<uint8_t> input_;
    uint8_t value_ = 0;
    uint8_t direction_ = 0;
};

}  // namespace Ftd2xxSim
