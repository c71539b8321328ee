// A comparator block of an event-triggering unit: one or two bus
// comparators (evx_mag_cmp.h) that share one set of data-qualifier
// registers and can be joined into one range comparison. The system offers
// every bus-comparison event to the blocks in list order and every
// expression to their range join; descriptors then name the comparators,
// never the block.
//
// Written once over the build's comparator; each build names its block
// class after this template and lists its blocks (comparator_blocks).
#pragma once

#include <cstdint>
#include <memory>

#include "evx_common/config_descriptor.h"
#include "evx_common/descriptor_pool.h"
#include "evx_common/evx_mag_cmp.h"
#include "evx_common/evx_results.h"
#include "evx_common/resource_kinds.h"
#include "evx_common/trigger_expression.h"

namespace evx_common {

// How the system builds one block: its comparators get ids 2 * id and
// 2 * id + 1, the select positions in CMPI_SEL and the capability word
// (evx_mag_cmp.h), whose bit 0 makes two comparators, else bit 1 one.
struct comparator_block {
    std::int32_t id;
    bool has_select_field;
    std::uint32_t first_bus_select;  // bus-select position of the first comparator
    std::uint32_t second_bus_select;  // and of the second
    std::uint32_t data_select;  // data-qualifier select position of the block
    std::uint32_t capabilities;
};

template <class Comparator>
class evx_drc : public Comparator::resource_base {
public:
    using resource_base = typename Comparator::resource_base;
    using descriptor = typename resource_base::descriptor;
    using record = typename Comparator::record;

    // pool: where a range join makes its copies; it outlives the block.
    // access: the bundles and base of the build's resource base.
    template <class... Access>
    evx_drc(const comparator_block& block, descriptor_pool<descriptor>& pool, Access... access)
        : resource_base(block.id, access...), capabilities_(block.capabilities), pool_(pool)
    {
        const auto make = [&](std::int32_t id, std::uint32_t bus_select) {
            return std::make_unique<Comparator>(id, block.has_select_field, bus_select, block.data_select,
                                                block.capabilities, access...);
        };
        if ((capabilities_ & capability_address_bus) != 0) {
            first_ = make(2 * block.id, block.first_bus_select);
            second_ = make(2 * block.id + 1, block.second_bus_select);
        } else if ((capabilities_ & capability_data) != 0) {
            first_ = make(2 * block.id, block.first_bus_select);
        }
    }

    std::int32_t resource_kind() const override { return resource_kind_drc; }

    // Each comparator acts on the chain; their results are not used.
    std::int32_t program(descriptor* head) override
    {
        return for_each_comparator(head, [head](Comparator& comparator) { comparator.program(head); });
    }

    std::int32_t unprogram(descriptor* head) override
    {
        return for_each_comparator(head, [head](Comparator& comparator) { comparator.unprogram(head); });
    }

    std::int32_t release(descriptor* head) override
    {
        return for_each_comparator(head, [head](Comparator& comparator) { comparator.release(head); });
    }

    bool matches_event(std::uint32_t event_word) const override
    {
        return (first_ != nullptr && first_->matches_event(event_word)) ||
               (second_ != nullptr && second_->matches_event(event_word));
    }

    // Takes the event on the first comparator that accepts it and whose
    // partner can share the data-qualifier registers with it, the first
    // comparator before the second; the descriptor then names that
    // comparator and drives its event. The answer is 0 whether or not the
    // event was taken: the caller reads the descriptor's state.
    virtual std::int32_t define_bus_event(descriptor* taken, const record* event)
    {
        if (taken == nullptr) {
            return evx_null_descriptor;
        }
        if (event == nullptr) {
            return evx_missing_parameter;
        }
        Comparator* taker = nullptr;
        if (takes(first_.get(), second_.get(), *event)) {
            taker = first_.get();
        } else if (takes(second_.get(), first_.get(), *event)) {
            taker = second_.get();
        }
        if (taker != nullptr) {
            bind_descriptor(*taken, static_cast<resource_base*>(taker), expression_comparator, taker->get_id(),
                            resource_base::layout.inputs);
        }
        return evx_ok;
    }

    // Joins a range: AND (5) or OR (4) of an event on the first comparator
    // (left) and one on the second (right), neither of them chained. The
    // right is copied behind the left, the fresh descriptor becomes a copy
    // of the left and so heads both; the pair reports the first's event.
    virtual std::int32_t define_expr(descriptor* fresh, std::uint32_t operation, descriptor* left, descriptor* right)
    {
        if (fresh == nullptr || left == nullptr || right == nullptr) {
            return evx_null_descriptor;
        }
        if (first_ == nullptr || second_ == nullptr || left->resource != first_.get() || left->next != nullptr ||
            right->resource != second_.get() || right->next != nullptr) {
            return evx_ok;
        }
        if (operation == static_cast<std::uint32_t>(operation_and)) {
            first_->set_function(function_range_and);
        } else if (operation == static_cast<std::uint32_t>(operation_or)) {
            first_->set_function(function_range_or);
        } else {
            return evx_ok;
        }
        second_->set_function(function_range_upper);
        left->append(pool_.copy(*right));
        *fresh = *left;
        set_event(fresh->expression, expression_comparator, first_->get_id(), resource_base::layout.inputs);
        return evx_ok;
    }

private:
    template <class Action>
    std::int32_t for_each_comparator(descriptor* head, Action act)
    {
        if (head == nullptr) {
            return evx_null_descriptor;
        }
        for (Comparator* comparator : {first_.get(), second_.get()}) {
            if (comparator != nullptr) {
                act(*comparator);
            }
        }
        return evx_ok;
    }

    // Whether the comparator exists, its partner (if any) is compatible with
    // the event and it takes the event.
    static bool takes(Comparator* comparator, const Comparator* partner, const record& event)
    {
        return comparator != nullptr && (partner == nullptr || partner->is_compatible(event)) &&
               comparator->take_bus_event(event);
    }

    const std::uint32_t capabilities_;
    descriptor_pool<descriptor>& pool_;
    std::unique_ptr<Comparator> first_;
    std::unique_ptr<Comparator> second_;
};

}  // namespace evx_common
