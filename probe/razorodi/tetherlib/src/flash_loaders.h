// The two flash loaders the programming runs on the part's core
// (flash_loaders.cpp holds their code and its listing). Both are entered at
// their first byte, loaded at kLoaderAddress, with r0 the source address in
// SRAM, r1 the flash address and r2 the word count, and end on a BKPT with
// r2 = 0. They use only Thumb-16 instructions. Zeros pad them to their size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace TetherLib {

// SRAM while programming: the loader, and the chunk of data it takes.
constexpr uint32_t kLoaderAddress = 0x20000000;
constexpr uint32_t kLoaderDataAddress = 0x20000400;

constexpr std::size_t kWordLoaderBytes = 64;
constexpr std::size_t kBufferedLoaderBytes = 144;

// One word at a time through FMD, FMA and FMC.
extern const std::array<uint8_t, kWordLoaderBytes> kWordLoader;
// A row of up to 32 words at a time through the write buffer and FMC2 where
// the flash address starts a 128-byte row, else one word as the word loader.
extern const std::array<uint8_t, kBufferedLoaderBytes> kBufferedLoader;

}  // namespace TetherLib
