// The reading face of the pin-sampled system-trace reader: one item at a
// time, each with a status (a sample, a position, the end of data, damage).
// The packet manager and the data flipper both answer it, so the pin decoder
// reads through either.
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

class PacketManagerDataAccessIF {
public:
    virtual ~PacketManagerDataAccessIF() = default;
    virtual void Seek(std::uint32_t seekType, std::uint32_t seekValue) = 0;
    // The trace position of the current item and a second counter (0 where
    // the reader keeps none).
    virtual void GetPosition(std::uint32_t* position, std::uint32_t* second) = 0;
    virtual void Next() = 0;
    // The current item: its status, value, run length and, for the statuses
    // that carry one, the payload it designates.
    virtual void Get(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
                     const std::uint8_t** payload) = 0;
    virtual void NextAndGet(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
                            const std::uint8_t** payload) = 0;
    virtual void Reset() = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
