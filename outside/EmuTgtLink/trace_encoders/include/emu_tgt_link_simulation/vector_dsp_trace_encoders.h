// Vector-DSP trace as the core sends it: streams of 10-bit trace opcodes
// built sequence by sequence, and the packer that lays them into bytes. The
// simulation's vector-DSP trace unit emits with them; the tests, tools and
// benchmarks of the protocol decode write their streams with them.
//
// Headers and packets that carry bit fields are given as the target sends
// them, so that a stream reads like the protocol's tables; the builder lays
// out the packets: a field is a start packet and continue packets, multi-byte
// values go least significant byte first, and parts that are not given are
// not sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace EmuTgtLinkSimulation {

using Bytes = std::vector<uint8_t>;

// The low `count` bytes of `value`, least significant first.
Bytes LowBytes(uint64_t value, uint32_t count);

class OpcodeSequence {
public:
    // Opcodes as given.
    OpcodeSequence& Add(std::initializer_list<uint16_t> opcodes);
    OpcodeSequence& Add(const OpcodeSequence& sequence);
    OpcodeSequence& Idle(uint32_t count = 1);
    // Two idle opcodes, then 0x03F.
    OpcodeSequence& Alignment();

    // A field: a start packet with the first byte, continue packets with
    // the others.
    OpcodeSequence& Field(const Bytes& bytes);
    // Continue packets alone.
    OpcodeSequence& Continues(const Bytes& bytes);

    // ---- PC, branch and context --------------------------------------------
    // A start packet alone: eight branch decisions.
    OpcodeSequence& BranchBits(uint8_t bits);
    OpcodeSequence& BranchAddress(uint64_t address, uint32_t byteCount = 7);
    // Header 0x088-0x08F, P2, sync id, the PC's continue packets, the super
    // sync packet (a start packet) and the time stamp field.
    OpcodeSequence& PcSync(uint16_t header, uint8_t p2, uint8_t id, const Bytes& pc,
                           std::optional<uint8_t> superSync = std::nullopt, const Bytes& timeStamp = {});
    // 0x008, the event offset's continue packets, the handler address field.
    OpcodeSequence& PcException(const Bytes& eventOffset, const Bytes& handler);
    // Header 0x040-0x07F, the context id's four continue packets, VMID and
    // mode packets, then the PC or event offset field.
    OpcodeSequence& CpuAsic(uint16_t header, std::optional<uint32_t> contextId, std::optional<uint8_t> vmid,
                            std::optional<uint8_t> mode, const Bytes& pc = {});
    OpcodeSequence& PcGap();

    // ---- Timing -------------------------------------------------------------
    // A timing packet alone: eight timing bits.
    OpcodeSequence& TimingBits(uint8_t bits);
    // A timing packet with the first payload byte and its continue packets.
    OpcodeSequence& CompressedTiming(uint8_t first, const Bytes& continues);
    OpcodeSequence& TimingSync(uint8_t id);
    OpcodeSequence& TimingGap();

    // ---- Memory references ------------------------------------------------
    // Header 0x0A0-0x0BF, P2, then the data address, PC (or event offset)
    // and time stamp fields.
    OpcodeSequence& MemRefCommand(uint16_t header, uint8_t p2, const Bytes& dataAddress = {}, const Bytes& pc = {},
                                  const Bytes& timeStamp = {});
    // Header 0x090-0x09F, P2, the data's continue packets.
    OpcodeSequence& MemRefData(uint16_t header, uint8_t p2, const Bytes& data = {});
    // Header 0x0C0-0x0FF, the extension opcode (0x0C0-0x0FF), the data's
    // continue packets, then the data address, PC and time stamp fields.
    OpcodeSequence& MemRefDelivery(uint16_t header, std::optional<uint16_t> extension, const Bytes& data = {},
                                   const Bytes& dataAddress = {}, const Bytes& pc = {}, const Bytes& timeStamp = {});
    // 0x034 and the lost counts' continue packets.
    OpcodeSequence& MemRefGap(const Bytes& lost);
    OpcodeSequence& MemRefSync(uint8_t id);
    OpcodeSequence& PeriodicSync();
    // Header 0x084-0x087, the second header, then the template, starting
    // address and PC fields.
    OpcodeSequence& StreamingBuffer(uint16_t header, uint16_t secondHeader, const Bytes& engineTemplate,
                                    const Bytes& start, const Bytes& pc = {});

    // ---- Escapes --------------------------------------------------------------
    // 0x03C, the sequences inside, 0x03D.
    OpcodeSequence& EscapeWindow(const OpcodeSequence& inside);
    // The single-escape prefix 0x008.
    OpcodeSequence& SingleEscape();

    const std::vector<uint16_t>& Opcodes() const { return opcodes_; }

private:
    OpcodeSequence& Opcode(uint16_t opcode);

    std::vector<uint16_t> opcodes_;
};

// Packs 10-bit opcodes into trace bytes the way the vector DSP sends them:
// without gaps, least significant bit first.
class OpcodePacker {
public:
    // The opcode's low 10 bits.
    OpcodePacker& Add(uint16_t opcode);
    // The alignment sequence: two 0x000 opcodes, then 0x03F. The grid it
    // sets starts right after it.
    OpcodePacker& AddAlignment();
    // `count` (at most 64) bits of `bits`, bit 0 first: to set a stream off
    // the grid.
    OpcodePacker& AddBits(uint64_t bits, uint32_t count);

    // Every bit added since the packer began.
    uint64_t BitCount() const { return bitCount_; }
    // The bytes not yet taken; the last one filled up with zero bits.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Moves out the whole bytes not yet taken, cut to a multiple of
    // `multiple`; the rest, and a last byte still being filled, stay.
    std::vector<uint8_t> TakeWholeBytes(std::size_t multiple = 1);

private:
    std::vector<uint8_t> bytes_;
    uint64_t bitCount_ = 0;
};

}  // namespace EmuTgtLinkSimulation
