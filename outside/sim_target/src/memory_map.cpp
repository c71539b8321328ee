/*
 * Holds the part's memory as a list of byte regions and serves it in two ways. Read and Write act
 * as the bus, with aligned accesses of 1, 2 or 4 bytes, and leave read-only regions unchanged.
 * Peek and Poke copy a span of bytes within one region and pay no heed to that protection, which
 * is how flash and the identification words are filled. PowerOn builds the regions and must come
 * before Apply, which finds flash and SRAM by their position.
 */
#include "memory_map.h"

#include <algorithm>
#include <cstring>

namespace SimTargetModel {

namespace {

constexpr uint32_t kFlashBase = 0x00000000;
constexpr uint32_t kSramBase = 0x20000000;
constexpr uint32_t kPageSize = 0x1000;
// Plain words: the system control block (the identification words, the
// microsecond reload), the flash controller and two peripheral pages.
constexpr uint32_t kWordPages[] = {0x400FE000, 0x400FD000, 0x400AE000, 0x40005000};
constexpr uint32_t kSystemControl = 0x400FE000;
constexpr uint32_t kFlashControl = 0x400FD000;
// The word whose bit 0 tells that the part has the flash write buffer.
constexpr uint32_t kLoaderSelection = 0x400FE1A0;
// The private peripheral bus up to the ROM table's page.
constexpr uint32_t kPrivateBusBase = 0xE0000000;
constexpr uint32_t kPrivateBusSize = 0xFF000;
// The ROM table's four component identification words.
constexpr uint32_t kRomIdentification = 0xE00FFFF0;
constexpr uint32_t kRomIdentificationSize = 0x10;

constexpr uint8_t kErased = 0xFF;

bool Aligned(uint32_t address, uint32_t size)
{
    // The size is checked first, so the remainder is never taken with a size of 0.
    return (size == 1 || size == 2 || size == 4) && address % size == 0;
}

}  // namespace

void MemoryMap::PowerOn(const PartOptions& options)
{
    regions_.clear();
    flashSize_ = options.flashSize;
    sramSize_ = options.sramSize;
    // Flash has to stay first and SRAM second, because Apply uses indexes 0 and 1 for them.
    regions_.push_back({kFlashBase, std::vector<uint8_t>(flashSize_, kErased), false});
    regions_.push_back({kSramBase, std::vector<uint8_t>(sramSize_, 0), true});
    for (const uint32_t page : kWordPages) {
        regions_.push_back({page, std::vector<uint8_t>(kPageSize, 0), true});
    }
    regions_.push_back({kPrivateBusBase, std::vector<uint8_t>(kPrivateBusSize, 0), true});
    // The private bus region ends at 0xE00FF000, so the ROM table's page is unmapped below these
    // 16 bytes and accesses there fail.
    regions_.push_back({kRomIdentification, std::vector<uint8_t>(kRomIdentificationSize, 0), false});
    // Comes last because SetWord needs the regions in place; a Poke to an address without one
    // changes nothing.
    SetIdentification(options);
}

void MemoryMap::Apply(const PartOptions& options)
{
    // An unchanged size keeps the contents. A changed size refills the whole region, not just the
    // part that was added.
    if (options.flashSize != flashSize_) {
        flashSize_ = options.flashSize;
        regions_[0].bytes.assign(flashSize_, kErased);
    }
    if (options.sramSize != sramSize_) {
        sramSize_ = options.sramSize;
        regions_[1].bytes.assign(sramSize_, 0);
    }
    SetIdentification(options);
}

void MemoryMap::SystemReset(const PartOptions& options)
{
    // Only these two pages are cleared; flash, SRAM, the other peripheral pages and the private
    // bus keep their contents. The identification words lie partly in a cleared page and must be
    // written again afterwards.
    const std::vector<uint8_t> zeros(kPageSize, 0);
    Poke(kSystemControl, zeros.data(), kPageSize);
    Poke(kFlashControl, zeros.data(), kPageSize);
    SetIdentification(options);
}

void MemoryMap::SetIdentification(const PartOptions& options)
{
    SetWord(kSystemControl + 0x000, options.did0);
    SetWord(kSystemControl + 0x004, options.did1);
    SetWord(kSystemControl + 0x008, options.dc0);
    SetWord(kSystemControl + 0x800, options.did0Alt);
    SetWord(kLoaderSelection, options.loaderSelect & 1);
    // One byte of the identification in each word, the lowest first.
    for (uint32_t index = 0; index < 4; ++index) {
        // A romCid of 0x44332211 gives the four words 0x11, 0x22, 0x33 and 0x44.
        SetWord(kRomIdentification + 4 * index, (options.romCid >> (8 * index)) & 0xFF);
    }
}

// Stores the lowest byte first, the order in which Read puts a word together. It goes through Poke
// because a bus Write would leave the read-only identification region unchanged.
void MemoryMap::SetWord(uint32_t address, uint32_t value)
{
    uint8_t bytes[4];
    for (int index = 0; index < 4; ++index) {
        bytes[index] = static_cast<uint8_t>(value >> (8 * index));
    }
    Poke(address, bytes, 4);
}

MemoryMap::Region* MemoryMap::Find(uint32_t address, uint32_t count)
{
    // Reuses the const search below; the cast is allowed because this overload is called on a map
    // that is not const. The pointer holds only until PowerOn rebuilds the list.
    return const_cast<Region*>(static_cast<const MemoryMap*>(this)->Find(address, count));
}

const MemoryMap::Region* MemoryMap::Find(uint32_t address, uint32_t count) const
{
    const auto found = std::find_if(regions_.begin(), regions_.end(), [&](const Region& region) {
        // The 64-bit sum cannot wrap for a large count. The span must fit in one region: 8 bytes
        // at 0x400FDFFC are not found, although the page at 0x400FE000 follows directly.
        const uint64_t offset = static_cast<uint64_t>(address) - region.base;
        return address >= region.base && offset + count <= region.bytes.size();
    });
    return found != regions_.end() ? &*found : nullptr;
}

bool MemoryMap::Read(uint32_t address, uint32_t size, uint32_t& value) const
{
    // A refused read therefore gives 0. Otherwise the bytes are joined lowest first, so 0x78
    // followed by 0x56 reads as the halfword 0x5678.
    value = 0;
    const Region* region = Aligned(address, size) ? Find(address, size) : nullptr;
    if (region == nullptr) {
        return false;
    }
    const uint8_t* bytes = region->bytes.data() + (address - region->base);
    for (uint32_t index = 0; index < size; ++index) {
        value |= static_cast<uint32_t>(bytes[index]) << (8 * index);
    }
    return true;
}

bool MemoryMap::Write(uint32_t address, uint32_t size, uint32_t value)
{
    Region* region = Aligned(address, size) ? Find(address, size) : nullptr;
    if (region == nullptr) {
        return false;
    }
    // A write to flash or the ROM identification is accepted and has no effect; false is kept for
    // an unaligned or unmapped address.
    if (region->busWritable) {
        uint8_t* bytes = region->bytes.data() + (address - region->base);
        for (uint32_t index = 0; index < size; ++index) {
            bytes[index] = static_cast<uint8_t>(value >> (8 * index));
        }
    }
    return true;
}

// Needs no alignment and copies the whole span or nothing.
bool MemoryMap::Poke(uint32_t address, const uint8_t* bytes, uint32_t count)
{
    Region* region = Find(address, count);
    if (region == nullptr || (bytes == nullptr && count > 0)) {
        return false;
    }
    // memcpy must not be given a null pointer even for 0 bytes. An empty span still needs an
    // address inside a region or just at its end.
    if (count > 0) {
        std::memcpy(region->bytes.data() + (address - region->base), bytes, count);
    }
    return true;
}

bool MemoryMap::Peek(uint32_t address, uint8_t* bytes, uint32_t count) const
{
    // On failure the caller's buffer is left as it was.
    const Region* region = Find(address, count);
    if (region == nullptr || (bytes == nullptr && count > 0)) {
        return false;
    }
    if (count > 0) {
        std::memcpy(bytes, region->bytes.data() + (address - region->base), count);
    }
    return true;
}

}  // namespace SimTargetModel
