// The state machine, run for each build over its unit (unit_resources.h).
// Besides the resources and comparator_cases.h's events, the traits type
// gives
//     using state_event = <the build's state-event record>;
//     static state_event make_state_event(two_machines, state_flag);
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxStateMachine, q5_evx::q5_unit);
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "evx_common/config_descriptor.h"
#include "evx_common/resource_kinds.h"
#include "evx_testing/expression_text.h"
#include "evx_testing/unit_resources.h"

namespace evx_testing {

// Checks how the state machine turns state events into a qualifier and control bits, joins them to
// other events and keeps account of the machines in use. Descriptors come from the fixture's pool;
// define_state_event or define_expr fills them, then program, unprogram and release move the state
// machine between free, allocated and programmed. Earlier events limit what is accepted later, so
// tests that need a clean start make a machine of their own and the others share the fixture's.
// Expected codes are 0 for success, 17 for an unusable descriptor, 19 for an event that does not
// fit the machines in use and 25 for a missing event.
template <class Unit>
class EvxStateMachine : public resource_fixture<Unit> {
protected:
    using descriptor = typename Unit::descriptor;

    // Bits 20 to 22 of FUNC_CNTL, the part the state machine sets and clears; the other bits of
    // the word have to survive.
    static constexpr std::uint32_t kMachineBits = 0x00700000;

    // A machine with no uses yet, over the fixture's core and pool. The "template" keyword is
    // needed because make belongs to the type parameter.
    std::unique_ptr<typename Unit::state_machine> fresh_state_machine()
    {
        return Unit::template make<typename Unit::state_machine>(&this->core.access(), 0, this->pool);
    }

    // A state event of the two machines (state flag 1) for the job.
    descriptor* watchdog_state(std::int32_t mask, std::int32_t job)
    {
        descriptor* taken = this->state_event(Unit::make_state_event(1, 1), mask);
        // Callers that pass -1 leave the job open; the release test gives it later, with set_job
        // on the combined descriptor.
        taken->job = job;
        return taken;
    }

    // AND of an event with a state event, as the system offers it.
    descriptor* qualified(descriptor* event, descriptor* state)
    {
        descriptor* fresh = this->pool.make();
        // EXPECT and not ASSERT, since a googletest ASSERT returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_EQ(this->state_machine->define_expr(fresh, 5, event, state), 0);
        // define_expr also returns 0 for an expression it does not take, so only the descriptor's
        // state proves that this one was taken.
        EXPECT_EQ(fresh->state, evx_common::descriptor_allocated);
        return fresh;
    }

    // Counts the head too, so an unlinked descriptor has length 1 and null has 0. The chain has to
    // end in null.
    static int chain_length(const descriptor* head)
    {
        int members = 0;
        for (; head != nullptr; head = head->next) {
            ++members;
        }
        return members;
    }
};

TYPED_TEST_SUITE_P(EvxStateMachine);

// A state event is qualified by the other states of its machine and
// switches the state machine on in FUNC_CNTL (bit 22; bit 20 for two
// machines, bit 21 for a clear state flag).
TYPED_TEST_P(EvxStateMachine, AStateEventQualifiesByTheOtherStatesOfItsMachine)
{
    struct Case {
        std::int32_t two_machines;
        std::int32_t state_flag;
        std::int32_t mask;
        std::uint32_t qualifier;
        std::uint32_t machine_bits;
    };
    // The qualifier is the machine's states without the mask. One machine has all four: mask 2
    // gives 0xF without 0x2, so 0xD. Split in two, the first has 0x3 and the second 0xC: mask 4
    // gives 0xC without 0x4, so 0x8. Mask 0 takes nothing away and counts for the first machine,
    // giving 0xF or 0x3. In the bits, 0x00500000 is bit 22 with bit 20, and a clear flag adds
    // 0x00200000.
    const Case cases[] = {
        {0, 1, 1, 0xE, 0x00400000}, {0, 1, 2, 0xD, 0x00400000}, {0, 1, 4, 0xB, 0x00400000},
        {0, 1, 8, 0x7, 0x00400000}, {0, 1, 0, 0xF, 0x00400000}, {1, 1, 1, 0x2, 0x00500000},
        {1, 1, 2, 0x1, 0x00500000}, {1, 1, 4, 0x8, 0x00500000}, {1, 1, 8, 0x4, 0x00500000},
        {1, 1, 0, 0x3, 0x00500000}, {0, 0, 1, 0xE, 0x00600000}, {1, 0, 4, 0x8, 0x00700000},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(::testing::Message() << "two machines " << each.two_machines << ", flag " << each.state_flag
                                          << ", mask " << each.mask);
        // A machine already used with one split or flag refuses another with 19, so the cases
        // cannot share one.
        const auto machine = this->fresh_state_machine();
        const auto event = TypeParam::make_state_event(each.two_machines, each.state_flag);
        auto* taken = this->pool.make();
        // Starting from all ones shows that the three bits are cleared before they are set and the
        // rest is kept: the first case ends at 0xFFCFFFFF.
        taken->func_cntl = 0xFFFFFFFF;
        ASSERT_EQ(machine->define_state_event(taken, &event, each.mask), 0);
        EXPECT_EQ(taken->expression.state_qualifier, each.qualifier);
        // A table of all ones holds for every combination of the inputs, so a state event alone is
        // limited by its qualifier only.
        EXPECT_EQ(taken->expression.truth_table, 0xFFFFu);
        EXPECT_EQ(taken->func_cntl, 0xFF8FFFFFu | each.machine_bits);
        EXPECT_EQ(taken->state_number, each.mask);
        EXPECT_EQ(taken->resource, machine.get());
        EXPECT_EQ(taken->state, evx_common::descriptor_allocated);
        EXPECT_EQ(machine->get_state(), evx_common::resource_allocated);
    }
    EXPECT_EQ(this->state_machine->resource_kind(), evx_common::resource_kind_sm);
    EXPECT_THAT(this->core.access_log(), ::testing::IsEmpty()) << "the state machine writes no register";
}

// A state event must fit the machines in use: the same split and flag, a
// machine of its own once one is programmed, and no second event of one
// programmed machine.
TYPED_TEST_P(EvxStateMachine, RefusesWhatTheMachinesInUseCannotServe)
{
    struct Event {
        std::int32_t two_machines;
        std::int32_t state_flag;
        std::int32_t mask;
    };
    struct Case {
        const char* what;
        Event first;
        // Whether the first event is programmed before the second is offered. Defining alone does
        // not claim a machine, but it does fix the split and the flag.
        bool programmed;
        Event second;
        std::int32_t result;
    };
    // In a split, masks 1 and 2 belong to the first machine and 4 to the second. After mask 1 is
    // programmed, mask 2 is refused and mask 4 accepted; with nothing programmed, mask 2 is
    // accepted as well.
    const Case cases[] = {
        {"one machine, programmed", {0, 1, 1}, true, {0, 1, 2}, 19},
        {"one machine, not programmed", {0, 1, 1}, false, {0, 1, 1}, 0},
        {"two machines, the same one programmed", {1, 1, 1}, true, {1, 1, 2}, 19},
        {"two machines, the other one", {1, 1, 1}, true, {1, 1, 4}, 0},
        {"two machines, nothing programmed", {1, 1, 1}, false, {1, 1, 2}, 0},
        {"another state flag", {1, 1, 1}, false, {1, 0, 4}, 19},
        {"another split", {1, 1, 1}, false, {0, 1, 4}, 19},
        {"one machine after two programmed", {1, 1, 1}, true, {0, 1, 4}, 19},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const auto machine = this->fresh_state_machine();
        const auto first = TypeParam::make_state_event(each.first.two_machines, each.first.state_flag);
        auto* taken = this->pool.make();
        ASSERT_EQ(machine->define_state_event(taken, &first, each.first.mask), 0);
        if (each.programmed) {
            ASSERT_EQ(machine->program(taken), 0);
        }
        const auto second = TypeParam::make_state_event(each.second.two_machines, each.second.state_flag);
        auto* offered = this->pool.make();
        EXPECT_EQ(machine->define_state_event(offered, &second, each.second.mask), each.result);
        // A refused descriptor stays new, so the failed call has not claimed it.
        EXPECT_EQ(offered->state, each.result == 0 ? evx_common::descriptor_allocated : evx_common::descriptor_new);
    }
    const auto event = TypeParam::make_state_event(1, 1);
    // The descriptor and the event are checked separately, each with its own code.
    EXPECT_EQ(this->state_machine->define_state_event(nullptr, &event, 1), 17);
    EXPECT_EQ(this->state_machine->define_state_event(this->pool.make(), nullptr, 1), 25);
}

// Both events lie in the first machine, masks 1 and 2, and each is qualified by the other's state.
// The second is accepted because the first is defined but not programmed.
TYPED_TEST_P(EvxStateMachine, AWatchdogSwitchesOnBothMachines)
{
    const auto* first = this->watchdog_state(1, 0);
    const auto* second = this->watchdog_state(2, 0);
    EXPECT_EQ(first->func_cntl, 0x00500000u);
    EXPECT_EQ(second->func_cntl, 0x00500000u);
    EXPECT_EQ(first->expression.state_qualifier, 2u);
    EXPECT_EQ(second->expression.state_qualifier, 1u);
}

// AND of an event with a state event is the event qualified by the state:
// the event's copy heads the chain, the state event's copy follows.
TYPED_TEST_P(EvxStateMachine, AndHeadsTheChainWithTheEventsCopy)
{
    auto* comparator = this->bus_event(TypeParam::program_event(0x100));
    auto* state = this->watchdog_state(1, -1);
    // The side of the state event must not matter: the comparator's event heads the chain either
    // way. Both passes use the same operands, which works only if the first leaves them unlinked.
    for (const bool state_left : {false, true}) {
        SCOPED_TRACE(state_left ? "state event left" : "state event right");
        auto* fresh = this->pool.make();
        EXPECT_EQ(state_left ? this->state_machine->define_expr(fresh, 5, state, comparator)
                             : this->state_machine->define_expr(fresh, 5, comparator, state),
                  0);
        EXPECT_EQ(fresh->resource, comparator->resource);
        // All but the qualifier is the comparator's own: table 0xaaaa is true wherever input A is.
        // The state event adds state=0x2, from mask 1 in a split, and the machine bits checked
        // next.
        EXPECT_EQ(describe(fresh->expression), "kind=1 event=0 table=0xaaaa state=0x2 A=0x1 B=- C=- D=- op=0");
        EXPECT_EQ(fresh->func_cntl, 0x00500000u);
        EXPECT_EQ(fresh->state, evx_common::descriptor_allocated);
        ASSERT_EQ(this->chain_length(fresh), 2);
        EXPECT_NE(fresh->next, state) << "the state event is copied, not linked";
        EXPECT_EQ(fresh->next->resource, this->state_machine.get());
        // The state number stays with the copy in the chain, the member that belongs to the state
        // machine.
        EXPECT_EQ(fresh->next->state_number, 1);
    }
    EXPECT_EQ(comparator->next, nullptr) << "the operands keep their chains";
    EXPECT_EQ(state->next, nullptr);
}

// A joined range keeps its second half in the chain, before the state.
TYPED_TEST_P(EvxStateMachine, AndWithAJoinedRangeChainsThreeMembers)
{
    auto* lower = this->bus_event(TypeParam::program_event(0x100, 3));
    auto* upper = this->bus_event(TypeParam::program_event(0x1FF, 1));
    auto* range = this->pool.make();
    // The range is joined by a trigger block, not by the state machine; it already has two members
    // when the state event is added.
    ASSERT_EQ(this->blocks[0]->define_expr(range, 5, lower, upper), 0);
    auto* qualified = this->qualified(range, this->watchdog_state(4, 3));
    ASSERT_EQ(this->chain_length(qualified), 3);
    EXPECT_EQ(qualified->resource, lower->resource);
    EXPECT_EQ(qualified->next->resource, upper->resource);
    EXPECT_EQ(qualified->next->next->resource, this->state_machine.get());
    // Mask 4 is in the second machine, whose states are 0xC, which leaves 0x8.
    EXPECT_EQ(qualified->expression.state_qualifier, 8u);

    qualified->set_job(3);
    // Each member's resource is handed the head, not the member itself, so the resource has to
    // find its own part in the chain. The state machine is last here and still ends up programmed.
    for (auto* member = qualified; member != nullptr; member = member->next) {
        EXPECT_EQ(member->resource->program(qualified), 0);
    }
    EXPECT_EQ(this->state_machine->get_state(), evx_common::resource_programmed);
}

// The head keeps the state-machine bits after a release only when its job
// was the last that used the state machine.
TYPED_TEST_P(EvxStateMachine, ReleasingOneOfTwoUsersClearsTheMachineBits)
{
    // Masks 1 and 4 use different machines of the split; two masks of the same one could not serve
    // both jobs once the first is programmed.
    auto* first_job = this->qualified(this->bus_event(TypeParam::program_event(0x100)), this->watchdog_state(1, -1));
    auto* second_job = this->qualified(this->bus_event(TypeParam::program_event(0x200)), this->watchdog_state(4, -1));
    first_job->set_job(0);
    second_job->set_job(1);
    ASSERT_EQ(this->state_machine->program(first_job), 0);
    ASSERT_EQ(this->state_machine->program(second_job), 0);

    EXPECT_EQ(this->state_machine->release(first_job), 0);
    // The second job still runs on the state machine, so the bits go from the head and from the
    // state member alike. TestFixture:: is needed to reach a static member of the fixture from a
    // typed test.
    EXPECT_EQ(first_job->func_cntl & TestFixture::kMachineBits, 0u);
    EXPECT_EQ(first_job->next->func_cntl & TestFixture::kMachineBits, 0u);
    EXPECT_EQ(this->state_machine->get_state(), evx_common::resource_programmed);

    EXPECT_EQ(this->state_machine->release(second_job), 0);
    // The last user keeps 0x00500000 in its head, while its state member becomes new again and the
    // state machine free.
    EXPECT_EQ(second_job->func_cntl, 0x00500000u);
    EXPECT_EQ(second_job->next->state, evx_common::descriptor_new);
    EXPECT_EQ(this->state_machine->get_state(), evx_common::resource_free);
    EXPECT_EQ(this->state_machine->release(second_job), 0) << "a free state machine";
}

// The machine uses follow program and unprogram: the state machine stays
// programmed while any machine is.
TYPED_TEST_P(EvxStateMachine, ProgramAndUnprogramKeepTheMachineUses)
{
    auto* first = this->watchdog_state(1, 0);
    auto* second = this->watchdog_state(8, 1);
    // A pool descriptor that no resource has taken. Once the state machine is in use, it is
    // refused with 17, as null is.
    auto* stranger = this->pool.make();
    EXPECT_EQ(this->state_machine->program(stranger), 17);
    EXPECT_EQ(this->state_machine->unprogram(nullptr), 17);
    EXPECT_EQ(this->state_machine->release(stranger), 17);

    ASSERT_EQ(this->state_machine->program(first), 0);
    ASSERT_EQ(this->state_machine->program(second), 0);
    EXPECT_EQ(this->state_machine->unprogram(first), 0);
    EXPECT_EQ(this->state_machine->get_state(), evx_common::resource_programmed);
    EXPECT_EQ(this->state_machine->unprogram(second), 0);
    // Unprogramming the last machine leads back to allocated, not to free; that takes a release.
    EXPECT_EQ(this->state_machine->get_state(), evx_common::resource_allocated);

    const auto event = TypeParam::make_state_event(1, 1);
    // Mask 2 shares the first machine with mask 1. A machine once programmed stays claimed after
    // unprogram, unlike one whose event was only defined.
    EXPECT_EQ(this->state_machine->define_state_event(this->pool.make(), &event, 2), 19)
        << "an unprogrammed job still uses machine 1";
    // The descriptor can be programmed again without being defined anew.
    ASSERT_EQ(this->state_machine->program(first), 0);
    EXPECT_EQ(this->state_machine->get_state(), evx_common::resource_programmed);

    const auto machine = this->fresh_state_machine();
    // The stranger that got 17 above gets 0 here: on a free state machine there is nothing to
    // undo, whatever the descriptor.
    EXPECT_EQ(machine->unprogram(stranger), 0) << "a free state machine";
    EXPECT_EQ(machine->release(stranger), 0);
    // Filled by hand to look like a state event of this machine, although none was defined on it.
    // The call answers 0 and the state machine stays free, so the result does not prove that
    // anything was programmed.
    stranger->resource = machine.get();
    stranger->state_number = 1;
    EXPECT_EQ(machine->program(stranger), 0);
    EXPECT_EQ(machine->get_state(), evx_common::resource_free) << "programs nothing";
}

TYPED_TEST_P(EvxStateMachine, TakesOnlyCombinationsOfItsStateEvents)
{
    auto* comparator = this->bus_event(TypeParam::program_event(0x100));
    auto* other = this->bus_event(TypeParam::program_event(0x200));
    auto* state = this->state_event(TypeParam::make_state_event(0, 1), 1);
    auto& machine = *this->state_machine;
    struct Case {
        const char* what;
        // Operation codes as used here: 3 is NOT, 4 is OR and 5 is AND.
        std::uint32_t operation;
        typename TypeParam::descriptor* left;
        typename TypeParam::descriptor* right;
    };
    const Case refused[] = {
        {"no operands", 5, nullptr, nullptr},
        {"no state event", 5, comparator, other},
        {"OR", 4, comparator, state},
        {"NOT of another resource's event", 3, comparator, nullptr},
        {"AND of one operand", 5, state, nullptr},
    };
    for (const Case& each : refused) {
        auto* fresh = this->pool.make();
        // Not taking an expression is no error: the result is 0 and the descriptor stays new. Only
        // a missing target descriptor, checked after the loop, gives 17.
        EXPECT_EQ(machine.define_expr(fresh, each.operation, each.left, each.right), 0) << each.what;
        EXPECT_EQ(fresh->state, evx_common::descriptor_new) << each.what;
    }
    EXPECT_EQ(machine.define_expr(nullptr, 5, comparator, state), 17);

    // NOT keeps NOT (qualifier AND the other machine's states), in 4 bits,
    // on the new descriptor alone.
    auto* negated = this->pool.make();
    // The state event was defined for a single machine, so there is no other machine and the AND
    // gives 0, whose NOT in four bits is 0xF. The operand keeps its 0xE.
    EXPECT_EQ(machine.define_expr(negated, 3, nullptr, state), 0);
    EXPECT_EQ(negated->state, evx_common::descriptor_allocated);
    EXPECT_EQ(negated->expression.state_qualifier, 0xFu);
    EXPECT_EQ(state->expression.state_qualifier, 0xEu);

    // The fixture's machine already holds an event without a split and would refuse this one with
    // 19.
    const auto split = this->fresh_state_machine();
    const auto two = TypeParam::make_state_event(1, 1);
    auto* low = this->pool.make();
    ASSERT_EQ(split->define_state_event(low, &two, 2), 0);
    // Mask 2 defines qualifier 0x1, which has no bit in the other machine and would give 0xF
    // again. With all four bits set the AND shows: 0xF and 0xC give 0xC, whose NOT is 0x3.
    low->expression.state_qualifier = 0xF;
    // The operand is on the left this time and on the right above; NOT takes it from either side.
    EXPECT_EQ(split->define_expr(negated, 3, low, nullptr), 0);
    EXPECT_EQ(negated->expression.state_qualifier, 0x3u) << "the states of the other machine";
}

// A new test has to be added to this list as well as defined above.
REGISTER_TYPED_TEST_SUITE_P(EvxStateMachine, AStateEventQualifiesByTheOtherStatesOfItsMachine,
                            RefusesWhatTheMachinesInUseCannotServe, AWatchdogSwitchesOnBothMachines,
                            AndHeadsTheChainWithTheEventsCopy, AndWithAJoinedRangeChainsThreeMembers,
                            ReleasingOneOfTwoUsersClearsTheMachineBits, ProgramAndUnprogramKeepTheMachineUses,
                            TakesOnlyCombinationsOfItsStateEvents);

}  // namespace evx_testing
