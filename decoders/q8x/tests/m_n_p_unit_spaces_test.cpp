// The M-, N- and P-unit spaces: words against the rows they find, and the
// rules their rows' columns follow.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decode_test_support.h"
#include "opcode_table.h"
#include "space_rows.h"

namespace {

using q8x::OpcodeTable;
using q8x::SpacePosition;

// The tests that loop over these thirteen spaces check only what is named here, so a new M, N or P
// space has to be added for its rows to be covered.
const char* const kMNPUnitSpaces[] = {"M1S",       "M2S",    "M2S_E", "M3SP",   "M3SP_E", "M2S_MV", "M2S_MVK",
                                      "M2S_MVKNC", "N2S",    "N2SE",  "N2S_MV", "P1S",    "P2S"};

// Decoded alone, only the move spaces M2S_MV and M2S_MVK take a condition,
// from bits 20-23; bit 1 chooses the unit of the pair.
TEST(MUnitSpaces, WordsFindTheirRows)
{
    // For the two-source words the key is bits 5-12, so 0x328 gives 25 and 0x1008 gives 128. Bits
    // 24-25 then choose between spaces at the same key. Key 64 reaches M2S_MV only with 01b. Key
    // 74 reaches M2S_MVK with 01b or 11b, M2S_MVKNC with 00b, and with 10b stays in M2S, which has
    // no such row. The value 3 in bits 20-23 is reported as condition 2 by the two spaces that
    // take one, and as 0 by M2S_MVKNC.
    const q8xtesting::SpaceCase cases[] = {
        {"0x28: M1S key 1", 0x00000028, "VBITCNTB_VV_M1S", 1, 0, 1, 1},
        {"0x2A: the same for unit 2", 0x0000002A, "VBITCNTB_VV_M1S", 1, 0, 1, 2},
        {"M1S key 193", 0x01800028, "VBITRD_VV_M1S", 1, 0, 1, 1},
        {"0x8: M1S key 0", 0x00000008, "invalid", 0, 0, 0, 0},
        {"0x128: M2S key 9", 0x00000128, "VADDB_VVV_M2S", 1, 0, 1, 1},
        {"0x328: key 25 misses M2S, found in M2S_E", 0x00000328, "VADDB_VKV_M2S_E", 1, 0, 1, 1},
        {"0x1C8: M2S key 14", 0x000001C8, "ADDD_DDD_M2S", 1, 0, 1, 1},
        {"0x1008: key 128, bit 13 clear", 0x00001008, "VCCDOTP2HW_VVV_M2S", 1, 0, 1, 1},
        {"0x1FE8: key 255, bit 13 clear", 0x00001FE8, "invalid", 0, 0, 0, 0},
        {"M2S_MV key 64", 0x01000808, "MV_DD_M2S_MV", 1, 0, 1, 1},
        {"M2S_MV key 66", 0x01000848, "MVDLY4_DD_M2S_MV", 1, 0, 1, 1},
        {"M2S_MV takes bits 20-23", 0x0130080A, "MV_DD_M2S_MV", 1, 2, 1, 2},
        {"key 64, bits 24-25 00b: M2S", 0x00000808, "invalid", 0, 0, 0, 0},
        {"key 64, bits 24-25 11b: M2S", 0x03000808, "invalid", 0, 0, 0, 0},
        {"M2S_MVK key 74", 0x01000948, "MVKU32_KD_M2S_MVK", 1, 0, 1, 1},
        {"M2S_MVK key 74 with bit 25", 0x03000948, "MVKU32_KD_M2S_MVK", 1, 0, 1, 1},
        {"M2S_MVK takes bits 20-23", 0x01300948, "MVKU32_KD_M2S_MVK", 1, 2, 1, 1},
        {"M2S_MVKNC key 74", 0x00000948, "MVKU32_KD_M2S_MVKNC", 1, 0, 1, 1},
        {"M2S_MVKNC leaves bits 20-23", 0x0030094A, "MVKU32_KD_M2S_MVKNC", 1, 0, 1, 2},
        {"key 74, bits 24-25 10b: M2S", 0x02000948, "invalid", 0, 0, 0, 0},
        {"M2S_MVK key 72", 0x01000908, "invalid", 0, 0, 0, 0},
        {"0x278: M3SP", 0x00000278, "VSEL_PVVV_M3SP", 1, 0, 1, 1},
        {"0x678: bit 10 misses M3SP, found in M3SP_E", 0x00000678, "VSEL_PVKV_M3SP_E", 1, 0, 1, 1},
    };
    q8xtesting::ExpectOutcomes(std::begin(cases), std::end(cases));
}

TEST(NUnitSpaces, WordsFindTheirRows)
{
    // Bit 13 is set in all of these words and is not part of the key: 0x28E8 shifted right by 5 is
    // 327, and taking off the 256 that bit 13 contributes leaves key 71. The move space needs bit
    // 24 as well, so 0x2108 without it is looked up as key 8 of N2S and misses.
    const q8xtesting::SpaceCase cases[] = {
        {"0x3008: key 128, bit 13 set", 0x00003008, "VCCDOTP2HW_VVV_N2S", 1, 0, 1, 1},
        {"0x27E8: N2S key 63", 0x000027E8, "Q4DMPYSUBH_VVW_N2S", 1, 0, 1, 1},
        {"0x28E8: key 71 misses N2S, found in N2SE", 0x000028E8, "VFIR4HW_VWW_N2SE", 1, 0, 1, 1},
        {"0x3FE8: N2SE key 255", 0x00003FE8, "VMATMPYSUHW_VVV_N2SE", 1, 0, 1, 1},
        {"0x3FEA: the same for unit 2", 0x00003FEA, "VMATMPYSUHW_VVV_N2SE", 1, 0, 1, 2},
        {"N2S_MV key 8", 0x01002108, "MVDLY4_DD_N2S_MV", 1, 0, 1, 1},
        {"N2S_MV key 9, bits 20-23 not read", 0x0130212A, "VMVDLY4_VV_N2S_MV", 1, 0, 1, 2},
        {"key 8, bits 24-25 00b: N2S", 0x00002108, "invalid", 0, 0, 0, 0},
    };
    q8xtesting::ExpectOutcomes(std::begin(cases), std::end(cases));
}

// The P unit has no pair: unit 0 whatever bit 1.
TEST(PUnitSpaces, WordsFindTheirRows)
{
    // P1S takes its key from bit 20 up, so 0x0080001A gives 8, while P2S takes it from bits 9-13,
    // so 0x361A gives 27. That is why bits 20-25 can be filled in a P2S word without changing its
    // row. 0x1A and 0x1B differ in bit 0 only and find the same row.
    const q8xtesting::SpaceCase cases[] = {
        {"0x1A: P1S key 0", 0x0000001A, "MASKB_ZP_P1S", 1, 0, 1, 0},
        {"0x1B", 0x0000001B, "MASKB_ZP_P1S", 1, 0, 1, 0},
        {"P1S key 8", 0x0080001A, "MV_PP_P1S", 1, 0, 1, 0},
        {"P1S key 2", 0x0020001A, "invalid", 0, 0, 0, 0},
        {"0x21A: P2S key 1", 0x0000021A, "AND_PPP_P2S", 1, 0, 1, 0},
        {"P2S key 27", 0x0000361A, "NAND_PPP_P2S", 1, 0, 1, 0},
        {"P2S key 27, bits 20-25 not read", 0x03F0361B, "NAND_PPP_P2S", 1, 0, 1, 0},
        {"P2S key 6", 0x00000C1A, "invalid", 0, 0, 0, 0},
    };
    q8xtesting::ExpectOutcomes(std::begin(cases), std::end(cases));
}

// The prefix says how many operands there are; a k operand takes the
// space's constant field. Every row reads all operands but the last, which it
// writes.
TEST(MNPUnitSpaces, FormatsFollowTheOperandCountAndConstantField)
{
    // Spaces missing from this list, such as M1S and N2S, have no constant field to offer. The two
    // MVK spaces give a signed and an unsigned form, and the shared helper picks between them for
    // each row.
    const q8xtesting::ConstantField constants[] = {
        {"M2S", "u6", ""},      {"P1S", "u6", ""},       {"P2S", "u6", ""},
        {"M2S_E", "s5e32", ""}, {"M3SP_E", "u5e32", ""}, {"M2S_MVK", "s5e32", "u5e32"},
        {"M2S_MVKNC", "s10", "u10"},
    };
    const OpcodeTable table;
    for (const char* space : kMNPUnitSpaces) {
        if (std::string(space) == "N2SE") {
            continue;  // its own formats, below
        }
        for (const auto& [key, row] : table.Space(SpacePosition(space))) {
            SCOPED_TRACE(row.variantName);
            // With three operands this expects "rrw", with four "rrrw". It needs at least one
            // operand, since the length is unsigned and taking one from zero would wrap.
            EXPECT_EQ(row.operandAccess, std::string(row.operandKinds.size() - 1, 'r') + "w");
            EXPECT_EQ(row.operandFormat, q8xtesting::CommonFormat(constants, space, row));
        }
    }
}

// N2SE marks its second operand with "e" (in place of an "x"); the VMATMPY
// rows mark their first the same way.
TEST(MNPUnitSpaces, N2SEFormatsMarkTheirOperandsWithE)
{
    // The expected format is built from the operand kinds and then patched, so a row that breaks
    // the marking rule fails under its own name. The set of formats seen is kept for the check
    // after the loop.
    const OpcodeTable table;
    std::set<std::string> formats;
    for (const auto& [key, row] : table.Space(SpacePosition("N2SE"))) {
        SCOPED_TRACE(row.variantName);
        const std::string& kinds = row.operandKinds;
        // This has to stop the test rather than just record a failure, because the lines below
        // index the first two operands directly.
        ASSERT_EQ(kinds.size(), 3u);
        EXPECT_EQ(row.operandAccess, "rrw");
        // For kinds "vww" the fields start with "xv"; replacing the second by "ew" and adding the
        // leading "X" gives X_xv_ew_w. When the first kind is w, the format shows it without a
        // mark, as in X_w_ev_w.
        std::vector<std::string> expected = q8xtesting::OperandFields(kinds, row.operandAccess, "");
        expected[1] = std::string("e") + kinds[1];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (q8xtesting::OperationName(row).rfind("VMATMPY", 0) == 0) {
            expected[0] = std::string("e") + kinds[0];
        }
        // The unit letter goes in last because it moves every field up by one; inserted earlier,
        // it would make the indexes above mark the wrong operands.
        expected.insert(expected.begin(), "X");
        EXPECT_EQ(q8xtesting::FormatFields(row.operandFormat), expected);
        formats.insert(row.operandFormat);
    }
    const std::set<std::string> listed = {"X_xv_ew_w", "X_w_ev_w", "X_w_ev_v", "X_ev_ev_v", "X_ev_ev_w"};
    // Comparing the whole set also proves that each of the five formats occurs, which the check of
    // single rows cannot show.
    EXPECT_EQ(formats, listed);
}

TEST(MNPUnitSpaces, ClassesFlagsAndKindCodesBySpaceAndKey)
{
    // An entry is a space, a value and the keys that have it; a null key list covers the whole
    // space. Every key must be covered exactly once here, as there is no default class. M2S key
    // 103, for example, is missing from the class 1 list because it stands in the class 2 list.
    const q8xtesting::KeyedValue opClasses[] = {
        {"M1S", 2, nullptr},
        {"M2S", 1, "9-23,56-63,89-95,97,99,101,105,107,109,113,115,117,121,123,125,126"},
        {"M2S", 2, "103,111,119,127,112,114,116,118"},
        {"M2S", 4, "32-38,96,98,100,104,106,108,110,120,122,124,128-255"},
        {"M2S_E", 1, nullptr},
        {"M3SP", 1, nullptr},
        {"M3SP_E", 1, nullptr},
        {"M2S_MV", 1, "64,65"},
        {"M2S_MV", 4, "66,67"},
        {"M2S_MVK", 1, nullptr},
        {"M2S_MVKNC", 1, nullptr},
        {"N2S", 4, nullptr},
        {"N2SE", 4, nullptr},
        {"N2S_MV", 4, nullptr},
        {"P1S", 1, "3,8"},
        {"P1S", 4, "1,40,41"},
        {"P1S", 3, "0,16-19,24-27,57-63"},
        {"P2S", 1, "1,3,8,17,19,24,25,27"},
        {"P2S", 3, "4"},
        {"P2S", 4, "2,10,18,26,5"},
    };
    // Rows whose flag is 1; N2S also sets flag3 in every row with a w operand.
    const q8xtesting::KeyedValue flag1[] = {
        {"M2S", 1, "240,241"},
        {"N2S", 1, "153,212,223,240,241,243,245,247"},
    };
    const q8xtesting::KeyedValue flag2[] = {
        {"M2S", 1, "104,106,108,110,118,120,138,140,142,202,206"},
        {"N2S", 1, "129,131,133,135,137-143,147,149,165,202,206"},
    };
    // The six N2S keys here are those that need flag3 without having a w operand; rows with one
    // are handled by the rule in the loop and need no entry.
    const q8xtesting::KeyedValue flag3[] = {
        {"N2S", 1, "135,143,219,221,223,241"},
        {"N2SE", 1, nullptr},
    };
    const q8xtesting::KeyedValue kindCodes[] = {
        {"M2S", 1, "126"},
        {"M3SP", 2, nullptr},
        {"M3SP_E", 2, nullptr},
        {"N2SE", 2, nullptr},
    };
    // Unlike the classes, flags and kind codes are listed only where they are not zero, so a key
    // with no entry stands for 0.
    const auto valueOr0 = [](const std::vector<int32_t>& values) { return values.empty() ? 0 : values.at(0); };
    const OpcodeTable table;
    std::size_t n2sRowsWithW = 0;
    for (const char* space : kMNPUnitSpaces) {
        for (const auto& [key, row] : table.Space(SpacePosition(space))) {
            SCOPED_TRACE(row.variantName);
            // The whole vector is compared, not just its first value, so a key left out of the
            // class table or listed in two of its entries fails.
            EXPECT_EQ(q8xtesting::ValuesAt(opClasses, space, key), std::vector<int32_t>{row.opClass});
            EXPECT_EQ(row.flag1, valueOr0(q8xtesting::ValuesAt(flag1, space, key)));
            EXPECT_EQ(row.flag2, valueOr0(q8xtesting::ValuesAt(flag2, space, key)));
            const bool n2sWithW = std::string(space) == "N2S" && row.operandKinds.find('w') != std::string::npos;
            n2sRowsWithW += n2sWithW ? 1 : 0;
            // The w rule is tried first and the key list is only the fallback.
            EXPECT_EQ(row.flag3, n2sWithW ? 1 : valueOr0(q8xtesting::ValuesAt(flag3, space, key)));
            EXPECT_EQ(row.kindCode, valueOr0(q8xtesting::ValuesAt(kindCodes, space, key)));
        }
    }
    // The count keeps the w rule from passing without effect: if the kinds were spelled
    // differently, no row would match and only this line would say why.
    EXPECT_EQ(n2sRowsWithW, 30u);
}

// The two-source spaces of the M and N units, told apart by bit 13, share 29
// instructions at the same keys and three more at other keys.
TEST(MNPUnitSpaces, M2SAndN2SShareTheListedInstructions)
{
    const OpcodeTable table;
    const auto& m2s = table.Space(SpacePosition("M2S"));
    const auto& n2s = table.Space(SpacePosition("N2S"));
    // A key present in both spaces goes into one of two sets, depending on whether the form names
    // agree there. Keys found in only one space are left out of both.
    std::set<int32_t> sameKeys;
    std::set<int32_t> otherKeys;
    for (const auto& [key, row] : m2s) {
        const auto twin = n2s.find(key);
        if (twin != n2s.end()) {
            (twin->second.formName == row.formName ? sameKeys : otherKeys).insert(key);
        }
    }
    EXPECT_EQ(sameKeys, q8xtesting::KeysOf("128,130,138,140,142,144,146,148,150,152,154,156,158,176,178,180,"
                                           "184,186,188,190,192,194,200,202,204,206,228,230,240"));
    EXPECT_EQ(otherKeys, q8xtesting::KeysOf("63,201,229,241"));

    // This turns M2S round, from form name to key, so that a form can be found in N2S even when
    // its key is different. It relies on a form name standing at one key in M2S, as a second one
    // would overwrite the first.
    std::map<std::string, int32_t> m2sKeyOfForm;
    for (const auto& [key, row] : m2s) {
        m2sKeyOfForm[row.formName] = key;
    }
    std::map<std::string, std::pair<int32_t, int32_t>> movedForms;  // form: N2S key, M2S key
    std::size_t sharedForms = 0;
    for (const auto& [key, row] : n2s) {
        const auto inM2S = m2sKeyOfForm.find(row.formName);
        if (inM2S != m2sKeyOfForm.end()) {
            ++sharedForms;
            if (inM2S->second != key) {
                movedForms[row.formName] = {key, inM2S->second};
            }
        }
    }
    // 32 is the 29 forms at equal keys plus the three that moved.
    EXPECT_EQ(sharedForms, 32u);
    // The M2S keys of the moved forms, 201, 241 and 229, are also in the set of clashing keys
    // above, since N2S holds another form there. Key 63 clashes without belonging to a moved form.
    const std::map<std::string, std::pair<int32_t, int32_t>> listed = {
        {"MPYWW_rrr", {220, 201}}, {"MPYSP_rrr", {212, 241}}, {"VSMPYRUHH_vvv", {162, 229}}};
    EXPECT_EQ(movedForms, listed);
}

}  // namespace
