// Rules that hold over every row of the opcode spaces; they check the rows
// transcribed into the row table as more spaces are added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "opcode_table.h"
#include "space_rows.h"

namespace {

using q8xtesting::EndsWith;

struct PlacedRow {
    std::string space;
    int32_t key;
    const q8x::OpcodeDescriptor* row;
};

std::vector<PlacedRow> AllRows(const q8x::OpcodeTable& table)
{
    std::vector<PlacedRow> rows;
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        for (const auto& [key, row] : table.Space(position)) {
            rows.push_back({std::string(q8x::kSpaceAtPosition[position]), key, &row});
        }
    }
    return rows;
}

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
    q8x::OpcodeTable table;
    std::vector<PlacedRow> rows = AllRows(table);
};

TEST_F(RowRules, VariantNamesAndFormIdsAreUnique)
{
    std::set<std::string> variantNames;
    std::set<int32_t> formIds;
    for (const PlacedRow& placed : rows) {
        EXPECT_TRUE(variantNames.insert(placed.row->variantName).second) << placed.row->variantName;
        EXPECT_TRUE(formIds.insert(placed.row->formId).second) << placed.row->variantName;
    }
}

TEST_F(RowRules, OpIdsAndFormNamesCorrespondOneToOne)
{
    std::map<std::string, int32_t> opIdOfForm;
    std::map<int32_t, std::string> formOfOpId;
    for (const PlacedRow& placed : rows) {
        const q8x::OpcodeDescriptor& row = *placed.row;
        EXPECT_EQ(opIdOfForm.emplace(row.formName, row.opId).first->second, row.opId) << row.variantName;
        EXPECT_EQ(formOfOpId.emplace(row.opId, row.formName).first->second, row.formName) << row.variantName;
    }
}

// Ordered by opId and, within one, by variant name descending, the rows
// carry ascending form ids.
TEST_F(RowRules, FormIdsFollowOpIdsThenVariantNamesDescending)
{
    std::vector<const q8x::OpcodeDescriptor*> ordered;
    for (const PlacedRow& placed : rows) {
        ordered.push_back(placed.row);
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        return a->opId != b->opId ? a->opId < b->opId : a->variantName > b->variantName;
    });
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        EXPECT_LT(ordered[i - 1]->formId, ordered[i]->formId)
            << ordered[i - 1]->variantName << " before " << ordered[i]->variantName;
    }
}

TEST_F(RowRules, VariantNameIsTheFormNameInCapitalsAndTheSpace)
{
    for (const PlacedRow& placed : rows) {
        const q8x::OpcodeDescriptor& row = *placed.row;
        std::string expected = Upper(row.formName) + "_" + placed.space;
        if (IsExtensionSpace(placed.space)) {
            expected = "e" + q8xtesting::OperationName(row) + "__";  // "eCSTX0__" of "CSTX0_k"
        } else if (EndsWith(row.formName, "_bdd")) {
            expected = Upper(q8xtesting::OperationName(row)) + "_BOD_" + placed.space;
        }
        EXPECT_EQ(row.variantName, expected) << placed.space << " " << placed.key;
    }
}

TEST_F(RowRules, OperandKindsAndMnemonicFollowTheFormName)
{
    // The forms whose kinds are not the part after the last underscore.
    const std::map<std::string, std::string> kindsOfForm = {
        {"SECCALL_k", "kc"}, {"SYSCALL_k", "kc"}, {"ROOTCALL_k", "kc"}, {"ADDKPC_kd", "bkd"}, {"CALLA_d", "dc"},
    };
    for (const PlacedRow& placed : rows) {
        const q8x::OpcodeDescriptor& row = *placed.row;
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

        std::string mnemonic = Lower(row.formName);
        if (IsExtensionSpace(placed.space)) {
            mnemonic = Lower(q8xtesting::OperationName(row));
        } else if (named != kindsOfForm.end()) {
            mnemonic = Lower(q8xtesting::OperationName(row)) + "_" + row.operandKinds;
        }
        EXPECT_EQ(row.mnemonic, mnemonic);
    }
}

TEST_F(RowRules, OneAccessLetterAndOneFormatFieldPerOperand)
{
    const std::set<std::string> prefixes = {"X", "D", "S", "Y", "RR1", "S2", "PS", "BKC", "D2", "BK",
                                            "YD", "BR", "BRC", "Dd", "C1", "C", "S1"};
    for (const PlacedRow& placed : rows) {
        const q8x::OpcodeDescriptor& row = *placed.row;
        SCOPED_TRACE(row.variantName);
        EXPECT_EQ(row.operandAccess.size(), row.operandKinds.size());
        EXPECT_EQ(row.operandAccess.find_first_not_of("rwx"), std::string::npos);

        const std::vector<std::string> fields = q8xtesting::FormatFields(row.operandFormat);
        EXPECT_EQ(prefixes.count(fields[0]), 1u) << row.operandFormat;
        if (EndsWith(placed.space, "_K0")) {
            EXPECT_EQ(row.operandFormat, "S_m");  // one field for both operands
        } else {
            EXPECT_EQ(fields.size() - 1, row.operandKinds.size()) << row.operandFormat;
        }
    }
}

TEST_F(RowRules, ClassesFlagsAndKindCodes)
{
    for (const PlacedRow& placed : rows) {
        const q8x::OpcodeDescriptor& row = *placed.row;
        SCOPED_TRACE(row.variantName);
        if (IsExtensionSpace(placed.space)) {
            EXPECT_EQ(row.opClass, 0);
        } else if (row.variantName == "LUTRD_VCV_LUT") {
            EXPECT_EQ(row.opClass, 7);
        } else {
            EXPECT_GE(row.opClass, 1);
            EXPECT_LE(row.opClass, 6);
        }
        EXPECT_LE(row.flag1, 1);
        EXPECT_LE(row.flag2, 1);
        EXPECT_LE(row.flag3, 1);
        EXPECT_GE(row.kindCode, 0);
        EXPECT_LE(row.kindCode, 2);
    }
}

// A space asked before its extended twin shares no key with it, so the order
// of the two never decides which row is found.
TEST_F(RowRules, PlainAndExtendedSpacesShareNoKey)
{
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
