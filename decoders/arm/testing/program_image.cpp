/*
 * Builds a few small programs as raw bytes at fixed addresses and hands them out in three ways:
 * mapped into a program source, written to files, or read directly through ProgramImageSource. The
 * constructor fills the region list once, and the other methods only walk it. Branch offsets are
 * encoded by hand against the region addresses, so moving a region or inserting an instruction
 * means working out the branches and the address constants again.
 */
#include "arm_trace_testing/program_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>


namespace ArmTraceTesting {

namespace {

// Stores each word low byte first, as instruction memory holds it: 0xE2800001 becomes 01 00 80 E2.
std::vector<std::uint8_t> Words(const std::vector<std::uint32_t>& words)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t word : words) {
        for (unsigned shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    return bytes;
}

// A 32-bit Thumb instruction is two halfwords with the leading one first, each low byte first:
// 0xF100, 0x0001 becomes 00 F1 01 00. Passing it as one word to Words would swap the halves.
std::vector<std::uint8_t> Halfwords(const std::vector<std::uint16_t>& halfwords)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t halfword : halfwords) {
        bytes.push_back(static_cast<std::uint8_t>(halfword));
        bytes.push_back(static_cast<std::uint8_t>(halfword >> 8));
    }
    return bytes;
}

}  // namespace

ProgramImage::ProgramImage()
{
    // A32: B kA32Loop from the vector (offset from the vector + 8, in words).
    const auto vectorBranch = static_cast<std::uint32_t>(0xEA000000 | ((kA32Loop - (kIrqVector + 8)) / 4));
    // The distance is 0x1000 - 0x20 = 0xFE0 bytes or 0x3F8 words, so the instruction is
    // 0xEA0003F8.
    regions_.push_back({kIrqVector, Words({vectorBranch})});
    // The BNE at 0x1008 holds -4 words, counted from its address + 8: 0x1010 - 16 = 0x1000. The
    // closing branch holds -2 words and so lands on itself.
    regions_.push_back({kA32Loop, Words({
                                      0xE2800001,  // ADD r0, r0, #1
                                      0xE3500004,  // CMP r0, #4
                                      0x1AFFFFFC,  // BNE kA32Loop
                                      0xE1A00000,  // NOP (MOV r0, r0)
                                      0xEAFFFFFE,  // B .
                                  })});
    // The BNE sits at 0x2010 because three of the five instructions before it take four bytes. Its
    // 0xF6 is -10 halfwords from its address + 4: 0x2014 - 20 = 0x2000.
    regions_.push_back({kThumbBlock, Halfwords({
                                         0x3101,          // ADDS r1, #1
                                         0xF100, 0x0001,  // ADD.W r0, r0, #1
                                         0xE92D, 0x4010,  // PUSH.W {r4, lr}
                                         0xE8BD, 0x4010,  // POP.W {r4, lr}
                                         0x2902,          // CMP r1, #2
                                         0xD1F6,          // BNE kThumbBlock
                                         0xE7FE,          // B .
                                     })});
    // A64 branches count from their own address: the B.NE at offset 8 holds -2 words, which leads
    // back to offset 0.
    regions_.push_back({kA64Loop, Words({
                                      0x91000400,  // ADD x0, x0, #1
                                      0xF100101F,  // CMP x0, #4
                                      0x54FFFFC1,  // B.NE kA64Loop
                                      0x14000000,  // B .
                                  })});
}

void ProgramImage::MapInto(DecoderTesting::ByteMapProgramSource& source) const
{
    for (const ImageRegion& region : regions_) source.Map(region.address, region.bytes);
}

std::vector<std::pair<std::string, std::string>> ProgramImage::WriteFiles(const std::string& prefix) const
{
    std::vector<std::pair<std::string, std::string>> images;
    for (const ImageRegion& region : regions_) {
        char address[32];
        // The address is not padded, so the vector's region becomes "0x18" both in the returned
        // text and in the file name.
        std::snprintf(address, sizeof(address), "0x%llx", static_cast<unsigned long long>(region.address));
        const std::string file = prefix + address + ".bin";
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(region.bytes.data()), static_cast<std::streamsize>(region.bytes.size()));
        // One check is enough for the open and the write, since writing to a stream that did not
        // open fails too.
        if (!out) throw std::runtime_error("cannot write " + file);
        images.emplace_back(address, file);
    }
    return images;
}

// Looks only in the built-in image; regions added to the base class through Map are not seen here.
bool ProgramImageSource::ReadMemory(std::uint64_t address, std::uint32_t byteCount, std::uint32_t* bytesRead,
                                    std::uint8_t* buffer)
{
    for (const ImageRegion& region : image_.Regions()) {
        // The first test keeps the subtraction from wrapping below zero, and comparing the
        // difference avoids an overflow in address + size near the top of the address space.
        if (address >= region.address && address - region.address < region.bytes.size()) {
            const std::uint64_t offset = address - region.address;
            // A read is cut at the end of its region: 8 bytes asked for at 0x1010 give 4, as the
            // A32 region is 20 bytes long.
            const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(byteCount, region.bytes.size() - offset));
            std::memcpy(buffer, region.bytes.data() + offset, count);
            *bytesRead = count;
            return true;
        }
    }
    *bytesRead = 0;
    // An address outside the regions, such as kUnmapped, gives false and a count of 0 and leaves
    // the buffer alone.
    return false;
}

}  // namespace ArmTraceTesting
