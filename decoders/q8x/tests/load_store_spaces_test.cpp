// Words of the load, store and unit-less spaces against the rows they find.
#include <gtest/gtest.h>

#include <string>

#include "decode_test_support.h"
#include "opcode_table.h"

namespace {

// Each load word carries its key in bits 5-11: 0x0200040C shifted right by 5 leaves 32 in those
// seven bits, and 0x020003AC leaves 29. Bits 1-4 pick the unit, 6 for unit 1 and 10 for unit 2. A
// miss is expected as "invalid" with zero in the four numbers after it, so the gap cases also show
// that nothing of a failed lookup leaks into the outcome.
TEST(LoadSpaces, WordsFindTheirRows)
{
    // The last three columns begin with the condition and end with the unit. For D2SS a 0 in bits
    // 10-11 gives condition 1 and a 3 gives none. The D2SSA words at the end use another layout,
    // with the key in bits 7-13 and the unit in bit 6: 0x303C gives key 96, and 0x307C differs
    // only in bit 6.
    const q8xtesting::SpaceCase cases[] = {
        {"bits 1-4 6, bits 10-11 1, key 32", 0x0200040C, "VLD8B_MD_D2S", 5, 0, 1, 1},
        {"the same with bits 1-4 10", 0x02000414, "VLD8B_MD_D2S", 5, 0, 1, 2},
        {"D2SE key 29", 0x020003AC, "VLDHSWAPB_MV_D2SE", 5, 0, 1, 1},
        {"D2SE key 28", 0x0200038C, "invalid", 0, 0, 0, 0},
        {"D2SUNPK key 96", 0x02000C0C, "VLDEBUNPKW_MV_D2SUNPK", 5, 0, 1, 1},
        {"D2SUNPK key 127", 0x02000FEC, "VLDDUP8G4H_MV_D2SUNPK", 5, 0, 1, 1},
        {"D2SDUP gap, key 79", 0x020009EC, "invalid", 0, 0, 0, 0},
        {"D2SDUP gap, key 85", 0x02000AAC, "invalid", 0, 0, 0, 0},
        {"D2SDUP key 84", 0x02000A8C, "VLDDUP64B_MV_D2SDUP", 5, 0, 1, 1},
        {"D2S gap, key 48", 0x0200060C, "invalid", 0, 0, 0, 0},
        {"D2S gap, key 63", 0x020007EC, "invalid", 0, 0, 0, 0},
        {"0x10C: scalar load, condition from bits 10-11", 0x0000010C, "LDB_MR_D2SS", 5, 1, 1, 1},
        {"0x114: the same for unit 2", 0x00000114, "LDB_MR_D2SS", 5, 1, 1, 2},
        {"0xD0C: bits 10-11 3 change no key", 0x00000D0C, "LDB_MR_D2SS", 5, 0, 1, 1},
        {"0x303C: found in the fourth D2SSA space", 0x0000303C, "ADDKPC_KD_D2SSA_ADDKPC", 1, 0, 1, 1},
        {"0x307C: the same for unit 2", 0x0000307C, "ADDKPC_KD_D2SSA_ADDKPC", 1, 0, 1, 2},
        {"0x3FBC: key 127", 0x00003FBC, "MV_DD_D2SSA_MV", 1, 0, 1, 1},
        {"0x3C: key 0 after four lookups", 0x0000003C, "invalid", 0, 0, 0, 0},
    };
    q8xtesting::ExpectOutcomes(std::begin(cases), std::end(cases));
}

// The store spaces of one rule share keys and are asked in turn, so the first
// space holding a key takes every word with it: ST2SS_K0 takes keys 2 and 3
// (never STW_RM_ST2SS, STD_DM_ST2SS, nor their condition fallback), the "_P"
// spaces take every key of their twins, and ST2SS_S27, STPRED, ST2S_S27 and
// ST2S are never found.
TEST(StoreAndUnitlessSpaces, WordsFindTheirRows)
{
    // Unit-less words hold their key from bit 14 up, so 0x0004484E gives 17; the NOP count is bits
    // 20-25 plus one, so 63 gives 64. Scalar stores use bits 5-7, which is why 0x50 and 0x150 are
    // both key 2. Rule 4 uses bits 5-9, and rule 5 adds 128 to bits 5-11: 0x02000C50 holds 98
    // there and gives 226.
    const q8xtesting::SpaceCase cases[] = {
        {"0x84E: NOP of 1 cycle", 0x0000084E, "NOP_K_UNL", 1, 0, 1, 0},
        {"NOP with bits 20-25 all set", 0x03F0084E, "NOP_K_UNL", 1, 0, 64, 0},
        {"IDLE", 0x0000484E, "IDLE__UNL", 1, 0, 0xFFFFFFFFu, 0},
        {"key 17", 0x0004484E, "MFENCEST_K_UNL", 1, 0, 1, 0},
        {"key 11", 0x0002C84E, "invalid", 0, 0, 0, 0},
        {"0x10: scalar store, condition from bits 8-9", 0x00000010, "STB_RM_ST2SS", 4, 1, 1, 1},
        {"0x12: the same for unit 2", 0x00000012, "STB_RM_ST2SS", 4, 1, 1, 2},
        {"0x50: key 2 is taken by ST2SS_K0", 0x00000050, "ST0KW_KM_ST2SS_K0", 4, 0, 1, 1},
        {"0x150: ST2SS_K0 has no condition fallback", 0x00000150, "ST0KW_KM_ST2SS_K0", 4, 0, 1, 1},
        {"0x70: key 3 is taken by ST2SS_K0", 0x00000070, "ST0KD_KM_ST2SS_K0", 4, 0, 1, 1},
        {"0x90: key 4", 0x00000090, "invalid", 0, 0, 0, 0},
        {"0xB0: key 5", 0x000000B0, "STHSWAPB_RM_ST2SS", 4, 1, 1, 1},
        {"rule 3 key 0", 0x02000010, "VSTP2B_PRM_ST2SE_P", 4, 0, 1, 1},
        {"rule 3 key 3", 0x02000070, "invalid", 0, 0, 0, 0},
        {"rule 4 key 0", 0x02000812, "VSTPWPACKB_PWM_ST2SPCK_P", 4, 0, 1, 2},
        {"rule 4 key 16", 0x02000A10, "VSTPWSVPACKB_PVM_ST2SPCK_P", 4, 0, 1, 1},
        {"rule 4 key 1", 0x02000830, "invalid", 0, 0, 0, 0},
        {"rule 5 key 224", 0x02000C10, "VSTP8B_PDM_ST2S_P", 4, 0, 1, 1},
        {"rule 5 key 226", 0x02000C50, "VST0K2W_KM_ST2S_K0", 4, 0, 1, 1},
        {"rule 5 key 239", 0x02000DF0, "VSTP8D_PVM_ST2S_P", 4, 0, 1, 1},
        {"rule 5 key 240", 0x02000E10, "invalid", 0, 0, 0, 0},
    };
    q8xtesting::ExpectOutcomes(std::begin(cases), std::end(cases));
}

TEST(StoreAndUnitlessSpaces, BitsTenToElevenTwoWithBit25ClearAreNoStore)
{
    const q8x::OpcodeTable table;
    // 0x810 has bit 11 set and bit 10 clear, on top of the 0x10 that the scalar store words share.
    const q8x::WordClass found = table.ClassifyWord(0x00000810);
    // Two answers pass, no row at all or a row of the LUT space; a row of any store space fails.
    EXPECT_TRUE(found.kind == q8x::WordClass::Kind::Invalid || found.position == q8x::SpacePosition("LUT"));
}

}  // namespace
