// The C-unit spaces: words against the rows they find, and the rules their
// rows' columns follow.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "decode_test_support.h"
#include "opcode_table.h"
#include "space_rows.h"

namespace {

using q8x::OpcodeTable;
using q8x::SpacePosition;

// Both tests that walk whole spaces loop over this list, so a new C-unit space has to be added
// here to be covered by them.
const char* const kCUnitSpaces[] = {"C1S",  "C1S_E", "C2S",  "C2S_E",  "C3SP",
                                    "C3SP_E", "C2SM", "C1SM", "C2S_MV", "C2SDUP"};

// C-unit words have no unit pair (unit 0) and, decoded alone, no condition
// but the one a move takes from its bits 20-23.
TEST(CUnitSpaces, WordsFindTheirRows)
{
    // Each key is built from the word's bits. C1S takes bits 20-25 times 8 plus bits 5-7, so
    // 0x027000AE gives 39 * 8 + 5 = 317. C2S and C2S_MV take bits 5-13, so 0x3B2E gives 473. C2SM
    // takes bits 11-13 times 8 plus bits 7-9, so 0x3F0E gives 7 * 8 + 6 = 62. A miss in one space
    // leads to the next of the same rule: key 17 of 0x22E has no C2S row but has one in C2S_E. A
    // miss in the last makes the word invalid.
    const q8xtesting::SpaceCase cases[] = {
        {"C1S key 0", 0x0000000E, "invalid", 0, 0, 0, 0},
        {"C1S key 24", 0x0030000E, "VSHFL2B_VV_C1S", 1, 0, 1, 0},
        {"C1S key 24 with bit 16", 0x0031000E, "VSHFL2B_VV_C1S", 1, 0, 1, 0},
        {"C1S key 317, the highest", 0x027000AE, "VINTHP_VV_C1S", 1, 0, 1, 0},
        {"key 72 misses C1S, found in C1S_E", 0x0090000E, "VDUPB_KV_C1S_E", 1, 0, 1, 0},
        {"0x32E: C2S key 25", 0x0000032E, "VADDB_VVV_C2S", 1, 0, 1, 0},
        {"0x22E: key 17 misses C2S, found in C2S_E", 0x0000022E, "VADDB_VKV_C2S_E", 1, 0, 1, 0},
        {"0x3B2E: key 473, the highest", 0x00003B2E, "VHADDUEO8W4D_VVV_C2S", 1, 0, 1, 0},
        {"C2S_MV key 128, bits 24-25 01b", 0x0100100E, "MV_DD_C2S_MV", 1, 0, 1, 0},
        {"the same with bit 0 set", 0x0100100F, "MV_DD_C2S_MV", 1, 0, 1, 0},
        {"C2S_MV key 129", 0x0100102E, "VMV_VV_C2S_MV", 1, 0, 1, 0},
        {"C2S_MV takes bits 20-23", 0x0130100E, "MV_DD_C2S_MV", 1, 2, 1, 0},
        {"key 128, bits 24-25 00b: C2S", 0x0000100E, "invalid", 0, 0, 0, 0},
        {"key 128, bits 24-25 10b: C2S", 0x0200100E, "invalid", 0, 0, 0, 0},
        {"key 128, bits 24-25 11b: C2S", 0x0300100E, "invalid", 0, 0, 0, 0},
        {"C2S_MV key 130", 0x0100104E, "invalid", 0, 0, 0, 0},
        {"C2SDUP key 0", 0x0000080E, "VDUP2B_VV_C2SDUP", 1, 0, 1, 0},
        {"C2SDUP key 0 with bit 25", 0x0200080E, "VDUP2B_VV_C2SDUP", 1, 0, 1, 0},
        {"C2SDUP key 16", 0x0100080E, "VDUP32B_VV_C2SDUP", 1, 0, 1, 0},
        {"C2SDUP key 16 with bit 25", 0x0300080E, "VDUP32B_VV_C2SDUP", 1, 0, 1, 0},
        {"C2SDUP key 11", 0x00B0080E, "invalid", 0, 0, 0, 0},
        {"0x84E: unit-less, no C word", 0x0000084E, "NOP_K_UNL", 1, 0, 1, 0},
        {"C1SM key 0", 0x00003D8E, "VPERM_YVV_C1SM", 1, 0, 1, 0},
        {"C1SM key 1", 0x00103D8E, "invalid", 0, 0, 0, 0},
        {"0x40E: C2SM key 0", 0x0000040E, "VCDOTPM2OPN16B32H_YVVV_C2SM", 1, 0, 1, 0},
        {"0x3F0E: C2SM key 62", 0x00003F0E, "VPERMLH_YVVV_C2SM", 1, 0, 1, 0},
        {"C2SM key 1", 0x0000048E, "invalid", 0, 0, 0, 0},
        {"0x298: C3SP", 0x00000298, "VSEL_PVVV_C3SP", 1, 0, 1, 0},
        {"0x29A: C3SP whatever bit 1", 0x0000029A, "VSEL_PVVV_C3SP", 1, 0, 1, 0},
        {"0x698: bit 10 misses C3SP, found in C3SP_E", 0x00000698, "VSEL_PVKV_C3SP_E", 1, 0, 1, 0},
        {"C3SP_E with every other bit set", 0xFFFFFE9B, "VSEL_PVKV_C3SP_E", 1, 0, 1, 0},
    };
    // Key 128 belongs to C2S_MV only with bits 24-25 at 01b. With the three other values the word
    // is asked in C2S and C2S_E, which have no row 128, hence the invalid outcomes. 0x84E has the
    // C-unit value in bits 1-4 too, but goes to the unit-less space rather than being looked up
    // under C2S key 66.
    q8xtesting::ExpectOutcomes(std::begin(cases), std::end(cases));
}

// The C-unit rules but the select rule need bit 1 set: their words with bit 1
// clear are asked in no C-unit space.
TEST(CUnitSpaces, WordsWithBit1ClearAreAskedInNoCUnitSpace)
{
    const OpcodeTable table;
    // Words of the test above with bit 1 cleared, such as 0x0030000E turned into 0x0030000C. Bits
    // 1-4 then read 6 instead of 7, which is a pattern of the loads, so a word may still be found,
    // only elsewhere.
    for (const uint32_t word : {0x0030000Cu, 0x0000080Cu, 0x00003D8Cu, 0x0000040Cu, 0x0100100Cu, 0x0000032Cu}) {
        const q8x::WordClass found = table.ClassifyWord(word);
        // Invalid is an accepted outcome too; position names a space only for a Found word.
        if (found.kind == q8x::WordClass::Kind::Found) {
            const std::string space(q8x::kSpaceAtPosition[found.position]);
            EXPECT_NE(space[0], 'C') << std::hex << word << " found in " << space;
        }
    }
}

// The operand format and access of a row follow from its space and operand
// kinds; the table gives how many rows have each, and names them where few do.
TEST(CUnitSpaces, KindsGiveFormatAndAccess)
{
    // One group of rows: those of a space that share their operand kinds, with the format and
    // access all of them must have.
    struct KindsRow {
        const char* space;
        const char* kinds;
        const char* format;
        const char* access;
        std::size_t rows;
        const char* names;  // comma-separated, or null
    };
    const KindsRow kinds[] = {
        {"C1S", "vv", "D_xv_v", "rw", 94, nullptr},
        {"C1S", "vd", "D_xv_d", "rw", 11, nullptr},
        {"C1S", "rv", "D_xr_v", "rw", 3, "VDUPB_RV_C1S,VDUPH_RV_C1S,VDUPW_RV_C1S"},
        {"C1S", "vr", "D_xv_r", "rw", 3, "VHXOR64B1B_VR_C1S,VHXOR32H1H_VR_C1S,VHXOR16W1W_VR_C1S"},
        {"C1S", "dv", "D_xd_v", "rw", 1, "VDUPD_DV_C1S"},
        {"C1S", "fv", "D_f_v", "rw", 1, "MVC_FV_C1S"},
        {"C1S", "yy", "D_y_y", "rw", 1, "MVC_YY_C1S"},
        {"C1S", "vf", "D_xv_f", "rw", 1, "MVC_VF_C1S"},
        {"C1S", "vy", "D_xv_y", "rw", 1, "MVC_VY_C1S"},
        {"C1S", "yv", "D_y_v", "rw", 1, "MVC_YV_C1S"},
        {"C1S_E", "kv", "D_s5e32_v", "rw", 3, nullptr},
        {"C2S", "vvv", "X_xv_v_v", "rrw", 72, nullptr},
        {"C2S", "vrv", "X_xv_r_v", "rrw", 10, nullptr},
        {"C2S", "rrr", "X_xr_r_r", "rrw", 9, nullptr},
        {"C2S", "vrd", "X_xv_r_d", "rrw", 7, nullptr},
        {"C2S", "vkd", "X_xv_u6_d", "rrw", 7, nullptr},
        {"C2S", "ddd", "X_xd_d_d", "rrw", 5, nullptr},
        {"C2S", "pvv", "RR1_p_xv_v", "rrw", 4,
         "VGATHERB_PVV_C2S,VGATHERNB_PVV_C2S,VSCATTERB_PVV_C2S,VSCATTERNB_PVV_C2S"},
        {"C2S", "rkv", "S2_xr_u6_v", "rrx", 3, "VPUTB_RKV_C2S,VPUTH_RKV_C2S,VPUTW_RKV_C2S"},
        {"C2S", "vdv", "X_xv_d_v", "rrw", 2, "VSHLM8B_VDV_C2S,VSHRM8B_VDV_C2S"},
        {"C2S", "dkv", "S2_xd_u6_v", "rrx", 1, "VPUTD_DKV_C2S"},
        {"C2S", "vk", "X_xv_u6", "rr", 1, "SAOPEN_VK_C2S"},
        {"C2S", "k", "D2_u6", "r", 1, "SACLOSE_K_C2S"},
        {"C2S", "kk", "X_u6_u6", "rr", 1, "SABRK_KK_C2S"},
        {"C2S_E", "vkv", "X_xv_s5e32_v", "rrw", 16, nullptr},
        {"C2S_E", "rkr", "X_xr_s5e32_r", "rrw", 6, nullptr},
        {"C2S_E", "dkd", "X_xd_s5e32_d", "rrw", 2, "ADDD_DKD_C2S_E,SUBRD_DKD_C2S_E"},
        {"C2SM", "yvvv", "Y_y_xv_v_v", "rrrw", 39, nullptr},
        {"C1SM", "yvv", "YD_y_xv_v", "rrw", 1, nullptr},
        {"C2S_MV", "dd", "D_xd_d", "rw", 1, "MV_DD_C2S_MV"},
        {"C2S_MV", "vv", "D_xv_v", "rw", 1, "VMV_VV_C2S_MV"},
        {"C2SDUP", "vv", "D_xv_v", "rw", 14, nullptr},
        {"C3SP", "pvvv", "PS_p_xv_v_v", "rrrw", 1, nullptr},
        {"C3SP_E", "pvkv", "PS_p_xv_u5e32_v", "rrrw", 1, nullptr},
    };
    // Keyed by space and kinds together, since the same kinds recur: vv stands in C1S, C2S_MV and
    // C2SDUP. The pointers refer into kinds, which outlives the map, and a group's address serves
    // as its identity in the maps below.
    std::map<std::pair<std::string, std::string>, const KindsRow*> byKinds;
    for (const KindsRow& row : kinds) {
        byKinds[{row.space, row.kinds}] = &row;
    }
    const OpcodeTable table;
    std::map<const KindsRow*, std::set<std::string>> namesSeen;
    std::map<const KindsRow*, std::size_t> rowsSeen;
    for (const char* space : kCUnitSpaces) {
        for (const auto& [key, row] : table.Space(SpacePosition(space))) {
            SCOPED_TRACE(row.variantName);
            const auto found = byKinds.find({space, row.operandKinds});
            // Has to be an ASSERT: a row whose kinds are not listed gives the end iterator, which
            // the lines below would dereference.
            ASSERT_NE(found, byKinds.end());
            EXPECT_EQ(row.operandFormat, found->second->format);
            EXPECT_EQ(row.operandAccess, found->second->access);
            namesSeen[found->second].insert(row.variantName);
            ++rowsSeen[found->second];
        }
    }
    // The walk above checks that each row belongs to a listed group; this pass checks that each
    // group is complete. A group with no rows was never entered in rowsSeen, so operator[] yields
    // 0 and the comparison fails. The C1S counts add up to 117, as many as the keys in the C1S
    // class lists of the next test.
    for (const KindsRow& row : kinds) {
        SCOPED_TRACE(std::string(row.space) + " " + row.kinds);
        EXPECT_EQ(rowsSeen[&row], row.rows);
        if (row.names != nullptr) {
            EXPECT_EQ(namesSeen[&row], q8xtesting::NamesOf(row.names));
        }
    }
}

// opClass and flag1 by the key lists of each space; flag2, flag3 and
// kindCode are 0 throughout.
TEST(CUnitSpaces, ClassesAndFlagsByKey)
{
    // Each entry gives a space, a value and the keys that have it; ranges include both ends, so
    // 64-69 is six keys. A null list covers the whole space, as for C1S_E, where every row has
    // class 3.
    const q8xtesting::KeyedValue opClasses[] = {
        {"C1S", 1, "137,138,140,224,225,313"},
        {"C1S", 2, "49,51,53,64-69,200-205"},
        {"C1S", 3, "88,90,92,94,136,142,208,210,212-215,226,228,230,311,315,317"},
        {"C1S", 4, "24-31,48,50,52,54,55,56-60,70,71,206,207,121,123,125,127,244-255"},
        {"C1S", 6, "97,99,101,103,105,107,109,111,160-163,165,167-187,189,191,236-239"},
        {"C1S_E", 3, nullptr},
        {"C2S", 1, "8-13,25,27-31,72-77,89,91-95,152-159,217,219-223,384,386,388"},
        {"C2S", 2, "14,15,78,79,193,195,197,199"},
        {"C2S", 3, "192,194,196,198,200,202,204,206,256,258,260,262,273,275,277,279"},
        {"C2S", 4, "257,259,261,263,264-269,280-287,320-327,328-332,334,448-451,336,337,344-351,342"},
        {"C2S", 6, "341,343,469,471,457-461,472,473"},
        {"C2S_E", 1, nullptr},
        {"C2SM", 4, "32-34,36,38,40-47,56-58,60,62"},
        {"C2SM", 6, "0,2,4,6,12,14-24,26,28,31,50,54"},
        {"C1SM", 4, nullptr},
        {"C2SDUP", 4, nullptr},
        {"C2S_MV", 1, nullptr},
        {"C3SP", 1, nullptr},
        {"C3SP_E", 1, nullptr},
    };
    // The conversions between integer, SP, DP and HP forms, and the SP and
    // DP arithmetic.
    const q8xtesting::KeyedValue flag1[] = {
        {"C1S", 1, "208,210,212-215,224-226,228,230,311,313,315,317"},
        {"C2S", 1, "192-200,202,204,206"},
    };
    const OpcodeTable table;
    for (const char* space : kCUnitSpaces) {
        for (const auto& [key, row] : table.Space(SpacePosition(space))) {
            SCOPED_TRACE(row.variantName);
            // The expected side has exactly one element, so a key that stands in no list fails.
            // Key 313 of C1S, for example, stands only in the list of class 1.
            EXPECT_EQ(q8xtesting::ValuesAt(opClasses, space, key), std::vector<int32_t>{row.opClass});
            // The flag1 lists hold only the keys that have it set, so an empty result means 0. The
            // flag does not follow from opClass: C1S keys 313 (class 1) and 315 (class 3) are both
            // flagged, while key 88, also class 3, is not.
            const std::vector<int32_t> flagged = q8xtesting::ValuesAt(flag1, space, key);
            EXPECT_EQ(row.flag1, flagged.empty() ? 0 : 1);
            EXPECT_EQ(row.flag2, 0);
            EXPECT_EQ(row.flag3, 0);
            EXPECT_EQ(row.kindCode, 0);
        }
    }
}

}  // namespace
