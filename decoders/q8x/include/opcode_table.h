// The vector-DSP opcode table: 75 opcode spaces and the memory-access table,
// built from the checked-in row tables when the object is constructed, the
// instruction-word classifier and decoder over them, and the effect handlers
// that turn a found word into its InstructionEffect.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "instruction_effect.h"
#include "opcode_records.h"
#include "opcode_spaces.h"

namespace q8x {

// Where the classifier sends an instruction word: the space that holds its
// key, one of the extension-word handlers (no lookup), or nowhere.
struct WordClass {
    enum class Kind { Found, ConstantExtension, ConditionExtension0, ConditionExtension1, Invalid };

    Kind kind = Kind::Invalid;
    int position = 0;  // Found: the opcode space holding the key
    int32_t key = 0;   // Found: the key cut out of the word
};

class OpcodeTable {
public:
    using DescriptorMap = std::map<int32_t, OpcodeDescriptor>;
    using MemoryAccessMap = std::map<int32_t, MemoryAccessInfo>;

    // Builds every row; fails only when memory runs out, and then leaves
    // nothing behind.
    OpcodeTable();

    OpcodeTable(const OpcodeTable&) = delete;
    OpcodeTable& operator=(const OpcodeTable&) = delete;

    // Keyed insert: the entry under `key`, added default-constructed when
    // absent. Assigning to it replaces a present row in place.
    // Positions 1-75 that hold a space; others throw std::out_of_range.
    OpcodeDescriptor& InsertDescriptor(int position, int32_t key);
    MemoryAccessInfo& InsertMemoryAccess(int32_t opId);

    // The entry whose key equals `key`, or the map's end.
    DescriptorMap::const_iterator FindDescriptor(int position, int32_t key) const;
    MemoryAccessMap::const_iterator FindMemoryAccess(int32_t opId) const;

    // Read-only view of one opcode space (positions 1-75; the empty positions
    // 25, 36 and 55 give an empty map), and of the memory-access table.
    const DescriptorMap& Space(int position) const;
    const MemoryAccessMap& MemoryAccessTable() const { return memoryAccess_; }

    // Which space (and key) decides `word`, by the classification rules:
    // the first rule whose test the word passes decides; its spaces are asked
    // in turn and a miss in the last one makes the word invalid.
    WordClass ClassifyWord(uint32_t word) const;

    // Decodes one word at program address `address` into `effect`: sets size
    // and word, then calls the handler of the space that holds the word's
    // key, or the extension-word handler. Throws std::runtime_error
    // "Invalid instruction encoding" for a word no space accepts.
    void DecodeInstruction(uint32_t word, InstructionEffect& effect, uint64_t address);

    // Decodes the execute packet at `packetAddress` from `words` (sixteen
    // words in program order) into `packet`, cleared first together with the
    // extension words. Stops after the first word with bit 0 clear; throws
    // std::runtime_error when the sixteenth word still has it set, and passes
    // the decoder's error on. Slots decoded before an error stay filled.
    void DecodeExecutePacket(uint64_t packetAddress, uint64_t imageLocation,
                             const uint32_t words[kMaxPacketWords], ExecutePacket& packet);

    // Sets the four extension words to 0, as at the start of every packet.
    void ClearExtensionWords();

    // Effect handlers: each writes kind, condition, cycles, target and
    // unitNumber of `effect` from the word and the extension words.
    void EffectRelativeBranchNc(uint32_t word, InstructionEffect& effect, uint64_t address);
    void EffectRelativeBranch(uint32_t word, InstructionEffect& effect, uint64_t address);
    void EffectOtherBranch(uint32_t word, InstructionEffect& effect);
    void EffectCUnit(uint32_t word, InstructionEffect& effect);
    void EffectCUnitMove(uint32_t word, InstructionEffect& effect);
    void EffectPUnit(uint32_t word, InstructionEffect& effect);
    void EffectLUnit(uint32_t word, InstructionEffect& effect);
    void EffectLUnitMove(uint32_t word, InstructionEffect& effect);
    void EffectSUnitOneSource(uint32_t word, InstructionEffect& effect);
    void EffectSUnitTwoSource(uint32_t word, InstructionEffect& effect);
    void EffectSUnit(uint32_t word, InstructionEffect& effect);
    void EffectSUnitMove(uint32_t word, InstructionEffect& effect);
    void EffectMUnit(uint32_t word, InstructionEffect& effect);
    void EffectMUnitMove(uint32_t word, InstructionEffect& effect);
    void EffectNUnit(uint32_t word, InstructionEffect& effect);
    void EffectLookupTable(uint32_t word, InstructionEffect& effect);
    void EffectStreamControl(uint32_t word, InstructionEffect& effect);
    void EffectStore(uint32_t word, InstructionEffect& effect);
    void EffectScalarStore(uint32_t word, InstructionEffect& effect);
    void EffectDUnitArithmetic(uint32_t word, InstructionEffect& effect);
    void EffectScalarLoad(uint32_t word, InstructionEffect& effect);
    void EffectVectorLoad(uint32_t word, InstructionEffect& effect);
    void EffectUnitless(uint32_t word, InstructionEffect& effect);
    void SetConditionExtension0(uint32_t word, InstructionEffect& effect);
    void SetConditionExtension1(uint32_t word, InstructionEffect& effect);
    void SetConstantExtension(uint32_t word, InstructionEffect& effect);

    // State carried from one word of a packet to the next: the last constant-
    // extension word (low five bits 23, and 31) and the last condition-
    // extension word (low seven bits 0x1D, and 0x5D) of the current packet.
    uint32_t constantExtension0 = 0;
    uint32_t constantExtension1 = 0;
    uint32_t conditionExtension0 = 0;
    uint32_t conditionExtension1 = 0;

private:
    // The generated filler: inserts every row of the row tables, in order.
    void Populate();

    DescriptorMap& MutableSpace(int position);

    MemoryAccessMap memoryAccess_;
    // Index 0 stands for position 1.
    std::array<DescriptorMap, kTablePositions - 1> spaces_;
};

}  // namespace q8x
