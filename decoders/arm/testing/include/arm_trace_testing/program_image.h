// The program image the trace encoders' streams run over: real instruction
// encodings at fixed addresses, and an address range left unmapped.
//   A32 loop:    ADD r0,r0,#1; CMP r0,#4; BNE back to the ADD; NOP; B to
//                itself. An E atom runs the loop again, an N atom leaves it.
//   Thumb block: ADDS; ADD.W; PUSH.W; POP.W; CMP; BNE back: 16- and 32-bit
//                instructions, first halfwords below and at or above 0xE800.
//   A64 loop:    ADD x0,x0,#1; CMP x0,#4; B.NE back, at a 64-bit address.
//   IRQ vector:  B to the A32 loop.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "decoder_testing/byte_map_program_source.h"

namespace ArmTraceTesting {

struct ImageRegion {
    std::uint64_t address;
    std::vector<std::uint8_t> bytes;
};

class ProgramImage {
public:
    static constexpr std::uint64_t kIrqVector = 0x18;
    static constexpr std::uint64_t kA32Loop = 0x1000;
    static constexpr std::uint64_t kA32LoopBranch = 0x1008;
    static constexpr std::uint64_t kA32AfterLoop = 0x100C;
    static constexpr std::uint64_t kThumbBlock = 0x2000;
    static constexpr std::uint64_t kThumbBranch = 0x2010;
    static constexpr std::uint64_t kA64Loop = 0x80'0000'4000;
    static constexpr std::uint64_t kUnmapped = 0x9000;

    ProgramImage();

    const std::vector<ImageRegion>& Regions() const { return regions_; }
    void MapInto(DecoderTesting::ByteMapProgramSource& source) const;
    // Writes each region to <prefix><address in hex>.bin; the address
    // (hex text) and file of each, as decoder_rows takes them with --image.
    std::vector<std::pair<std::string, std::string>> WriteFiles(const std::string& prefix) const;

private:
    std::vector<ImageRegion> regions_;
};

// The program image as a program source whose ReadMemory records nothing,
// for reads once an instruction (benchmarks); it answers as
// ByteMapProgramSource does.
class ProgramImageSource : public DecoderTesting::ByteMapProgramSource {
public:
    bool ReadMemory(std::uint64_t address, std::uint32_t byteCount, std::uint32_t* bytesRead,
                    std::uint8_t* buffer) override;

private:
    ProgramImage image_;
};

}  // namespace ArmTraceTesting
