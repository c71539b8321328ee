// The L-unit and lookup-table spaces: words against the rows they find, and
// the rules their rows' columns follow.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "decode_test_support.h"
#include "opcode_table.h"
#include "space_rows.h"

namespace {

using q8x::OpcodeTable;
using q8x::SpacePosition;

// The two tests of row rules below loop over this list, so the rows of a space left out of it
// would go unchecked there.
const char* const kLUnitSpaces[] = {"L1S",    "L1S_E",   "L2S",       "L2S_E",         "L3SP", "L3SP_E",
                                    "L2S_MV", "L2S_MVK", "L2S_MVKNC", "L2S_MVKNC_S64", "LUT"};

// Bit 1 chooses the unit of the pair; decoded alone, only the moves of
// L2S_MV and L2S_MVK take a condition, from bits 20-23.
TEST(LUnitSpaces, WordsFindTheirRows)
{
    // An L2S key is bits 5-13: 0x120 >> 5 is 9 and 0x3FC0 >> 5 is 510. An L1S key takes bits 5-7
    // and, from bit 20 up, values from 8, so bits 5 and 20 make key 9. A LUT key is bits 5-9. Some
    // keys of the L2S range belong to the moves instead, depending on bits 24-25: key 64 is a move
    // with 01b, and with the other three values it is looked up in L2S, where it has no row. For
    // an invalid word the numbers after the name are not compared.
    const q8xtesting::SpaceCase cases[] = {
        {"the all-zero word", 0x00000000, "invalid", 0, 0, 0, 0},
        {"bit 5: L1S key 1", 0x00000020, "VABSB_VV_L1S", 1, 0, 1, 1},
        {"the same for unit 2", 0x00000022, "VABSB_VV_L1S", 1, 0, 1, 2},
        {"bits 5 and 20: key 9 misses L1S, found in L1S_E", 0x00100020, "VDUPB_KV_L1S_E", 1, 0, 1, 1},
        {"L2S_MV key 64", 0x01000800, "MV_DD_L2S_MV", 1, 0, 1, 1},
        {"L2S_MV key 65", 0x01000820, "VMV_VV_L2S_MV", 1, 0, 1, 1},
        {"L2S_MV key 66", 0x01000840, "MVDLY2_DD_L2S_MV", 1, 0, 1, 1},
        {"L2S_MV key 67", 0x01000862, "VMVDLY2_VV_L2S_MV", 1, 0, 1, 2},
        {"L2S_MV key 68", 0x01000880, "MVDLY3_DD_L2S_MV", 1, 0, 1, 1},
        {"L2S_MV key 69", 0x010008A0, "VMVDLY3_VV_L2S_MV", 1, 0, 1, 1},
        {"L2S_MV key 70", 0x010008C0, "MVDLY4_DD_L2S_MV", 1, 0, 1, 1},
        {"L2S_MV key 71", 0x010008E0, "VMVDLY4_VV_L2S_MV", 1, 0, 1, 1},
        {"L2S_MV takes bits 20-23", 0x01300800, "MV_DD_L2S_MV", 1, 2, 1, 1},
        {"key 64, bits 24-25 00b: L2S", 0x00000800, "invalid", 0, 0, 0, 0},
        {"key 64, bits 24-25 10b: L2S", 0x02000800, "invalid", 0, 0, 0, 0},
        {"key 64, bits 24-25 11b: L2S", 0x03000800, "invalid", 0, 0, 0, 0},
        {"key 71, bits 24-25 00b: L2S", 0x000008E0, "invalid", 0, 0, 0, 0},
        {"L2S_MVKNC_S64 key 198", 0x020018C0, "MVK64_KD_L2S_MVKNC_S64", 1, 0, 1, 1},
        {"L2S_MVKNC_S64 key 199, bits 20-23 not read", 0x023018E2, "VMVK64_KV_L2S_MVKNC_S64", 1, 0, 1, 2},
        {"L3SP, bit 10 clear", 0x00000238, "VSEL_PVVV_L3SP", 1, 0, 1, 1},
        {"bit 10 misses L3SP, found in L3SP_E", 0x0000063A, "VSEL_PVKV_L3SP_E", 1, 0, 1, 2},
        {"L2S_MVK bits 5-7 0", 0x01001800, "invalid", 0, 0, 0, 0},
        {"L2S_MVK bits 5-7 1", 0x01001820, "invalid", 0, 0, 0, 0},
        {"L2S_MVK bits 5-7 2", 0x01001840, "MVKU32_KD_L2S_MVK", 1, 0, 1, 1},
        {"L2S_MVK bits 5-7 3", 0x01001860, "invalid", 0, 0, 0, 0},
        {"L2S_MVK bits 5-7 4", 0x01001880, "MVK32_KD_L2S_MVK", 1, 0, 1, 1},
        {"L2S_MVK bits 5-7 5, bit 25 set", 0x030018A0, "VMVK32_KV_L2S_MVK", 1, 0, 1, 1},
        {"L2S_MVK bits 5-7 6", 0x010018C0, "invalid", 0, 0, 0, 0},
        {"L2S_MVK bits 5-7 7", 0x010018E0, "invalid", 0, 0, 0, 0},
        {"L2S_MVK takes bits 20-23", 0x01301840, "MVKU32_KD_L2S_MVK", 1, 2, 1, 1},
        {"L2S_MVKNC bits 5-7 0", 0x00001800, "invalid", 0, 0, 0, 0},
        {"L2S_MVKNC bits 5-7 1", 0x00001820, "invalid", 0, 0, 0, 0},
        {"L2S_MVKNC bits 5-7 2, bits 20-23 not read", 0x00301840, "MVKU32_KD_L2S_MVKNC", 1, 0, 1, 1},
        {"L2S_MVKNC bits 5-7 3", 0x00001860, "invalid", 0, 0, 0, 0},
        {"L2S_MVKNC bits 5-7 4", 0x00001880, "MVK32_KD_L2S_MVKNC", 1, 0, 1, 1},
        {"L2S_MVKNC bits 5-7 5", 0x000018A0, "VMVK32_KV_L2S_MVKNC", 1, 0, 1, 1},
        {"L2S_MVKNC bits 5-7 6", 0x000018C0, "invalid", 0, 0, 0, 0},
        {"L2S_MVKNC bits 5-7 7", 0x000018E0, "invalid", 0, 0, 0, 0},
        {"0x1880 with bits 24-25 10b: L2S key 196", 0x02001880, "invalid", 0, 0, 0, 0},
        {"bits 8-13 0x18, bits 24-25 10b: L2S key 192", 0x02001800, "invalid", 0, 0, 0, 0},
        {"0x120: L2S key 9", 0x00000120, "VADDB_VVV_L2S", 1, 0, 1, 1},
        {"0x122: the same for unit 2", 0x00000122, "VADDB_VVV_L2S", 1, 0, 1, 2},
        {"0x220: key 17 misses L2S, found in L2S_E", 0x00000220, "VSADDB_VKV_L2S_E", 1, 0, 1, 1},
        {"0x100: key 8", 0x00000100, "invalid", 0, 0, 0, 0},
        {"0x140: key 10", 0x00000140, "invalid", 0, 0, 0, 0},
        {"0x3FC0: key 510", 0x00003FC0, "VSHRM8B_VDV_L2S", 1, 0, 1, 1},
        {"0x3FC0 with bits 0-1, 14-23 and 26-31 set", 0xFCFFFFC3, "VSHRM8B_VDV_L2S", 1, 0, 1, 2},
        {"0x3FE0: key 511", 0x00003FE0, "invalid", 0, 0, 0, 0},
        {"LUT key 0", 0x00000810, "LUTRD_VCV_LUT", 1, 0, 1, 1},
        {"LUT key 0, unit 2", 0x00000812, "LUTRD_VCV_LUT", 1, 0, 1, 2},
        {"LUT key 4", 0x00000890, "LUTINIT_DCV_LUT", 1, 0, 1, 1},
        {"LUT key 7", 0x000008F0, "LUTSCATTER_VCV_LUT", 1, 0, 1, 1},
        {"LUT key 5", 0x000008B0, "invalid", 0, 0, 0, 0},
        {"LUT key 6", 0x000008D0, "invalid", 0, 0, 0, 0},
        {"LUT key 8", 0x00000910, "invalid", 0, 0, 0, 0},
        {"LUT key 31", 0x00000BF0, "invalid", 0, 0, 0, 0},
    };
    q8xtesting::ExpectOutcomes(std::begin(cases), std::end(cases));
}

TEST(LUnitSpaces, TwoSourceKeys)
{
    q8xtesting::ExpectTwoSourceKeys(OpcodeTable(), "L2S", 395);
}

// The operand format and access of an L2S row follow from its operand kinds,
// with the access of the 18 "vvp" rows at keys 237-255 apart.
TEST(LUnitSpaces, L2SKindsGiveFormatAndAccess)
{
    // The entries give the kinds, an optional range of keys, the format, the access and the number
    // of rows. Each kind letter reappears in the format, with k written as a constant field: "vkv"
    // gives X_xv_u6_v. The "vvp" entry with a range overrides the general one for those keys,
    // where the second operand is "x" rather than "r". "pvv" breaks the pattern twice, with its
    // own prefix and with "x" as its last access.
    const q8xtesting::KindsRow kinds[] = {
        {"vvv", nullptr, "X_xv_v_v", "rrw", 145},   {"vkv", nullptr, "X_xv_u6_v", "rrw", 51},
        {"vvp", nullptr, "X_xv_v_p", "rrw", 26},    {"vvp", "237-255", "X_xv_v_p", "rxw", 18},
        {"rrr", nullptr, "X_xr_r_r", "rrw", 30},    {"ddr", nullptr, "X_xd_d_r", "rrw", 15},
        {"ddd", nullptr, "X_xd_d_d", "rrw", 13},    {"pvv", nullptr, "RR1_p_xv_v", "rrx", 7},
        {"drd", nullptr, "X_xd_r_d", "rrw", 7},     {"vrv", nullptr, "X_xv_r_v", "rrw", 6},
        {"prp", nullptr, "X_p_r_p", "rww", 4},      {"rkr", nullptr, "X_xr_u6_r", "rrw", 3},
        {"dkd", nullptr, "X_xd_u6_d", "rrw", 3},    {"vv", nullptr, "X_xv_v", "rr", 2},
        {"vdv", nullptr, "X_xv_d_v", "rrw", 2},     {"dkp", nullptr, "X_xd_u6_p", "rrw", 2},
        {"vvk", nullptr, "X_xv_v_u6", "rrr", 1},    {"rrd", nullptr, "X_xr_r_d", "rrw", 1},
        {"kkv", nullptr, "X_u5_u5_v", "rrw", 1},    {"kkd", nullptr, "X_u6_u6_d", "rrw", 1},
    };
    q8xtesting::ExpectKindsGiveFormatAndAccess(OpcodeTable(), "L2S", kinds);
}

// The other L spaces: L1S's one-operand rows and L2S_E's replace rows and
// constant fields apart, the common rule with each space's constant field;
// LUT rows read all their operands but LUTRD's last, and LUTINIT marks none.
TEST(LUnitSpaces, FormatsAndAccessOfTheOtherSpaces)
{
    // Constant fields differ from space to space, so the common rule has to be told them. L2S_E
    // and LUT are missing because the loop below builds their formats in its own branches, as it
    // does for the k operand of HWAXFER in L1S.
    const q8xtesting::ConstantField constants[] = {
        {"L1S_E", "s5e32", ""},
        {"L3SP_E", "u5e32", ""},
        {"L2S_MVK", "s5e32", "u5e32"},
        {"L2S_MVKNC", "s10", "u10"},
        {"L2S_MVKNC_S64", "s64", ""},
    };
    // These operations change part of their last operand and keep the rest, so it is read as well
    // as written and marked "x" instead of "w".
    const std::set<std::string> replaces = {"REPLACE", "VREPLACE", "REPLACEV"};
    const OpcodeTable table;
    for (const char* space : kLUnitSpaces) {
        if (std::string(space) == "L2S") {
            continue;  // its table, above
        }
        for (const auto& [key, row] : table.Space(SpacePosition(space))) {
            SCOPED_TRACE(row.variantName);
            const std::string& kinds = row.operandKinds;
            const std::string operation = q8xtesting::OperationName(row);
            // The common rule: every operand is read except the last, which is written, so four
            // kinds give "rrrw". The kinds must not be empty, or size() - 1 would wrap around.
            std::string access = std::string(kinds.size() - 1, 'r') + "w";
            std::string format = q8xtesting::CommonFormat(constants, space, row);
            // An L1S row with a single operand has no destination: its one operand is read, so the
            // common rule, which would give "w", does not hold.
            if (std::string(space) == "L1S" && (kinds == "v" || kinds == "k")) {
                access = "r";
                format = kinds == "v" ? "D_xv" : "D2_u6";  // HWALD, HWAXFER
            } else if (std::string(space) == "L2S_E") {
                const bool replace = replaces.count(operation) != 0;
                // For five kinds this gives "rrrrx" for a replace row and "rrrrw" for another. The
                // access must be settled before the format, which is built from it.
                access = std::string(kinds.size() - 1, 'r') + (replace ? "x" : "w");
                format = q8xtesting::ExtendedTwoSourceFormat(replace ? "S2" : "X", row, access);
            } else if (std::string(space) == "LUT") {
                // LUTRD is the one lookup-table operation here that writes an operand: "vcv" gives
                // "rrw", while "dcv" of LUTINIT gives "rrr".
                access = operation == "LUTRD" ? "rrw" : std::string(kinds.size(), 'r');
                format = "X";
                for (const std::string& field : q8xtesting::OperandFields(kinds, access, "")) {
                    // The fields are joined to the prefix one at a time, so that LUTINIT can drop
                    // the leading "x" that the common rule puts on an operand; a field "xd" would
                    // become "d". The parentheses are needed, as + binds more tightly than the
                    // conditional.
                    format += "_" + (operation == "LUTINIT" && field[0] == 'x' ? field.substr(1) : field);
                }
            }
            EXPECT_EQ(row.operandAccess, access);
            EXPECT_EQ(row.operandFormat, format);
        }
    }
}

// opClass, the flags and kindCode by the name lists of L1S, L2S_E and the
// small spaces and the key lists of L2S.
TEST(LUnitSpaces, ClassesFlagsAndKindCodes)
{
    // Kept apart because the same names are needed twice: they are part of the class 3 list, and
    // all of them have flag1 set. A conversion added here reaches both.
    const std::string conversions =
        "VINTSP_VV_L1S,VINTSPU_VV_L1S,VINTDPL_VV_L1S,VINTDPUL_VV_L1S,VINTDPH_VV_L1S,VINTDPUH_VV_L1S,"
        "VINTHSPL_VV_L1S,VINTHSPUL_VV_L1S,VINTHSPH_VV_L1S,VINTHSPUH_VV_L1S,VSPINT_VV_L1S,VSPINTH_VV_L1S,"
        "VSPINTHPK_VV_L1S,VSPTRUNC_VV_L1S,VDPINT_VV_L1S,VDPTRUNC_VV_L1S,VDPSP_VV_L1S,VSPHP_VV_L1S,"
        "VHPINT_VV_L1S,VINTHP_VV_L1S";
    // Every L1S row has to appear in exactly one of these lists; unlike L2S, there is no default
    // class for a name that is left out.
    const q8xtesting::NamedValue l1sClasses[] = {
        {1, "XPND8B_RD_L1S,XPND4H_RD_L1S,HWALDA_V_L1S,HWALDB_V_L1S,HWALDC_V_L1S,HWAXFER_K_L1S,"
            "VBITTRAN8B_VV_L1S,VPXPND_PV_L1S,VABSSP_VV_L1S,VABSDP_VV_L1S,VCLASSSP_VV_L1S,VCLASSDP_VV_L1S,"
            "VCROT90SP_VV_L1S,VCROT270SP_VV_L1S,VSPDPH_VV_L1S,VSPDPL_VV_L1S,VHPSP_VV_L1S"},
        {2, "VABSB_VV_L1S,VABSH_VV_L1S,VABSW_VV_L1S,VABSD_VV_L1S,VCROT270H_VV_L1S,VCROT270W_VV_L1S,"
            "VCROT90H_VV_L1S,VCROT90W_VV_L1S,VSWAPB_VV_L1S,VSWAPH_VV_L1S,VSWAPW_VV_L1S,VSATHB_VV_L1S,"
            "VSATDW_VV_L1S,VSATDL_VV_L1S,VSATLW_VV_L1S,VSATWH_VV_L1S,VLMBD0B_VV_L1S,VLMBD1B_VV_L1S,"
            "VLMBD0H_VV_L1S,VLMBD1H_VV_L1S,VLMBD0W_VV_L1S,VLMBD1W_VV_L1S,VLMBD0D_VV_L1S,VLMBD1D_VV_L1S,"
            "VNORMB_VV_L1S,VNORMH_VV_L1S,VNORM2UH_VV_L1S,VNORMW_VV_L1S,VNORM2UW_VV_L1S,VNORMD_VV_L1S"},
        {3, "VDUPB_RV_L1S,VDUPH_RV_L1S,VDUPW_RV_L1S,VDUPD_DV_L1S,VBINLOGW_VV_L1S,MVPB_PD_L1S,MVPH_PD_L1S,"
            "MVPW_PD_L1S,MVPD_PD_L1S,MASKB_RP_L1S,MASKH_RP_L1S,MASKW_RP_L1S,MASKD_RP_L1S,MV_DP_L1S," +
                conversions},
        {4, "PRMBDB_PR_L1S,PRMBDH_PR_L1S,PRMBDW_PR_L1S,PRMBDD_PR_L1S,PBITCNTB_PR_L1S,PBITCNTH_PR_L1S,"
            "PBITCNTW_PR_L1S,PBITCNTD_PR_L1S,VPPACKDUP8W_PV_L1S,VPPACKDUP16W_PV_L1S"},
    };
    // The names added here are class 1 rows that have flag1 set as well, so flag1 cannot be
    // derived from the class.
    const std::set<std::string> l1sFlag1 =
        q8xtesting::NamesOf(conversions + ",VABSSP_VV_L1S,VABSDP_VV_L1S,VSPDPH_VV_L1S,VSPDPL_VV_L1S,VHPSP_VV_L1S");
    // L2S rows are listed by key, and a key in none of the lists has class 1.
    const q8xtesting::KeyedValue l2sClasses[] = {
        {"L2S", 3, "168-169,229,256,258,260,262,272-278,416,418,420,422"},
        {"L2S", 4, "170-173,349,480,482,484,486,496,498,500,502-504,506,508,510"},
        {"L2S", 2,
         "104-111,126,160-167,214-215,222-223,233,235-239,246-247,254-255,257,259,261,263,270-271,280-287,"
         "321-327,352-367,370,375,378,383-413,417,419,424-447,458,463-470,474,479,481,483,485,487-493,497,499,"
         "501,505,507,509"},
    };
    // Only even keys from 336 to 350. These rows have both flag2 and kindCode 1, so the set is
    // used twice below.
    const std::set<int32_t> divideAndModulo = q8xtesting::KeysOf("336,338,340,342,344,346,348,350");
    const std::set<int32_t> l2sFlag2Keys = q8xtesting::KeysOf("20,124,388-389,417,419");
    // The rows of a p operand, the VSHL, VSHR and VSHRU rows, the HWA and
    // SESAVE rows, the half moves and the VSHLM and VSHRM rows with a digit.
    const std::set<int32_t> l2sKindCode2Keys =
        q8xtesting::KeysOf("168-173,230,304,306,308,416,418,420,422,496,498,500,502,504,506,508,510");
    // Rows with three constant operands differ from the rest of L2S_E in two columns: class 4 and
    // kindCode 2.
    const std::set<std::string> l2seThreeConstants = {"REPLACEV_DKKKV_L2S_E", "EXTUV_VKKKD_L2S_E",
                                                      "EXTV_VKKKD_L2S_E"};
    const std::set<std::string> l2seDoubleCompares = {"CMPGED_DKR_L2S_E", "CMPGEUD_DKR_L2S_E",
                                                      "CMPGTD_DKR_L2S_E", "CMPGTUD_DKR_L2S_E"};

    const OpcodeTable table;
    // Counted because the checks inside the loop look only at rows that exist: if floating-point
    // rows went missing, they would all still pass.
    std::size_t l2sFlag1Rows = 0;
    for (const char* spaceName : kLUnitSpaces) {
        const std::string space(spaceName);
        for (const auto& [key, row] : table.Space(SpacePosition(space))) {
            SCOPED_TRACE(row.variantName);
            const std::string operation = q8xtesting::OperationName(row);
            const bool hasP = row.operandKinds.find('p') != std::string::npos;
            // These are the values of a plain row, and the branches below change only what
            // differs. L2S_MVK, L2S_MVKNC and L2S_MVKNC_S64 have no branch, so their rows must
            // match these defaults in every column.
            int32_t opClass = 1;
            uint8_t flag1 = 0;
            uint8_t flag2 = 0;
            int32_t kindCode = 0;
            if (space == "L1S") {
                const std::vector<int32_t> classes = q8xtesting::ValuesNamed(l1sClasses, row.variantName);
                // ASSERT rather than EXPECT, since the next line reads classes[0]. A name in no
                // list or in two of them ends the whole test here.
                ASSERT_EQ(classes.size(), 1u);
                opClass = classes[0];
                flag1 = l1sFlag1.count(row.variantName) != 0 ? 1 : 0;
                flag2 = row.variantName == "VSATLW_VV_L1S" ? 1 : 0;
                // rfind with position 0 tests for a prefix, so it matches HWALDA, HWALDB and
                // HWALDC. HWAXFER does not begin with HWALD and reaches its own branch.
                if (hasP || operation.rfind("HWALD", 0) == 0) {
                    kindCode = 2;
                } else if (operation == "HWAXFER") {
                    kindCode = 1;
                }
            } else if (space == "L2S") {
                const std::vector<int32_t> classes = q8xtesting::ValuesAt(l2sClasses, space, key);
                opClass = classes.empty() ? 1 : classes.at(0);
                const bool spOrDp = q8xtesting::EndsWith(operation, "SP") || q8xtesting::EndsWith(operation, "DP");
                // Holds in both directions: an operation ending in SP or DP must have a key from
                // 256 to 287, and a row with such a key must end that way.
                EXPECT_EQ(spOrDp, key >= 256 && key <= 287);
                flag1 = spOrDp ? 1 : 0;
                l2sFlag1Rows += flag1;
                const bool divideOrModulo = divideAndModulo.count(key) != 0;
                flag2 = divideOrModulo || l2sFlag2Keys.count(key) != 0 ? 1 : 0;
                // Tested before the p operands and the key list, so kindCode 1 wins wherever both
                // conditions would hold.
                if (key == 228 || divideOrModulo) {
                    kindCode = 1;
                } else if (hasP || l2sKindCode2Keys.count(key) != 0) {
                    kindCode = 2;
                }
            } else if (space == "L2S_E") {
                // The three-constant rows take class 4, the compares of the second set class 2,
                // and the remaining rows of the space class 1.
                opClass = l2seThreeConstants.count(row.variantName) != 0   ? 4
                          : l2seDoubleCompares.count(row.variantName) != 0 ? 2
                                                                           : 1;
                flag2 = operation == "VSADDW" || operation == "VSSUBW" ? 1 : 0;
                kindCode = l2seThreeConstants.count(row.variantName) != 0 ? 2 : 0;
            } else if (space == "L1S_E") {
                opClass = 3;
            } else if (space == "L2S_MV") {
                // The delayed moves' class is their delay.
                const std::size_t digit = operation.find_first_of("234");
                // MVDLY3 gives 3, while MV and VMV have no digit and stay at 1. The search must
                // run over the operation and not the variant name: the "L2S" in the latter
                // contains a 2, so MV_DD_L2S_MV would come out as class 2.
                opClass = digit == std::string::npos ? 1 : operation[digit] - '0';
            } else if (space == "L3SP" || space == "L3SP_E") {
                kindCode = 2;
            } else if (space == "LUT") {
                // LUTRD, the row that writes a result, stands apart in both columns; the other
                // lookup-table rows share class 1 and kindCode 2.
                opClass = operation == "LUTRD" ? 7 : 1;
                kindCode = operation == "LUTRD" ? 1 : 2;
            }
            EXPECT_EQ(row.opClass, opClass);
            EXPECT_EQ(row.flag1, flag1);
            EXPECT_EQ(row.flag2, flag2);
            EXPECT_EQ(row.flag3, 0);
            EXPECT_EQ(row.kindCode, kindCode);
        }
    }
    EXPECT_EQ(l2sFlag1Rows, 26u);
}

}  // namespace
