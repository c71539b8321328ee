// Forms that stand in the spaces of several units: their rows describe the
// same instruction, whichever unit executes it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "descriptor_columns.h"
#include "opcode_table.h"
#include "space_rows.h"

namespace {

using q8x::OpcodeDescriptor;
using q8x::OpcodeTable;
using q8xtesting::EndsWith;

struct PlacedRow {
    std::string space;
    const OpcodeDescriptor* row;
};

// The spaces of the functional units C, L, S, M, N, P and D (not those of
// branches, stores, streams and unit-less words, whose forms of one name
// differ in their displacement fields).
bool IsUnitSpace(const std::string& space)
{
    return !space.empty() && std::string("CLSMNPD").find(space[0]) != std::string::npos && space != "CSTX" &&
           space != "CREGZ" && space != "SE" && space.compare(0, 2, "ST") != 0;
}

// The rows of every unit space, grouped by form name.
std::map<std::string, std::vector<PlacedRow>> RowsByForm(const OpcodeTable& table)
{
    std::map<std::string, std::vector<PlacedRow>> byForm;
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        const std::string space(q8x::kSpaceAtPosition[position]);
        if (IsUnitSpace(space)) {
            for (const auto& [key, row] : table.Space(position)) {
                byForm[row.formName].push_back({space, &row});
            }
        }
    }
    return byForm;
}

// Twins agree in every column but the variant name and formId, with two
// exceptions: a C-unit row keeps kindCode 0, and a move-constant row without
// condition (_MVKNC) has constant fields of its own.
TEST(UnitTwins, RowsOfOneFormAgree)
{
    const OpcodeTable table;
    for (const auto& [form, rows] : RowsByForm(table)) {
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const PlacedRow& first = rows[0];
            const PlacedRow& twin = rows[i];
            SCOPED_TRACE(first.row->variantName + " and " + twin.row->variantName);
            std::vector<std::string> firstColumns = q8xtesting::Columns(*first.row);
            std::vector<std::string> twinColumns = q8xtesting::Columns(*twin.row);
            // opId, formName, operandKinds, mnemonic, operandAccess, opClass and the flags.
            for (const std::size_t column : {0, 3, 5, 6, 7, 8, 9, 10, 11}) {
                EXPECT_EQ(firstColumns[column], twinColumns[column]) << "column " << column;
            }
            if (EndsWith(first.space, "_MVKNC") == EndsWith(twin.space, "_MVKNC")) {
                EXPECT_EQ(first.row->operandFormat, twin.row->operandFormat);
            }
            if (first.space[0] == 'C' || twin.space[0] == 'C') {
                EXPECT_EQ((first.space[0] == 'C' ? first : twin).row->kindCode, 0);
            } else {
                EXPECT_EQ(first.row->kindCode, twin.row->kindCode);
            }
        }
    }
}

TEST(UnitTwins, FormsOfM1SN2SEP1SAndP2SStandInNoOtherSpace)
{
    const OpcodeTable table;
    for (const auto& [form, rows] : RowsByForm(table)) {
        for (const PlacedRow& placed : rows) {
            if (placed.space == "M1S" || placed.space == "N2SE" || placed.space == "P1S" || placed.space == "P2S") {
                EXPECT_EQ(rows.size(), 1u) << form;
            }
        }
    }
}

}  // namespace
