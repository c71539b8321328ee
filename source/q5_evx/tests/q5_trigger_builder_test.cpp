// The DSP core's trigger builders: where every action number the clients
// use goes on a fresh unit, and the names of each kind's registers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "evx_testing/trigger_builders.h"
#include "q5_unit.h"

namespace {

using Q5TriggerBuilder = evx_testing::builder_fixture<q5_evx::q5_unit>;

TEST_F(Q5TriggerBuilder, EveryClientActionFindsItsBuilder)
{
    expect_placements({
        // action, kind, id, group, slot (kind -1: no builder takes it)
        {1, 0, 0, 0, 0},  {2, 0, 0, 0, 1},  {3, 2, 0, 0, 2},  {4, 2, 0, 1, 2},
        {5, 1, 0, 0, 0},  {6, 1, 0, 1, 0},  {7, 1, 0, 2, 0},  {8, 1, 1, 0, 0},
        {9, 1, 1, 1, 0},  {10, 1, 1, 2, 0}, {11, 1, 2, 0, 0}, {12, 1, 2, 1, 0},
        {13, 1, 2, 2, 0}, {14, 1, 3, 0, 0}, {15, 1, 3, 1, 0}, {16, 1, 3, 2, 0},
        {17, 3, 0, 0, 0}, {18, 3, 0, 1, 0}, {19, 3, 0, 2, 0}, {20, 3, 0, 3, 0},
        {21, 3, 0, 4, 0}, {22, 3, 0, 5, 0}, {23, 3, 0, 6, 0}, {24, 1, 1, 0, 3},
        {25, 1, 1, 1, 3}, {26, 1, 1, 2, 3}, {27, 3, 1, 0, 0}, {28, 3, 1, 1, 0},
        {29, 3, 1, 2, 0}, {30, 3, 1, 3, 0}, {31, 3, 1, 4, 0}, {32, 3, 1, 5, 0},
        {33, 3, 1, 6, 0}, {34, 1, 0, 0, 3}, {35, 1, 0, 1, 3}, {36, 1, 0, 2, 3},
        {37, 0, 0, 0, 2}, {38, 0, 0, 0, 3}, {39, 0, 1, 0, 0}, {40, 0, 2, 0, 0},
        {41, -1, 0, 0, 0}, {43, 0, 3, 0, 0}, {44, 0, 4, 0, 0}, {45, -1, 0, 0, 0},
    });
}

TEST_F(Q5TriggerBuilder, RegistersAreNamedByKind)
{
    using ::testing::ElementsAre;
    EXPECT_THAT(register_names(39), ElementsAre("TB_ORS_1", "TB_CNTL_1"));
    EXPECT_THAT(register_names(8), ElementsAre("SM_ORS_1W_0", "SM_CNTL_1W_1", "SM_CEXP_1W_2"));
    EXPECT_THAT(register_names(48), ElementsAre("TB_ORS_1W_0", "TB_CNTL_1W_1", "TB_CEXP_1W_2"));
    EXPECT_THAT(register_names(27), ElementsAre("TB_ORS_0W_1W_0", "TB_CNTL_0W_1W_1", "TB_CEXT_0W_1W_2",
                                                "TB_CEXT_0W_1W_4", "TB_CEXT_0W_1W_6"));
}

}  // namespace
