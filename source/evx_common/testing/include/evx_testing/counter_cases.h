// The event counters, run for each build over its unit. Besides
// unit_fixture.h's, the traits type gives
//     using counter = <the build's evx_wm_cnt>;
//     using descriptor = <the build's internal_config_descriptor>;
//     static std::unique_ptr<counter> make_counter(std::int32_t id, TargetAccess_t* access);
//     static std::uint32_t reload_index(std::int32_t id);
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxCounter, q5_evx::q5_unit);
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "EmuTgtLinkTesting.h"
#include "evx_common/config_descriptor.h"
#include "evx_common/resource_kinds.h"
#include "evx_testing/expression_text.h"
#include "evx_testing/unit_fixture.h"
#include "q5_evx.h"

namespace evx_testing {

// Checks the life of an event counter on the simulated unit: it takes an event into a descriptor,
// programs its mode field and reload value, is read, and is unprogrammed and released. The control
// field is only merged into the descriptor's func_cntl word, while the reload value goes straight
// to a register, so the cases look at both places. A counter must be allocated before program has
// an effect, and a counter that cannot serve an event returns 0 and leaves the descriptor new.
template <class Unit>
class EvxCounter : public unit_fixture<Unit> {
protected:
    using counter = typename Unit::counter;
    using descriptor = typename Unit::descriptor;

    // A counter that took a fresh descriptor for the event.
    std::unique_ptr<counter> allocated(std::int32_t id, const Q5EvxCounterEvent& event, descriptor& taken)
    {
        auto made = Unit::make_counter(id, &this->core.access());
        // The return value is 0 for a refused event too, hence the second check on the state. Both
        // are EXPECTs because ASSERT cannot be used in a function that returns a value. The
        // descriptor stays the caller's.
        EXPECT_EQ(made->allocate(&taken, &event), 0);
        EXPECT_EQ(taken.state, evx_common::descriptor_allocated) << "counter " << id << " took the descriptor";
        return made;
    }
};

TYPED_TEST_SUITE_P(EvxCounter);

TYPED_TEST_P(EvxCounter, OnlyCounterZeroTakesAnExtendedMode)
{
    // The first value is the mode; 2 is an extended one, which takes more of the control word than
    // a single counter's field.
    const Q5EvxCounterEvent extended{2, 0, 0, 100};
    typename TypeParam::descriptor taken;
    const auto second = TypeParam::make_counter(1, &this->core.access());
    // The refusal leaves no trace in the descriptor, so the same one can be offered to counter 0
    // below.
    EXPECT_EQ(second->allocate(&taken, &extended), 0);
    EXPECT_EQ(taken.state, evx_common::descriptor_new);
    EXPECT_EQ(taken.resource, nullptr);
    EXPECT_EQ(second->get_state(), evx_common::resource_free);

    const auto first = TypeParam::make_counter(0, &this->core.access());
    EXPECT_EQ(first->allocate(&taken, &extended), 0);
    EXPECT_EQ(taken.resource, first.get());
    EXPECT_EQ(taken.state, evx_common::descriptor_allocated);
    EXPECT_EQ(describe(taken.expression), "kind=3 event=0 table=0xf0f0 state=0x0 A=- B=- C=0x0 D=- op=0");
    EXPECT_EQ(first->get_state(), evx_common::resource_allocated);
    EXPECT_EQ(first->resource_kind(), evx_common::resource_kind_wm_cnt);
    EXPECT_THAT(this->core.access_log(), ::testing::IsEmpty());
}

TYPED_TEST_P(EvxCounter, AllocateBindsNothingItCannotServe)
{
    const Q5EvxCounterEvent plain{0, 1, 0, 100};
    const auto counter = TypeParam::make_counter(0, &this->core.access());
    typename TypeParam::descriptor taken, second;
    // As for the comparators, a null descriptor gives 17 and a null event 25, and the counter
    // stays free after both.
    EXPECT_EQ(counter->allocate(nullptr, &plain), 17);
    EXPECT_EQ(counter->allocate(&taken, nullptr), 25);
    EXPECT_EQ(taken.state, evx_common::descriptor_new);
    EXPECT_EQ(counter->get_state(), evx_common::resource_free);

    EXPECT_EQ(counter->allocate(&taken, &plain), 0);
    EXPECT_EQ(counter->allocate(&second, &plain), 0) << "a busy counter is no error";
    EXPECT_EQ(second.state, evx_common::descriptor_new);
}

TYPED_TEST_P(EvxCounter, ProgramWritesItsFieldAndReloadValue)
{
    typename TypeParam::descriptor head;
    const auto counter = this->allocated(1, {0, 2, 0, 0x1000}, head);
    // All bits are set, so that bits program fails to clear would show. Counter 1 owns bits 10 to
    // 13: 0x3C00 is cleared and 0x2800 set, which makes 0xFFFFEBFF.
    head.func_cntl = 0xFFFFFFFF;

    EXPECT_EQ(counter->program(&head), 0);
    EXPECT_EQ(head.func_cntl, (0xFFFFFFFFu & ~(0xFu << 10)) | 0x2800u);
    // The reload value is the one register write; the control field so far exists only in the
    // descriptor.
    EXPECT_THAT(this->unit.indirect_writes(),
                ::testing::ElementsAre(::testing::Pair(TypeParam::reload_index(1), 0x1000u)));
    EXPECT_EQ(counter->get_state(), evx_common::resource_programmed);

    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(TypeParam::processor, kEmuTgtLinkFaultAddress,
                                               TypeParam::words().iar_dat, nullptr, 3));
    // The counter is programmed by now, so its state is set back; otherwise the check after the
    // failure could not tell an unchanged state from a newly set one.
    counter->set_state(evx_common::resource_allocated);
    EXPECT_EQ(counter->program(&head), 30) << "a failed reload write";
    EXPECT_EQ(counter->get_state(), evx_common::resource_allocated);
    EXPECT_EQ(counter->program(nullptr), 17);
}

TYPED_TEST_P(EvxCounter, AFreeCounterProgramsNothing)
{
    typename TypeParam::descriptor head;
    const auto counter = TypeParam::make_counter(0, &this->core.access());
    EXPECT_EQ(counter->program(&head), 0);
    // A free counter returns before it looks at the descriptor, so even null gives 0, whereas an
    // allocated one answers 17.
    EXPECT_EQ(counter->program(nullptr), 0);
    EXPECT_EQ(head.func_cntl, 0u);
    EXPECT_THAT(this->core.access_log(), ::testing::IsEmpty());
}

TYPED_TEST_P(EvxCounter, AnExtendedModeSpansBothFields)
{
    typename TypeParam::descriptor head;
    const auto counter = this->allocated(0, {3, 1, 1, 0}, head);
    // Programming an extended mode replaces the whole low 20 bits, counter 1's field included, and
    // keeps the upper 12: the result is 0xFFF0014D.
    head.func_cntl = 0xFFFFFFFF;
    EXPECT_EQ(counter->program(&head), 0);
    // (3 - 1) << 5, bit 8 and bit 3, the mode and the start/stop bit.
    EXPECT_EQ(head.func_cntl, 0xFFF00000u | 0x40u | 0x100u | 0x8u | 0x1u | 0x4u);

    head.func_cntl = 0xFFFFFFFF;
    EXPECT_EQ(counter->unprogram(&head), 0);
    // Unprogramming clears less than programming replaced: bits 0 to 3 and 5 to 8. Bit 4 and
    // everything from bit 9 up stay set, which gives 0xFFFFFE10.
    EXPECT_EQ(head.func_cntl, 0xFFFFFFFFu & ~0x1EFu);
}

TYPED_TEST_P(EvxCounter, UnprogramClearsOnlyItsOwnField)
{
    typename TypeParam::descriptor head;
    const auto counter = this->allocated(0, {0, 2, 0, 0x1000}, head);
    ASSERT_EQ(counter->program(&head), 0);
    // In a plain mode counter 0 owns just bits 0 to 3, so 0xFFFFF becomes 0xFFFF0, where an
    // extended mode would also clear bits 5 to 8.
    head.func_cntl = 0xFFFFF;

    EXPECT_EQ(counter->unprogram(&head), 0);
    EXPECT_EQ(head.func_cntl, 0xFFFF0u);
    // The reload register ends up all ones instead of the programmed 0x1000, while counter and
    // descriptor stay bound and can be programmed again.
    EXPECT_EQ(this->unit.unit_register(TypeParam::reload_index(0)), 0xFFFFFFFFu);
    EXPECT_EQ(counter->get_state(), evx_common::resource_allocated);
    EXPECT_EQ(head.state, evx_common::descriptor_allocated);
}

// The system passes the head of the chain; the counter acts on its member.
TYPED_TEST_P(EvxCounter, ReleaseFreesTheCounterAndItsMember)
{
    typename TypeParam::descriptor head, member, stranger;
    // The counter takes the second descriptor of the chain, so that head and member can be told
    // apart: the head names no resource, and its func_cntl word must survive the release.
    const auto counter = this->allocated(1, {0, 1, 0, 5}, member);
    ASSERT_TRUE(head.append(&member));
    member.func_cntl = 0xFFFFFFFF;
    head.func_cntl = 0xFFFFFFFF;

    EXPECT_EQ(counter->release(&stranger), 17) << "a chain without the counter";
    EXPECT_EQ(counter->release(nullptr), 17);
    EXPECT_EQ(counter->unprogram(&stranger), 17);
    EXPECT_EQ(counter->release(&head), 0);

    EXPECT_EQ(member.func_cntl, 0xFFFFFFFFu & ~(0xFu << 10));
    EXPECT_EQ(head.func_cntl, 0xFFFFFFFFu);
    EXPECT_EQ(member.state, evx_common::descriptor_new);
    EXPECT_EQ(counter->get_state(), evx_common::resource_free);
    // The reload register reads all ones after the release, although this counter was never
    // programmed.
    EXPECT_EQ(this->unit.unit_register(TypeParam::reload_index(1)), 0xFFFFFFFFu);
    EXPECT_EQ(counter->release(&head), 0) << "a free counter";
}

TYPED_TEST_P(EvxCounter, ReadValueTakesItsStatusFromTheIndexRegister)
{
    const auto first = TypeParam::make_counter(0, &this->core.access());
    const auto second = TypeParam::make_counter(1, &this->core.access());
    this->unit.set_unit_register(TypeParam::reload_index(1), 0x77);
    this->unit.set_counter_status(1, true);  // IAR_ADD reads 0x04000000

    // The nines make a word that was not written visible. The first word is the status, the second
    // the count.
    std::uint32_t readout[2] = {9, 9};
    EXPECT_EQ(second->read_value(readout), 0);
    EXPECT_THAT(readout, ::testing::ElementsAre(1u, 0x77u));
    // Counter 1's status must not show up in counter 0's readout.
    EXPECT_EQ(first->read_value(readout), 0);
    EXPECT_EQ(readout[0], 0u);

    EXPECT_EQ(second->read_value(nullptr), 25);
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(TypeParam::processor, kEmuTgtLinkFaultAddress,
                                               TypeParam::words().iar_add, nullptr, 3));
    // A failed read of the index register gives 28, unlike the 30 of a failed reload write.
    EXPECT_EQ(second->read_value(readout), 28);
}

TYPED_TEST_P(EvxCounter, MatchesItsBitOfTheEventWord)
{
    const auto first = TypeParam::make_counter(0, &this->core.access());
    const auto second = TypeParam::make_counter(1, &this->core.access());
    // The counters' bits are two apart, 21 for counter 0 and 23 for counter 1. The inverted mask
    // also sets bits 21 and 22, which must not count for counter 1.
    EXPECT_TRUE(first->matches_event(1u << 21));
    EXPECT_FALSE(first->matches_event(1u << 23));
    EXPECT_TRUE(second->matches_event(1u << 23));
    EXPECT_FALSE(second->matches_event(~(1u << 23)));
}

// A new TYPED_TEST_P of this suite has to be named here too, or GoogleTest does not accept the
// suite.
REGISTER_TYPED_TEST_SUITE_P(EvxCounter, OnlyCounterZeroTakesAnExtendedMode, AllocateBindsNothingItCannotServe,
                            ProgramWritesItsFieldAndReloadValue, AFreeCounterProgramsNothing,
                            AnExtendedModeSpansBothFields, UnprogramClearsOnlyItsOwnField,
                            ReleaseFreesTheCounterAndItsMember, ReadValueTakesItsStatusFromTheIndexRegister,
                            MatchesItsBitOfTheEventWord);

}  // namespace evx_testing
