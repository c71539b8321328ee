#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "evx_system_list.h"
#include "tb_input_select.h"

namespace q5_evx {
namespace {

// Event-source kinds of the driver.
constexpr std::int32_t kComparator = 1;
constexpr std::int32_t kGenerator = 2;
constexpr std::int32_t kCounter = 3;

// The unit's maps as its selects are laid out: ten comparators take mask
// bits 0 to 9, five event generators bits 10 to 14, on input A and B alike;
// C and D take select numbers.
TEST(Q5TriggerBlockInputs, EveryMapHoldsTheUnitsSelects)
{
    tb_input_select_map eventMask;
    for (std::int32_t comparator = 0; comparator <= 9; ++comparator) {
        eventMask[{kComparator, comparator}] = 1u << comparator;
    }
    for (std::int32_t generator = 0; generator <= 4; ++generator) {
        eventMask[{kGenerator, generator}] = 1u << (10 + generator);
    }
    EXPECT_EQ(tb_input_a_select, eventMask);
    EXPECT_EQ(tb_input_b_select, eventMask);
    EXPECT_EQ(tb_input_c_select, (tb_input_select_map{{{kCounter, 0}, 0}, {{kCounter, 1}, 1}, {{5, 0}, 3}}));
    EXPECT_EQ(tb_input_d_select, (tb_input_select_map{{{4, 0}, 0}, {{4, 1}, 1}, {{4, 2}, 2}, {{4, 3}, 3}}));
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

TEST(Q5TriggerBlockInputs, ComparatorsAndGeneratorsLandOnACountersOnC)
{
    using Placed = std::pair<char, std::uint32_t>;
    EXPECT_EQ(Place({kComparator, 3}), Placed('A', 0x0008));
    EXPECT_EQ(Place({kGenerator, 4}), Placed('A', 0x4000));
    EXPECT_EQ(Place({kCounter, 1}), Placed('C', 1));
    EXPECT_EQ(Place({kCounter, 2}), Placed('-', 0)) << "counter 2 reaches no input";
}

TEST(Q5EvxSystemList, EmptyAtLoad)
{
    EXPECT_THAT(evx_system_list, ::testing::IsEmpty());
}

}  // namespace
}  // namespace q5_evx
