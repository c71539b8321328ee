/*
 * Writes ITM packets as bytes and splits such bytes back into their source packets. The writer
 * appends to one byte buffer and also keeps a list of the software and hardware packets it wrote,
 * which a test can compare with the result of SplitItmStream. The splitter steps from header to
 * header, collects source packets and passes over the other kinds. An index of count + 1 is its
 * mark for a packet that the end of the bytes cuts off.
 */
#include "decode_unit_testing/itm_stream.h"

#include <stdexcept>

namespace DecodeUnitTesting {

namespace {

constexpr std::uint8_t kSyncZeros = 5;
constexpr std::uint8_t kSyncEnd = 0x80;
constexpr std::uint8_t kOverflow = 0x70;
constexpr std::uint8_t kHardwareBit = 0x04;
constexpr std::uint8_t kContinuation = 0x80;
constexpr std::uint32_t kLongestShortTimestamp = 6;

// The code fills the header's low two bits. A code of 0 would make the header no source packet, so
// other sizes throw.
std::uint8_t SizeCode(std::uint32_t payloadBytes)
{
    switch (payloadBytes) {
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        default: throw std::invalid_argument("ITM source payloads are 1, 2 or 4 bytes");
    }
}

// The index after a packet whose header at `at` may be followed by bytes
// with the continuation bit; count when the bytes end inside it.
std::size_t AfterContinued(const std::uint8_t* bytes, std::size_t count, std::size_t at)
{
    if ((bytes[at] & kContinuation) == 0) {
        return at + 1;
    }
    std::size_t next = at + 1;
    while (next < count && (bytes[next] & kContinuation) != 0) {
        ++next;
    }
    // When the last byte still has its continuation bit, the result is count + 1, which the
    // splitter reads as cut. With C0 81 as the last two of 4 bytes, next reaches 4 and the result
    // is 5. A packet that ends exactly at the end gives 4.
    return next < count ? next + 1 : count + 1;
}

}  // namespace

std::uint32_t ItmSourcePacket::PayloadBytes() const
{
    const std::uint32_t code = header & 3u;
    // Code 3 stands for 4 bytes; codes 1 and 2 are the sizes themselves.
    return code == 3 ? 4 : code;
}

ItmStreamWriter& ItmStreamWriter::Sync()
{
    bytes_.insert(bytes_.end(), kSyncZeros, 0);
    bytes_.push_back(kSyncEnd);
    return *this;
}

ItmStreamWriter& ItmStreamWriter::Overflow()
{
    bytes_.push_back(kOverflow);
    return *this;
}

ItmStreamWriter& ItmStreamWriter::LocalTimestamp(std::uint32_t value, std::uint8_t tc)
{
    // The short form puts the value in bits 4 to 6, so 3 becomes 0x30. The range leaves out 0,
    // which would be a synchronisation zero, and 7, which would be the overflow byte 0x70.
    if (tc == 0 && value >= 1 && value <= kLongestShortTimestamp) {
        bytes_.push_back(static_cast<std::uint8_t>(value << 4));
        return *this;
    }
    // 28 bits are four groups of 7, the longest run of bytes the loop below can then write.
    if (value >= (1u << 28)) {
        throw std::invalid_argument("a local timestamp holds 28 bits");
    }
    bytes_.push_back(static_cast<std::uint8_t>(0xC0 | (tc & 3) << 4));
    // Low group first, with the continuation bit on all but the last: 300 becomes AC 02. The body
    // runs once even for 0, since the header announces at least one more byte.
    do {
        const auto group = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
        bytes_.push_back(value != 0 ? group | kContinuation : group);
    } while (value != 0);
    return *this;
}

ItmStreamWriter& ItmStreamWriter::Software(std::uint8_t port, std::uint32_t payload, std::uint32_t payloadBytes)
{
    return Source(false, port, payload, payloadBytes);
}

ItmStreamWriter& ItmStreamWriter::Hardware(std::uint8_t discriminator, std::uint32_t payload,
                                           std::uint32_t payloadBytes)
{
    return Source(true, discriminator, payload, payloadBytes);
}

ItmStreamWriter& ItmStreamWriter::Source(bool hardware, std::uint8_t address, std::uint32_t payload,
                                         std::uint32_t payloadBytes)
{
    // The address has the five bits above the hardware bit and the size code.
    if (address > 31) {
        throw std::invalid_argument("ITM ports and discriminators are 0 to 31");
    }
    ItmSourcePacket packet;
    packet.hardware = hardware;
    packet.address = address;
    // Port 9 with 2 bytes gives 0x48 | 0 | 2 = 0x4A.
    packet.header = static_cast<std::uint8_t>(address << 3 | (hardware ? kHardwareBit : 0) | SizeCode(payloadBytes));
    // The payload is cut to its size, so the kept packet equals what a split reads back. Four
    // bytes are handled apart because a 32-bit shift by 32 is undefined.
    packet.payload = payloadBytes == 4 ? payload : payload & ((1u << (8 * payloadBytes)) - 1);
    bytes_.push_back(packet.header);
    for (std::uint32_t i = 0; i < payloadBytes; ++i) {
        bytes_.push_back(static_cast<std::uint8_t>(packet.payload >> (8 * i)));
    }
    packets_.push_back(packet);
    return *this;
}

ItmSplit SplitItmStream(const std::uint8_t* bytes, std::size_t count)
{
    ItmSplit split;
    std::size_t at = 0;
    while (at < count) {
        const std::uint8_t header = bytes[at];
        if (header == 0) {
            std::size_t next = at;
            // The length of the zero run is not checked: one or more zeros followed by 0x80 count
            // as synchronisation.
            while (next < count && bytes[next] == 0) {
                ++next;
            }
            if (next == count || bytes[next] != kSyncEnd) {
                // Zeros without the closing 0x80 are taken as padding and end the split. The index
                // stays below count, so this is not reported as a cut.
                break;
            }
            at = next + 1;
        } else if (header == kOverflow) {
            ++at;
        } else if ((header & 0x0F) == 0 || (header & 0xDF) == 0x94 || (header & 0x0B) == 0x08) {
            // A timestamp or an extension.
            at = AfterContinued(bytes, count, at);
        } else if ((header & 3) == 0) {
            // Reserved.
            ++at;
        } else {
            ItmSourcePacket packet;
            packet.hardware = (header & kHardwareBit) != 0;
            packet.header = header;
            packet.address = static_cast<std::uint8_t>(header >> 3);
            const std::uint32_t payloadBytes = packet.PayloadBytes();
            // The subtraction cannot wrap, since at is below count here.
            if (count - at - 1 < payloadBytes) {
                at = count + 1;
                break;
            }
            for (std::uint32_t i = 0; i < payloadBytes; ++i) {
                packet.payload |= static_cast<std::uint32_t>(bytes[at + 1 + i]) << (8 * i);
            }
            split.packets.push_back(packet);
            at += 1 + payloadBytes;
        }
    }
    split.cut = at > count ? 1 : 0;
    return split;
}

}  // namespace DecodeUnitTesting
