// The vector-DSP core's trigger builders: where every action number the
// clients use goes on a fresh unit, and the names of each kind's registers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "evx_testing/trigger_builders.h"
#include "q9_unit.h"

namespace {

using Q9TriggerBuilder = evx_testing::builder_fixture<q9_evx::q9_unit>;

// Pins down which trigger builder takes each action number and what that builder's registers are
// called. The placement table gives kind, id, group and slot for an action; the naming test then
// picks builders by action number. Several actions can share a builder and group and differ only
// in slot: 8 and 25 both go to kind 1, id 1, group 0, in slots 0 and 3. Actions 45 and 49 must
// find no builder at all.
TEST_F(Q9TriggerBuilder, EveryClientActionFindsItsBuilder)
{
    expect_placements({
        // action, kind, id, group, slot (kind -1: no builder takes it)
        {1, 0, 0, 0, 0},  {2, 0, 0, 0, 1},  {3, 2, 0, 0, 2},  {4, 2, 0, 1, 2},
        {5, 1, 0, 0, 0},  {6, 1, 0, 1, 0},  {7, 1, 0, 2, 0},  {8, 1, 1, 0, 0},
        {9, 1, 1, 1, 0},  {10, 1, 1, 2, 0}, {11, 1, 2, 0, 0}, {12, 1, 2, 1, 0},
        {13, 1, 2, 2, 0}, {14, 1, 3, 0, 0}, {15, 1, 3, 1, 0}, {16, 1, 3, 2, 0},
        {17, 3, 0, 0, 0}, {18, 3, 0, 1, 0}, {19, 3, 0, 2, 0}, {20, 3, 0, 3, 0},
        {21, 3, 0, 4, 0}, {22, 3, 0, 5, 0}, {23, 3, 0, 6, 0}, {24, 3, 0, 7, 0},
        {25, 1, 1, 0, 3}, {26, 1, 1, 1, 3}, {27, 1, 1, 2, 3}, {28, 2, 0, 3, 1},
        {29, 3, 1, 0, 0}, {30, 3, 1, 1, 0}, {31, 3, 1, 2, 0}, {32, 3, 1, 3, 0},
        {33, 3, 1, 4, 0}, {34, 3, 1, 5, 0}, {35, 3, 0, 7, 1}, {36, 3, 1, 6, 0},
        {37, 1, 0, 0, 3}, {38, 1, 0, 1, 3}, {39, 1, 0, 2, 3}, {40, 2, 0, 3, 0},
        {41, 0, 0, 0, 2}, {42, 0, 0, 0, 3}, {43, 0, 1, 0, 0}, {44, 0, 2, 0, 0},
        {45, -1, 0, 0, 0}, {47, 0, 3, 0, 0}, {48, 0, 4, 0, 0}, {49, -1, 0, 0, 0},
    });
}

TEST_F(Q9TriggerBuilder, RegistersAreNamedByKind)
{
    using ::testing::ElementsAre;
    // The table above puts action 43 on kind 0, id 1, and that id ends both names.
    EXPECT_THAT(register_names(43), ElementsAre("TB_ORS_1", "TB_CNTL_1"));
    EXPECT_THAT(register_names(8), ElementsAre("SM_ORS_1W_0", "SM_CNTL_1W_1", "SM_CEXP_1W_2"));
    EXPECT_THAT(register_names(52), ElementsAre("TB_ORS_1W_1W_0", "TB_CNTL_1W_1W_1", "TB_CEXT_1W_1W_2",
                                                "TB_CEXT_1W_1W_4"));
    // Action 29 lands on kind 3, id 1, whose four TB_CEXT names end in even numbers from 2 to 8.
    EXPECT_THAT(register_names(29), ElementsAre("TB_ORS_0W_1W_0", "TB_CNTL_0W_1W_1", "TB_CEXT_0W_1W_2",
                                                "TB_CEXT_0W_1W_4", "TB_CEXT_0W_1W_6", "TB_CEXT_0W_1W_8"));
}

}  // namespace
