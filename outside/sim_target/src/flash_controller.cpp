/*
 * Keeps the flash controller's registers and carries out the erase and program operations started
 * through them. An address and data, or words in the write buffer, are set up first, and a keyed
 * write to a control register then changes the flash before it returns; only the busy bit lingers.
 * Flash is changed through MemoryMap's Peek and Poke, because a bus write leaves it as it is. Read
 * and Write rely on the address having passed Claims.
 */
#include "flash_controller.h"

#include <algorithm>
#include <vector>

namespace SimTargetModel {

namespace {

constexpr uint32_t kAddress = 0x400FD000;      // FMA
constexpr uint32_t kData = 0x400FD004;         // FMD
constexpr uint32_t kControl = 0x400FD008;      // FMC
constexpr uint32_t kControl2 = 0x400FD020;     // FMC2
constexpr uint32_t kBufferValid = 0x400FD030;  // FWBVAL
constexpr uint32_t kBuffer = 0x400FD100;       // FWB0-31
constexpr uint32_t kBufferWords = 32;
constexpr uint32_t kProperties = 0x400FDFC0;

// Both control registers take a write only with the key in bits 31:16.
constexpr uint32_t kKey = 0xA4420000;
// FMC: program the word, erase the page, erase the flash; FMC2: program
// the buffer.
constexpr uint32_t kWrite = 1u << 0;
constexpr uint32_t kErase = 1u << 1;
constexpr uint32_t kMassErase = 1u << 2;
constexpr uint32_t kBufferWrite = 1u << 0;

constexpr uint32_t kRowBytes = 4 * kBufferWords;
constexpr uint32_t kSmallestPage = 1024;
constexpr uint8_t kErased = 0xFF;

}  // namespace

// With reads 3 the next three reads show the bits and the fourth gives 0; with reads 0 the
// operation is never seen running.
void FlashController::Running::Start(uint32_t started, uint32_t reads)
{
    bits = reads != 0 ? started : 0;
    readsLeft = reads;
}

uint32_t FlashController::Running::Read()
{
    const uint32_t shown = bits;
    // The count drops after the value was taken, so the last counted read still shows the bits.
    // kEndlessCount is not counted down, which keeps them set until the next Start or Reset.
    if (readsLeft != kEndlessCount && readsLeft != 0 && --readsLeft == 0) {
        bits = 0;
    }
    return shown;
}

void FlashController::Reset()
{
    address_ = data_ = 0;
    control_ = Running{};
    control2_ = Running{};
    bufferValid_ = 0;
    buffer_.fill(0);
}

bool FlashController::Claims(uint32_t address)
{
    // Rounding down to the word claims a byte access inside a register too, which Read and Write
    // then refuse as a bus error.
    const uint32_t word = address & ~3u;
    return word == kAddress || word == kData || word == kControl || word == kControl2 || word == kBufferValid ||
           (word >= kBuffer && word < kBuffer + 4 * kBufferWords) || word == kProperties;
}

bool FlashController::Read(uint32_t address, uint32_t size, uint32_t& value)
{
    value = 0;
    if (size != 4 || address % 4 != 0) {
        return false;
    }
    switch (address) {
    case kAddress:
        value = address_;
        break;
    case kData:
        value = data_;
        break;
    case kControl:
        value = control_.Read();
        break;
    case kControl2:
        value = control2_.Read();
        break;
    case kBufferValid:
        value = bufferValid_;
        break;
    case kProperties:
        value = (options_.flashPageCode & 7) << 16;
        break;
    default:
        // A claimed, aligned address not named above is a buffer word; an unclaimed one would
        // index outside the array.
        value = buffer_[(address - kBuffer) / 4];
        break;
    }
    return true;
}

bool FlashController::Write(uint32_t address, uint32_t size, uint32_t value)
{
    if (size != 4 || address % 4 != 0) {
        return false;
    }
    switch (address) {
    case kAddress:
        address_ = value;
        break;
    case kData:
        data_ = value;
        break;
    case kControl:
        Control(value);
        break;
    case kControl2:
        Control2(value);
        break;
    case kBufferValid:
        bufferValid_ = value;
        break;
    case kProperties:
        break;  // read-only
    default: {
        const uint32_t index = (address - kBuffer) / 4;
        buffer_[index] = value;
        // Storing a word marks it for programming: 0x400FD108 is index 2 and sets bit 2.
        bufferValid_ |= 1u << index;
        break;
    }
    }
    return true;
}

// Without the key nothing happens, though the bus write still succeeds. With several operation
// bits set just one operation runs, mass erase before page erase before word, but all of those
// bits show as busy.
void FlashController::Control(uint32_t value)
{
    if ((value & 0xFFFF0000) != kKey) {
        return;
    }
    const uint32_t started = value & (kWrite | kErase | kMassErase);
    if ((started & kMassErase) != 0) {
        const uint32_t flashSize = options_.flashSize;
        const std::vector<uint8_t> erased(flashSize, kErased);
        memory_.Poke(0, erased.data(), flashSize);
    } else if ((started & kErase) != 0) {
        ErasePage(address_);
    } else if ((started & kWrite) != 0) {
        ProgramWord(address_, data_);
    }
    // A keyed write with no operation bit leaves an earlier operation's busy count alone.
    if (started != 0) {
        control_.Start(started, options_.flashBusyReads);
    }
}

void FlashController::Control2(uint32_t value)
{
    if ((value & 0xFFFF0000) != kKey || (value & kBufferWrite) == 0) {
        return;
    }
    // An address of 0x1234 gives the row at 0x1200, and buffer word 3 then goes to 0x120C.
    const uint32_t row = address_ & ~(kRowBytes - 1);
    for (uint32_t index = 0; index < kBufferWords; ++index) {
        if ((bufferValid_ & (1u << index)) != 0) {
            ProgramWord(row + 4 * index, buffer_[index]);
        }
    }
    // The next row takes only words marked after this point; the buffer keeps its old contents.
    bufferValid_ = 0;
    control2_.Start(kBufferWrite, options_.flashBusyReads);
}

void FlashController::ProgramWord(uint32_t address, uint32_t data)
{
    const uint32_t word = address & ~3u;
    if (word >= options_.flashSize) {
        return;
    }
    uint8_t bytes[4] = {};
    memory_.Peek(word, bytes, sizeof bytes);
    for (uint32_t index = 0; index < 4; ++index) {
        // An old word 0xFFFF00FF programmed with 0x12345678 becomes 0x12340078: the byte already 0
        // stays 0 until an erase.
        bytes[index] &= static_cast<uint8_t>(data >> (8 * index));
    }
    memory_.Poke(word, bytes, sizeof bytes);
}

void FlashController::ErasePage(uint32_t address)
{
    const uint32_t pageSize = PageSize();
    // The mask works because the page size is a power of two. With page code 1 a page has 2048
    // bytes, and address 0x1A00 erases from 0x1800.
    const uint32_t page = address & ~(pageSize - 1);
    if (page >= options_.flashSize) {
        return;
    }
    // Trimmed for a flash that ends inside a page, as Poke refuses a span that runs past its
    // region.
    const uint32_t count = std::min(pageSize, options_.flashSize - page);
    const std::vector<uint8_t> erased(count, kErased);
    memory_.Poke(page, erased.data(), count);
}

uint32_t FlashController::PageSize() const
{
    return kSmallestPage << (options_.flashPageCode & 7);
}

}  // namespace SimTargetModel
