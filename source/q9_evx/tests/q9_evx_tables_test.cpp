#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "evx_system_list.h"
#include "tb_input_select.h"

namespace q9_evx {
namespace {

// Event-source kinds of the driver.
constexpr std::int32_t kComparator = 1;
constexpr std::int32_t kGenerator = 2;
constexpr std::int32_t kCounter = 3;

// The unit's maps as its selects are laid out: twelve comparators take mask
// bits 0 to 11 on A and B; of the event generators, 0 takes bit 12 on both,
// 1 and 3 bits 13 and 14 on A only, 2 and 4 the same bits on B only. C and
// D take select numbers, comparators 4 and 5 included.
TEST(Q9TriggerBlockInputs, EveryMapHoldsTheUnitsSelects)
{
    tb_input_select_map comparators;
    for (std::int32_t comparator = 0; comparator <= 11; ++comparator) {
        comparators[{kComparator, comparator}] = 1u << comparator;
    }
    tb_input_select_map inputA = comparators;
    inputA.insert({{{kGenerator, 0}, 1u << 12}, {{kGenerator, 1}, 1u << 13}, {{kGenerator, 3}, 1u << 14}});
    tb_input_select_map inputB = comparators;
    inputB.insert({{{kGenerator, 0}, 1u << 12}, {{kGenerator, 2}, 1u << 13}, {{kGenerator, 4}, 1u << 14}});

    EXPECT_EQ(tb_input_a_select, inputA);
    EXPECT_EQ(tb_input_b_select, inputB);
    EXPECT_EQ(tb_input_c_select, (tb_input_select_map{{{kComparator, 4}, 4},
                                                      {{kComparator, 5}, 5},
                                                      {{kCounter, 0}, 0},
                                                      {{kCounter, 1}, 1},
                                                      {{5, 0}, 3}}));
    EXPECT_EQ(tb_input_d_select, (tb_input_select_map{{{kComparator, 4}, 4},
                                                      {{kComparator, 5}, 5},
                                                      {{4, 0}, 0},
                                                      {{4, 1}, 1},
                                                      {{4, 2}, 2},
                                                      {{4, 3}, 3}}));
}

// The input an event lands on, trying A, B, C and D in turn, with its select
// value; '-' when no input takes it.
std::pair<char, std::uint32_t> Place(const tb_input_key& source)
{
    const std::pair<char, const tb_input_select_map*> inputs[] = {
        {'A', &tb_input_a_select}, {'B', &tb_input_b_select}, {'C', &tb_input_c_select}, {'D', &tb_input_d_select}};
    for (const auto& [input, map] : inputs) {
        const auto found = map->find(source);
        if (found != map->end()) {
            return {input, found->second};
        }
    }
    return {'-', 0};
}

TEST(Q9TriggerBlockInputs, GeneratorsOnlyInputBReachesLandOnB)
{
    using Placed = std::pair<char, std::uint32_t>;
    EXPECT_EQ(Place({kGenerator, 2}), Placed('B', 0x2000));
    EXPECT_EQ(Place({kGenerator, 1}), Placed('A', 0x2000));
    EXPECT_EQ(Place({kComparator, 11}), Placed('A', 0x0800));
}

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

TEST(Q9EvxSystemList, EmptyAtLoad)
{
    EXPECT_THAT(evx_system_list, ::testing::IsEmpty());
}

}  // namespace
}  // namespace q9_evx
