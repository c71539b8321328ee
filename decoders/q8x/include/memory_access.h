// The program-image reader the execute-packet fetch reads through.
#pragma once

#include <cstdint>

namespace q8x {

class MemoryAccess_t {
public:
    virtual ~MemoryAccess_t() = default;

    // Reads `size` bytes of program at `address` for the program context
    // (vmid, context) into `buffer`. On success gives true, where in the
    // image the bytes were found and how many bytes were read.
    virtual bool Read(uint64_t address, uint32_t vmid, uint32_t context, uint32_t size,
                      uint64_t* imageLocation, uint64_t* byteCount, uint8_t* buffer) = 0;
};

}  // namespace q8x
