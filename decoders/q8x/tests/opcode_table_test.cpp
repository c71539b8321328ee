#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "descriptor_columns.h"
#include "opcode_table.h"
#include "row_table_file.h"

namespace {

using q8x::OpcodeTable;
using q8x::SpacePosition;

TEST(OpcodeTable, FindGivesTheExactKeyOrTheEnd)
{
    const OpcodeTable table;
    struct Case {
        const char* what;
        int position;
        int32_t key;
        const char* variantName;  // null: the end
    };
    const Case cases[] = {
        {"present key", SpacePosition("BRK"), 2, "B_K_BRK"},
        {"present largest key", SpacePosition("BRK"), 11, "CALLE_KC_BRK"},
        {"between two keys", SpacePosition("BRK"), 5, nullptr},
        {"above the largest", SpacePosition("BRK"), 12, nullptr},
        {"negative key", SpacePosition("BRO"), -1, nullptr},
        {"smallest key", SpacePosition("BRO"), INT32_MIN, nullptr},
        {"empty position 25", 25, 0, nullptr},
        {"empty position 36", 36, 198, nullptr},
        {"empty position 55", 55, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = table.FindDescriptor(c.position, c.key);
        if (c.variantName == nullptr) {
            EXPECT_EQ(found, table.Space(c.position).end());
        } else {
            ASSERT_NE(found, table.Space(c.position).end());
            EXPECT_EQ(found->first, c.key);
            EXPECT_EQ(found->second.variantName, c.variantName);
        }
    }
}

TEST(OpcodeTable, InsertOfAPresentKeyReplacesTheRowInPlace)
{
    OpcodeTable table;
    const int brk = SpacePosition("BRK");
    table.InsertDescriptor(brk, 3) = q8x::OpcodeDescriptor(1, "NEW_BRK", 2, "NEW_k", "BK_s19", "k", "new_k",
                                                           "r", 1, 0, 0, 0, 0);
    std::vector<std::pair<int32_t, std::string>> rows;
    for (const auto& [key, row] : table.Space(brk)) {
        rows.emplace_back(key, row.variantName);
    }
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {1, "BNL_K_BRK"}, {2, "B_K_BRK"}, {3, "NEW_BRK"}, {10, "BE_K_BRK"}, {11, "CALLE_KC_BRK"}};
    EXPECT_EQ(rows, expected);

    // An absent key is added with empty texts, for the caller to fill.
    q8x::OpcodeDescriptor& added = table.InsertDescriptor(brk, 4);
    EXPECT_EQ(added.variantName, "");
    EXPECT_EQ(table.Space(brk).size(), 6u);
}

TEST(OpcodeTable, PositionsWithoutASpaceAreRefused)
{
    OpcodeTable table;
    for (const int position : {0, 76, -1}) {
        EXPECT_THROW(table.Space(position), std::out_of_range) << position;
        EXPECT_THROW(table.InsertDescriptor(position, 0), std::out_of_range) << position;
    }
    for (const int empty : {25, 36, 55}) {
        EXPECT_TRUE(table.Space(empty).empty()) << empty;
        EXPECT_THROW(table.InsertDescriptor(empty, 0), std::out_of_range) << empty;
    }
}

// The rows each position holds after construction; 25, 36 and 55 hold none.
TEST(OpcodeTable, EverySpaceHoldsItsRowCount)
{
    const OpcodeTable table;
    const std::size_t rowCounts[q8x::kTablePositions] = {
        /*  0 */ 214, 5,  2,   5,   2,   2,   117, 3,  123, 24,
        /* 10 */ 1,   1,  39,  1,   2,   14,  91,  3,  338, 57,
        /* 20 */ 1,   1,  8,   3,   3,   0,   2,   99, 3,   340,
        /* 30 */ 57,  1,  1,   8,   3,   3,   0,   2,  10,  93,
        /* 40 */ 24,  1,  1,   4,   3,   3,   68,  17, 2,   21,
        /* 50 */ 14,  17, 16,  3,   18,  0,   22,  1,  18,  4,
        /* 60 */ 1,   22, 7,   6,   4,   16,  16,  7,  13,  13,
        /* 70 */ 26,  26, 4,   4,   2,   2,
    };
    EXPECT_EQ(table.MemoryAccessTable().size(), rowCounts[0]);
    std::size_t descriptorRows = 0;
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        EXPECT_EQ(table.Space(position).size(), rowCounts[position])
            << "position " << position << " " << q8x::kSpaceAtPosition[position];
        descriptorRows += table.Space(position).size();
    }
    EXPECT_EQ(descriptorRows, 1894u);
}

// Key 198 of both MVKNC_S64 spaces is filled twice; the later row stays, and
// the earlier one is in no space.
TEST(OpcodeTable, ARepeatedKeyKeepsItsLaterRow)
{
    const OpcodeTable table;
    for (const char* unit : {"L", "S"}) {
        const std::string space = std::string(unit) + "2S_MVKNC_S64";
        const auto& rows = table.Space(SpacePosition(space));
        ASSERT_EQ(rows.size(), 2u) << space;
        EXPECT_EQ(rows.at(198).variantName, "MVK64_KD_" + space);
        EXPECT_EQ(rows.at(199).variantName, "VMVK64_KV_" + space);
        for (int position = 1; position < q8x::kTablePositions; ++position) {
            for (const auto& [key, row] : table.Space(position)) {
                EXPECT_NE(row.variantName, "MVK49_KD_" + space) << position;
            }
        }
    }
}

// The table holds exactly the checked-in rows; of a repeated key, the last.
TEST(OpcodeTable, HoldsExactlyTheRowsOfTheRowTable)
{
    std::map<std::pair<int, int32_t>, std::vector<std::string>> expected;
    for (const q8xtesting::TableRow& line : q8xtesting::ReadRowTable()) {
        expected[{SpacePosition(line.space), line.key}] = q8xtesting::Columns(line.row);
    }

    const OpcodeTable table;
    std::size_t rowsInTable = 0;
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        for (const auto& [key, row] : table.Space(position)) {
            ++rowsInTable;
            const auto place = expected.find({position, key});
            ASSERT_NE(place, expected.end()) << "position " << position << " key " << key;
            EXPECT_EQ(q8xtesting::Columns(row), place->second) << "position " << position << " key " << key;
        }
    }
    EXPECT_EQ(rowsInTable, expected.size());
}

}  // namespace
