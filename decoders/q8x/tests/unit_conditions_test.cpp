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

constexpr uint32_t kConstantExtension = 0x0000001F;  // no condition field

// A condition-extension word with its six fields, bits 28-31 down to 8-11.
constexpr uint32_t ConditionExtension(uint32_t lowBits, uint32_t field28, uint32_t field24, uint32_t field20,
                                      uint32_t field16, uint32_t field12, uint32_t field8)
{
    return field28 << 28 | field24 << 24 | field20 << 20 | field16 << 16 | field12 << 12 | field8 << 8 | lowBits;
}

struct UnitWord {
    const char* what;
    uint32_t word;
    int32_t unitNumber;
    int32_t conditions[3];  // after each of the three first words of a case
};

// Decodes one packet per first word, the unit words after it, and checks each
// word's condition and unit and the packet's condition mask.
template <std::size_t N>
void ExpectConditions(const uint32_t (&firstWords)[3], const UnitWord (&unitWords)[N],
                      const uint32_t (&conditionMasks)[3])
{
    static_assert(N < q8x::kMaxPacketWords, "the unit words fit a packet after the first word");
    OpcodeTable table;
    for (std::size_t packetIndex = 0; packetIndex < 3; ++packetIndex) {
        SCOPED_TRACE("packet " + std::to_string(packetIndex));
        std::vector<uint32_t> words = {firstWords[packetIndex]};
        for (const UnitWord& unitWord : unitWords) {
            words.push_back(unitWord.word);
        }
        words.resize(q8x::kMaxPacketWords, 0);
        ExecutePacket packet;
        table.DecodeExecutePacket(0x2000, 0x100, words.data(), packet);
        ASSERT_EQ(packet.wordCount, N + 1);
        EXPECT_EQ(packet.slots[0].kind, 0);
        for (std::size_t i = 0; i < N; ++i) {
            const UnitWord& unitWord = unitWords[i];
            const q8x::InstructionEffect& slot = packet.slots[i + 1];
            EXPECT_EQ(slot.kind, 1) << unitWord.what;
            EXPECT_EQ(slot.condition, unitWord.conditions[packetIndex]) << unitWord.what;
            EXPECT_EQ(slot.unitNumber, unitWord.unitNumber) << unitWord.what;
        }
        EXPECT_EQ(packet.conditionMask, conditionMasks[packetIndex]);
    }
}

// Condition-extension word 1: M unit 1, M unit 2, C, P, N unit 1, N unit 2.
TEST(UnitConditions, CMNAndPUnitsReadTheirFieldsOfConditionExtension1)
{
    const uint32_t firstWords[] = {
        ConditionExtension(0x5D, 2, 4, 6, 8, 10, 12),  // codes 1, 3, 5, 7, 9, 11
        ConditionExtension(0x5D, 0, 0, 0, 8, 10, 12),  // C and M fields give 0
        kConstantExtension,
    };
    // Every word but the last has bit 0 set, and carries 3 (code 2) in bits 20-23.
    const UnitWord unitWords[] = {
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
    ExpectConditions(firstWords, unitWords, {0x3F, 0x39, 0x01});
}

// Condition-extension word 0: L unit 1, L unit 2, S unit 1, S unit 2,
// D unit 1, D unit 2; the lookup table reads the D fields.
TEST(UnitConditions, LUnitsAndTheLookupTableReadTheirFieldsOfConditionExtension0)
{
    const uint32_t firstWords[] = {
        ConditionExtension(0x1D, 2, 4, 6, 8, 10, 12),  // codes 1, 3, 5, 7, 9, 11
        ConditionExtension(0x1D, 0, 0, 6, 8, 10, 12),  // the L fields give 0
        kConstantExtension,
    };
    const UnitWord unitWords[] = {
        {"VSWAPB_VV_L1S unit 1", 0x00300021, 1, {1, 0, 0}},
        {"VSWAPB_VV_L1S unit 2", 0x00300023, 2, {3, 0, 0}},
        {"VADDB_VVV_L2S unit 1", 0x00300121, 1, {1, 0, 0}},
        {"VADDB_VVV_L2S unit 2", 0x00300123, 2, {3, 0, 0}},
        {"VSADDB_VKV_L2S_E unit 1", 0x00300221, 1, {1, 0, 0}},
        {"VSEL_PVVV_L3SP unit 2", 0x0030023B, 2, {3, 0, 0}},
        {"MV_DD_L2S_MV unit 1", 0x01300801, 1, {1, 2, 2}},
        {"MVKU32_KD_L2S_MVK unit 2", 0x01301843, 2, {3, 2, 2}},
        {"MVKU32_KD_L2S_MVKNC unit 1", 0x00301841, 1, {1, 0, 0}},
        {"VMVK64_KV_L2S_MVKNC_S64 unit 2", 0x023018E3, 2, {3, 0, 0}},
        {"LUTRD_VCV_LUT unit 1", 0x00300811, 1, {9, 9, 0}},
        {"LUTINIT_DCV_LUT unit 2", 0x00300892, 2, {11, 11, 0}},
    };
    ExpectConditions(firstWords, unitWords, {0x33, 0x31, 0x01});
}

// Condition-extension word 0 again: the S units read their fields, the
// moves of S2S_MV and S2S_MVK fall back on bits 20-23, and the stream-control
// words read the D fields.
TEST(UnitConditions, SUnitsAndStreamControlReadTheirFieldsOfConditionExtension0)
{
    const uint32_t firstWords[] = {
        ConditionExtension(0x1D, 2, 4, 6, 8, 10, 12),  // codes 1, 3, 5, 7, 9, 11
        ConditionExtension(0x1D, 2, 4, 0, 0, 10, 12),  // the S fields give 0
        kConstantExtension,
    };
    const UnitWord unitWords[] = {
        {"VSWAPB_VV_S1S unit 1", 0x00300025, 1, {5, 0, 0}},
        {"VSWAPB_VV_S1S unit 2", 0x00300027, 2, {7, 0, 0}},
        {"VDUPB_KV_S1S_E unit 1", 0x00100025, 1, {5, 0, 0}},
        {"VADDB_VVV_S2S unit 1", 0x00300125, 1, {5, 0, 0}},
        {"VADDB_VVV_S2S unit 2", 0x00300127, 2, {7, 0, 0}},
        {"VSADDB_VKV_S2S_E unit 2", 0x00300227, 2, {7, 0, 0}},
        {"VSEL_PVVV_S3SP unit 2", 0x0030025B, 2, {7, 0, 0}},
        {"VSEL_PVKV_S3SP_E unit 1", 0x00300659, 1, {5, 0, 0}},
        {"MV_DD_S2S_MV unit 1", 0x01300805, 1, {5, 2, 2}},
        {"MVKU32_KD_S2S_MVK unit 2", 0x01301847, 2, {7, 2, 2}},
        {"MVKU32_KD_S2S_MVKNC unit 1", 0x00301845, 1, {5, 0, 0}},
        {"VMVK64_KV_S2S_MVKNC_S64 unit 2", 0x023018E7, 2, {7, 0, 0}},
        {"SEBRK_KK_SE unit 1", 0x02300411, 1, {9, 9, 0}},
        {"SECLOSE_K_SE unit 2, bit 0 clear", 0x02300472, 2, {11, 11, 0}},
    };
    ExpectConditions(firstWords, unitWords, {0x3C, 0x31, 0x01});
}

}  // namespace
