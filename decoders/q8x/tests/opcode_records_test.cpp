#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "descriptor_columns.h"
#include "opcode_records.h"
#include "opcode_table.h"

namespace {

static_assert(sizeof(q8x::MemoryAccessInfo) == 12);
static_assert(std::is_trivially_copyable_v<q8x::MemoryAccessInfo>);

TEST(OpcodeDescriptor, FormWithoutOperandsHasEmptyKindsAndAccess)
{
    const q8x::OpcodeTable table;
    const auto found = table.FindDescriptor(q8x::SpacePosition("BRO"), 3);
    ASSERT_NE(found, table.Space(q8x::SpacePosition("BRO")).end());
    const std::vector<std::string> expected = {"559", "RET__BRO", "959", "RET_", "X", "", "ret_", "",
                                               "1", "0", "0", "0", "0"};
    EXPECT_EQ(q8xtesting::Columns(found->second), expected);
}

TEST(OpcodeDescriptor, AssignmentOverLongerTextsLeavesExactlyTheSource)
{
    q8x::OpcodeDescriptor target(1173, "A_VERY_LONG_VARIANT_NAME_L2S", 1895, "A_VERY_LONG_form",
                                 "X_xv_v_v_v_v", "vvvvv", "a_very_long_form", "rrrrw", 7, 1, 1, 1, 2);
    const q8x::OpcodeDescriptor source(86, "B_K_BRK", 198, "B_k", "BK_s19", "k", "b_k", "r", 1, 0, 1, 0, 1);
    target = source;
    const std::vector<std::string> expected = {"86", "B_K_BRK", "198", "B_k", "BK_s19", "k", "b_k", "r",
                                               "1", "0", "1", "0", "1"};
    EXPECT_EQ(q8xtesting::Columns(target), expected);
}

TEST(MemoryAccessInfo, EndLetterIsAlwaysP)
{
    const q8x::MemoryAccessInfo built('k', 3, 128, 1, 1, 1);
    EXPECT_EQ(built.kindLetter, 'k');
    EXPECT_EQ(built.sizeCode, 3);
    EXPECT_EQ(built.sizeBytes, 128);
    EXPECT_EQ(built.endLetter, 'p');
    EXPECT_EQ(q8x::MemoryAccessInfo().endLetter, 'p');
}

}  // namespace
