/*
 * Appends STP fields to one vector, a nibble per element, and packs them on request. The packet
 * methods all go through Nibble, which masks and stores, and return the writer so that calls chain
 * in stream order. That order is the caller's: Timestamp belongs straight after Data of the form
 * kTimestamp, which does not write the field itself.
 */
#include "emu_tgt_link_simulation/stp_nibble_writer.h"

#include <stdexcept>

namespace EmuTgtLinkSimulation {

StpNibbleWriter& StpNibbleWriter::Nibble(uint8_t nibble)
{
    nibbles_.push_back(nibble & 0xF);
    return *this;
}

StpNibbleWriter& StpNibbleWriter::Nibbles(uint32_t count, uint64_t value)
{
    // Count 4 with 0x1234 shifts by 12, 8, 4 and 0 and appends 1, 2, 3, 4. Count must be at most
    // 16, since a shift by 64 bits is undefined.
    for (uint32_t i = count; i > 0; --i) Nibble(static_cast<uint8_t>(value >> (4 * (i - 1))));
    return *this;
}

StpNibbleWriter& StpNibbleWriter::Sync()
{
    for (int i = 0; i < 21; ++i) Nibble(0xF);
    return Nibble(0);
}

StpNibbleWriter& StpNibbleWriter::Version(uint8_t format)
{
    return Nibble(0xF).Nibble(0).Nibble(0).Nibble(format);
}
StpNibbleWriter& StpNibbleWriter::Master8(uint8_t master)
{
    return Nibble(1).Nibbles(2, master);
}
StpNibbleWriter& StpNibbleWriter::Master16(uint16_t master)
{
    return Nibble(0xF).Nibble(1).Nibbles(4, master);
}
StpNibbleWriter& StpNibbleWriter::Channel8(uint8_t channel)
{
    return Nibble(3).Nibbles(2, channel);
}
StpNibbleWriter& StpNibbleWriter::Channel16(uint16_t channel)
{
    return Nibble(0xF).Nibble(3).Nibbles(4, channel);
}
StpNibbleWriter& StpNibbleWriter::MasterError(uint8_t code)
{
    return Nibble(2).Nibbles(2, code);
}
StpNibbleWriter& StpNibbleWriter::GlobalError(uint8_t code)
{
    return Nibble(0xF).Nibble(2).Nibbles(2, code);
}
StpNibbleWriter& StpNibbleWriter::DeltaScale(uint8_t scale)
{
    return Nibble(0xF).Nibble(0).Nibble(2).Nibble(0).Nibble(scale);
}

StpNibbleWriter& StpNibbleWriter::Data(uint32_t bytes, uint64_t value, DataForm form, bool classTwo)
{
    uint8_t size = 0;  // 0 for 4 bits, then 8, 16, 32, 64
    // Settled before the first nibble goes out, so a refused size leaves the stream unchanged.
    switch (bytes) {
        case 0: size = 4; break;
        case 1: size = 0; break;
        case 2: size = 1; break;
        case 4: size = 2; break;
        case 8: size = 3; break;
        default: throw std::invalid_argument("StpNibbleWriter::Data: size must be 0, 1, 2, 4 or 8");
    }
    const uint32_t payloadNibbles = bytes ? bytes * 2 : 1;
    if (size == 4) {
        // 4-bit data: class 1 12 plain, 13 marked with timestamp; class 2 12
        // with timestamp, 13 marked.
        switch (form) {
            case DataForm::kPlain: Nibble(12); break;
            case DataForm::kMarker: Nibble(0xF).Nibble(13); break;
            case DataForm::kTimestamp: classTwo ? Nibble(0xF).Nibble(12) : Nibble(13); break;
        }
    } else {
        // size is added to the form's base: 4 bytes give size 2, so plain is 6, marker F A,
        // timestamp A, and class 2 with timestamp F 6.
        switch (form) {
            case DataForm::kPlain: Nibble(4 + size); break;
            case DataForm::kMarker: Nibble(0xF).Nibble(8 + size); break;
            case DataForm::kTimestamp: classTwo ? Nibble(0xF).Nibble(4 + size) : Nibble(8 + size); break;
        }
    }
    return Nibbles(payloadNibbles, value);
}

StpNibbleWriter& StpNibbleWriter::Timestamp(uint32_t nibbleCount, uint64_t value)
{
    if (nibbleCount > 16 || nibbleCount == 13 || nibbleCount == 15)
        throw std::invalid_argument("StpNibbleWriter::Timestamp: 0 to 12, 14 or 16 nibbles");
    // Codes 13 and 14 mean 14 and 16 nibbles; up to 12 the code is the count.
    const uint8_t code = nibbleCount == 14 ? 13 : nibbleCount == 16 ? 14 : static_cast<uint8_t>(nibbleCount);
    return Nibble(code).Nibbles(nibbleCount, value);
}

std::vector<uint8_t> StpNibbleWriter::Packed() const
{
    std::vector<uint8_t> bytes((nibbles_.size() + 1) / 2, 0);
    // Nibbles 1, 2, 3 become the bytes 0x21, 0x03.
    for (size_t i = 0; i < nibbles_.size(); ++i) bytes[i / 2] |= static_cast<uint8_t>(nibbles_[i] << (i % 2 ? 4 : 0));
    return bytes;
}

}  // namespace EmuTgtLinkSimulation
