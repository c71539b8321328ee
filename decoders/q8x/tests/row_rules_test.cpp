// Rules that hold over every row of the row table, the two rows that a
// repeated key replaces included, and the counts they come to. With no other
// description of this instruction set to compare with, these rules, the
// rules of each space and the classification sweep guard the transcription.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "opcode_table.h"
#include "row_table_file.h"
#include "space_rows.h"

namespace {

using q8xtesting::EndsWith;
using q8xtesting::TableRow;

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The part of a form name after its last underscore.
std::string Kinds(const std::string& formName)
{
    return formName.substr(formName.rfind('_') + 1);
}

bool IsExtensionSpace(const std::string& space)
{
    return space == "CSTX" || space == "CREGZ";
}

class RowRules : public ::testing::Test {
protected:
    std::vector<TableRow> rows = q8xtesting::ReadRowTable();
};

// The filler takes the spaces one after the other, each space's rows
// together, and the memory-access table last: position[rows inserted].
TEST_F(RowRules, SpacesAreFilledInTheirOrder)
{
    std::string sequence;
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t end = first;
        while (end < rows.size() && rows[end].space == rows[first].space) {
            ++end;
        }
        sequence += std::to_string(q8x::SpacePosition(rows[first].space)) + "[" + std::to_string(end - first) + "] ";
        first = end;
    }
    sequence += "0[" + std::to_string(q8x::OpcodeTable().MemoryAccessTable().size()) + "]";
    EXPECT_EQ(sequence,
              "1[5] 2[2] 3[5] 6[117] 13[1] 7[3] 8[123] 15[14] 12[39] 9[24] 14[2] 10[1] 11[1] 52[16] 54[18] "
              "53[3] 56[22] 58[18] 60[1] 59[4] 57[1] 61[22] 16[91] 17[3] 18[338] 19[57] 22[8] 23[3] 24[3] "
              "26[3] 20[1] 21[1] 63[6] 38[10] 39[93] 40[24] 43[4] 44[3] 45[3] 41[1] 42[1] 46[68] 47[17] "
              "48[2] 49[21] 50[14] 27[99] 28[3] 29[340] 30[57] 33[8] 34[3] 35[3] 37[3] 31[1] 32[1] 62[7] "
              "65[16] 68[13] 69[13] 70[26] 71[26] 67[7] 74[2] 75[2] 72[4] 66[16] 73[4] 64[4] 51[17] 4[2] "
              "5[2] 0[214]");
}

TEST_F(RowRules, VariantNamesAreUnique)
{
    std::set<std::string> variantNames;
    for (const TableRow& line : rows) {
        EXPECT_TRUE(variantNames.insert(line.row.variantName).second) << line.row.variantName;
    }
    EXPECT_EQ(variantNames.size(), 1896u);
}

// Ordered by opId and, within one, by variant name descending in byte order,
// the rows carry the form ids 0, 1, 2, ...
TEST_F(RowRules, FormIdsNumberTheRowsByOpIdThenVariantNameDescending)
{
    std::vector<const q8x::OpcodeDescriptor*> ordered;
    for (const TableRow& line : rows) {
        ordered.push_back(&line.row);
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        return a->opId != b->opId ? a->opId < b->opId : a->variantName > b->variantName;
    });
    ASSERT_EQ(ordered.size(), 1896u);
    for (std::size_t place = 0; place < ordered.size(); ++place) {
        EXPECT_EQ(ordered[place]->formId, static_cast<int32_t>(place)) << ordered[place]->variantName;
    }
}

// 1174 operations, numbered 0-1173, each with one form name.
TEST_F(RowRules, OpIdsAndFormNamesCorrespondOneToOne)
{
    std::map<std::string, int32_t> opIdOfForm;
    std::map<int32_t, std::string> formOfOpId;
    for (const TableRow& line : rows) {
        const q8x::OpcodeDescriptor& row = line.row;
        EXPECT_EQ(opIdOfForm.emplace(row.formName, row.opId).first->second, row.opId) << row.variantName;
        EXPECT_EQ(formOfOpId.emplace(row.opId, row.formName).first->second, row.formName) << row.variantName;
    }
    EXPECT_EQ(opIdOfForm.size(), 1174u);
    ASSERT_EQ(formOfOpId.size(), 1174u);
    EXPECT_EQ(formOfOpId.begin()->first, 0);
    EXPECT_EQ(formOfOpId.rbegin()->first, 1173);
}

TEST_F(RowRules, VariantNameIsTheFormNameInCapitalsAndTheSpace)
{
    for (const TableRow& line : rows) {
        const q8x::OpcodeDescriptor& row = line.row;
        std::string expected = Upper(row.formName) + "_" + line.space;
        if (IsExtensionSpace(line.space)) {
            expected = "e" + q8xtesting::OperationName(row) + "__";  // "eCSTX0__" of "CSTX0_k"
        } else if (EndsWith(row.formName, "_bdd")) {
            expected = Upper(q8xtesting::OperationName(row)) + "_BOD_" + line.space;
        }
        EXPECT_EQ(row.variantName, expected) << line.space << " " << line.key;
    }
}

// The operand kinds are the form name's part after its last underscore and
// the mnemonic is the form name in lower case, but in the rows named here.
TEST_F(RowRules, OperandKindsAndMnemonicFollowTheFormName)
{
    // The forms whose kinds are not the part after the last underscore.
    const std::map<std::string, std::string> kindsOfForm = {
        {"SECCALL_k", "kc"}, {"SYSCALL_k", "kc"}, {"ROOTCALL_k", "kc"}, {"ADDKPC_kd", "bkd"}, {"CALLA_d", "dc"},
    };
    std::size_t kindsExceptions = 0;
    std::size_t mnemonicExceptions = 0;
    for (const TableRow& line : rows) {
        const q8x::OpcodeDescriptor& row = line.row;
        SCOPED_TRACE(row.variantName);
        std::string kinds = Kinds(row.formName);
        const auto named = kindsOfForm.find(row.formName);
        if (named != kindsOfForm.end()) {
            kinds = named->second;
        } else if (kinds == "bdd") {
            kinds = "bod";
        }
        EXPECT_EQ(row.operandKinds, kinds);
        EXPECT_EQ(row.operandKinds.find_first_not_of("vrdkpmwycbozf"), std::string::npos);
        kindsExceptions += kinds != Kinds(row.formName) ? 1 : 0;

        std::string mnemonic = Lower(row.formName);
        if (IsExtensionSpace(line.space)) {
            mnemonic = Lower(q8xtesting::OperationName(row));
        } else if (named != kindsOfForm.end()) {
            mnemonic = Lower(q8xtesting::OperationName(row)) + "_" + row.operandKinds;
        }
        EXPECT_EQ(row.mnemonic, mnemonic);
        mnemonicExceptions += mnemonic != Lower(row.formName) ? 1 : 0;
    }
    EXPECT_EQ(kindsExceptions, 13u);
    EXPECT_EQ(mnemonicExceptions, 9u);
}

// A class prefix and one field per operand; the six "km" stores of the _K0
// spaces have one field for both operands.
TEST_F(RowRules, OneAccessLetterAndOneFormatFieldPerOperand)
{
    const std::set<std::string> prefixes = {"X", "D", "S", "Y", "RR1", "S2", "PS", "BKC", "D2", "BK",
                                            "YD", "BR", "BRC", "Dd", "C1", "C", "S1"};
    std::set<std::string> prefixesUsed;
    std::size_t sharedFields = 0;
    for (const TableRow& line : rows) {
        const q8x::OpcodeDescriptor& row = line.row;
        SCOPED_TRACE(row.variantName);
        EXPECT_EQ(row.operandAccess.size(), row.operandKinds.size());
        EXPECT_EQ(row.operandAccess.find_first_not_of("rwx"), std::string::npos);

        const std::vector<std::string> fields = q8xtesting::FormatFields(row.operandFormat);
        prefixesUsed.insert(fields[0]);
        if (EndsWith(line.space, "_K0")) {
            EXPECT_EQ(row.operandKinds, "km");
            EXPECT_EQ(row.operandFormat, "S_m");
            ++sharedFields;
        } else {
            EXPECT_EQ(fields.size() - 1, row.operandKinds.size()) << row.operandFormat;
        }
    }
    EXPECT_EQ(prefixesUsed, prefixes);
    EXPECT_EQ(sharedFields, 6u);
}

// opClass 0 only in the extension-word rows and 7 only in LUTRD; the flags
// and kind codes in as many rows as the table's columns count.
TEST_F(RowRules, ClassesFlagsAndKindCodes)
{
    std::size_t flagRows[3] = {};
    std::map<int32_t, std::size_t> kindCodeRows;
    for (const TableRow& line : rows) {
        const q8x::OpcodeDescriptor& row = line.row;
        SCOPED_TRACE(row.variantName);
        if (IsExtensionSpace(line.space)) {
            EXPECT_EQ(row.opClass, 0);
        } else if (row.variantName == "LUTRD_VCV_LUT") {
            EXPECT_EQ(row.opClass, 7);
        } else {
            EXPECT_GE(row.opClass, 1);
            EXPECT_LE(row.opClass, 6);
        }
        for (const uint8_t flag : {row.flag1, row.flag2, row.flag3}) {
            EXPECT_LE(flag, 1);
        }
        flagRows[0] += row.flag1;
        flagRows[1] += row.flag2;
        flagRows[2] += row.flag3;
        ++kindCodeRows[row.kindCode];
    }
    EXPECT_EQ(flagRows[0], 143u);
    EXPECT_EQ(flagRows[1], 54u);
    EXPECT_EQ(flagRows[2], 53u);
    const std::map<int32_t, std::size_t> expectedKindCodes = {{0, 1470}, {1, 70}, {2, 356}};
    EXPECT_EQ(kindCodeRows, expectedKindCodes);
}

// A space asked before its extended twin shares no key with it, so the order
// of the two never decides which row is found.
TEST(SpacePairs, PlainAndExtendedSpacesShareNoKey)
{
    const q8x::OpcodeTable table;
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        const std::string space(q8x::kSpaceAtPosition[position]);
        const int twin = q8x::FindSpacePosition(space == "N2S" ? "N2SE" : space + "_E");
        if (space.empty() || twin == 0) {
            continue;
        }
        for (const auto& [key, row] : table.Space(position)) {
            EXPECT_EQ(table.FindDescriptor(twin, key), table.Space(twin).end()) << row.variantName;
        }
    }
}

}  // namespace
