// Execute packets of unit words after a condition-extension word: each unit,
// and each of a pair, takes its own field; the move spaces fall back on the
// word's own bits 20-23 where their field gives 0.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "opcode_table.h"

namespace {

using q8x::ExecutePacket;
using q8x::OpcodeTable;

struct UnitWord {
    const char* what;
    uint32_t word;
    int32_t unitNumber;
    // The condition after each of the packets' first words, in the order of
    // kFirstWords.
    int32_t conditions[3];
};

// Condition-extension word 1 with the fields M unit 1, M unit 2, C, P,
// N unit 1, N unit 2 (bits 28-31 down to 8-11).
constexpr uint32_t ConditionExtension1(uint32_t m1, uint32_t m2, uint32_t c, uint32_t p, uint32_t n1,
                                       uint32_t n2)
{
    return m1 << 28 | m2 << 24 | c << 20 | p << 16 | n1 << 12 | n2 << 8 | 0x5D;
}

// Each packet starts with one of these words; the unit words follow.
const uint32_t kFirstWords[] = {
    ConditionExtension1(2, 4, 6, 8, 10, 12),  // codes 1, 3, 5, 7, 9, 11
    ConditionExtension1(0, 0, 0, 8, 10, 12),  // C and M fields give 0
    0x0000001F,                               // a constant extension: no condition
};

// Every word but the last has bit 0 set, and carries 3 (code 2) in bits 20-23.
const UnitWord kUnitWords[] = {
    {"VADDB_VVV_C2S", 0x0030032F, 0, {5, 0, 0}},
    {"MV_DD_C2S_MV", 0x0130100F, 0, {5, 2, 2}},
    {"VSHFL2B_VV_C1S", 0x0030000F, 0, {5, 0, 0}},
    {"VADDB_VVV_M2S unit 1", 0x00300129, 1, {1, 0, 0}},
    {"VADDB_VVV_M2S unit 2", 0x0030012B, 2, {3, 0, 0}},
    {"MV_DD_M2S_MV unit 1", 0x01300809, 1, {1, 2, 2}},
    {"MVKU32_KD_M2S_MVK unit 2", 0x0130094B, 2, {3, 2, 2}},
    {"MVKU32_KD_M2S_MVKNC unit 1", 0x00300949, 1, {1, 0, 0}},
    {"VSEL_PVVV_M3SP unit 2", 0x0030027B, 2, {3, 0, 0}},
    {"VCCDOTP2HW_VVV_N2S unit 1", 0x00303009, 1, {9, 9, 0}},
    {"VCCDOTP2HW_VVV_N2S unit 2", 0x0030300B, 2, {11, 11, 0}},
    {"VFIR4HW_VWW_N2SE unit 1", 0x003028E9, 1, {9, 9, 0}},
    {"VMVDLY4_VV_N2S_MV unit 2", 0x0130212B, 2, {11, 11, 0}},
    {"NOT_PP_P1S", 0x0030001B, 0, {7, 7, 0}},
    {"AND_PPP_P2S", 0x0030021A, 0, {7, 7, 0}},
};

TEST(UnitConditions, CMNAndPUnitsReadTheirFieldsOfConditionExtension1)
{
    const uint32_t conditionMasks[] = {0x3F, 0x39, 0x01};
    OpcodeTable table;
    for (std::size_t packetIndex = 0; packetIndex < std::size(kFirstWords); ++packetIndex) {
        SCOPED_TRACE("packet " + std::to_string(packetIndex));
        std::vector<uint32_t> words = {kFirstWords[packetIndex]};
        for (const UnitWord& unitWord : kUnitWords) {
            words.push_back(unitWord.word);
        }
        ASSERT_EQ(words.size(), static_cast<std::size_t>(q8x::kMaxPacketWords));
        ExecutePacket packet;
        table.DecodeExecutePacket(0x2000, 0x100, words.data(), packet);
        ASSERT_EQ(packet.wordCount, 16u);
        EXPECT_EQ(packet.slots[0].kind, 0);
        for (std::size_t i = 0; i < std::size(kUnitWords); ++i) {
            const UnitWord& unitWord = kUnitWords[i];
            const q8x::InstructionEffect& slot = packet.slots[i + 1];
            EXPECT_EQ(slot.kind, 1) << unitWord.what;
            EXPECT_EQ(slot.condition, unitWord.conditions[packetIndex]) << unitWord.what;
            EXPECT_EQ(slot.unitNumber, unitWord.unitNumber) << unitWord.what;
        }
        EXPECT_EQ(packet.conditionMask, conditionMasks[packetIndex]);
    }
}

}  // namespace
