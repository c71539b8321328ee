// The combinations and the inversion of trigger expressions, which read no
// input map. Placing and moving events are tested per build, over its maps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "evx_common/trigger_expression.h"
#include "evx_testing/expression_text.h"

namespace evx_common {
namespace {

using evx_testing::describe;

// Comparator 0 on input A, qualified by states 0 and 1, with event 2 on C.
trigger_expression left_event()
{
    trigger_expression expression;
    expression.kind = expression_comparator;
    expression.truth_table = truth_input_a;
    expression.state_qualifier = 0x3;
    expression.uses_a = 1;
    expression.select_a = 0x1;
    expression.uses_c = 1;
    expression.select_c = 2;
    return expression;
}

// Comparator 2 on input B, qualified by states 0 and 2, with event 3 on D.
trigger_expression right_event()
{
    trigger_expression expression;
    expression.kind = expression_comparator;
    expression.event = 2;
    expression.truth_table = truth_input_b;
    expression.state_qualifier = 0x5;
    expression.uses_b = 1;
    expression.select_b = 0x4;
    expression.uses_d = 1;
    expression.select_d = 3;
    return expression;
}

TEST(TriggerExpression, CombinationsMergeTablesInputsAndQualifiers)
{
    struct Case {
        trigger_expression& (*combine)(trigger_expression&, const trigger_expression&);
        const char* expected;
    };
    const Case cases[] = {
        // AND ORs the qualifiers in; OR and XOR AND them in.
        {combine_and, "kind=0 event=-1 table=0x8888 state=0x7 A=0x1 B=0x4 C=0x2 D=0x3 op=5"},
        {combine_or, "kind=0 event=-1 table=0xeeee state=0x1 A=0x1 B=0x4 C=0x2 D=0x3 op=4"},
        {combine_xor, "kind=0 event=-1 table=0x6666 state=0x1 A=0x1 B=0x4 C=0x2 D=0x3 op=8"},
    };
    for (const Case& each : cases) {
        trigger_expression x = left_event();
        EXPECT_EQ(&each.combine(x, right_event()), &x);
        EXPECT_EQ(describe(x), each.expected);
    }
}

TEST(TriggerExpression, CombiningTakesTheOthersCAndDOnlyWhereItDrivesThem)
{
    trigger_expression x = right_event();
    trigger_expression y = left_event();
    y.select_d = 7;  // y does not drive D
    combine_or(x, y);
    EXPECT_EQ(x.select_c, 2u);
    EXPECT_EQ(x.select_d, 3u);
}

TEST(TriggerExpression, InvertTurnsTheOperationIntoItsInverse)
{
    const std::int32_t cases[][2] = {
        // operation, after invert
        {1, 2}, {2, 1}, {4, 6}, {6, 4}, {5, 7}, {7, 5}, {8, 9}, {9, 8}, {0, 3}, {3, 3}, {11, 3},
    };
    for (const auto& [operation, inverted] : cases) {
        trigger_expression expression = left_event();
        expression.operation = operation;
        invert(expression);
        EXPECT_EQ(expression.operation, inverted) << "operation " << operation;
    }
}

TEST(TriggerExpression, InvertingTwiceRestoresTableAndQualifier)
{
    trigger_expression expression = left_event();
    invert(expression);
    EXPECT_EQ(describe(expression), "kind=0 event=-1 table=0x5555 state=0xc A=0x1 B=- C=0x2 D=- op=3");
    invert(expression);
    EXPECT_EQ(expression.truth_table, truth_input_a);
    EXPECT_EQ(expression.state_qualifier, 0x3u);
}

TEST(TriggerExpression, InvertLeavesAJoinAsItIs)
{
    trigger_expression expression = left_event();
    expression.operation = operation_join;
    const std::string before = describe(expression);
    invert(expression);
    EXPECT_EQ(describe(expression), before);
}

}  // namespace
}  // namespace evx_common
