// The trigger builders, run for each build over its unit
// (trigger_builders.h). Besides the traits of trigger_builders.h, the
// traits type gives
//     static constexpr std::int32_t counter0_start;  // the action that starts counter 0
//     static constexpr tb_placement client_actions[];  // every action number the clients use
//     static std::vector<tb_named_registers> named_registers();  // an action of each kind
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxTriggerBuilder, q5_evx::q5_unit);
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "evx_common/config_descriptor.h"
#include "evx_common/evx_tb.h"
#include "evx_common/resource_kinds.h"
#include "evx_testing/expression_text.h"
#include "evx_testing/trigger_builders.h"

namespace evx_testing {

template <class Unit>
class EvxTriggerBuilder : public builder_fixture<Unit> {};

TYPED_TEST_SUITE_P(EvxTriggerBuilder);

// Two comparator events (comparator 0 left, 1 right, both on input A)
// combined by the first builder; the new descriptor is a copy of the left
// with a copy of the right behind it.
TYPED_TEST_P(EvxTriggerBuilder, CombinesTwoEventsOnAlignedInputs)
{
    struct Case {
        std::uint32_t operation;
        const char* expression;
    };
    const Case cases[] = {
        {5, "kind=0 event=-1 table=0x8888 state=0x0 A=0x2 B=0x1 C=- D=- op=5"},  // AND: left moved to B
        {4, "kind=0 event=-1 table=0xaaaa state=0x0 A=0x3 B=- C=- D=- op=4"},  // OR: one wider input A
        {7, "kind=0 event=-1 table=0x7777 state=0xf A=0x2 B=0x1 C=- D=- op=7"},  // NAND
        {8, "kind=0 event=-1 table=0x6666 state=0x0 A=0x2 B=0x1 C=- D=- op=8"},  // XOR
        {2, "kind=1 event=0 table=0xcccc state=0x0 A=- B=0x1 C=- D=- op=0"},  // kept as the left, aligned
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(::testing::Message() << "operation " << each.operation);
        this->blocks = make_blocks<TypeParam>(&this->core.access(), this->pool);
        typename TypeParam::descriptor* left = this->event(0x1000);
        typename TypeParam::descriptor* right = this->event(0x2000);
        ASSERT_EQ(taker(*right), 1);
        left->cmpi_sel = 0x10;
        right->cmpi_sel = 0x20;
        right->func_cntl = 0x40;
        typename TypeParam::descriptor* fresh = this->pool.make();
        EXPECT_EQ(this->offer_expression(fresh, each.operation, left, right), &this->builder_of(0, 0));
        EXPECT_EQ(describe(fresh->expression), each.expression);
        EXPECT_EQ(fresh->resource, left->resource);
        EXPECT_EQ(fresh->cmpi_sel, 0x30u);
        EXPECT_EQ(fresh->func_cntl, 0x40u);
        ASSERT_NE(fresh->next, nullptr);
        EXPECT_NE(fresh->next, right) << "a copy of the right";
        EXPECT_EQ(fresh->next->resource, right->resource);
        EXPECT_EQ(fresh->next->next, nullptr);
    }
}

// Operands must share a state number, and two operands on one input must be
// able to move apart.
TYPED_TEST_P(EvxTriggerBuilder, RefusesOperandsItCannotAlign)
{
    typename TypeParam::descriptor* left = this->event(0x1000);
    typename TypeParam::descriptor* right = this->event(0x2000);
    typename TypeParam::descriptor* fresh = this->pool.make();
    right->state_number = 2;
    EXPECT_EQ(this->offer_expression(fresh, 5, left, right), nullptr);
    right->state_number = 0;
    left->expression.uses_b = 1;  // drives A and B
    EXPECT_EQ(this->offer_expression(fresh, 4, left, right), nullptr);
    EXPECT_EQ(fresh->state, evx_common::descriptor_new);
    EXPECT_EQ(this->builder_of(0, 0).define_expr(nullptr, 5, left, right), 17);
}

// A join links the right descriptor itself behind the left chain and ORs
// the function words; no expression changes.
TYPED_TEST_P(EvxTriggerBuilder, JoinKeepsBothExpressions)
{
    typename TypeParam::descriptor* left = this->event(0x1000);
    typename TypeParam::descriptor* right = this->event(0x2000);
    left->func_cntl = 0x1;
    right->func_cntl = 0x2;
    right->tb_ena = 0x4;
    const std::string left_expression = describe(left->expression);
    const std::string right_expression = describe(right->expression);
    typename TypeParam::descriptor* fresh = this->pool.make();
    EXPECT_EQ(this->offer_expression(fresh, 10, left, right), &this->builder_of(0, 0));
    EXPECT_EQ(left->next, right);
    EXPECT_EQ(fresh->next, right);
    EXPECT_EQ(describe(fresh->expression), left_expression);
    EXPECT_EQ(describe(right->expression), right_expression);
    EXPECT_EQ(left->func_cntl, 0x3u);
    EXPECT_EQ(left->tb_ena, 0x4u);
    EXPECT_EQ(fresh->func_cntl, 0x3u);

    typename TypeParam::descriptor* loop = this->pool.make();
    EXPECT_EQ(this->offer_expression(loop, 10, right, left), nullptr) << "the chains would close into a loop";
}

// Always true is taken by the first builder; NOT only by the builder that
// holds the operand, which is inverted in place.
TYPED_TEST_P(EvxTriggerBuilder, AlwaysTrueAndNotOfWhatItHolds)
{
    typename TypeParam::descriptor* always = this->pool.make();
    EXPECT_EQ(this->offer_expression(always, 1, nullptr, nullptr), &this->builder_of(0, 0));
    EXPECT_EQ(always->expression.truth_table, 0xFFFFu);
    EXPECT_EQ(always->expression.operation, 1);

    typename TypeParam::descriptor* trigger = this->event();
    typename TypeParam::descriptor* inverted = this->pool.make();
    EXPECT_EQ(this->offer_expression(inverted, 3, trigger, nullptr), nullptr) << "the comparator's event";

    typename TypeParam::trigger_builder* taker = nullptr;
    typename TypeParam::descriptor* halt = this->action(2, trigger, &taker);
    ASSERT_EQ(taker, &this->builder_of(0, 0));
    EXPECT_EQ(this->offer_expression(inverted, 3, halt, nullptr), taker);
    EXPECT_EQ(halt->expression.truth_table, 0x5555u);
    EXPECT_EQ(describe(inverted->expression), describe(halt->expression));
    EXPECT_EQ(inverted->resource, taker);
}

// Action 1 on a fresh unit: kind 0 builder 0, slot 0.
TYPED_TEST_P(EvxTriggerBuilder, HaltGoesToTheFirstBuilder)
{
    typename TypeParam::descriptor* trigger = this->event();
    trigger->cmpi_sel = 0x100;
    typename TypeParam::trigger_builder* taker = nullptr;
    typename TypeParam::descriptor* halt = this->action(1, trigger, &taker);
    ASSERT_EQ(taker, &this->builder_of(0, 0));
    EXPECT_EQ(halt->func_cntl, 0x03000000u) << "FUNC_CNTL bits 24 and 25";
    EXPECT_EQ(halt->cmpi_sel, 0x100u) << "the argument's words";
    EXPECT_EQ(halt->resource, taker);
    EXPECT_NE(halt->id, 0) << "keeps its own id";
    ASSERT_NE(halt->next, nullptr);
    EXPECT_EQ(halt->next->resource, trigger->resource);
    EXPECT_EQ(trigger->resource->get_state(), evx_common::resource_in_action);
    EXPECT_EQ(taker->get_state(), evx_common::resource_in_action);

    EXPECT_EQ(this->programmed(*taker, *halt), this->placement_writes({1, 0, 0, 0, 0}));
    const std::uint32_t base = this->tb_base(0, 0);
    EXPECT_EQ(this->unit.unit_register(base), 1u);
    EXPECT_EQ(this->unit.unit_register(base + 1), 0xAAAAu);
    EXPECT_EQ(halt->tb_ena, 1u);
    EXPECT_EQ(taker->get_state(), evx_common::resource_programmed);
    EXPECT_EQ(taker->resource_kind(), evx_common::resource_kind_tb);
}

// Kind 0 builders serve one action each: the next free one with the number
// in its row takes it.
TYPED_TEST_P(EvxTriggerBuilder, ActionsMoveOnWhileTheirBuildersAreBusy)
{
    typename TypeParam::descriptor* trigger = this->event();
    const tb_placement interrupts[] = {{2, 0, 0, 0, 1}, {2, 0, 1, 0, 3}, {2, 0, 2, 0, 3}};
    for (const tb_placement& placed : interrupts) {
        typename TypeParam::trigger_builder* taker = nullptr;
        typename TypeParam::descriptor* taken = this->action(2, trigger, &taker);
        ASSERT_EQ(taker, &this->builder_of(placed.kind, placed.id)) << "builder " << placed.id;
        EXPECT_EQ(this->programmed(*taker, *taken), this->placement_writes(placed));
    }

    this->builders = this->make_builders();
    typename TypeParam::trigger_builder* taker = nullptr;
    this->action(TypeParam::counter0_start, trigger, &taker);
    EXPECT_EQ(taker, &this->builder_of(0, 1)) << "the counter's start has one builder";
    typename TypeParam::descriptor* refused = this->action(TypeParam::counter0_start, trigger, &taker);
    EXPECT_EQ(taker, nullptr) << "its builder is busy";
    EXPECT_EQ(refused->state, evx_common::descriptor_new);
}

// A state action goes to a free kind 1 builder in the second pass; a later
// action of another group joins it in the first pass, its table in its
// expression word.
TYPED_TEST_P(EvxTriggerBuilder, StateActionsShareTheirBuilder)
{
    typename TypeParam::descriptor* trigger = this->event();
    auto& shared = this->builder_of(1, 0);
    typename TypeParam::descriptor* probe = this->pool.make();
    EXPECT_EQ(shared.define_action(probe, 5, trigger, evx_common::tb_first_pass), 0);
    EXPECT_EQ(probe->state, evx_common::descriptor_new) << "a free builder in the first pass";

    typename TypeParam::trigger_builder* taker = nullptr;
    typename TypeParam::descriptor* first = this->action(5, trigger, &taker);
    ASSERT_EQ(taker, &shared);
    EXPECT_EQ(this->programmed(shared, *first), this->placement_writes({5, 1, 0, 0, 0}));
    EXPECT_EQ(first->tb_ena, this->tb_enable_bit(1, 0));

    EXPECT_EQ(shared.define_action(probe, 6, trigger, evx_common::tb_second_pass), 0);
    EXPECT_EQ(probe->state, evx_common::descriptor_new) << "a builder in use in the second pass";
    typename TypeParam::descriptor* second = this->action(6, trigger, &taker);
    ASSERT_EQ(taker, &shared);
    this->programmed(shared, *second);
    const std::uint32_t base = this->tb_base(1, 0);
    EXPECT_EQ(this->unit.unit_register(base), 1u);
    EXPECT_EQ(this->unit.unit_register(base + 1), 0xAAAAu);
    EXPECT_EQ(this->unit.unit_register(base + 2), 0xAAAAu) << "group 1 in the low half of word 0";
    EXPECT_EQ(shared.use_count(), 2);
    EXPECT_EQ(shared.a_users(), 2);
}

// The control register holds the slot, the C and D event numbers, group
// 0's table and the state qualifier; in the first pass a shared builder
// takes only an argument of its qualifier and C and D numbers.
TYPED_TEST_P(EvxTriggerBuilder, ControlHoldsInputsAndQualifier)
{
    const auto qualified = [this](std::uint32_t c_number, std::uint32_t qualifier) {
        typename TypeParam::descriptor* argument = this->event();
        argument->expression.uses_c = 1;
        argument->expression.select_c = c_number;
        argument->expression.uses_d = 1;
        argument->expression.select_d = 3;
        argument->expression.state_qualifier = qualifier;
        return argument;
    };
    typename TypeParam::trigger_builder* taker = nullptr;
    typename TypeParam::descriptor* halt = this->action(2, qualified(1, 0x2), &taker);
    ASSERT_EQ(taker, &this->builder_of(0, 0));
    EXPECT_TRUE(taker->uses_c() && taker->uses_d());
    this->programmed(*taker, *halt);
    // slot 1, D 3, C 1, qualifier 2, table
    EXPECT_EQ(this->unit.unit_register(this->tb_base(0, 0) + 1), 0x4612AAAAu);

    struct Case {
        const char* what;
        std::uint32_t c_number;
        std::uint32_t qualifier;
        bool joins;
    };
    const Case cases[] = {
        {"the same numbers and qualifier", 1, 0x2, true},
        {"another C number", 0, 0x2, false},
        {"another state qualifier", 1, 0x1, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        this->builders = this->make_builders();
        typename TypeParam::descriptor* first = this->action(5, qualified(1, 0x2), &taker);
        ASSERT_EQ(taker, &this->builder_of(1, 0));
        this->programmed(*taker, *first);
        this->action(6, qualified(each.c_number, each.qualifier), &taker);
        EXPECT_EQ(taker != nullptr, each.joins);
    }
}

TYPED_TEST_P(EvxTriggerBuilder, ProgramAfterUnprogramWritesTheSameRegisters)
{
    typename TypeParam::trigger_builder* taker = nullptr;
    typename TypeParam::descriptor* taken = this->action(6, this->event(), &taker);
    ASSERT_EQ(taker, &this->builder_of(1, 0));
    const auto first = this->programmed(*taker, *taken);
    ASSERT_EQ(first.size(), 3u);

    const std::size_t mark = this->core.mark();
    EXPECT_EQ(taker->unprogram(taken), 0);
    EXPECT_THAT(this->core.access_log(mark), ::testing::IsEmpty());
    EXPECT_EQ(taken->tb_ena, 0u);
    EXPECT_EQ(taker->get_state(), evx_common::resource_allocated);
    EXPECT_EQ(taker->use_count(), 0);

    EXPECT_EQ(this->programmed(*taker, *taken), first);
    EXPECT_EQ(taken->tb_ena, this->tb_enable_bit(1, 0));
    EXPECT_EQ(taker->get_state(), evx_common::resource_programmed);
    EXPECT_EQ(taker->unprogram(nullptr), 17);
    EXPECT_EQ(taker->unprogram(this->pool.make()), 17) << "no member names the builder";
}

// Two jobs share a kind 1 builder; the second's event moves to input B.
// Releasing the first rewrites the registers from the second's share;
// releasing the second frees the builder without writing.
TYPED_TEST_P(EvxTriggerBuilder, ReleaseKeepsTheSharesOfTheJobsLeft)
{
    auto& shared = this->builder_of(1, 0);
    typename TypeParam::descriptor* first = this->action(5, this->event(0x1000));
    typename TypeParam::descriptor* other_event = this->event(0x2000);
    this->programmed(shared, *first);
    typename TypeParam::descriptor* second = this->action(6, other_event);
    ASSERT_EQ(second->resource, &shared);
    this->programmed(shared, *second);
    const std::uint32_t base = this->tb_base(1, 0);
    EXPECT_EQ(this->unit.unit_register(base), 0x00020001u);
    EXPECT_EQ(this->unit.unit_register(base + 2), 0xCCCCu) << "the second event on input B";
    EXPECT_EQ(shared.a_users(), 1);
    EXPECT_EQ(shared.b_users(), 1);

    EXPECT_EQ(shared.release(first), 0);
    EXPECT_EQ(this->unit.unit_register(base), 0x00020000u);
    EXPECT_EQ(this->unit.unit_register(base + 1), 0u) << "the first's table gone";
    EXPECT_EQ(this->unit.unit_register(base + 2), 0xCCCCu);
    EXPECT_EQ(shared.get_state(), evx_common::resource_programmed);
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ(shared.a_users(), 0);
    EXPECT_EQ(first->state, evx_common::descriptor_new);

    const std::size_t mark = this->core.mark();
    EXPECT_EQ(shared.release(second), 0);
    EXPECT_THAT(this->core.access_log(mark), ::testing::IsEmpty());
    EXPECT_EQ(shared.get_state(), evx_common::resource_free);
    EXPECT_EQ(shared.use_count(), 0);
    EXPECT_EQ(shared.release(second), 0) << "a free builder releases nothing";
    EXPECT_EQ(shared.release(nullptr), 17);
}

// An action chained onto another action of the same builder carries the
// other's share in its chain, so both go with the job that binds it.
TYPED_TEST_P(EvxTriggerBuilder, ChainedActionsGoWithTheirJob)
{
    typename TypeParam::descriptor* anchor = this->pool.make();
    ASSERT_NE(this->offer_expression(anchor, 1, nullptr, nullptr), nullptr);
    typename TypeParam::trigger_builder* taker = nullptr;
    typename TypeParam::descriptor* first = this->action(17, anchor, &taker);
    ASSERT_EQ(taker, &this->builder_of(3, 0));
    typename TypeParam::descriptor* second = this->action(18, first, &taker);
    ASSERT_EQ(taker, &this->builder_of(3, 0));
    EXPECT_NE(second->id, first->id);
    ASSERT_NE(second->next, nullptr);
    EXPECT_EQ(second->next->id, first->id) << "the first's copy behind it";

    this->programmed(*taker, *second);
    EXPECT_EQ(taker->use_count(), 2);
    const std::uint32_t base = this->tb_base(3, 0);
    EXPECT_EQ(this->unit.unit_register(base + 1), 0xFFFFu);
    EXPECT_EQ(this->unit.unit_register(base + 2), 0xFFFFu);
    EXPECT_EQ(taker->release(second), 0);
    EXPECT_EQ(taker->get_state(), evx_common::resource_free);
}

// Programming a head twice counts it once.
TYPED_TEST_P(EvxTriggerBuilder, AHeadProgrammedTwiceCountsOnce)
{
    typename TypeParam::trigger_builder* taker = nullptr;
    typename TypeParam::descriptor* halt = this->action(1, this->event(), &taker);
    ASSERT_NE(taker, nullptr);
    this->programmed(*taker, *halt);
    this->programmed(*taker, *halt);
    EXPECT_EQ(taker->use_count(), 1);
    EXPECT_EQ(taker->release(halt), 0);
    EXPECT_EQ(taker->get_state(), evx_common::resource_free);
    EXPECT_EQ(taker->program(nullptr), 17);
}

TYPED_TEST_P(EvxTriggerBuilder, AFailedWriteChangesNoShare)
{
    auto& shared = this->builder_of(1, 0);
    typename TypeParam::descriptor* first = this->action(5, this->event(0x1000));
    // The second adapter call is the first IAR_DAT write.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(TypeParam::processor, kEmuTgtLinkFaultNthCall, 2, nullptr, 3));
    EXPECT_THAT(this->programmed(shared, *first, 30), ::testing::IsEmpty());
    EXPECT_EQ(shared.use_count(), 0);
    EXPECT_EQ(shared.get_state(), evx_common::resource_in_action);
    EXPECT_EQ(first->tb_ena, 0u);

    this->programmed(shared, *first);
    typename TypeParam::descriptor* second = this->action(6, this->event(0x2000));
    this->programmed(shared, *second);
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(TypeParam::processor, kEmuTgtLinkFaultNthCall, 2, nullptr, 3));
    EXPECT_EQ(shared.release(first), 30) << "a failed rewrite";
    EXPECT_EQ(shared.use_count(), 2);
    EXPECT_EQ(first->state, evx_common::descriptor_allocated);
}

// An action no row holds is not taken; a builder outside its table takes
// none.
TYPED_TEST_P(EvxTriggerBuilder, RefusesActionsOutsideItsTable)
{
    typename TypeParam::descriptor* trigger = this->event();
    typename TypeParam::trigger_builder* taker = nullptr;
    this->action(0, trigger, &taker);
    EXPECT_EQ(taker, nullptr);
    this->action(99, trigger, &taker);
    EXPECT_EQ(taker, nullptr);

    auto& first = this->builder_of(0, 0);
    typename TypeParam::descriptor* offered = this->pool.make();
    EXPECT_EQ(first.define_action(nullptr, 1, trigger, 1), 17);
    EXPECT_EQ(first.define_action(offered, 1, nullptr, 1), 17);
    const auto beyond = TypeParam::template make<typename TypeParam::trigger_builder>(&this->core.access(), 6,
                                                                                      this->pool);
    beyond->set_kind(0);
    EXPECT_EQ(beyond->define_action(offered, 1, trigger, 0), 26);
    beyond->set_kind(4);
    EXPECT_EQ(beyond->define_action(offered, 1, trigger, 0), 26);
    EXPECT_EQ(offered->state, evx_common::descriptor_new);
}

// Where every action number the clients use goes on a fresh unit.
TYPED_TEST_P(EvxTriggerBuilder, EveryClientActionFindsItsBuilder)
{
    this->expect_placements({std::begin(TypeParam::client_actions), std::end(TypeParam::client_actions)});
}

TYPED_TEST_P(EvxTriggerBuilder, RegistersAreNamedByKind)
{
    for (const tb_named_registers& each : TypeParam::named_registers()) {
        EXPECT_EQ(this->register_names(each.action), each.names) << "action " << each.action;
    }
}

REGISTER_TYPED_TEST_SUITE_P(EvxTriggerBuilder, CombinesTwoEventsOnAlignedInputs, RefusesOperandsItCannotAlign,
                            JoinKeepsBothExpressions, AlwaysTrueAndNotOfWhatItHolds, HaltGoesToTheFirstBuilder,
                            ActionsMoveOnWhileTheirBuildersAreBusy, StateActionsShareTheirBuilder, ControlHoldsInputsAndQualifier,
                            ProgramAfterUnprogramWritesTheSameRegisters, ReleaseKeepsTheSharesOfTheJobsLeft,
                            ChainedActionsGoWithTheirJob, AHeadProgrammedTwiceCountsOnce, AFailedWriteChangesNoShare,
                            RefusesActionsOutsideItsTable, EveryClientActionFindsItsBuilder,
                            RegistersAreNamedByKind);

}  // namespace evx_testing
