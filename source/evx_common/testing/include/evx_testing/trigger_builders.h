// A build's trigger builders over its unit (unit_resources.h), offered
// expressions and actions the way the system does: in list order, kind 0
// ids 0-5, kind 1 ids 0-3, kinds 2 and 3 ids 0-1, each until one takes it;
// an action first to every builder in the first pass, then in the second.
// Action descriptors are numbered before they are offered, as the system
// does. Besides resource_fixture's, the traits type gives
//     using trigger_builder = <the build's evx_tb>;
//     static constexpr tb_kind_numbers tb_kinds[4];  // by kind
// with the registers numbered independently of the driver's tables.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "evx_common/config_descriptor.h"
#include "evx_common/evx_tb.h"
#include "evx_testing/log_recorder.h"
#include "evx_testing/unit_resources.h"

namespace evx_testing {

// The registers and TB_ENA bits of one kind of builder.
struct tb_kind_numbers {
    std::uint32_t first_base;  // OR select register of id 0
    std::uint32_t base_step;  // between ids
    std::uint32_t words;  // expression words
    std::uint32_t first_enable_bit;  // TB_ENA bit of id 0
};

// Where an action is expected: its builder, group and slot; kind -1 for an
// action no builder takes.
struct tb_placement {
    std::int32_t action;
    std::int32_t kind;
    std::int32_t id;
    std::int32_t group;
    std::int32_t slot;
};

// The registers that programming an action writes, by name, in order.
struct tb_named_registers {
    std::int32_t action;
    std::vector<std::string> names;
};

template <class Unit>
class builder_fixture : public resource_fixture<Unit> {
protected:
    using descriptor = typename Unit::descriptor;
    using builder = typename Unit::trigger_builder;
    using writes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

    static constexpr std::int32_t kKindCounts[] = {6, 4, 2, 2};

    static std::uint32_t tb_base(std::int32_t kind, std::int32_t id)
    {
        const tb_kind_numbers& numbers = Unit::tb_kinds[kind];
        return numbers.first_base + numbers.base_step * static_cast<std::uint32_t>(id);
    }

    static std::uint32_t tb_enable_bit(std::int32_t kind, std::int32_t id)
    {
        return 1u << (Unit::tb_kinds[kind].first_enable_bit + static_cast<std::uint32_t>(id));
    }

    std::vector<std::unique_ptr<builder>> make_builders()
    {
        std::vector<std::unique_ptr<builder>> made;
        for (std::int32_t kind = 0; kind < 4; ++kind) {
            for (std::int32_t id = 0; id < kKindCounts[kind]; ++id) {
                made.push_back(Unit::template make<builder>(&this->core.access(), id, this->pool));
                made.back()->set_kind(kind);
            }
        }
        return made;
    }

    builder& builder_of(std::int32_t kind, std::int32_t id)
    {
        std::size_t position = static_cast<std::size_t>(id);
        for (std::int32_t earlier = 0; earlier < kind; ++earlier) {
            position += static_cast<std::size_t>(kKindCounts[earlier]);
        }
        return *builders.at(position);
    }

    // The builder that took the expression into a fresh descriptor, or none.
    builder* offer_expression(descriptor* fresh, std::uint32_t operation, descriptor* left, descriptor* right)
    {
        for (const auto& each : builders) {
            EXPECT_EQ(each->define_expr(fresh, operation, left, right), 0);
            if (fresh->state == evx_common::descriptor_allocated) {
                return each.get();
            }
        }
        return nullptr;
    }

    // A numbered action descriptor offered in both passes; taken_by tells
    // which builder took it, null for none.
    descriptor* action(std::int32_t number, descriptor* argument, builder** taken_by = nullptr)
    {
        descriptor* offered = this->pool.make();
        offered->id = ++last_id_;
        builder* taker = nullptr;
        for (std::int32_t pass : {evx_common::tb_first_pass, evx_common::tb_second_pass}) {
            for (const auto& each : builders) {
                EXPECT_EQ(each->define_action(offered, number, argument, pass), 0);
                if (offered->state == evx_common::descriptor_allocated) {
                    taker = each.get();
                    break;
                }
            }
            if (taker != nullptr) {
                break;
            }
        }
        if (taken_by != nullptr) {
            *taken_by = taker;
        }
        return offered;
    }

    // A comparator event of the program bus.
    descriptor* event(std::uint32_t address = 0x1000) { return this->bus_event(Unit::program_event(address)); }

    // The indirect writes of programming the builder with the head.
    writes programmed(builder& taker, descriptor& head, std::int32_t expected = 0)
    {
        const std::size_t before = this->unit.indirect_writes().size();
        EXPECT_EQ(taker.program(&head), expected);
        const auto& all = this->unit.indirect_writes();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    // What programming an action of a comparator event on input A alone
    // (select 1) writes at the placement: OR select, control with the slot
    // (and group 0's table), the expression words with a later group's
    // table in its half.
    static writes placement_writes(const tb_placement& placed)
    {
        const std::uint32_t base = tb_base(placed.kind, placed.id);
        std::uint32_t control = static_cast<std::uint32_t>(placed.slot) << 30;
        std::vector<std::uint32_t> words(Unit::tb_kinds[placed.kind].words, 0);
        if (placed.group == 0) {
            control |= 0xAAAA;
        } else {
            const auto later = static_cast<std::uint32_t>(placed.group - 1);
            words.at(later / 2) = 0xAAAAu << (16 * (later % 2));
        }
        writes expected{{base, 1}, {base + 1, control}};
        for (std::size_t word = 0; word < words.size(); ++word) {
            expected.emplace_back(base + 2 + static_cast<std::uint32_t>(word), words[word]);
        }
        return expected;
    }

    // Places each action on a fresh set of builders, triggered by
    // comparator 0, and programs it.
    void expect_placements(const std::vector<tb_placement>& placements)
    {
        for (const tb_placement& placed : placements) {
            SCOPED_TRACE(::testing::Message() << "action " << placed.action);
            builders = make_builders();
            this->blocks = make_blocks<Unit>(&this->core.access(), this->pool);
            descriptor* trigger = event();
            ASSERT_EQ(trigger->expression.select_a, 1u);
            builder* taker = nullptr;
            descriptor* taken = action(placed.action, trigger, &taker);
            if (placed.kind < 0) {
                EXPECT_EQ(taker, nullptr);
                EXPECT_EQ(taken->state, evx_common::descriptor_new);
                continue;
            }
            ASSERT_EQ(taker, &builder_of(placed.kind, placed.id));
            EXPECT_EQ(programmed(*taker, *taken), placement_writes(placed));
            EXPECT_EQ(taken->tb_ena, tb_enable_bit(placed.kind, placed.id));
        }
    }

    // The names of the registers that programming the action writes, on a
    // fresh set of builders, in order.
    std::vector<std::string> register_names(std::int32_t number)
    {
        builders = make_builders();
        builder* taker = nullptr;
        descriptor* taken = action(number, event(), &taker);
        if (taker == nullptr) {
            ADD_FAILURE() << "no builder took action " << number;
            return {};
        }
        const log_recorder recorder(PLATFORM_LOG_COMMON);
        programmed(*taker, *taken);
        const std::string written = "EVX Register write: Register ";
        std::vector<std::string> names;
        for (const std::string& line : recorder.lines(PLATFORM_LOG_COMMON)) {
            const std::size_t at = line.find(written);
            if (at != std::string::npos) {
                const std::size_t from = at + written.size();
                names.push_back(line.substr(from, line.find(',', from) - from));
            }
        }
        return names;
    }

    std::vector<std::unique_ptr<builder>> builders = make_builders();

private:
    std::int32_t last_id_ = 100;
};

}  // namespace evx_testing
