// The event generators, run for each build over its unit
// (unit_resources.h). Besides the resources, the traits type gives
//     static std::uint32_t ae_cntl(std::int32_t generator);  // register numbers
//     static std::uint32_t ae_sel(std::int32_t generator);
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxGenerator, q5_evx::q5_unit);
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "evx_common/config_descriptor.h"
#include "evx_common/resource_kinds.h"
#include "evx_testing/expression_text.h"
#include "evx_testing/unit_resources.h"
#include "q5_evx.h"

namespace evx_testing {

// Signal events as the core targets fill them.
inline Q5EvxSignalEvent single_signal(std::int32_t signal_class, std::int32_t signal, std::int32_t mode = 1)
{
    // The values are positional, so their order must follow the struct: category, mode, extend,
    // class, signal, the OR flag and trace kind. Category 0 marks an ordinary signal, and the
    // cleared flag makes a class 3 signal eligible for generator 0.
    return {0, mode, 0, signal_class, signal, 0, 0};
}

inline Q5EvxSignalEvent ored_signal(std::int32_t signal_class, std::int32_t signal, std::int32_t mode = 1)
{
    // Differs from single_signal in the OR flag alone, which keeps the event away from generator 0
    // and lets later signals widen it.
    return {0, mode, 0, signal_class, signal, 1, 0};
}

inline Q5EvxSignalEvent category_signal(std::int32_t category, std::int32_t signal, std::int32_t trace_kind = 0)
{
    // The category comes first and decides the generator. Mode 0 and class 2 are fixed, since the
    // cases vary only the category, the signal and the trace kind.
    return {category, 0, 0, 2, signal, 1, trace_kind};
}

// Runs the generator cases over the fixture's generators, or over a fresh set where a case needs
// all of them free. The checks read the control and select registers back from the simulated unit,
// so they see what program really wrote and not what a descriptor holds.
template <class Unit>
class EvxGenerator : public resource_fixture<Unit> {
protected:
    // The generators the events went to, in order, each a first signal, on
    // a fresh set of generators.
    std::vector<std::int32_t> placed(const std::vector<Q5EvxSignalEvent>& events)
    {
        const auto fresh = make_generators<Unit>(&this->core.access());
        std::vector<std::int32_t> ids;
        for (const Q5EvxSignalEvent& event : events) {
            // The last argument marks a first signal, so no event is merged into one already held,
            // and repeated events move on to the next free generator.
            ids.push_back(offer_signal_event(fresh, *this->pool.make(), event, true));
        }
        return ids;
    }

    std::uint32_t control(std::int32_t generator) const { return this->unit.unit_register(Unit::ae_cntl(generator)); }
    std::uint32_t select(std::int32_t generator) const { return this->unit.unit_register(Unit::ae_sel(generator)); }
};

TYPED_TEST_SUITE_P(EvxGenerator);

// Generator 0 takes one ordinary signal of class 3; the OR-able generators
// 4, 3, 2, 1 take the rest, and the event-trace category n only generator
// 5 - n.
TYPED_TEST_P(EvxGenerator, EachSignalEventGoesToAGeneratorItsKindAllows)
{
    struct Case {
        const char* what;
        std::vector<Q5EvxSignalEvent> events;
        std::vector<std::int32_t> generators;
    };
    // Category n has a single possible generator: category 2 goes to 3, and a second event of it
    // finds no other. Category 5 would lead to generator 0, which cannot OR, so it is refused. Six
    // single signals use up 0, 4, 3, 2 and 1 in that order, and the last gets -1.
    const Case cases[] = {
        {"single signals of class 3", {single_signal(3, 5), single_signal(3, 6)}, {0, 4}},
        {"class 1", {single_signal(1, 5)}, {4}},
        {"class 2", {single_signal(2, 5)}, {4}},
        {"OR-ed", {ored_signal(3, 5)}, {4}},
        {"category 2, twice", {category_signal(2, 5), category_signal(2, 6)}, {3, -1}},
        {"categories 1, 3, 4", {category_signal(1, 5), category_signal(3, 5), category_signal(4, 5)}, {4, 2, 1}},
        {"category 5", {category_signal(5, 5)}, {-1}},
        {"six single signals",
         std::vector<Q5EvxSignalEvent>(6, single_signal(3, 5)),
         {0, 4, 3, 2, 1, -1}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(this->placed(each.events), each.generators) << each.what;
    }

    // On the fixture's own generators the event goes to 4, and the expression carries that number
    // as its event.
    const auto* taken = this->signal_event(ored_signal(2, 5));
    EXPECT_EQ(taken->expression.kind, evx_common::expression_generator);
    EXPECT_EQ(taken->expression.event, 4);
    EXPECT_EQ(taken->resource->resource_kind(), evx_common::resource_kind_xeg);
    const Q5EvxSignalEvent single = single_signal(3, 1);
    const Q5EvxSignalEvent ored = ored_signal(3, 1);
    // A null event gives 25 and a null descriptor 17, on the single-signal generator as well as on
    // an OR-able one.
    EXPECT_EQ(this->generator(0).define_signal_event(this->pool.make(), nullptr, true), 25);
    EXPECT_EQ(this->generator(0).define_signal_event(nullptr, &single, true), 17);
    EXPECT_EQ(this->generator(3).define_signal_event(nullptr, &ored, true), 17);
}

// A further signal (first flag clear) widens the event its generator
// holds: the select register gets every signal's bit.
TYPED_TEST_P(EvxGenerator, FurtherSignalsWidenTheEvent)
{
    ASSERT_EQ(taker(*this->signal_event(ored_signal(2, 3))), 4);
    ASSERT_EQ(taker(*this->signal_event(ored_signal(2, 7), false)), 4);
    // The generator collects the signals, not the descriptor: this one records just its own
    // signal, 12, yet programming it writes the bits of all three.
    auto* last = this->signal_event(ored_signal(2, 12), false);
    ASSERT_EQ(taker(*last), 4);
    // The class is already in the word when the event is taken, before any program call: (2 - 1)
    // << 16 is 0x10000.
    EXPECT_EQ(last->cmpi_sel, 0x00010000u) << "class 2 - 1 in bits 16-19";
    EXPECT_EQ(last->signal.signal, 12);

    EXPECT_EQ(last->resource->program(last), 0);
    // Bits 3, 7 and 12: 0x8 + 0x80 + 0x1000 is 0x1088.
    EXPECT_EQ(this->select(4), 0x00001088u);
    EXPECT_EQ(this->control(4), 0x222u);
    // The order counts in this check: the control register is written first, then the select
    // register.
    EXPECT_THAT(this->unit.indirect_writes(),
                ::testing::ElementsAre(::testing::Pair(TypeParam::ae_cntl(4), 0x222u),
                                       ::testing::Pair(TypeParam::ae_sel(4), 0x1088u)));
    EXPECT_EQ(this->generator(4).get_state(), evx_common::resource_programmed);
}

// A further signal must repeat the event its generator holds, else 20 and
// the system offers it on; a generator whose event drives an action takes
// none.
TYPED_TEST_P(EvxGenerator, AFurtherSignalMustRepeatTheHeldEvent)
{
    // Generator 4 holds class 2 in mode 1; each event below departs from that in one respect.
    auto& held = this->generator(4);
    ASSERT_EQ(taker(*this->signal_event(ored_signal(2, 3, 1))), 4);

    const Q5EvxSignalEvent other_mode = ored_signal(2, 4, 2);
    auto* offered = this->pool.make();
    // Code 20 tells the caller to try another generator, and the descriptor must still be new for
    // that. Offered on, it starts an event of its own on generator 3, although it was marked as a
    // further signal.
    EXPECT_EQ(held.define_signal_event(offered, &other_mode, false), 20);
    EXPECT_EQ(offered->state, evx_common::descriptor_new);
    EXPECT_EQ(offer_signal_event(this->generators, *offered, other_mode, false), 3) << "a new event of the next";

    const Q5EvxSignalEvent other_class = ored_signal(3, 4);
    EXPECT_EQ(held.define_signal_event(this->pool.make(), &other_class, false), 20);

    Q5EvxSignalEvent other_trace_kind = ored_signal(2, 4, 1);
    other_trace_kind.trace_kind = 7;
    auto* widened = this->pool.make();
    // Whether the trace kind is part of the comparison depends on the build, and the generator's
    // type says which. Where it is not compared, the signal joins the held event in spite of its
    // different kind.
    if (TypeParam::generator::further_signals_repeat_trace_kind) {
        EXPECT_EQ(held.define_signal_event(widened, &other_trace_kind, false), 20);
    } else {
        EXPECT_EQ(held.define_signal_event(widened, &other_trace_kind, false), 0);
        EXPECT_EQ(taker(*widened), 4);
    }

    // The repeated event would fit, so the state alone causes the refusal. It is a quiet one, 0
    // with the descriptor left new, and not the 20 of a mismatch.
    held.set_state(evx_common::resource_in_action);
    const Q5EvxSignalEvent repeated = ored_signal(2, 9, 1);
    auto* refused = this->pool.make();
    EXPECT_EQ(held.define_signal_event(refused, &repeated, false), 0);
    EXPECT_EQ(refused->state, evx_common::descriptor_new);
}

TYPED_TEST_P(EvxGenerator, ControlCodesFollowTheMode)
{
    struct Case {
        std::int32_t mode;
        std::int32_t extend;
        std::uint32_t code;
    };
    // The extend flag adds 0x100 to the mode's code, as 0x244 becomes 0x344 for mode 0. Modes 3
    // and 4 are modes 0 and 1 without 0x200. Mode 7 contributes no bits, so its code is 0x000, or
    // 0x100 when extended.
    const Case cases[] = {
        {0, 0, 0x244}, {1, 0, 0x222}, {2, 0, 0x266}, {3, 0, 0x044},
        {4, 0, 0x022}, {0, 1, 0x344}, {7, 0, 0x000}, {7, 1, 0x100},
    };
    for (const Case& each : cases) {
        // With new generators each event lands on generator 0. Its registers still hold the
        // previous case's values until program overwrites them.
        const auto generators = make_generators<TypeParam>(&this->core.access());
        Q5EvxSignalEvent event = single_signal(3, 21, each.mode);
        event.extend = each.extend;
        auto* taken = this->pool.make();
        ASSERT_EQ(offer_signal_event(generators, *taken, event, true), 0);
        ASSERT_EQ(taken->resource->program(taken), 0);
        EXPECT_EQ(this->control(0), each.code) << "mode " << each.mode << ", extend " << each.extend;
        // Generator 0 stores the number itself, 21, where an OR-able generator would store 1 <<
        // 21.
        EXPECT_EQ(this->select(0), 21u) << "the single generator selects the signal by number";
    }
}

// The select register holds one bit per signal: a signal number outside
// 0 to 31 is no event of any generator.
TYPED_TEST_P(EvxGenerator, SignalsOutsideTheSelectWordAreRefused)
{
    for (const std::int32_t signal : {32, 40, 99, -1}) {
        // Generator 0 selects by number and has no bit to run out of, but the limit holds for it
        // as well.
        EXPECT_EQ(taker(*this->signal_event(single_signal(3, signal))), -1) << signal;
        EXPECT_EQ(taker(*this->signal_event(ored_signal(3, signal))), -1) << signal;
    }
    // The highest signal that fits, 1 << 31. That it lands on generator 4 also shows that none of
    // the refused signals took that generator.
    auto* highest = this->signal_event(ored_signal(3, 31));
    ASSERT_EQ(taker(*highest), 4);
    ASSERT_EQ(highest->resource->program(highest), 0);
    EXPECT_EQ(this->select(4), 0x80000000u);
}

// Programmed behind a comparator event, the generator replaces only the
// class field of the head's CMPI_SEL word.
TYPED_TEST_P(EvxGenerator, ProgramReplacesOnlyTheClassFieldOfTheHead)
{
    auto* head = this->bus_event(TypeParam::program_event(0x100));
    auto* signal = this->signal_event(ored_signal(3, 4));
    ASSERT_TRUE(head->append(signal));
    // All ones, so that a field which is replaced can be told from one that is only OR-ed in.
    head->cmpi_sel = 0xFFFFFFFF;
    ASSERT_EQ(head->resource->program(head), 0);
    // The comparator has just changed its own select nibble, so the word is captured here and the
    // generator's effect is measured against it.
    const std::uint32_t programmed = head->cmpi_sel;

    // The call goes to the signal's generator but passes the head, whose word is the one updated.
    // Class 3 gives (3 - 1) << 16, so bits 16 to 19 turn from F to 2 and the rest stays.
    ASSERT_EQ(signal->resource->program(head), 0);
    EXPECT_EQ(head->cmpi_sel, (programmed & ~0x000F0000u) | 0x00020000u);
}

TYPED_TEST_P(EvxGenerator, UnprogramAndReleaseClearTheControl)
{
    auto* head = this->bus_event(TypeParam::program_event(0x100));
    auto* signal = this->signal_event(ored_signal(2, 3));
    ASSERT_TRUE(head->append(signal));
    auto& generator = this->generator(4);
    ASSERT_EQ(generator.program(head), 0);
    auto* stranger = this->pool.make();

    EXPECT_EQ(generator.unprogram(stranger), 17);
    // Clearing the control register is enough to stop the generator; the select register keeps
    // 0x8, the bit of signal 3, and the generator stays allocated for another program.
    EXPECT_EQ(generator.unprogram(head), 0);
    EXPECT_EQ(this->control(4), 0u);
    EXPECT_EQ(this->select(4), 0x8u) << "kept";
    EXPECT_EQ(generator.get_state(), evx_common::resource_allocated);

    // A failed write leaves the generator as it was.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(TypeParam::processor, kEmuTgtLinkFaultNthCall, 2, nullptr, 3));
    EXPECT_EQ(generator.program(head), 30);
    EXPECT_EQ(generator.get_state(), evx_common::resource_allocated);
    EXPECT_EQ(generator.program(nullptr), 17);

    EXPECT_EQ(generator.release(stranger), 17);
    // Finds the generator's own member behind the head: the signal's descriptor becomes new again,
    // while the comparator's, at the head, stays allocated.
    EXPECT_EQ(generator.release(head), 0);
    EXPECT_EQ(signal->state, evx_common::descriptor_new);
    EXPECT_EQ(head->state, evx_common::descriptor_allocated);
    EXPECT_EQ(generator.get_state(), evx_common::resource_free);
    EXPECT_EQ(generator.release(head), 0) << "a free generator";

    // The released generator forgot its event and its signals.
    auto* next = this->signal_event(ored_signal(3, 9, 4));
    // The new event differs in class, mode and signal. A leftover bit 3 would make the select word
    // 0x208 instead of 0x200, and 0x022 is the code of mode 4.
    ASSERT_EQ(taker(*next), 4);
    ASSERT_EQ(generator.program(next), 0);
    EXPECT_EQ(this->select(4), 0x200u);
    EXPECT_EQ(this->control(4), 0x022u);
}

// An OR-able generator joins two events it holds by OR; the single-signal
// generator joins nothing.
TYPED_TEST_P(EvxGenerator, OrJoinsOnlyEventsOfTheSameGenerator)
{
    auto* first = this->signal_event(ored_signal(2, 3));
    // Marked as a further signal, so that it joins the first on generator 4 and both operands name
    // the same resource.
    auto* second = this->signal_event(ored_signal(2, 5), false);
    auto* comparator = this->bus_event(TypeParam::program_event(0x100));
    auto& generator = this->generator(4);
    auto* fresh = this->pool.make();

    // An operation other than OR is passed over with 0 and the result left new, so again the state
    // and not the return code tells whether a join took place.
    EXPECT_EQ(generator.define_expr(fresh, 5, first, second), 0);
    EXPECT_EQ(fresh->state, evx_common::descriptor_new);
    // An operand of another resource is an error here, 26, whereas a comparator block returns 0
    // for an operand it does not own.
    EXPECT_EQ(generator.define_expr(fresh, 4, first, comparator), 26);
    EXPECT_EQ(generator.define_expr(fresh, 4, nullptr, second), 17);
    EXPECT_EQ(generator.define_expr(nullptr, 4, first, second), 17);
    EXPECT_EQ(fresh->state, evx_common::descriptor_new);

    EXPECT_EQ(generator.define_expr(fresh, 4, first, second), 0);
    // The result shares the generator with its operands and takes over the left one's signal, 3.
    EXPECT_EQ(fresh->state, evx_common::descriptor_allocated);
    EXPECT_EQ(fresh->resource, first->resource);
    EXPECT_EQ(fresh->signal.signal, 3);

    auto* untaken = this->pool.make();
    // Generator 0 returns 0 without touching the result, but still insists on having one: null
    // gives 17.
    EXPECT_EQ(this->generator(0).define_expr(untaken, 4, first, second), 0);
    EXPECT_EQ(untaken->state, evx_common::descriptor_new);
    EXPECT_EQ(this->generator(0).define_expr(nullptr, 4, first, second), 17);
}

TYPED_TEST_P(EvxGenerator, AnEventTraceCategoryMakesATraceSource)
{
    // Category 2 selects generator 3, and the last argument, 6, is the trace kind that the
    // generator must report.
    auto* traced = this->signal_event(category_signal(2, 5, 6));
    ASSERT_EQ(taker(*traced), 3);
    EXPECT_TRUE(this->generator(3).is_trace_source());
    EXPECT_EQ(this->generator(3).trace_kind(), 6);
    EXPECT_FALSE(this->generator(4).is_trace_source());
    // As a trace source, generator 3 answers to no bit of the event word, even with all of them
    // set.
    EXPECT_FALSE(this->generator(3).matches_event(0xFFFFFFFF));

    ASSERT_EQ(this->generator(3).release(traced), 0);
    // The role ends with the event that brought it, so the generator can take an ordinary signal
    // next.
    EXPECT_FALSE(this->generator(3).is_trace_source());
}

// A case missing from this list is not registered, so a new TYPED_TEST_P above needs its name
// here.
REGISTER_TYPED_TEST_SUITE_P(EvxGenerator, EachSignalEventGoesToAGeneratorItsKindAllows, FurtherSignalsWidenTheEvent,
                            AFurtherSignalMustRepeatTheHeldEvent, ControlCodesFollowTheMode,
                            SignalsOutsideTheSelectWordAreRefused, ProgramReplacesOnlyTheClassFieldOfTheHead,
                            UnprogramAndReleaseClearTheControl, OrJoinsOnlyEventsOfTheSameGenerator,
                            AnEventTraceCategoryMakesATraceSource);

}  // namespace evx_testing
