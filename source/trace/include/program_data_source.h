// The program-image reader that hosts hand to decoders: the session's
// program data source reads the traced CPU's program from its object files
// (or the target). Decoders take a CProgramDataSource and use it only when it
// is a CProgramDataSourceCoffIF.
//
// The interfaces cross library boundaries: their operations are virtual
// slots in declaration order, so never reorder them. The reads named
// Reserved... stand in the places of the object-file reader's reads that no
// decoder calls; a source forwards them unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "cpu_descriptor.h"
#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {

class QX_EXPORT CProgramDataSource {
public:
    virtual ~CProgramDataSource() = default;
};

// Where a reader takes program bytes from.
enum ResolveOption : std::int32_t {
    ResolveFromImage = 0,
    ResolveFromTarget = 1,
    ResolveFromImageAndTarget = 2,
};

class QX_EXPORT CProgramDataSourceCoffIF : public CProgramDataSource {
public:
    virtual bool ReservedRead1(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer) = 0;
    virtual bool ReservedRead2(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer) = 0;
    // Reads `byteCount` bytes of program at `address` into `buffer`. True
    // when the image reader read them: `bytesRead` tells how many, and
    // `loadAddress` where in the image they were found. False when no image
    // is loaded or the reader fails. The two plain arguments are passed as 0.
    virtual bool ReadProgramMemory(std::uint64_t address, std::uint32_t byteCount, std::uint32_t, std::uint32_t,
                                   std::uint32_t* status, std::uint64_t* loadAddress, std::uint32_t* bytesRead,
                                   std::uint8_t* buffer) = 0;
    // Reads program memory from the image or the target: true when it did.
    virtual bool ReadMemory(std::uint64_t address, std::uint32_t byteCount, std::uint32_t* bytesRead,
                            std::uint8_t* buffer) = 0;
    virtual bool ReservedRead5(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer) = 0;
    // Adds a program file to the image.
    virtual void SetFileName(const char* fileName) = 0;
    virtual void SetText(std::string text) = 0;
    // The CPU whose program is read and where its bytes come from.
    virtual void SetResolveOption(const CpuDescriptor& cpu, ResolveOption option) = 0;
    virtual bool ReservedRead9(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer) = 0;
    virtual bool ReservedRead10(std::uint64_t address, std::uint32_t byteCount, std::uint8_t* buffer) = 0;
    // The image's byte-order flag as the object-file reader gives it, or
    // null. The byte belongs to the data source and lives as long as it.
    virtual const std::uint8_t* GetEndianness() = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
