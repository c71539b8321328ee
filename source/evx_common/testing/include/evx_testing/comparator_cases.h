// The comparator blocks and bus comparators, run for each build over its
// unit (unit_resources.h). Besides the resources, the traits type gives
//     using bus_event = <the build's bus-comparison record>;
//     static bus_event program_event(address, comparison = 2);
//     static bus_event data_event(bus, data_qualifier);
//     static constexpr std::int32_t no_data_qualifier;
//     static std::uint32_t drc_cntl(std::int32_t comparator);  // DRC_CNTL_ register number
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Q5, EvxComparator, q5_evx::q5_unit);
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "evx_common/config_descriptor.h"
#include "evx_common/resource_kinds.h"
#include "evx_testing/expression_text.h"
#include "evx_testing/unit_resources.h"

namespace evx_testing {

// Checks how a build's blocks place bus events on their comparators and which registers those
// comparators then write, with one set of cases run over the simulated unit that Unit describes.
// The descriptor offered with an event records the outcome: allocated with a resource, or still
// new when nothing took it. Later steps go through that resource and pass it the head of the
// descriptor's chain. Comparators are handed out from the lowest free one that fits and stay taken
// until released, so the order of the calls in a test decides where a later event lands.
template <class Unit>
class EvxComparator : public resource_fixture<Unit> {
protected:
    using descriptor = typename Unit::descriptor;

    // The comparators the events went to, in order, each on a fresh set of
    // blocks.
    std::vector<std::int32_t> placed(const std::vector<typename Unit::bus_event>& events)
    {
        // The blocks live for one call, so a second call in the same test starts again at
        // comparator 0 and leaves the fixture's own blocks untouched.
        const auto fresh_blocks = make_blocks<Unit>(&this->core.access(), this->pool);
        std::vector<std::int32_t> comparators;
        for (const auto& event : events) {
            // A refused event adds -1 instead of ending the loop, so the result has one entry per
            // event.
            comparators.push_back(offer_bus_event(fresh_blocks, *this->pool.make(), event));
        }
        return comparators;
    }

    // The function code of the comparator's DRC_CNTL as written.
    std::uint32_t function_of(std::int32_t comparator) const
    {
        // The shift binds tighter than the mask, so this is bits 4 to 7: a control word of 0xA3
        // gives 10.
        return this->unit.unit_register(Unit::drc_cntl(comparator)) >> 4 & 0xF;
    }

    // Programs each member of the chain on the resource it names, as the
    // system does, with the chain's head.
    void program_chain(descriptor& head)
    {
        // The call goes to the member's resource, but the argument stays the head, because program
        // writes the bus select into the descriptor it is passed. A failed ASSERT here leaves this
        // helper, not the test that called it.
        for (descriptor* member = &head; member != nullptr; member = member->next) {
            ASSERT_EQ(member->resource->program(&head), 0);
        }
    }
};

TYPED_TEST_SUITE_P(EvxComparator);

// The two comparators of a block share data-qualifier registers: an event
// with another qualifier than the first comparator holds goes to the next
// block.
TYPED_TEST_P(EvxComparator, DataEventsShareABlockOnlyWithTheSameQualifier)
{
    using ::testing::ElementsAre;
    const auto da0 = [](std::int32_t qualifier) { return TypeParam::data_event(0, qualifier); };
    // The rule is not symmetric. A first comparator without a qualifier lets a qualified event
    // join it, so none, 3, 3 gives 0, 1, 2; a first comparator holding 1 sends an unqualified
    // event on to the next block, so 1, none gives 0, 2.
    const auto none = TypeParam::no_data_qualifier;
    EXPECT_THAT(this->placed({da0(1), da0(1)}), ElementsAre(0, 1));
    EXPECT_THAT(this->placed({da0(1), da0(3)}), ElementsAre(0, 2)) << "a read after a write";
    EXPECT_THAT(this->placed({da0(1), da0(none)}), ElementsAre(0, 2));
    EXPECT_THAT(this->placed({da0(none), da0(3), da0(3)}), ElementsAre(0, 1, 2));
    EXPECT_THAT(this->placed({TypeParam::data_event(1, 2), TypeParam::data_event(1, 2)}), ElementsAre(0, 1));
}

TYPED_TEST_P(EvxComparator, ProgramAddressEventsFillEveryAddressComparator)
{
    // Three blocks of two comparators take six events, 0 to 5; the seventh finds none left and
    // yields -1.
    std::vector<typename TypeParam::bus_event> events(7, TypeParam::program_event(0x100));
    EXPECT_THAT(this->placed(events), ::testing::ElementsAre(0, 1, 2, 3, 4, 5, -1));

    // The same exhaustion on the fixture's blocks, to look at the refused descriptor itself: it
    // keeps its new state, has no resource and holds an empty expression.
    for (int taken = 0; taken < 6; ++taken) {
        this->bus_event(TypeParam::program_event(0x100));
    }
    const auto* refused = this->bus_event(TypeParam::program_event(0x100));
    EXPECT_EQ(refused->state, evx_common::descriptor_new);
    EXPECT_EQ(refused->resource, nullptr);
    EXPECT_EQ(refused->expression.kind, evx_common::expression_empty);
}

TYPED_TEST_P(EvxComparator, DataEventsNeverReachTheProgramAddressBlock)
{
    // Takes comparators 0 to 3, so that the two of the third block, 4 and 5, are the ones still
    // free when the data events arrive.
    for (int taken = 0; taken < 4; ++taken) {
        ASSERT_EQ(taker(*this->bus_event(TypeParam::program_event(0x100))), taken);
    }
    EXPECT_EQ(taker(*this->bus_event(TypeParam::data_event(0, TypeParam::no_data_qualifier))), -1);
    EXPECT_EQ(taker(*this->bus_event(TypeParam::data_event(1, TypeParam::no_data_qualifier))), -1);
    // Shows that the data events were refused for their kind and not for lack of room: comparator
    // 4 was still free and goes to the next program address.
    EXPECT_EQ(taker(*this->bus_event(TypeParam::program_event(0x100))), 4);
}

TYPED_TEST_P(EvxComparator, ATakenEventDrivesItsComparatorsInput)
{
    // Occupies comparator 0, so that the event under test lands on 1 and its numbers differ from
    // zero: event=1, and input A selects 0x2, which is 1 << 1.
    this->bus_event(TypeParam::program_event(0x100));
    const auto* second = this->bus_event(TypeParam::program_event(0x200));
    EXPECT_EQ(second->state, evx_common::descriptor_allocated);
    EXPECT_EQ(second->resource->resource_kind(), evx_common::resource_kind_mag_cmp);
    EXPECT_EQ(describe(second->expression), "kind=1 event=1 table=0xaaaa state=0x0 A=0x2 B=- C=- D=- op=0");
    // Taking an event is bookkeeping in memory; the unit is not accessed before program.
    EXPECT_THAT(this->core.access_log(), ::testing::IsEmpty());

    EXPECT_EQ(this->blocks[0]->resource_kind(), evx_common::resource_kind_drc);
    // The two null arguments have different codes, and the descriptor is checked first: with both
    // null the result is 17, with a descriptor but no event it is 25.
    EXPECT_EQ(this->blocks[0]->define_bus_event(nullptr, nullptr), 17);
    EXPECT_EQ(this->blocks[0]->define_bus_event(this->pool.make(), nullptr), 25);
}

// A range joins an event on a block's first comparator (left) with one on
// its second (right), by AND or OR only; the pair then reports the first's
// event and both halves program their range functions.
TYPED_TEST_P(EvxComparator, RangeJoinsSetTheFunctionsOfBothHalves)
{
    struct Case {
        const char* what;
        std::uint32_t operation;
        bool reversed;
        bool joined;
        std::uint32_t first_function;
        std::uint32_t second_function;
    };
    // Function 10 is what a comparator programs for a single comparison, so 10 in both columns
    // means that no join took place. A joined pair puts the operation into the first half, 8 for
    // AND and 14 for OR, and 0 into the second.
    const Case cases[] = {
        {"AND", 5, false, true, 8, 0},
        {"OR", 4, false, true, 14, 0},
        {"XOR", 8, false, false, 10, 10},
        {"AND of reversed operands", 5, true, false, 10, 10},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        typename TypeParam::pool pool;
        // New blocks make comparators 0 and 1 free again for each case. The registers belong to
        // the fixture's core and keep the previous case's values, which is why both halves are
        // programmed before the functions are read.
        const auto blocks = make_blocks<TypeParam>(&this->core.access(), pool);
        auto* lower = pool.make();
        auto* upper = pool.make();
        ASSERT_EQ(offer_bus_event(blocks, *lower, TypeParam::program_event(0x100, 3)), 0);
        ASSERT_EQ(offer_bus_event(blocks, *upper, TypeParam::program_event(0x1FF, 1)), 1);
        auto* range = pool.make();

        // A pair that cannot be joined is no error: define_expr returns 0 for it too, and the
        // state of range tells whether the join happened. In the reversed case the left operand
        // sits on comparator 1.
        if (each.reversed) {
            EXPECT_EQ(blocks[0]->define_expr(range, each.operation, upper, lower), 0);
        } else {
            EXPECT_EQ(blocks[0]->define_expr(range, each.operation, lower, upper), 0);
        }

        // After a join, range stands on the first comparator and links to a new descriptor for the
        // second. The left operand links to that same descriptor, so a walk from range or from
        // lower reaches both halves, while upper stays outside the chain.
        if (each.joined) {
            EXPECT_EQ(range->state, evx_common::descriptor_allocated);
            EXPECT_EQ(range->resource, lower->resource);
            ASSERT_NE(range->next, nullptr);
            EXPECT_NE(range->next, upper) << "the right is copied, not linked";
            EXPECT_EQ(range->next->resource, upper->resource);
            EXPECT_EQ(lower->next, range->next);
            EXPECT_EQ(describe(range->expression), "kind=1 event=0 table=0xaaaa state=0x0 A=0x1 B=- C=- D=- op=0");
            this->program_chain(*range);
        } else {
            // Without a join the operands are two separate events, each the head of its own chain,
            // and have to be programmed one by one.
            EXPECT_EQ(range->state, evx_common::descriptor_new);
            EXPECT_EQ(lower->next, nullptr);
            this->program_chain(*lower);
            this->program_chain(*upper);
        }
        EXPECT_EQ(this->function_of(0), each.first_function);
        EXPECT_EQ(this->function_of(1), each.second_function);
    }
}

TYPED_TEST_P(EvxComparator, ARangeJoinNeedsBothHalvesUnchained)
{
    // Three program-address events in a row take comparators 0, 1 and 2, so the third belongs to
    // the second block and is a valid event that the first block does not own.
    auto* lower = this->bus_event(TypeParam::program_event(0x100, 3));
    auto* upper = this->bus_event(TypeParam::program_event(0x1FF, 1));
    auto* other_block = this->bus_event(TypeParam::program_event(0x300));
    auto* range = this->pool.make();
    auto& block = *this->blocks[0];

    // A null result or operand is an error, 17, unlike the pairs below that merely do not fit and
    // return 0.
    EXPECT_EQ(block.define_expr(nullptr, 5, lower, upper), 17);
    EXPECT_EQ(block.define_expr(range, 5, nullptr, upper), 17);
    EXPECT_EQ(block.define_expr(range, 5, lower, nullptr), 17);
    EXPECT_EQ(block.define_expr(range, 5, lower, other_block), 0);
    EXPECT_EQ(this->blocks[1]->define_expr(range, 5, lower, upper), 0) << "not that block's comparators";
    // Comes after the other refusals because it spoils upper for good: once upper has a next
    // member, the block no longer joins it, and the earlier cases would be refused for that reason
    // instead of their own.
    ASSERT_TRUE(upper->append(this->pool.make()));
    EXPECT_EQ(block.define_expr(range, 5, lower, upper), 0);
    // Checked once for the three calls that returned 0: none of them took range or linked a second
    // half to lower.
    EXPECT_EQ(range->state, evx_common::descriptor_new);
    EXPECT_EQ(lower->next, nullptr);
}

// Released halves of a range compare as single comparisons again.
TYPED_TEST_P(EvxComparator, AReleasedRangeHalfProgramsASingleComparison)
{
    auto* lower = this->bus_event(TypeParam::program_event(0x100, 3));
    auto* upper = this->bus_event(TypeParam::program_event(0x1FF, 1));
    auto* range = this->pool.make();
    ASSERT_EQ(this->blocks[0]->define_expr(range, 5, lower, upper), 0);
    this->program_chain(*range);
    // Releases the halves one after the other, with range as the head both times. The walk reads
    // next after the release, so it relies on release leaving the links of the chain in place.
    for (auto* member = range; member != nullptr; member = member->next) {
        EXPECT_EQ(member->resource->release(range), 0);
        EXPECT_EQ(member->state, evx_common::descriptor_new);
    }

    // The new events land on the two comparators just released. Had the range functions survived
    // the release, 8 and 0 would be programmed here instead of 10 and 10.
    auto* first = this->bus_event(TypeParam::program_event(0x400));
    auto* second = this->bus_event(TypeParam::program_event(0x500));
    ASSERT_EQ(taker(*second), 1);
    this->program_chain(*first);
    this->program_chain(*second);
    EXPECT_EQ(this->function_of(0), 10u);
    EXPECT_EQ(this->function_of(1), 10u);
}

// Unprogramming writes nothing and keeps the comparator allocated, so that
// programming again writes the same registers.
TYPED_TEST_P(EvxComparator, UnprogramThenProgramWritesTheSameRegisters)
{
    auto* event = this->bus_event(TypeParam::data_event(0, 1));
    ASSERT_EQ(taker(*event), 0);
    auto& comparator = *event->resource;
    // Presets the word so that both effects show: program must keep bits 4 to 31, and unprogram
    // must clear the low nibble, which belongs to comparator 0.
    event->cmpi_sel = 0xFFFF000F;
    const auto first_writes = this->programmed(*event);
    EXPECT_EQ(comparator.get_state(), evx_common::resource_programmed);
    // An ASSERT, since back() on an empty list would be undefined. The count is four qualifier
    // words, one address and one control, and the control has to come last.
    ASSERT_GE(first_writes.size(), 6u) << "four data-qualifier words, the address, the control";
    EXPECT_EQ(first_writes.back().first, TypeParam::drc_cntl(0));
    const std::uint32_t selects = event->cmpi_sel;

    EXPECT_EQ(comparator.unprogram(event), 0);
    EXPECT_EQ(comparator.get_state(), evx_common::resource_allocated);
    EXPECT_EQ(selects & ~0xFu, 0xFFFF0000u);
    EXPECT_EQ(event->cmpi_sel, 0xFFFF0000u) << "the select nibble of comparator 0 is cleared";
    // The count of writes since the start of the test has not moved, so unprogram changed the
    // descriptor and the state but no register.
    EXPECT_EQ(this->unit.indirect_writes().size(), first_writes.size());

    EXPECT_EQ(this->programmed(*event), first_writes);
    EXPECT_EQ(event->cmpi_sel, selects);
}

TYPED_TEST_P(EvxComparator, ProgramWritesTheBusSelectIntoTheHead)
{
    // Fills comparator 0, so that the data event goes to comparator 1 and its select field is not
    // the lowest nibble.
    this->bus_event(TypeParam::program_event(0x100));
    auto* second = this->bus_event(TypeParam::data_event(1, TypeParam::no_data_qualifier));
    ASSERT_EQ(taker(*second), 1);
    // With all bits set, a field that was merely OR-ed in would still read F; the expected 1 in
    // bits 4 to 7 shows that it is cleared first.
    second->cmpi_sel = 0xFFFFFFFF;
    ASSERT_EQ(second->resource->program(second), 0);
    EXPECT_EQ(second->cmpi_sel, 0xFFFFFF1Fu) << "bus 1 at bits 4-7 of comparator 1";

    // Block 2 owns no field.
    for (int taken = 2; taken < 4; ++taken) {
        // Takes comparators 2 and 3, which leaves 4 as the next one. At the same spacing its
        // nibble would fall on bits 16 to 19, where the generators keep their signal class, so the
        // word has to come back unchanged.
        this->bus_event(TypeParam::program_event(0x100));
    }
    auto* fifth = this->bus_event(TypeParam::program_event(0x100));
    ASSERT_EQ(taker(*fifth), 4);
    fifth->cmpi_sel = 0x12345678;
    ASSERT_EQ(fifth->resource->program(fifth), 0);
    EXPECT_EQ(fifth->cmpi_sel, 0x12345678u);
}

TYPED_TEST_P(EvxComparator, AFailedWriteEndsProgramWithTheStateUnchanged)
{
    auto* event = this->bus_event(TypeParam::data_event(0, 1));
    auto& comparator = *event->resource;
    // The second adapter call is the first IAR_DAT write.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(TypeParam::processor, kEmuTgtLinkFaultNthCall, 2, nullptr, 3));
    // The state moves to programmed only after the writes succeed, so after a failure the
    // comparator still counts as allocated.
    EXPECT_EQ(comparator.program(event), 30);
    EXPECT_EQ(comparator.get_state(), evx_common::resource_allocated);
    EXPECT_THAT(this->unit.indirect_writes(), ::testing::IsEmpty());
    EXPECT_EQ(this->core.access_log().size(), 2u) << "nothing written after the failure";

    EXPECT_EQ(comparator.program(nullptr), 17);
    auto* free_event = this->pool.make();
    // The first set's comparator 0 is still allocated, so a second set supplies one that can be
    // taken and released. The descriptor keeps its resource pointer after the release, which the
    // calls below use.
    const auto blocks = make_blocks<TypeParam>(&this->core.access(), this->pool);
    ASSERT_EQ(offer_bus_event(blocks, *free_event, TypeParam::program_event(0x100)), 0);
    EXPECT_EQ(free_event->resource->release(free_event), 0);
    // The log already holds the two accesses of the failed program, so the check for silence
    // starts from here.
    const std::size_t mark = this->core.mark();
    EXPECT_EQ(free_event->resource->program(free_event), 0) << "a free comparator";
    // A free comparator returns 0 before it looks at the descriptor; an allocated one answers null
    // with 17, as above.
    EXPECT_EQ(free_event->resource->program(nullptr), 0);
    EXPECT_THAT(this->core.access_log(mark), ::testing::IsEmpty());
}

// The system passes the head of a chain; each comparator acts on the member
// that names it.
TYPED_TEST_P(EvxComparator, UnprogramAndReleaseActOnTheirOwnMember)
{
    auto* lower = this->bus_event(TypeParam::program_event(0x100, 3));
    auto* upper = this->bus_event(TypeParam::program_event(0x1FF, 1));
    auto* range = this->pool.make();
    ASSERT_EQ(this->blocks[0]->define_expr(range, 4, lower, upper), 0);
    auto* stranger = this->pool.make();
    auto& second = *upper->resource;

    // A chain in which no member names the comparator is refused with 17, the same code as null,
    // and nothing is released.
    EXPECT_EQ(second.unprogram(stranger), 17);
    EXPECT_EQ(second.release(stranger), 17);
    EXPECT_EQ(second.release(nullptr), 17);
    // Both words start with the same value, so the check shows which descriptor release edits:
    // comparator 1 clears bits 4 to 7 in its own member, giving 0xFF0F, and leaves the head alone.
    range->next->cmpi_sel = 0xFFFF;
    range->cmpi_sel = 0xFFFF;
    EXPECT_EQ(second.release(range), 0);
    EXPECT_EQ(range->next->cmpi_sel, 0xFF0Fu);
    EXPECT_EQ(range->next->state, evx_common::descriptor_new);
    EXPECT_EQ(range->cmpi_sel, 0xFFFFu) << "the head is the first comparator's";
    EXPECT_EQ(range->state, evx_common::descriptor_allocated);
    EXPECT_EQ(second.get_state(), evx_common::resource_free);
    EXPECT_EQ(second.release(range), 0) << "a free comparator";

    // The block passes the chain to both.
    EXPECT_EQ(this->blocks[0]->release(range), 0);
    // The block's release succeeded although its second comparator was already free, because
    // releasing a free comparator returns 0.
    EXPECT_EQ(lower->resource->get_state(), evx_common::resource_free);
    // The block checks for null itself: both comparators are free by now, and a free comparator
    // would have answered program(nullptr) with 0.
    EXPECT_EQ(this->blocks[0]->program(nullptr), 17);
    EXPECT_EQ(this->blocks[0]->unprogram(nullptr), 17);
    EXPECT_EQ(this->blocks[0]->release(nullptr), 17);
}

TYPED_TEST_P(EvxComparator, EachMatchesItsBitOfTheEventWord)
{
    // Comparator n answers to bit n, and a block to the bits of both its comparators: bits 0 and 1
    // for the first, 2 and 3 for the second. The inverted mask sets all the other bits to show
    // that none of them counts.
    const auto& first_block = *this->blocks[0];
    const auto& second_block = *this->blocks[1];
    EXPECT_TRUE(first_block.matches_event(1u << 0));
    EXPECT_TRUE(first_block.matches_event(1u << 1));
    EXPECT_FALSE(first_block.matches_event(~0x3u));
    EXPECT_TRUE(second_block.matches_event(1u << 3));
    EXPECT_FALSE(second_block.matches_event(0x3u));

    // A single comparator is narrower than its block: bit 1 belongs to its neighbour and does not
    // match here.
    auto* event = this->bus_event(TypeParam::program_event(0x100));
    EXPECT_TRUE(event->resource->matches_event(0x1));
    EXPECT_FALSE(event->resource->matches_event(0x2));
}

// GoogleTest needs the name of each TYPED_TEST_P of the suite in this list, so a new case has to
// be added here as well.
REGISTER_TYPED_TEST_SUITE_P(EvxComparator, DataEventsShareABlockOnlyWithTheSameQualifier,
                            ProgramAddressEventsFillEveryAddressComparator, DataEventsNeverReachTheProgramAddressBlock,
                            ATakenEventDrivesItsComparatorsInput, RangeJoinsSetTheFunctionsOfBothHalves,
                            ARangeJoinNeedsBothHalvesUnchained, AReleasedRangeHalfProgramsASingleComparison,
                            UnprogramThenProgramWritesTheSameRegisters, ProgramWritesTheBusSelectIntoTheHead,
                            AFailedWriteEndsProgramWithTheStateUnchanged, UnprogramAndReleaseActOnTheirOwnMember,
                            EachMatchesItsBitOfTheEventWord);

}  // namespace evx_testing
