// The ITM/DWT trace stream as a target's ITM sends it out: a writer of its
// packets, and a splitter that gives back the source packets, the ones that
// the ITM decode units read. Packet formats of the Armv7-M ITM/DWT packet
// protocol:
//
//   synchronisation      five 0x00 bytes and 0x80
//   overflow             0x70
//   local timestamp      0x10..0x60 alone (the value in bits 6-4), or
//                        0b11TC0000 and 1 to 4 bytes of 7 bits, bit 7 set on
//                        every byte but the last
//   global timestamp     0x94 or 0xB4 and bytes as a local timestamp's
//   extension            0bCxxx1x00 and, with C set, bytes as above
//   software source      port << 3 | 0b0ss, then 1, 2 or 4 payload bytes
//                        (ss 1, 2, 3), least significant first
//   hardware source      discriminator << 3 | 0b1ss, the same payload
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DecodeUnitTesting {

struct ItmSourcePacket {
    bool hardware = false;
    std::uint8_t header = 0;
    std::uint8_t address = 0;  // the stimulus port, or the hardware packet's discriminator
    std::uint32_t payload = 0;

    bool operator==(const ItmSourcePacket& other) const
    {
        return hardware == other.hardware && header == other.header && address == other.address &&
               payload == other.payload;
    }
    // The payload bytes the header announces: 1, 2 or 4.
    std::uint32_t PayloadBytes() const;
};

class ItmStreamWriter {
public:
    ItmStreamWriter& Sync();
    ItmStreamWriter& Overflow();
    // The shortest form of the value: one byte for 1 to 6, else the header
    // with the given TC bits and as many 7-bit bytes as the value needs.
    ItmStreamWriter& LocalTimestamp(std::uint32_t value, std::uint8_t tc = 0);
    // payloadBytes 1, 2 or 4; the payload cut to them.
    ItmStreamWriter& Software(std::uint8_t port, std::uint32_t payload, std::uint32_t payloadBytes);
    ItmStreamWriter& Hardware(std::uint8_t discriminator, std::uint32_t payload, std::uint32_t payloadBytes);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // The source packets written, in order.
    const std::vector<ItmSourcePacket>& SourcePackets() const { return packets_; }

private:
    ItmStreamWriter& Source(bool hardware, std::uint8_t address, std::uint32_t payload, std::uint32_t payloadBytes);

    std::vector<std::uint8_t> bytes_;
    std::vector<ItmSourcePacket> packets_;
};

struct ItmSplit {
    std::vector<ItmSourcePacket> packets;
    // Packets that the end of the bytes cuts off (0 or 1).
    std::size_t cut = 0;
};

// The source packets of the bytes, in order; the other packets are skipped.
// Zero bytes that run to the end (the padding of the last 8-byte sample)
// end the split quietly, as do zero bytes before a byte other than 0x80.
ItmSplit SplitItmStream(const std::uint8_t* bytes, std::size_t count);
inline ItmSplit SplitItmStream(const std::vector<std::uint8_t>& bytes)
{
    return SplitItmStream(bytes.data(), bytes.size());
}

}  // namespace DecodeUnitTesting
