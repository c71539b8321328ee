#include "execute_packet_fetch.h"

#include <stdexcept>

namespace q8x {

namespace {

constexpr uint32_t kPacketBytes = 4 * kMaxPacketWords;

// Whether the words of the packet that starts the buffer lie within the
// first `byteCount` bytes: word i takes bytes 4i to 4i + 3, and the packet
// ends with the first word whose bit 0 is clear.
bool PacketWithin(const uint32_t words[kMaxPacketWords], uint64_t byteCount)
{
    for (int index = 0; index < kMaxPacketWords; ++index) {
        if (uint64_t{4} * index + 4 > byteCount) {
            return false;
        }
        if ((words[index] & 1) == 0) {
            return true;
        }
    }
    return true;  // not reached for a short read
}

}  // namespace

int32_t FetchExecutePacket(OpcodeTable& table, MemoryAccess_t* reader, uint32_t vmid, uint32_t context,
                           uint64_t packetAddress, ExecutePacket* packet)
{
    if (reader == nullptr || packet == nullptr) {
        return FetchResult::NotInImage;
    }
    // Cleared first: a reader may fill fewer bytes than asked for.
    uint8_t bytes[kPacketBytes] = {};
    uint64_t imageLocation = 0;
    uint64_t byteCount = 0;
    if (!reader->Read(packetAddress, vmid, context, kPacketBytes, &imageLocation, &byteCount, bytes)) {
        return FetchResult::NotInImage;
    }
    uint32_t words[kMaxPacketWords];
    for (int index = 0; index < kMaxPacketWords; ++index) {
        const uint8_t* word = bytes + 4 * index;
        words[index] = uint32_t{word[0]} | uint32_t{word[1]} << 8 | uint32_t{word[2]} << 16 |
                       uint32_t{word[3]} << 24;
    }
    // A short read must still hold every word of the packet.
    if (byteCount < kPacketBytes && !PacketWithin(words, byteCount)) {
        return FetchResult::NotInImage;
    }
    try {
        table.DecodeExecutePacket(packetAddress, imageLocation, words, *packet);
    } catch (const std::runtime_error&) {
        return FetchResult::InvalidPacket;
    }
    return FetchResult::Decoded;
}

}  // namespace q8x
