#include "emu_tgt_link_simulation/vector_dsp_trace_encoders.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint16_t kStartPacket = 0x100;
constexpr uint16_t kContinuePacket = 0x200;
constexpr uint16_t kTimingPacket = 0x300;

}  // namespace

Bytes LowBytes(uint64_t value, uint32_t count)
{
    Bytes bytes;
    for (uint32_t i = 0; i < count; ++i) {
        bytes.push_back(i < 8 ? static_cast<uint8_t>(value >> (8 * i)) : 0);
    }
    return bytes;
}

OpcodeSequence& OpcodeSequence::Opcode(uint16_t opcode)
{
    opcodes_.push_back(opcode);
    return *this;
}

OpcodeSequence& OpcodeSequence::Add(std::initializer_list<uint16_t> opcodes)
{
    opcodes_.insert(opcodes_.end(), opcodes);
    return *this;
}

OpcodeSequence& OpcodeSequence::Add(const OpcodeSequence& sequence)
{
    opcodes_.insert(opcodes_.end(), sequence.opcodes_.begin(), sequence.opcodes_.end());
    return *this;
}

OpcodeSequence& OpcodeSequence::Idle(uint32_t count)
{
    opcodes_.insert(opcodes_.end(), count, 0x000);
    return *this;
}

OpcodeSequence& OpcodeSequence::Alignment()
{
    return Idle(2).Opcode(0x03F);
}

OpcodeSequence& OpcodeSequence::Field(const Bytes& bytes)
{
    if (bytes.empty()) {
        return *this;
    }
    Opcode(kStartPacket | bytes[0]);
    return Continues(Bytes(bytes.begin() + 1, bytes.end()));
}

OpcodeSequence& OpcodeSequence::Continues(const Bytes& bytes)
{
    for (const uint8_t byte : bytes) {
        Opcode(kContinuePacket | byte);
    }
    return *this;
}

OpcodeSequence& OpcodeSequence::BranchBits(uint8_t bits)
{
    return Opcode(kStartPacket | bits);
}

OpcodeSequence& OpcodeSequence::BranchAddress(uint64_t address, uint32_t byteCount)
{
    return Field(LowBytes(address, byteCount));
}

OpcodeSequence& OpcodeSequence::PcSync(uint16_t header, uint8_t p2, uint8_t id, const Bytes& pc,
                                       std::optional<uint8_t> superSync, const Bytes& timeStamp)
{
    Opcode(header).Continues({p2, id}).Continues(pc);
    if (superSync) {
        Opcode(kStartPacket | *superSync);
    }
    return Field(timeStamp);
}

OpcodeSequence& OpcodeSequence::PcException(const Bytes& eventOffset, const Bytes& handler)
{
    return Opcode(0x008).Continues(eventOffset).Field(handler);
}

OpcodeSequence& OpcodeSequence::CpuAsic(uint16_t header, std::optional<uint32_t> contextId,
                                        std::optional<uint8_t> vmid, std::optional<uint8_t> mode, const Bytes& pc)
{
    Opcode(header);
    if (contextId) {
        Continues(LowBytes(*contextId, 4));
    }
    if (vmid) {
        Opcode(kContinuePacket | *vmid);
    }
    if (mode) {
        Opcode(kContinuePacket | *mode);
    }
    return Field(pc);
}

OpcodeSequence& OpcodeSequence::PcGap()
{
    return Opcode(0x002);
}

OpcodeSequence& OpcodeSequence::TimingBits(uint8_t bits)
{
    return Opcode(kTimingPacket | bits);
}

OpcodeSequence& OpcodeSequence::CompressedTiming(uint8_t first, const Bytes& continues)
{
    return Opcode(kTimingPacket | first).Continues(continues);
}

OpcodeSequence& OpcodeSequence::TimingSync(uint8_t id)
{
    return Opcode(0x080).Continues({id});
}

OpcodeSequence& OpcodeSequence::TimingGap()
{
    return Opcode(0x006);
}

OpcodeSequence& OpcodeSequence::MemRefCommand(uint16_t header, uint8_t p2, const Bytes& dataAddress,
                                              const Bytes& pc, const Bytes& timeStamp)
{
    return Opcode(header).Continues({p2}).Field(dataAddress).Field(pc).Field(timeStamp);
}

OpcodeSequence& OpcodeSequence::MemRefData(uint16_t header, uint8_t p2, const Bytes& data)
{
    return Opcode(header).Continues({p2}).Continues(data);
}

OpcodeSequence& OpcodeSequence::MemRefDelivery(uint16_t header, std::optional<uint16_t> extension,
                                               const Bytes& data, const Bytes& dataAddress, const Bytes& pc,
                                               const Bytes& timeStamp)
{
    Opcode(header);
    if (extension) {
        Opcode(*extension);
    }
    return Continues(data).Field(dataAddress).Field(pc).Field(timeStamp);
}

OpcodeSequence& OpcodeSequence::MemRefGap(const Bytes& lost)
{
    return Opcode(0x034).Continues(lost);
}

OpcodeSequence& OpcodeSequence::MemRefSync(uint8_t id)
{
    return Opcode(0x082).Continues({id});
}

OpcodeSequence& OpcodeSequence::PeriodicSync()
{
    return Opcode(0x00F);
}

OpcodeSequence& OpcodeSequence::StreamingBuffer(uint16_t header, uint16_t secondHeader, const Bytes& engineTemplate,
                                                const Bytes& start, const Bytes& pc)
{
    return Opcode(header).Opcode(secondHeader).Field(engineTemplate).Field(start).Field(pc);
}

OpcodeSequence& OpcodeSequence::EscapeWindow(const OpcodeSequence& inside)
{
    return Opcode(0x03C).Add(inside).Opcode(0x03D);
}

OpcodeSequence& OpcodeSequence::SingleEscape()
{
    return Opcode(0x008);
}


OpcodePacker& OpcodePacker::Add(uint16_t opcode)
{
    return AddBits(opcode & 0x3FFu, 10);
}

OpcodePacker& OpcodePacker::AddAlignment()
{
    return Add(0x000).Add(0x000).Add(0x03F);
}

OpcodePacker& OpcodePacker::AddBits(uint64_t bits, uint32_t count)
{
    count = count < 64 ? count : 64;
    while (count > 0) {
        const auto used = static_cast<uint32_t>(bitCount_ % 8);
        if (used == 0) {
            bytes_.push_back(0);
        }
        const uint32_t taken = 8 - used < count ? 8 - used : count;
        bytes_.back() |= static_cast<uint8_t>((bits & ((1u << taken) - 1)) << used);
        bits >>= taken;
        count -= taken;
        bitCount_ += taken;
    }
    return *this;
}

std::vector<uint8_t> OpcodePacker::TakeWholeBytes(std::size_t multiple)
{
    const std::size_t whole = bytes_.size() - (bitCount_ % 8 != 0 ? 1 : 0);
    const std::size_t count = multiple > 1 ? whole - whole % multiple : whole;
    std::vector<uint8_t> taken(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
    return taken;
}

}  // namespace EmuTgtLinkSimulation
