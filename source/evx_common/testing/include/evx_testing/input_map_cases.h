// A build's trigger-block input maps (tb_input_select.h) and the expressions
// one event makes over them, run for each build. The traits type gives
//     static const evx_common::tb_input_maps& inputs();  // the build's tb_inputs
//     static std::array<evx_common::tb_input_select_map, 4> unit_selects();  // A to D from the unit's layout
//     static constexpr input_placement source_placements[];  // where event sources land
//     static constexpr placed_event placed_events[];  // what set_event makes of single events
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxTriggerBlockInputs, q5_evx::q5_unit);
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxTriggerExpression, q5_evx::q5_unit);
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "evx_common/trigger_expression.h"
#include "evx_testing/expression_text.h"
#include "evx_testing/input_placements.h"

namespace evx_testing {

template <class Unit>
class EvxTriggerBlockInputs : public ::testing::Test {};

TYPED_TEST_SUITE_P(EvxTriggerBlockInputs);

TYPED_TEST_P(EvxTriggerBlockInputs, EveryMapHoldsTheUnitsSelects)
{
    const evx_common::tb_input_maps& inputs = TypeParam::inputs();
    const std::array<evx_common::tb_input_select_map, 4> selects = TypeParam::unit_selects();
    EXPECT_EQ(inputs.a, selects[0]);
    EXPECT_EQ(inputs.b, selects[1]);
    EXPECT_EQ(inputs.c, selects[2]);
    EXPECT_EQ(inputs.d, selects[3]);
}

TYPED_TEST_P(EvxTriggerBlockInputs, EachSourceLandsOnItsInput)
{
    for (const input_placement& placed : TypeParam::source_placements) {
        EXPECT_EQ(place(TypeParam::inputs(), {placed.kind, placed.index}), std::make_pair(placed.input, placed.select))
            << "kind " << placed.kind << ", index " << placed.index;
    }
}

REGISTER_TYPED_TEST_SUITE_P(EvxTriggerBlockInputs, EveryMapHoldsTheUnitsSelects, EachSourceLandsOnItsInput);

template <class Unit>
class EvxTriggerExpression : public ::testing::Test {};

TYPED_TEST_SUITE_P(EvxTriggerExpression);

TYPED_TEST_P(EvxTriggerExpression, EachEventLandsOnItsInput)
{
    for (const placed_event& each : TypeParam::placed_events) {
        evx_common::trigger_expression expression;
        evx_common::set_event(expression, each.kind, each.event, TypeParam::inputs());
        EXPECT_EQ(describe(expression), each.expression);
    }
}

REGISTER_TYPED_TEST_SUITE_P(EvxTriggerExpression, EachEventLandsOnItsInput);

}  // namespace evx_testing
