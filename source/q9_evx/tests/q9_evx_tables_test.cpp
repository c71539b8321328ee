// What the vector-DSP core's input maps have of their own: input A and B
// share event generator 0 only (the maps of both builds are checked in
// evx_testing/input_map_cases.h).
#include <gtest/gtest.h>

#include <cstdint>

#include "tb_input_select.h"

namespace q9_evx {
namespace {

constexpr std::int32_t kGenerator = 2;

TEST(Q9TriggerBlockInputs, ComparatorZeroAndGeneratorZeroMoveFromAToBButGeneratorOneCannot)
{
    // What input A's mask 0x1001 selects, looked up in input B's map.
    std::uint32_t movedMask = 0;
    for (const auto& [source, bit] : tb_input_a_select) {
        if ((bit & 0x1001u) != 0) {
            const auto inB = tb_input_b_select.find(source);
            ASSERT_NE(inB, tb_input_b_select.end()) << source.first << "," << source.second;
            movedMask |= inB->second;
        }
    }
    EXPECT_EQ(movedMask, 0x1001u);

    ASSERT_EQ(tb_input_a_select.at({kGenerator, 1}), 0x2000u);
    EXPECT_EQ(tb_input_b_select.count({kGenerator, 1}), 0u);
}

}  // namespace
}  // namespace q9_evx
