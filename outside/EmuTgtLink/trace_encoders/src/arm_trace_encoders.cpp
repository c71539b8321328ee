/*
 * Builds each trace packet as a short byte list and appends it to the stream's single buffer. An
 * encoder method puts a header first, lets the helpers lay out the fields, and hands the result to
 * PacketStream::Packet, which also records the packet's name if names are kept. Nothing from one
 * packet is remembered for the next, so addresses go out in full and the order of packets is the
 * caller's to choose. Each method returns its encoder so that calls can be chained. TakeBytes
 * drains the buffer while the running total carries on.
 */
#include "emu_tgt_link_simulation/arm_trace_encoders.h"

namespace EmuTgtLinkSimulation {

namespace {

// A value in 7-bit groups, low first, bit 7 set on every byte but the last;
// at most `maxBytes` bytes, the last of a full-length value carrying 8 bits.
void AppendContinued(std::vector<std::uint8_t>& bytes, std::uint64_t value, unsigned maxBytes)
{
    // The index is the number of the byte being written, so zero still gives one byte, 0x00. 300
    // gives 0xAC (0x2C with bit 7 set), then 0x02.
    for (unsigned index = 1;; ++index) {
        if (index == maxBytes) {
            // No continuation flag is needed at full length, so all 8 bits carry value: 9 bytes
            // hold 8 * 7 + 8 = 64 bits, 3 bytes hold 22, and higher bits are not sent.
            bytes.push_back(static_cast<std::uint8_t>(value));
            return;
        }
        const auto low = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
        if (value == 0) {
            bytes.push_back(low);
            return;
        }
        bytes.push_back(low | 0x80);
    }
}

void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, unsigned count)
{
    for (unsigned index = 0; index < count; ++index) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
}

// The address field of ETMv4 address packets: IS0 addresses are word
// aligned and the low two bytes carry 7 bits each, IS1 addresses halfword
// aligned and the first byte carries 7 bits.
void AppendEtmv4Address(std::vector<std::uint8_t>& bytes, std::uint64_t address, bool is1, unsigned byteCount)
{
    // Either way the first two bytes cover the address up to bit 15: IS1 as bits 7:1 and 15:8, IS0
    // as bits 8:2 and 15:9. As IS0, 0x8004 begins 0x01, 0x40; as IS1, 0x02, 0x80.
    if (is1) {
        bytes.push_back(static_cast<std::uint8_t>((address >> 1) & 0x7F));
        bytes.push_back(static_cast<std::uint8_t>(address >> 8));
    } else {
        bytes.push_back(static_cast<std::uint8_t>((address >> 2) & 0x7F));
        bytes.push_back(static_cast<std::uint8_t>((address >> 9) & 0x7F));
    }
    // From bit 16 on, bytes line up with the address again, so both forms share this loop.
    for (unsigned index = 2; index < byteCount; ++index) {
        bytes.push_back(static_cast<std::uint8_t>(address >> (8 * index)));
    }
}

// Context information byte: EL1, Non-secure, SF for AArch64; no VMID and no
// context id follow.
std::uint8_t Etmv4Context(bool aarch64)
{
    constexpr std::uint8_t kEl1 = 0x01;
    constexpr std::uint8_t kNonSecure = 0x20;
    constexpr std::uint8_t kSixtyFour = 0x10;
    // 0x21 for AArch32, 0x31 for AArch64.
    return kEl1 | kNonSecure | (aarch64 ? kSixtyFour : 0);
}

// The information byte of PTM and ETMv3 instruction synchronisation: the
// reason in bits 6:5, Non-secure.
std::uint8_t ISyncInfo(ISyncReason reason)
{
    // 0x08 for a periodic synchronisation, 0x28 when trace was enabled.
    return static_cast<std::uint8_t>(static_cast<unsigned>(reason) << 5 | 1 << 3);
}

// Alignment synchronisation: `zeros` 0x00 bytes and 0x80.
std::vector<std::uint8_t> AsyncBytes(unsigned zeros)
{
    std::vector<std::uint8_t> bytes(zeros, 0x00);
    bytes.push_back(0x80);
    return bytes;
}

std::vector<std::uint8_t> SyncAddress(std::uint32_t address, bool thumb)
{
    std::vector<std::uint8_t> bytes;
    // Bit 0 carries the Thumb state, so the address's own bit 0 is cleared first and cannot be
    // mistaken for it.
    AppendLittleEndian(bytes, (address & ~1u) | (thumb ? 1u : 0u), 4);
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> PacketStream::TakeBytes(std::size_t multiple)
{
    // With 10 bytes and a multiple of 4, 2 stay and 8 are taken. A multiple of 0 or 1 takes
    // everything, and the test keeps the modulo from dividing by zero.
    const std::size_t kept = multiple > 1 ? bytes_.size() % multiple : 0;
    std::vector<std::uint8_t> taken(bytes_.begin(), bytes_.end() - static_cast<std::ptrdiff_t>(kept));
    bytes_.erase(bytes_.begin(), bytes_.end() - static_cast<std::ptrdiff_t>(kept));
    // Grows by exactly what the buffer lost, so Written() is the same before and after a take.
    taken_ += taken.size();
    // All names go, even that of a packet whose last bytes stay behind; read Packets() before
    // taking.
    packets_.clear();
    return taken;
}

void PacketStream::Packet(const char* name, const std::vector<std::uint8_t>& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    if (keepNames_) {
        packets_.emplace_back(name);
    }
}

void PacketStream::Packet(const char* name, std::initializer_list<std::uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    if (keepNames_) {
        packets_.emplace_back(name);
    }
}

Etmv4Encoder& Etmv4Encoder::Async()
{
    Packet("I_ASYNC", AsyncBytes(11));
    return *this;
}

Etmv4Encoder& Etmv4Encoder::TraceInfo(bool cycleCounting)
{
    constexpr std::uint8_t kInfoSection = 0x01;
    constexpr std::uint8_t kThresholdSection = 0x08;
    constexpr std::uint8_t kCycleCountingEnabled = 0x01;
    std::vector<std::uint8_t> bytes{0x01};
    if (cycleCounting) {
        // The section byte announces which fields follow, so the whole packet is 01 09 01 01 with
        // cycle counting and 01 01 00 without.
        bytes.insert(bytes.end(), {kInfoSection | kThresholdSection, kCycleCountingEnabled, 0x01});
    } else {
        bytes.insert(bytes.end(), {kInfoSection, 0x00});
    }
    Packet("I_TRACE_INFO", bytes);
    return *this;
}

Etmv4Encoder& Etmv4Encoder::TraceOn()
{
    Packet("I_TRACE_ON", {0x04});
    return *this;
}

Etmv4Encoder& Etmv4Encoder::AddressWithContext32(std::uint32_t address, bool thumb)
{
    // The header tells the decoder how the address bytes are shifted, so it must agree with the
    // flag passed to AppendEtmv4Address.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(thumb ? 0x83 : 0x82)};
    AppendEtmv4Address(bytes, address, thumb, 4);
    bytes.push_back(Etmv4Context(false));
    Packet(thumb ? "I_ADDR_CTXT_L_32IS1" : "I_ADDR_CTXT_L_32IS0", bytes);
    return *this;
}

Etmv4Encoder& Etmv4Encoder::AddressWithContext64(std::uint64_t address)
{
    std::vector<std::uint8_t> bytes{0x85};
    AppendEtmv4Address(bytes, address, false, 8);
    bytes.push_back(Etmv4Context(true));
    Packet("I_ADDR_CTXT_L_64IS0", bytes);
    return *this;
}

Etmv4Encoder& Etmv4Encoder::LongAddress32(std::uint32_t address, bool thumb)
{
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(thumb ? 0x9B : 0x9A)};
    AppendEtmv4Address(bytes, address, thumb, 4);
    Packet(thumb ? "I_ADDR_L_32IS1" : "I_ADDR_L_32IS0", bytes);
    return *this;
}

Etmv4Encoder& Etmv4Encoder::LongAddress64(std::uint64_t address)
{
    std::vector<std::uint8_t> bytes{0x9D};
    AppendEtmv4Address(bytes, address, false, 8);
    Packet("I_ADDR_L_64IS0", bytes);
    return *this;
}

Etmv4Encoder& Etmv4Encoder::Atom(bool executed)
{
    Packet("I_ATOM_F1", {static_cast<std::uint8_t>(executed ? 0xF7 : 0xF6)});
    return *this;
}

Etmv4Encoder& Etmv4Encoder::Exception(std::uint16_t type)
{
    // E1:E0 0: the address that follows is the preferred return address.
    std::vector<std::uint8_t> bytes{0x06};
    // The type's low five bits sit in bits 5:1, leaving E0 (bit 0) and E1 (bit 6) clear.
    const auto low = static_cast<std::uint8_t>((type & 0x1F) << 1);
    // Bit 7 announces a second byte with type bits 9:5: type 0x20 is sent as 06 80 01.
    if (type > 0x1F) {
        bytes.push_back(low | 0x80);
        bytes.push_back(static_cast<std::uint8_t>((type >> 5) & 0x1F));
    } else {
        bytes.push_back(low);
    }
    Packet("I_EXCEPT", bytes);
    return *this;
}

Etmv4Encoder& Etmv4Encoder::Timestamp(std::uint64_t value, std::optional<std::uint32_t> cycles)
{
    // Header bit 0 announces the cycle count. Presence decides, not value, so a count of zero is
    // still sent.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(cycles ? 0x03 : 0x02)};
    AppendContinued(bytes, value, 9);
    if (cycles) AppendContinued(bytes, *cycles, 3);
    Packet("I_TIMESTAMP", bytes);
    return *this;
}

Etmv4Encoder& Etmv4Encoder::CycleCount(std::uint32_t count)
{
    // The count is known (U clear); with the commit option of Etmv4Settings
    // no commit field comes first.
    std::vector<std::uint8_t> bytes{0x0E};
    AppendContinued(bytes, count, 3);
    Packet("I_CCNT_F1", bytes);
    return *this;
}

PtmEncoder& PtmEncoder::Async()
{
    Packet("ASYNC", AsyncBytes(5));
    return *this;
}

PtmEncoder& PtmEncoder::ISync(std::uint32_t address, bool thumb, ISyncReason reason)
{
    std::vector<std::uint8_t> bytes{0x08};
    const std::vector<std::uint8_t> field = SyncAddress(address, thumb);
    bytes.insert(bytes.end(), field.begin(), field.end());
    // PTM puts the information byte after the address, whereas ETMv3 puts it before.
    bytes.push_back(ISyncInfo(reason));
    Packet("ISYNC", bytes);
    return *this;
}

PtmEncoder& PtmEncoder::Atom(bool executed)
{
    Packet("ATOM", {static_cast<std::uint8_t>(executed ? 0x82 : 0x80)});
    return *this;
}

Etmv3Encoder& Etmv3Encoder::Async()
{
    Packet("A_SYNC", AsyncBytes(5));
    return *this;
}

Etmv3Encoder& Etmv3Encoder::ISync(std::uint32_t address, bool thumb, ISyncReason reason)
{
    std::vector<std::uint8_t> bytes{0x08, ISyncInfo(reason)};
    const std::vector<std::uint8_t> field = SyncAddress(address, thumb);
    bytes.insert(bytes.end(), field.begin(), field.end());
    Packet("I_SYNC", bytes);
    return *this;
}

Etmv3Encoder& Etmv3Encoder::Atoms(unsigned executed, bool thenNotExecuted)
{
    // The E count fills bits 5:2, so three E atoms and an N give 0xCC. The mask keeps a larger
    // count from spilling into the N bit.
    const auto header = static_cast<std::uint8_t>(0x80 | (thenNotExecuted ? 0x40 : 0) | ((executed & 0x0F) << 2));
    Packet("P_HDR", {header});
    return *this;
}

}  // namespace EmuTgtLinkSimulation
