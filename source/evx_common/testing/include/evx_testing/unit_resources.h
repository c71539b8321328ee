// The comparator blocks, event generators and state machine of a build's
// unit, made and offered events the way the system does: bus comparisons to
// the blocks in list order, signal events to the generators in the order
// evx_xeg 0, evx_oae 4, 3, 2, 1, each until one takes it. Besides
// unit_fixture.h's, the traits type gives
//     using descriptor, pool;  // the build's descriptor and descriptor_pool
//     using block, state_machine, generator, or_able_generator;  // evx_drc, evx_sm, evx_xeg, evx_oae
//     static constexpr const auto& blocks;  // the build's comparator_blocks
//     template <class Resource, class... Args>
//     static std::unique_ptr<Resource> make(TargetAccess_t* access, Args&&... args);
// where make passes args, then the build's access arguments, to the
// resource's constructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "evx_common/config_descriptor.h"
#include "evx_common/evx_xeg.h"
#include "evx_testing/unit_fixture.h"
#include "q5_evx.h"

namespace evx_testing {

// The id of the resource that took the descriptor, -1 when none did.
template <class Descriptor>
std::int32_t taker(const Descriptor& offered)
{
    return offered.state == evx_common::descriptor_allocated && offered.resource != nullptr
               ? offered.resource->get_id()
               : -1;
}

// The comparator id that took the event, -1 when no block did.
template <class Block, class Descriptor, class Record>
std::int32_t offer_bus_event(const std::vector<std::unique_ptr<Block>>& blocks, Descriptor& fresh,
                             const Record& event)
{
    for (const auto& block : blocks) {
        block->define_bus_event(&fresh, &event);
        if (taker(fresh) >= 0) {
            break;
        }
    }
    return taker(fresh);
}

// The generator id that took the signal, -1 when none did.
template <class Generator, class Descriptor>
std::int32_t offer_signal_event(const std::vector<std::unique_ptr<Generator>>& generators, Descriptor& fresh,
                                const Q5EvxSignalEvent& event, bool first)
{
    for (const auto& generator : generators) {
        generator->define_signal_event(&fresh, &event, first);
        if (taker(fresh) >= 0) {
            break;
        }
    }
    return taker(fresh);
}

template <class Unit>
std::vector<std::unique_ptr<typename Unit::block>> make_blocks(TargetAccess_t* access, typename Unit::pool& pool)
{
    std::vector<std::unique_ptr<typename Unit::block>> blocks;
    for (const auto& row : Unit::blocks) {
        blocks.push_back(Unit::template make<typename Unit::block>(access, row, pool));
    }
    return blocks;
}

template <class Unit>
std::vector<std::unique_ptr<typename Unit::generator>> make_generators(TargetAccess_t* access)
{
    std::vector<std::unique_ptr<typename Unit::generator>> generators;
    for (const evx_common::event_generator& row : evx_common::event_generators) {
        if (row.or_able) {
            generators.push_back(Unit::template make<typename Unit::or_able_generator>(access, row.id, row.class_mask));
        } else {
            generators.push_back(Unit::template make<typename Unit::generator>(access, row.id, row.class_mask));
        }
    }
    return generators;
}

// A unit with its blocks, generators and state machine; descriptors come
// from the fixture's pool, which frees them with the fixture.
template <class Unit>
class resource_fixture : public unit_fixture<Unit> {
protected:
    using descriptor = typename Unit::descriptor;

    // A fresh descriptor offered to the blocks.
    descriptor* bus_event(const typename Unit::bus_event& event)
    {
        descriptor* fresh = pool.make();
        offer_bus_event(blocks, *fresh, event);
        return fresh;
    }

    // A fresh descriptor offered to the generators.
    descriptor* signal_event(const Q5EvxSignalEvent& event, bool first = true)
    {
        descriptor* fresh = pool.make();
        offer_signal_event(generators, *fresh, event, first);
        return fresh;
    }

    // A fresh descriptor for the state machine; expects it taken.
    descriptor* state_event(const typename Unit::state_event& event, std::int32_t mask)
    {
        descriptor* fresh = pool.make();
        EXPECT_EQ(state_machine->define_state_event(fresh, &event, mask), 0) << "state mask " << mask;
        return fresh;
    }

    // The indirect writes of programming the resource that took the
    // descriptor, with the descriptor as head.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> programmed(descriptor& taken)
    {
        const std::size_t before = this->unit.indirect_writes().size();
        EXPECT_EQ(taken.resource->program(&taken), 0);
        const auto& writes = this->unit.indirect_writes();
        return {writes.begin() + static_cast<std::ptrdiff_t>(before), writes.end()};
    }

    // The indirect writes of comparator 0 programmed for the event, on a
    // fresh set of blocks.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> programmed_alone(const typename Unit::bus_event& event)
    {
        const auto fresh_blocks = make_blocks<Unit>(&this->core.access(), pool);
        descriptor* taken = pool.make();
        EXPECT_EQ(offer_bus_event(fresh_blocks, *taken, event), 0);
        return programmed(*taken);
    }

    // The control word that comparator 0 programs for the event.
    std::uint32_t control_word(const typename Unit::bus_event& event) { return programmed_alone(event).back().second; }

    // The generator of that id.
    typename Unit::generator& generator(std::int32_t id)
    {
        for (const auto& each : generators) {
            if (each->get_id() == id) {
                return *each;
            }
        }
        throw std::out_of_range("no generator " + std::to_string(id));
    }

    typename Unit::pool pool;
    std::vector<std::unique_ptr<typename Unit::block>> blocks = make_blocks<Unit>(&this->core.access(), pool);
    std::vector<std::unique_ptr<typename Unit::generator>> generators =
        make_generators<Unit>(&this->core.access());
    std::unique_ptr<typename Unit::state_machine> state_machine =
        Unit::template make<typename Unit::state_machine>(&this->core.access(), 0, pool);
};

}  // namespace evx_testing
