// The S-unit and stream-control spaces: words against the rows they find, and
// the rules their rows' columns follow.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "decode_test_support.h"
#include "opcode_table.h"
#include "space_rows.h"

namespace {

using q8x::OpcodeTable;
using q8x::SpacePosition;

const char* const kSUnitSpaces[] = {"S1S",    "S1S_E",   "S2S",       "S2S_E",         "S3SP", "S3SP_E",
                                    "S2S_MV", "S2S_MVK", "S2S_MVKNC", "S2S_MVKNC_S64", "SE"};

// Bit 1 chooses the unit of the pair; the branches BA, CALLA and RETE get
// kind 2 and the stream opens and restores kinds 7 and 8. Decoded alone,
// only the moves of S2S_MV and S2S_MVK take a condition, from bits 20-23.
TEST(SUnitSpaces, WordsFindTheirRows)
{
    const q8xtesting::SpaceCase cases[] = {
        {"0x4: S1S key 0", 0x00000004, "invalid", 0, 0, 0, 0},
        {"0x24: S1S key 1", 0x00000024, "VABSB_VV_S1S", 1, 0, 1, 1},
        {"0x26: the same for unit 2", 0x00000026, "VABSB_VV_S1S", 1, 0, 1, 2},
        {"key 9 misses S1S, found in S1S_E", 0x00100024, "VDUPB_KV_S1S_E", 1, 0, 1, 1},
        {"S1S key 32", 0x00400004, "BA_D_S1S", 2, 0, 1, 1},
        {"S1S key 34, unit 2", 0x00400046, "CALLA_D_S1S", 2, 0, 1, 2},
        {"S1S key 33", 0x00400024, "invalid", 0, 0, 0, 0},
        {"S1S key 96", 0x00C00004, "DEVT_D_S1S", 1, 0, 1, 1},
        {"0x258: S3SP", 0x00000258, "VSEL_PVVV_S3SP", 1, 0, 1, 1},
        {"0x658: bit 10 misses S3SP, found in S3SP_E", 0x00000658, "VSEL_PVKV_S3SP_E", 1, 0, 1, 1},
        {"S2S_MV key 64", 0x01000804, "MV_DD_S2S_MV", 1, 0, 1, 1},
        {"S2S_MV key 65", 0x01000824, "VMV_VV_S2S_MV", 1, 0, 1, 1},
        {"S2S_MV key 66", 0x01000844, "MVDLY2_DD_S2S_MV", 1, 0, 1, 1},
        {"S2S_MV key 67", 0x01000866, "VMVDLY2_VV_S2S_MV", 1, 0, 1, 2},
        {"S2S_MV key 68", 0x01000884, "MVDLY3_DD_S2S_MV", 1, 0, 1, 1},
        {"S2S_MV key 69", 0x010008A4, "VMVDLY3_VV_S2S_MV", 1, 0, 1, 1},
        {"S2S_MV key 70", 0x010008C4, "MVDLY4_DD_S2S_MV", 1, 0, 1, 1},
        {"S2S_MV key 71", 0x010008E4, "VMVDLY4_VV_S2S_MV", 1, 0, 1, 1},
        {"S2S_MV takes bits 20-23", 0x01300804, "MV_DD_S2S_MV", 1, 2, 1, 1},
        {"S2S_MVKNC_S64 key 198", 0x020018C4, "MVK64_KD_S2S_MVKNC_S64", 1, 0, 1, 1},
        {"S2S_MVKNC_S64 key 199, bits 20-23 not read", 0x023018E6, "VMVK64_KV_S2S_MVKNC_S64", 1, 0, 1, 2},
        {"key 194, rule 4", 0x01001844, "MVKU32_KD_S2S_MVK", 1, 0, 1, 1},
        {"key 194, rule 4, bit 25 set", 0x03001844, "MVKU32_KD_S2S_MVK", 1, 0, 1, 1},
        {"S2S_MVK takes bits 20-23", 0x01301844, "MVKU32_KD_S2S_MVK", 1, 2, 1, 1},
        {"key 197, rule 4", 0x010018A4, "VMVK32_KV_S2S_MVK", 1, 0, 1, 1},
        {"key 194, rule 5, bits 20-23 not read", 0x00301844, "MVKU32_KD_S2S_MVKNC", 1, 0, 1, 1},
        {"key 196, rule 5", 0x00001884, "MVK32_KD_S2S_MVKNC", 1, 0, 1, 1},
        {"key 195, rule 5", 0x00001864, "invalid", 0, 0, 0, 0},
        {"key 198 with bits 24-25 11b: S2S_MVK", 0x030018C4, "invalid", 0, 0, 0, 0},
        {"key 194 with bits 24-25 10b: S2S", 0x02001844, "invalid", 0, 0, 0, 0},
        {"SE key 1", 0x02000430, "SEOPEN_DKV_SE", 7, 0, 1, 1},
        {"SE key 9, unit 2", 0x02000532, "SEOPENSC_DKK_SE", 7, 0, 1, 2},
        {"SE key 8", 0x02000510, "SERSTR_KKV_SE", 8, 0, 1, 1},
        {"SE key 0", 0x02000410, "SEBRK_KK_SE", 1, 0, 1, 1},
        {"SE key 3", 0x02000470, "SECLOSE_K_SE", 1, 0, 1, 1},
        {"SE key 2", 0x02000450, "invalid", 0, 0, 0, 0},
        {"SE key 1 with bit 25 clear: a store", 0x00000430, "STH_RM_ST2SS", 4, 1, 1, 1},
        {"SE key 8 with bit 25 clear: a store", 0x00000510, "STB_RM_ST2SS", 4, 2, 1, 1},
        {"SE key 0 with bit 25 clear: a store", 0x00000410, "STB_RM_ST2SS", 4, 1, 1, 1},
        {"SE key 2 with bit 25 clear: a store", 0x00000450, "ST0KW_KM_ST2SS_K0", 4, 0, 1, 1},
        {"0x124: S2S key 9", 0x00000124, "VADDB_VVV_S2S", 1, 0, 1, 1},
        {"0x126: the same for unit 2", 0x00000126, "VADDB_VVV_S2S", 1, 0, 1, 2},
        {"0x2C04: S2S key 352", 0x00002C04, "RETE_DD_S2S", 2, 0, 1, 1},
        {"0x2C06: the same for unit 2", 0x00002C06, "RETE_DD_S2S", 2, 0, 1, 2},
        {"0x2C00: L2S key 352", 0x00002C00, "VAVGNRB_VVV_L2S", 1, 0, 1, 1},
        {"0x224: key 17 misses S2S, found in S2S_E", 0x00000224, "VSADDB_VKV_S2S_E", 1, 0, 1, 1},
        {"0x104: key 8", 0x00000104, "invalid", 0, 0, 0, 0},
        {"0x144: key 10", 0x00000144, "invalid", 0, 0, 0, 0},
        {"0x3C04: key 480, held only by L2S", 0x00003C04, "invalid", 0, 0, 0, 0},
        {"0x3C00: L2S key 480", 0x00003C00, "PCNTGATHERB_PRP_L2S", 1, 0, 1, 1},
        {"0x1C24: S2S key 225", 0x00001C24, "PCNTGATHERB_PRP_S2S", 1, 0, 1, 1},
        {"key 64, bits 24-25 00b: S2S", 0x00000804, "invalid", 0, 0, 0, 0},
        {"key 64, bits 24-25 10b: S2S", 0x02000804, "invalid", 0, 0, 0, 0},
        {"key 64, bits 24-25 11b: S2S", 0x03000804, "invalid", 0, 0, 0, 0},
        {"key 71, bits 24-25 00b: S2S", 0x000008E4, "invalid", 0, 0, 0, 0},
        {"key 192, bits 24-25 00b: S2S_MVKNC", 0x00001804, "invalid", 0, 0, 0, 0},
        {"key 192, bits 24-25 01b: S2S_MVK", 0x01001804, "invalid", 0, 0, 0, 0},
        {"key 192, bits 24-25 10b: S2S", 0x02001804, "invalid", 0, 0, 0, 0},
        {"key 192, bits 24-25 11b: S2S_MVK", 0x03001804, "invalid", 0, 0, 0, 0},
        {"key 197, bits 24-25 10b: S2S", 0x020018A4, "invalid", 0, 0, 0, 0},
        {"0x3FC4: key 510", 0x00003FC4, "VSHRM8B_VDV_S2S", 1, 0, 1, 1},
        {"0x3FC4 with bits 0-1 and 14-31 set", 0xFFFFFFC7, "VSHRM8B_VDV_S2S", 1, 0, 1, 2},
        {"0x3FE4: key 511", 0x00003FE4, "invalid", 0, 0, 0, 0},
    };
    q8xtesting::ExpectOutcomes(std::begin(cases), std::end(cases));
}

TEST(SUnitSpaces, TwoSourceKeys)
{
    q8xtesting::ExpectTwoSourceKeys(OpcodeTable(), "S2S", 397);
}

// The operand format and access of an S2S row follow from its operand kinds,
// with the access of the 18 "vvp" rows at keys 237-255 apart.
TEST(SUnitSpaces, S2SKindsGiveFormatAndAccess)
{
    const q8xtesting::KindsRow kinds[] = {
        {"vvv", nullptr, "X_xv_v_v", "rrw", 157},   {"vkv", nullptr, "X_xv_u6_v", "rrw", 51},
        {"vvp", nullptr, "X_xv_v_p", "rrw", 26},    {"vvp", "237-255", "X_xv_v_p", "rxw", 18},
        {"rrr", nullptr, "X_xr_r_r", "rrw", 26},    {"ddd", nullptr, "X_xd_d_d", "rrw", 14},
        {"ddr", nullptr, "X_xd_d_r", "rrw", 11},    {"pvv", nullptr, "RR1_p_xv_v", "rrx", 7},
        {"vrv", nullptr, "X_xv_r_v", "rrw", 6},     {"prp", nullptr, "X_p_r_p", "rww", 4},
        {"dkd", nullptr, "X_xd_u6_d", "rrw", 3},    {"drd", nullptr, "X_xd_r_d", "rrw", 3},
        {"rkr", nullptr, "X_xr_u6_r", "rrw", 3},    {"dkp", nullptr, "X_xd_u6_p", "rrw", 2},
        {"vdv", nullptr, "X_xv_d_v", "rrw", 2},     {"cd", nullptr, "C_c_d", "rw", 1},
        {"dc", nullptr, "C1_xd_c", "rw", 1},        {"dd", nullptr, "X_xd_d", "rr", 1},
        {"ddk", nullptr, "X_xd_d_u6", "rrr", 1},    {"dkk", nullptr, "X_xd_u6_u6", "rrr", 1},
        {"kkd", nullptr, "X_u6_u6_d", "rrw", 1},    {"rrd", nullptr, "X_xr_r_d", "rrw", 1},
    };
    q8xtesting::ExpectKindsGiveFormatAndAccess(OpcodeTable(), "S2S", kinds);
}

// The other S spaces: the common rule with each space's constant field, but
// the branch, event and accelerator rows of S1S, the MVCI and REPLACEV rows
// of S2S_E, and SE, whose rows read every operand and mark none.
TEST(SUnitSpaces, FormatsAndAccessOfTheOtherSpaces)
{
    const q8xtesting::ConstantField constants[] = {
        {"S1S", "u6", ""},
        {"S1S_E", "s5e32", ""},
        {"S3SP_E", "u5e32", ""},
        {"S2S_MVK", "s5e32", "u5e32"},
        {"S2S_MVKNC", "s10", "u10"},
        {"S2S_MVKNC_S64", "s64", ""},
    };
    // S1S rows off the two-operand rule: format and access.
    const std::pair<std::string, std::pair<std::string, std::string>> s1sRows[] = {
        {"BA_D_S1S", {"BR_xd", "r"}},        {"CALLA_D_S1S", {"BRC_d_c", "rw"}},
        {"DEVT_D_S1S", {"Dd_d", "w"}},       {"REVT_D_S1S", {"D_xd", "r"}},
        {"SETCOP_D_S1S", {"D_xd", "r"}},     {"HWACLOSE_K_S1S", {"D2_u6", "r"}},
        {"HWAOP_K_S1S", {"D2_u6", "r"}},     {"HWAOPXFER_K_S1S", {"D2_u6", "r"}},
    };
    const OpcodeTable table;
    for (const char* spaceName : kSUnitSpaces) {
        const std::string space(spaceName);
        if (space == "S2S") {
            continue;  // its table, above
        }
        for (const auto& [key, row] : table.Space(SpacePosition(space))) {
            SCOPED_TRACE(row.variantName);
            const std::string& kinds = row.operandKinds;
            const std::string operation = q8xtesting::OperationName(row);
            std::string access = std::string(kinds.size() - 1, 'r') + "w";
            std::string format = q8xtesting::CommonFormat(constants, space, row);
            for (const auto& [name, formatAndAccess] : s1sRows) {
                if (row.variantName == name) {
                    std::tie(format, access) = formatAndAccess;
                }
            }
            if (space == "S2S_E") {
                // MVCI_DCR writes its middle operand, REPLACEV marks its last "x".
                std::string prefix = "X";
                if (row.variantName == "MVCI_DCR_S2S_E") {
                    std::tie(prefix, access) = std::make_pair("S2", "rwr");
                } else if (row.variantName == "MVCI_CRD_S2S_E") {
                    prefix = "S1";
                } else if (row.variantName == "REPLACEV_DKKKV_S2S_E") {
                    std::tie(prefix, access) = std::make_pair("S2", "rrrrx");
                }
                format = q8xtesting::ExtendedTwoSourceFormat(prefix, row, access);
                if (operation == "MVCI") {
                    format.replace(format.find("_c_"), 3, "_ce32_");
                }
            } else if (space == "SE") {
                // Constants u5, the second of SEOPENSC u6; no mark.
                access = std::string(kinds.size(), 'r');
                format = operation == "SECLOSE" ? "D2" : "X";
                for (std::size_t i = 0; i < kinds.size(); ++i) {
                    const bool wide = operation == "SEOPENSC" && i == kinds.size() - 1;
                    format += "_" + (kinds[i] != 'k' ? std::string(1, kinds[i]) : wide ? "u6" : "u5");
                }
            }
            EXPECT_EQ(row.operandAccess, access);
            EXPECT_EQ(row.operandFormat, format);
        }
    }
}

// opClass, the flags and kindCode by the name lists of S1S and S2S_E, the key
// lists of S2S and the values of the small spaces.
TEST(SUnitSpaces, ClassesFlagsAndKindCodes)
{
    const std::string conversions =
        "VINTSP_VV_S1S,VINTSPU_VV_S1S,VINTDPL_VV_S1S,VINTDPUL_VV_S1S,VINTDPH_VV_S1S,VINTDPUH_VV_S1S,"
        "VINTHSPL_VV_S1S,VINTHSPUL_VV_S1S,VINTHSPH_VV_S1S,VINTHSPUH_VV_S1S,VSPINT_VV_S1S,VSPINTH_VV_S1S,"
        "VSPINTHPK_VV_S1S,VSPTRUNC_VV_S1S,VDPINT_VV_S1S,VDPTRUNC_VV_S1S,VDPSP_VV_S1S,VSPHP_VV_S1S,"
        "VHPINT_VV_S1S,VINTHP_VV_S1S";
    const q8xtesting::NamedValue s1sClasses[] = {
        {1, "BA_D_S1S,CALLA_D_S1S,XPND8B_RD_S1S,XPND4H_RD_S1S,REVT_D_S1S,SETCOP_D_S1S,VBITTRAN8B_VV_S1S,"
            "VPXPND_PV_S1S,HWACLOSE_K_S1S,HWAOP_K_S1S,HWAOPXFER_K_S1S,VABSSP_VV_S1S,VABSDP_VV_S1S,"
            "VCLASSSP_VV_S1S,VCLASSDP_VV_S1S,VCROT90SP_VV_S1S,VCROT270SP_VV_S1S,VSPDPH_VV_S1S,VSPDPL_VV_S1S,"
            "VHPSP_VV_S1S,VUNPKLB_VV_S1S,VUNPKLUB_VV_S1S,VUNPKLH_VV_S1S,VUNPKLUH_VV_S1S,VUNPKLW_VV_S1S,"
            "VUNPKLUW_VV_S1S,VUNPKHB_VV_S1S,VUNPKHH_VV_S1S,VUNPKHUB_VV_S1S,VUNPKHUH_VV_S1S"},
        {2, "VABSB_VV_S1S,VABSH_VV_S1S,VABSW_VV_S1S,VABSD_VV_S1S,VCROT270H_VV_S1S,VCROT270W_VV_S1S,"
            "VCROT90H_VV_S1S,VCROT90W_VV_S1S,VSWAPB_VV_S1S,VSWAPH_VV_S1S,VSWAPW_VV_S1S,VHUNPKWL_VV_S1S,"
            "VHUNPKWH_VV_S1S,VHUNPKUWL_VV_S1S,VHUNPKUWH_VV_S1S,VSATHB_VV_S1S,VSATDW_VV_S1S,VSATDL_VV_S1S,"
            "VSATLW_VV_S1S,VSATWH_VV_S1S,DEVT_D_S1S,VRCPSP_VV_S1S,VRCPDP_VV_S1S,VRSQRSP_VV_S1S,VRSQRDP_VV_S1S"},
        {3, "VDUPB_RV_S1S,VDUPH_RV_S1S,VDUPW_RV_S1S,VDUPD_DV_S1S,MVPB_PD_S1S,MVPH_PD_S1S,MVPD_PD_S1S,"
            "MVPW_PD_S1S,MASKB_RP_S1S,MASKH_RP_S1S,MASKW_RP_S1S,MASKD_RP_S1S,MV_DP_S1S," +
                conversions},
        {4, "PRMBDB_PR_S1S,PRMBDH_PR_S1S,PRMBDW_PR_S1S,PRMBDD_PR_S1S,PBITCNTB_PR_S1S,PBITCNTH_PR_S1S,"
            "PBITCNTW_PR_S1S,PBITCNTD_PR_S1S,VPPACKDUP8W_PV_S1S,VPPACKDUP16W_PV_S1S,HWARCVS_KV_S1S"},
    };
    const std::set<std::string> s1sFlag1 = q8xtesting::NamesOf(
        conversions + ",VABSSP_VV_S1S,VABSDP_VV_S1S,VSPDPH_VV_S1S,VSPDPL_VV_S1S,VHPSP_VV_S1S,VRCPSP_VV_S1S,"
                      "VRCPDP_VV_S1S,VRSQRSP_VV_S1S,VRSQRDP_VV_S1S");
    const std::set<std::string> s1sKindCode1 = q8xtesting::NamesOf(
        "BA_D_S1S,CALLA_D_S1S,DEVT_D_S1S,REVT_D_S1S,SETCOP_D_S1S,HWACLOSE_K_S1S,HWAOP_K_S1S,HWAOPXFER_K_S1S");
    const q8xtesting::KeyedValue s2sClasses[] = {
        {"S2S", 3, "168-169,229,256,258,260,262,272,274,276,278,416,418,420,422"},
        {"S2S", 4, "170-173,225,488,489,494,349,496,498,500,502,504,506,508,510"},
        {"S2S", 2,
         "104-111,126,160-167,214,215,222,223,233,235,237,239,246,247,254,255,257,259,261,263,270,271,280-283,"
         "285,287,304-319,322,362,367,378,383,386-389,394-397,400-405,408-413,417,419,424-437,440-447,458,463,"
         "465,467,469,474,479,481,483,485,487,490-493,497,499,501,505,507,509"},
    };
    const std::set<int32_t> s2sFlag2Keys = q8xtesting::KeysOf("20,124,337,388-389,417,419");
    const std::set<int32_t> s2sKindCode1Keys = q8xtesting::KeysOf("226,228,230,320,322,352");
    // The VSHL, VSHR and VSHRU rows, the half moves and the VSHLM and VSHRM
    // rows with a digit, beside the rows of a p operand.
    const std::set<int32_t> s2sKindCode2Keys =
        q8xtesting::KeysOf("168-173,416,418,420,422,496,498,500,502,504,506,508,510");
    const std::set<std::string> s2seThreeConstants = {"REPLACEV_DKKKV_S2S_E", "EXTUV_VKKKD_S2S_E",
                                                      "EXTV_VKKKD_S2S_E"};
    const std::set<std::string> s2seClass2 = {"CMPGED_DKR_S2S_E", "CMPGEUD_DKR_S2S_E", "CMPGTD_DKR_S2S_E",
                                              "CMPGTUD_DKR_S2S_E", "MVCI_CRD_S2S_E"};

    const OpcodeTable table;
    std::size_t s2sFlag1Rows = 0;
    for (const char* spaceName : kSUnitSpaces) {
        const std::string space(spaceName);
        for (const auto& [key, row] : table.Space(SpacePosition(space))) {
            SCOPED_TRACE(row.variantName);
            const std::string operation = q8xtesting::OperationName(row);
            const bool hasP = row.operandKinds.find('p') != std::string::npos;
            int32_t opClass = 1;
            uint8_t flag1 = 0;
            uint8_t flag2 = 0;
            int32_t kindCode = 0;
            if (space == "S1S") {
                const std::vector<int32_t> classes = q8xtesting::ValuesNamed(s1sClasses, row.variantName);
                ASSERT_EQ(classes.size(), 1u);
                opClass = classes[0];
                flag1 = s1sFlag1.count(row.variantName) != 0 ? 1 : 0;
                flag2 = row.variantName == "VSATLW_VV_S1S" ? 1 : 0;
                kindCode = hasP || operation == "HWARCVS" ? 2 : s1sKindCode1.count(row.variantName) != 0 ? 1 : 0;
            } else if (space == "S2S") {
                const std::vector<int32_t> classes = q8xtesting::ValuesAt(s2sClasses, space, key);
                ASSERT_LE(classes.size(), 1u);
                opClass = classes.empty() ? 1 : classes.at(0);
                const bool spOrDp = q8xtesting::EndsWith(operation, "SP") || q8xtesting::EndsWith(operation, "DP");
                EXPECT_EQ(spOrDp, key >= 256 && key <= 287);
                flag1 = spOrDp ? 1 : 0;
                s2sFlag1Rows += flag1;
                flag2 = s2sFlag2Keys.count(key) != 0 ? 1 : 0;
                kindCode = s2sKindCode1Keys.count(key) != 0                 ? 1
                           : hasP || s2sKindCode2Keys.count(key) != 0 ? 2
                                                                            : 0;
            } else if (space == "S2S_E") {
                opClass = s2seThreeConstants.count(row.variantName) != 0 ? 4
                          : s2seClass2.count(row.variantName) != 0       ? 2
                                                                         : 1;
                flag2 = operation == "VSADDW" || operation == "VSSUBW" ? 1 : 0;
                kindCode = s2seThreeConstants.count(row.variantName) != 0 ? 2 : operation == "MVCI" ? 1 : 0;
            } else if (space == "S1S_E") {
                opClass = 3;
            } else if (space == "S2S_MV") {
                // The delayed moves' class is their delay.
                const std::size_t digit = operation.find_first_of("234");
                opClass = digit == std::string::npos ? 1 : operation[digit] - '0';
            } else if (space == "S3SP" || space == "S3SP_E" || space == "SE") {
                kindCode = 2;
            }
            EXPECT_EQ(row.opClass, opClass);
            EXPECT_EQ(row.flag1, flag1);
            EXPECT_EQ(row.flag2, flag2);
            EXPECT_EQ(row.flag3, 0);
            EXPECT_EQ(row.kindCode, kindCode);
        }
    }
    EXPECT_EQ(s2sFlag1Rows, 26u);
}

}  // namespace
