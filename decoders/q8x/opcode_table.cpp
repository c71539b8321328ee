// The opcode table object: its maps, its keyed insert and find, and the
// instruction and packet decoders over the classifier and the handlers.
#include "opcode_table.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace q8x {

namespace {

// Every handler called the same way from the table below.
using SpaceHandler = void (*)(OpcodeTable& table, uint32_t word, InstructionEffect& effect,
                              uint64_t address);

// The handler is a template argument, so each instantiation is a plain function that fits
// SpaceHandler. This form drops the address, for handlers that do not take one.
template <void (OpcodeTable::*Handler)(uint32_t, InstructionEffect&)>
void Call(OpcodeTable& table, uint32_t word, InstructionEffect& effect, uint64_t)
{
    (table.*Handler)(word, effect);
}

template <void (OpcodeTable::*Handler)(uint32_t, InstructionEffect&, uint64_t)>
void CallWithAddress(OpcodeTable& table, uint32_t word, InstructionEffect& effect, uint64_t address)
{
    (table.*Handler)(word, effect, address);
}

struct HandlerOfSpaces {
    SpaceHandler handler;
    // Eleven names is the length of the longest row, the stores; shorter rows leave empty views at
    // the end, which both loops below skip. A longer row needs a larger array.
    std::string_view spaces[11];
};

// Which handler turns a word found in each space into its effect.
constexpr HandlerOfSpaces kHandlers[] = {
    {CallWithAddress<&OpcodeTable::EffectRelativeBranchNc>, {"BRKNC"}},
    {CallWithAddress<&OpcodeTable::EffectRelativeBranch>, {"BRK"}},
    {Call<&OpcodeTable::EffectOtherBranch>, {"BRO"}},
    {Call<&OpcodeTable::EffectCUnit>,
     {"C1S", "C1S_E", "C2S", "C2S_E", "C3SP", "C3SP_E", "C2SM", "C1SM", "C2SDUP"}},
    {Call<&OpcodeTable::EffectCUnitMove>, {"C2S_MV"}},
    {Call<&OpcodeTable::EffectPUnit>, {"P1S", "P2S"}},
    {Call<&OpcodeTable::EffectLUnit>,
     {"L1S", "L1S_E", "L2S", "L2S_E", "L3SP", "L3SP_E", "L2S_MVKNC", "L2S_MVKNC_S64"}},
    {Call<&OpcodeTable::EffectLUnitMove>, {"L2S_MV", "L2S_MVK"}},
    {Call<&OpcodeTable::EffectSUnitOneSource>, {"S1S"}},
    {Call<&OpcodeTable::EffectSUnitTwoSource>, {"S2S"}},
    {Call<&OpcodeTable::EffectSUnit>, {"S1S_E", "S2S_E", "S3SP", "S3SP_E", "S2S_MVKNC", "S2S_MVKNC_S64"}},
    {Call<&OpcodeTable::EffectSUnitMove>, {"S2S_MV", "S2S_MVK"}},
    {Call<&OpcodeTable::EffectMUnit>, {"M1S", "M2S", "M2S_E", "M3SP", "M3SP_E", "M2S_MVKNC"}},
    {Call<&OpcodeTable::EffectMUnitMove>, {"M2S_MV", "M2S_MVK"}},
    {Call<&OpcodeTable::EffectNUnit>, {"N2S", "N2SE", "N2S_MV"}},
    {Call<&OpcodeTable::EffectLookupTable>, {"LUT"}},
    {Call<&OpcodeTable::EffectStreamControl>, {"SE"}},
    {Call<&OpcodeTable::EffectStore>,
     {"STPRED", "ST2S", "ST2S_P", "ST2SE", "ST2SE_P", "ST2SPCK", "ST2SPCK_P", "ST2S_K0", "ST2S_S27",
      "ST2SS_K0", "ST2SS_S27"}},
    {Call<&OpcodeTable::EffectScalarStore>, {"ST2SS"}},
    {Call<&OpcodeTable::EffectDUnitArithmetic>, {"D2SSA_MV", "D2SSA", "D2SSA_E", "D2SSA_ADDKPC"}},
    {Call<&OpcodeTable::EffectScalarLoad>, {"D2SS"}},
    {Call<&OpcodeTable::EffectVectorLoad>, {"D2S", "D2SE", "D2SDUP", "D2SUNPK"}},
    {Call<&OpcodeTable::EffectUnitless>, {"UNL"}},
};

// The same, indexed by position; null where no word is ever found.
constexpr std::array<SpaceHandler, kTablePositions> HandlersByPosition()
{
    std::array<SpaceHandler, kTablePositions> byPosition{};
    for (const HandlerOfSpaces& entry : kHandlers) {
        for (const std::string_view& space : entry.spaces) {
            if (!space.empty()) {
                // A space named in two rows would silently keep the later handler here;
                // EverySpaceHandled counts the names to rule that out. Positions that no row names
                // stay null.
                byPosition[SpacePosition(space)] = entry.handler;
            }
        }
    }
    return byPosition;
}

constexpr std::array<SpaceHandler, kTablePositions> kHandlerAtPosition = HandlersByPosition();

// Every space has exactly one handler but the extension-word spaces, which
// are never asked. (Counted by name: comparing function addresses is no
// constant expression under the sanitizers.)
constexpr bool EverySpaceHandled()
{
    std::array<int, kTablePositions> handlers{};
    for (const HandlerOfSpaces& entry : kHandlers) {
        for (const std::string_view& space : entry.spaces) {
            if (!space.empty()) {
                ++handlers[SpacePosition(space)];
            }
        }
    }
    // Position 0 is no space, so the check starts at 1. A space named twice counts 2, one left out
    // counts 0, and a name that is never asked counts 1 where 0 is due; each of these stops the
    // build.
    for (int position = 1; position < kTablePositions; ++position) {
        const bool asked = IsOpcodeSpace(position) && position != SpacePosition("CSTX") &&
                           position != SpacePosition("CREGZ");
        if (handlers[position] != (asked ? 1 : 0)) {
            return false;
        }
    }
    return true;
}
static_assert(EverySpaceHandled(), "each asked opcode space has exactly its handler");

void CheckSpacePosition(int position)
{
    // Position 0 has to be refused, as the callers subtract 1 to index spaces_ and would reach
    // element -1.
    if (position < 1 || position >= kTablePositions) {
        throw std::out_of_range("no opcode space at position " + std::to_string(position));
    }
}

}  // namespace

OpcodeTable::OpcodeTable()
{
    Populate();
}

OpcodeTable::DescriptorMap& OpcodeTable::MutableSpace(int position)
{
    CheckSpacePosition(position);
    return spaces_[position - 1];
}

const OpcodeTable::DescriptorMap& OpcodeTable::Space(int position) const
{
    CheckSpacePosition(position);
    return spaces_[position - 1];
}

// Stricter than MutableSpace: a position within range that is no opcode space is refused too. A
// key already present yields its existing row untouched, so inserting twice neither fails nor
// resets it.
OpcodeDescriptor& OpcodeTable::InsertDescriptor(int position, int32_t key)
{
    if (!IsOpcodeSpace(position)) {
        throw std::out_of_range("no opcode space at position " + std::to_string(position));
    }
    return MutableSpace(position).try_emplace(key).first->second;
}

MemoryAccessInfo& OpcodeTable::InsertMemoryAccess(int32_t opId)
{
    return memoryAccess_.try_emplace(opId).first->second;
}

// An absent key gives the end iterator of Space(position), which the caller has to compare with; a
// position out of range throws instead.
OpcodeTable::DescriptorMap::const_iterator OpcodeTable::FindDescriptor(int position, int32_t key) const
{
    return Space(position).find(key);
}

OpcodeTable::MemoryAccessMap::const_iterator OpcodeTable::FindMemoryAccess(int32_t opId) const
{
    return memoryAccess_.find(opId);
}

// Extension values live in the table, so without this clearing one packet's values would still be
// there when the next is decoded.
void OpcodeTable::ClearExtensionWords()
{
    constantExtension0 = 0;
    constantExtension1 = 0;
    conditionExtension0 = 0;
    conditionExtension1 = 0;
}

// Size and word are set before classification, so they hold even when the word proves invalid and
// this throws. The rest of effect and the extension fields are not reset here; DecodeExecutePacket
// does that once per packet.
void OpcodeTable::DecodeInstruction(uint32_t word, InstructionEffect& effect, uint64_t address)
{
    effect.size = 4;
    effect.word = word;
    const WordClass found = ClassifyWord(word);
    switch (found.kind) {
    case WordClass::Kind::Found:
        // Called without a null check, which relies on ClassifyWord reporting Found only for
        // positions that have a handler.
        kHandlerAtPosition[found.position](*this, word, effect, address);
        return;
    case WordClass::Kind::ConstantExtension:
        SetConstantExtension(word, effect);
        return;
    case WordClass::Kind::ConditionExtension0:
        SetConditionExtension0(word, effect);
        return;
    case WordClass::Kind::ConditionExtension1:
        SetConditionExtension1(word, effect);
        return;
    case WordClass::Kind::Invalid:
        break;
    }
    throw std::runtime_error("Invalid instruction encoding");
}

// Decodes words in order until one has bit 0 clear. For a packet at 0x1000 whose first two words
// have bit 0 set and whose third has it clear, wordCount is 3 and endAddress 0x100C, just past the
// last word. Extension words take a slot and count like the others. An invalid word throws out of
// the loop, before start, end and count are filled in.
void OpcodeTable::DecodeExecutePacket(uint64_t packetAddress, uint64_t imageLocation,
                                      const uint32_t words[kMaxPacketWords], ExecutePacket& packet)
{
    ClearExtensionWords();
    packet = ExecutePacket{};
    for (uint32_t index = 0;; ++index) {
        const uint64_t offset = uint64_t{4} * index;
        InstructionEffect& slot = packet.slots[index];
        DecodeInstruction(words[index], slot, packetAddress + offset);
        slot.address = packetAddress + offset;
        slot.imageAddress = imageLocation + offset;
        // An IDLE's cycles of all ones dominates: the packet holds until woken.
        packet.maxCycles = std::max(packet.maxCycles, slot.cycles);
        // Conditions 1 to 12 pair up, two to a mask bit: 1 and 2 set bit 0, 3 and 4 bit 1, 11 and
        // 12 bit 5. Values outside that range, 0 included, leave the mask alone.
        if (slot.condition >= 1 && slot.condition <= 12) {
            packet.conditionMask |= 1u << ((slot.condition - 1) / 2);
        }
        // Bit 0 set: the next word issues in the same packet.
        if ((words[index] & 1) == 0) {
            packet.startAddress = packetAddress;
            packet.wordCount = index + 1;
            packet.endAddress = packetAddress + offset + 4;
            return;
        }
        // The last allowed word still has bit 0 set, so stop before the loop reads beyond the
        // words array.
        if (index + 1 == kMaxPacketWords) {
            throw std::runtime_error("Too many instrucitons in execute packet");
        }
    }
}

}  // namespace q8x
