#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "descriptor_columns.h"
#include "opcode_table.h"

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

TEST(OpcodeTable, EverySpaceHoldsItsRowCount)
{
    const OpcodeTable table;
    // Positions whose rows are in the row table so far; the others are empty.
    const std::map<int, std::size_t> rowCounts = {
        {1, 5},    {2, 2},    {3, 5},    {4, 2},    {5, 2},    {6, 117},  {7, 3},    {8, 123},  {9, 24},
        {10, 1},   {11, 1},   {12, 39},  {13, 1},   {14, 2},   {15, 14},  {16, 91},  {17, 3},   {18, 338},
        {19, 57},  {20, 1},   {21, 1},   {22, 8},   {23, 3},   {24, 3},   {26, 2},   {38, 10},  {39, 93},
        {40, 24},  {41, 1},   {42, 1},   {43, 4},   {44, 3},   {45, 3},   {46, 68},  {47, 17},  {48, 2},
        {49, 21},  {50, 14},  {51, 17},  {52, 16},  {53, 3},   {54, 18},  {56, 22},  {57, 1},   {58, 18},
        {59, 4},   {60, 1},   {61, 22},  {63, 6},   {64, 4},   {65, 16},  {66, 16},  {67, 7},   {68, 13},
        {69, 13},  {70, 26},  {71, 26},  {72, 4},   {73, 4},   {74, 2},   {75, 2},
    };
    EXPECT_EQ(table.MemoryAccessTable().size(), 214u);
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        const auto expected = rowCounts.find(position);
        EXPECT_EQ(table.Space(position).size(), expected == rowCounts.end() ? 0 : expected->second)
            << "position " << position << " " << q8x::kSpaceAtPosition[position];
    }
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The table holds exactly the checked-in rows; of a repeated key, the last.
TEST(OpcodeTable, HoldsExactlyTheRowsOfTheRowTable)
{
    std::ifstream file(Q8X_OPCODE_ROWS);
    ASSERT_TRUE(file);
    std::string line;
    std::getline(file, line);
    std::map<std::pair<int, int32_t>, std::vector<std::string>> expected;
    while (std::getline(file, line)) {
        std::vector<std::string> fields = SplitTabs(line);
        ASSERT_EQ(fields.size(), 15u) << line;
        const std::pair<int, int32_t> place(SpacePosition(fields[0]), std::stoi(fields[1]));
        expected[place] = std::vector<std::string>(fields.begin() + 2, fields.end());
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
