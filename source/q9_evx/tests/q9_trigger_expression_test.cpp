// Events placed on the vector-DSP core's trigger-builder inputs and moved
// between inputs A and B, whose event generators differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "evx_testing/expression_text.h"
#include "trigger_expression.h"

namespace q9_evx {
namespace {

using evx_testing::describe;

TEST(Q9TriggerExpression, EachEventLandsOnItsInput)
{
    struct Case {
        std::int32_t kind;
        std::int32_t event;
        const char* expected;
    };
    const Case cases[] = {
        {1, 0, "kind=1 event=0 table=0xaaaa state=0x0 A=0x1 B=- C=- D=- op=0"},
        {1, 11, "kind=1 event=11 table=0xaaaa state=0x0 A=0x800 B=- C=- D=- op=0"},
        {2, 1, "kind=2 event=1 table=0xaaaa state=0x0 A=0x2000 B=- C=- D=- op=0"},
        {2, 2, "kind=2 event=2 table=0xcccc state=0x0 A=- B=0x2000 C=- D=- op=0"},  // only B has it
        {3, 1, "kind=3 event=1 table=0xf0f0 state=0x0 A=- B=- C=0x1 D=- op=0"},
    };
    for (const Case& each : cases) {
        trigger_expression expression;
        evx_common::set_event(expression, each.kind, each.event, tb_inputs);
        EXPECT_EQ(describe(expression), each.expected);
    }
}

TEST(Q9TriggerExpression, OnlyEventsOnBothInputsMove)
{
    // Comparator 0 and event generator 0 reach A and B alike.
    trigger_expression expression;
    evx_common::set_event(expression, 1, 0, tb_inputs);
    expression.select_a = 0x1001;
    ASSERT_TRUE(evx_common::move_a_to_b(expression, tb_inputs));
    EXPECT_EQ(describe(expression), "kind=1 event=0 table=0xcccc state=0x0 A=- B=0x1001 C=- D=- op=0");
    ASSERT_TRUE(evx_common::move_b_to_a(expression, tb_inputs));
    EXPECT_EQ(describe(expression), "kind=1 event=0 table=0xaaaa state=0x0 A=0x1001 B=- C=- D=- op=0");

    // Event generator 1 has no place on B.
    expression.select_a = 0x2001;
    const std::string before = describe(expression);
    EXPECT_FALSE(evx_common::move_a_to_b(expression, tb_inputs));
    EXPECT_EQ(describe(expression), before);
}

}  // namespace
}  // namespace q9_evx
