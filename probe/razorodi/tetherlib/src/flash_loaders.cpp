#include "flash_loaders.h"

namespace TetherLib {

namespace {

// The code's halfwords, zeros up to the next word, the literal words, zeros
// up to the size; little-endian.
template <std::size_t Size, std::size_t CodeCount, std::size_t LiteralCount>
constexpr std::array<uint8_t, Size> LoaderImage(const uint16_t (&code)[CodeCount],
                                                const uint32_t (&literals)[LiteralCount])
{
    constexpr std::size_t kLiteralsAt = (2 * CodeCount + 3) / 4 * 4;
    static_assert(kLiteralsAt + 4 * LiteralCount <= Size, "the loader fits its size");
    std::array<uint8_t, Size> image{};
    for (std::size_t index = 0; index < CodeCount; ++index) {
        image[2 * index] = static_cast<uint8_t>(code[index]);
        image[2 * index + 1] = static_cast<uint8_t>(code[index] >> 8);
    }
    for (std::size_t index = 0; index < LiteralCount; ++index) {
        for (std::size_t byte = 0; byte < 4; ++byte) {
            image[kLiteralsAt + 4 * index + byte] = static_cast<uint8_t>(literals[index] >> (8 * byte));
        }
    }
    return image;
}

// Both: r3 the flash controller (FMA at +0, FMD +4, FMC +8, FMC2 +0x20), r4
// the key with the write bit (0xA4420001), r5 a word in passing. A control
// register's bit 0 reads 1 while its write runs: shifted into bit 31, it
// leaves the flags not zero.
constexpr uint16_t kWordLoaderCode[] = {
    0x4B07,  // 00        ldr   r3, [pc, #28]    ; 0x400FD000
    0x4C08,  // 02        ldr   r4, [pc, #32]    ; 0xA4420001
    0x2A00,  // 04 next:  cmp   r2, #0
    0xD00A,  // 06        beq   done
    0x6805,  // 08        ldr   r5, [r0]
    0x605D,  // 0a        str   r5, [r3, #4]     ; FMD = the word
    0x6019,  // 0c        str   r1, [r3]         ; FMA = r1
    0x609C,  // 0e        str   r4, [r3, #8]     ; FMC = key | write
    0x689D,  // 10 wait:  ldr   r5, [r3, #8]
    0x07ED,  // 12        lsls  r5, r5, #31
    0xD1FC,  // 14        bne   wait
    0x3004,  // 16        adds  r0, #4
    0x3104,  // 18        adds  r1, #4
    0x3A01,  // 1a        subs  r2, #1
    0xE7F2,  // 1c        b     next
    0xBE00,  // 1e done:  bkpt  #0
};
constexpr uint32_t kWordLoaderLiterals[] = {
    0x400FD000,  // 20
    0xA4420001,  // 24
};

// Also r6 the write buffer (0x400FD100) and r7 the words the row has room
// for.
constexpr uint16_t kBufferedLoaderCode[] = {
    0x4B11,  // 00        ldr   r3, [pc, #68]    ; 0x400FD000
    0x4C12,  // 02        ldr   r4, [pc, #72]    ; 0xA4420001
    0x2A00,  // 04 next:  cmp   r2, #0
    0xD01D,  // 06        beq   done
    0x064D,  // 08        lsls  r5, r1, #25      ; r1 AND 0x7F, not zero:
    0xD110,  // 0a        bne   word             ; not the start of a row
    0x6019,  // 0c        str   r1, [r3]         ; FMA = r1
    0x4E10,  // 0e        ldr   r6, [pc, #64]    ; 0x400FD100
    0x2720,  // 10        movs  r7, #32
    0x6805,  // 12 copy:  ldr   r5, [r0]
    0x6035,  // 14        str   r5, [r6]         ; the buffer's next word
    0x3004,  // 16        adds  r0, #4
    0x3104,  // 18        adds  r1, #4
    0x3604,  // 1a        adds  r6, #4
    0x3A01,  // 1c        subs  r2, #1
    0xD001,  // 1e        beq   row              ; no words left
    0x3F01,  // 20        subs  r7, #1
    0xD1F6,  // 22        bne   copy             ; room left in the row
    0x621C,  // 24 row:   str   r4, [r3, #32]    ; FMC2 = key | write
    0x6A1D,  // 26 wait2: ldr   r5, [r3, #32]
    0x07ED,  // 28        lsls  r5, r5, #31
    0xD1FC,  // 2a        bne   wait2
    0xE7EA,  // 2c        b     next
    0x6805,  // 2e word:  ldr   r5, [r0]
    0x605D,  // 30        str   r5, [r3, #4]     ; FMD = the word
    0x6019,  // 32        str   r1, [r3]         ; FMA = r1
    0x609C,  // 34        str   r4, [r3, #8]     ; FMC = key | write
    0x689D,  // 36 wait1: ldr   r5, [r3, #8]
    0x07ED,  // 38        lsls  r5, r5, #31
    0xD1FC,  // 3a        bne   wait1
    0x3004,  // 3c        adds  r0, #4
    0x3104,  // 3e        adds  r1, #4
    0x3A01,  // 40        subs  r2, #1
    0xE7DF,  // 42        b     next
    0xBE00,  // 44 done:  bkpt  #0
};           // 46        (zeros to the literals' word)
constexpr uint32_t kBufferedLoaderLiterals[] = {
    0x400FD000,  // 48
    0xA4420001,  // 4c
    0x400FD100,  // 50
};

}  // namespace

constexpr std::array<uint8_t, kWordLoaderBytes> kWordLoader =
    LoaderImage<kWordLoaderBytes>(kWordLoaderCode, kWordLoaderLiterals);
constexpr std::array<uint8_t, kBufferedLoaderBytes> kBufferedLoader =
    LoaderImage<kBufferedLoaderBytes>(kBufferedLoaderCode, kBufferedLoaderLiterals);

}  // namespace TetherLib
