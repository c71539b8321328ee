// What one instruction word of the vector DSP does, and one decoded execute
// packet: the facts the trace decoder follows program flow by.
#pragma once

#include <cstdint>

namespace q8x {

// Values of InstructionEffect::kind.
namespace EffectKind {
constexpr int32_t Extension = 0;       // extension word, no effect of its own
constexpr int32_t Sequential = 1;      // no branch, memory access or stream operation
constexpr int32_t BranchIndirect = 2;  // branch whose target the word does not hold
constexpr int32_t BranchRelative = 3;  // relative branch; `target` holds the target
constexpr int32_t Store = 4;
constexpr int32_t Load = 5;
constexpr int32_t StreamOpen = 7;
constexpr int32_t StreamRestore = 8;
}  // namespace EffectKind

// The result for one instruction word. The effect handler writes kind,
// condition, cycles, target and unitNumber; the decoder size and word; the
// packet walker address and imageAddress.
struct InstructionEffect {
    int32_t kind = 0;
    uint64_t address = 0;       // program address of the word
    uint64_t imageAddress = 0;  // where the image reader found the packet, plus the word's offset
    uint32_t size = 0;          // always 4
    uint64_t word = 0;          // the instruction word, zero-extended
    int32_t condition = 0;      // 0 unconditional, 1-12 a register's pair, 13 no register
    uint32_t cycles = 0;        // cycles the word holds its packet
    uint64_t target = 0;        // target of a relative branch, else 0
    int32_t unitNumber = 0;     // 1 or 2 for a unit of a pair, else 0
};

constexpr int kMaxPacketWords = 16;

// One decoded execute packet; the caller owns it, the walker fills it.
struct ExecutePacket {
    uint64_t startAddress = 0;   // program address of the first word
    uint64_t endAddress = 0;     // program address just after the last word
    uint32_t maxCycles = 0;      // largest `cycles` of the words, unsigned
    uint32_t conditionMask = 0;  // bit r set when a word is predicated on condition register r
    uint32_t wordCount = 0;      // 1-16
    InstructionEffect slots[kMaxPacketWords];  // slot i for word i; the rest stay cleared
};

}  // namespace q8x
