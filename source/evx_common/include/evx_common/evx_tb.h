// A trigger builder of an event-triggering unit: the logic that combines up
// to four event inputs (A to D) through a truth table, qualified by the
// state machine's state, and performs one of a few actions (halt, an
// interrupt, a trigger output, a counter start, a state change ...) when
// the result is true. Inputs A and B are OR select masks, C and D event
// numbers (trigger_expression.h).
//
// The system offers it expressions (define_expr: always true, NOT of what
// it holds, joins and combinations of two operands) and actions
// (define_action) in list order, kind by kind (trigger_builder_tables.h).
// Kind 0 builders serve one action each; kinds 1 to 3 can be shared by the
// actions of several jobs, each action in its group and slot.
//
// What each action needs in the builder's registers is its share, keyed by
// the action descriptor's id (copies of the action carry it). Program,
// unprogram and release act on the shares of every member of the head's
// chain that names the builder: program writes the OR of all shares,
// unprogram keeps them for the next program, release removes them and
// rewrites the registers from what remains, so a shared builder holds
// exactly the actions of the jobs that still use it. The use count and the
// A/B users count programmed shares.
//
// Written once over a build's resource base; each build names its class
// after it with its tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "evx_common/config_descriptor.h"
#include "evx_common/descriptor_pool.h"
#include "evx_common/evx_results.h"
#include "evx_common/resource_kinds.h"
#include "evx_common/trigger_builder_tables.h"
#include "evx_common/trigger_expression.h"

namespace evx_common {

// The FUNC_CNTL bits that a halt action (1) sets in its descriptor.
constexpr std::uint32_t tb_halt_bits = 3u << 24;

// The pass flag of define_action: the system offers an action to every
// builder in the first pass, then again in the second.
enum tb_pass : std::int32_t {
    tb_second_pass = 0,
    tb_first_pass = 1,
};

template <class ResourceBase>
class evx_tb : public ResourceBase {
public:
    using descriptor = typename ResourceBase::descriptor;

    // pool: where the builder makes the copies it appends; it outlives the
    // builder. tables: the build's, for the whole program. access: the
    // bundles and base of the build's resource base.
    template <class... Access>
    evx_tb(const tb_tables& tables, std::int32_t id, descriptor_pool<descriptor>& pool, Access... access)
        : ResourceBase(id, access...), tables_(tables), pool_(pool)
    {
    }

    // The system tells each builder its kind once made. A kind or id
    // outside the tables leaves the builder without a row: it takes no
    // action (26).
    void set_kind(std::int32_t kind)
    {
        kind_ = kind;
        row_ = nullptr;
        for (const tb_action_row& row : tables_.rows) {
            if (row.kind == kind && row.id == this->id_ && kind >= 0 &&
                static_cast<std::size_t>(kind) < tb_kind_count) {
                row_ = &row;
            }
        }
        if (row_ == nullptr) {
            return;
        }
        const tb_kind_layout& names = kind_layout();
        ResourceBase::make_register_name(names.or_select.prefix, this->id_, names.or_select.suffix,
                                         or_select_name_);
        ResourceBase::make_register_name(names.control.prefix, this->id_, names.control.suffix, control_name_);
        for (std::size_t word = 0; word < expression_words(); ++word) {
            const tb_register_name& name = names.expression_words[word];
            ResourceBase::make_register_name(name.prefix, this->id_, name.suffix, word_names_[word]);
        }
    }

    std::int32_t kind() const { return kind_; }

    std::int32_t resource_kind() const override { return resource_kind_tb; }

    // Marks the shares of the chain's members programmed and writes the
    // registers with the OR of every share; the head's TB_ENA word gets the
    // builder's bit. 17 without a head or a member naming the builder, 30
    // when a write fails (nothing else changes).
    std::int32_t program(descriptor* head) override
    {
        if (head == nullptr) {
            return evx_null_descriptor;
        }
        const std::vector<descriptor*> members = own_members(head);
        if (members.empty()) {
            return evx_null_descriptor;
        }
        const std::vector<share*> found = shares_of(members);
        if (found.empty()) {
            return evx_ok;
        }
        if (write_registers(shares_) != evx_ok) {
            return evx_register_write_error;
        }
        for (share* each : found) {
            each->programmed = true;
        }
        head->tb_ena |= enable_bit();
        this->state_ = resource_programmed;
        return evx_ok;
    }

    // Marks the chain's shares unprogrammed and keeps them, so the next
    // program drives the same actions; the head's TB_ENA word loses the
    // builder's bit. Allocated once no share is programmed.
    std::int32_t unprogram(descriptor* head) override
    {
        if (head == nullptr) {
            return evx_null_descriptor;
        }
        const std::vector<descriptor*> members = own_members(head);
        if (members.empty()) {
            return evx_null_descriptor;
        }
        for (share* each : shares_of(members)) {
            each->programmed = false;
        }
        head->tb_ena &= ~enable_bit();
        if (this->state_ != resource_free && use_count() == 0) {
            this->state_ = resource_allocated;
        }
        return evx_ok;
    }

    // Removes the chain's shares. While others remain, the registers are
    // rewritten from them (30 when a write fails, nothing removed); with
    // none left the builder is free and nothing is written. The head's
    // words stay as they are.
    std::int32_t release(descriptor* head) override
    {
        if (head == nullptr) {
            return evx_null_descriptor;
        }
        if (this->state_ == resource_free) {
            return evx_ok;
        }
        const std::vector<descriptor*> members = own_members(head);
        if (members.empty()) {
            return evx_null_descriptor;
        }
        std::map<std::int32_t, share> remaining = shares_;
        for (const descriptor* member : members) {
            remaining.erase(member->id);
        }
        if (remaining.size() == shares_.size()) {
            return evx_ok;
        }
        if (!remaining.empty() && write_registers(remaining) != evx_ok) {
            return evx_register_write_error;
        }
        shares_ = std::move(remaining);
        for (descriptor* member : members) {
            member->state = descriptor_new;
        }
        if (shares_.empty()) {
            this->state_ = resource_free;
        } else if (this->state_ == resource_programmed && use_count() == 0) {
            this->state_ = resource_allocated;
        }
        return evx_ok;
    }

    // Combines expressions: always true (1), NOT (3) of an operand the
    // builder holds, a join (10), and two operands of one state number with
    // their inputs aligned, combined for 4 to 9 (OR, AND, NOR, NAND, XOR,
    // XNOR) and kept as the left for any other operation. Taken when fresh
    // is allocated afterwards; 17 without fresh, else 0.
    virtual std::int32_t define_expr(descriptor* fresh, std::uint32_t operation, descriptor* left, descriptor* right)
    {
        if (fresh == nullptr) {
            return evx_null_descriptor;
        }
        if (operation == static_cast<std::uint32_t>(operation_always_true)) {
            fresh->expression.truth_table = kTruthBits;
            fresh->expression.operation = operation_always_true;
            fresh->state = descriptor_allocated;
            return evx_ok;
        }
        if (left == nullptr && right == nullptr) {
            return evx_ok;
        }
        if (left == nullptr || right == nullptr) {
            descriptor& operand = left != nullptr ? *left : *right;
            if (operation == static_cast<std::uint32_t>(operation_not) && operand.resource == this) {
                invert(operand.expression);
                *fresh = operand;
                fresh->state = descriptor_allocated;
            }
            return evx_ok;
        }
        if (operation == static_cast<std::uint32_t>(operation_join)) {
            // The right descriptor itself follows the left chain; a chain
            // that would close into a loop is not taken.
            if (!left->append(right)) {
                return evx_ok;
            }
            left->cmpi_sel |= right->cmpi_sel;
            left->func_cntl |= right->func_cntl;
            left->tb_ena |= right->tb_ena;
            *fresh = *left;
            fresh->state = descriptor_allocated;
            return evx_ok;
        }
        if (left->state_number != right->state_number || !align(operation, *left, *right)) {
            return evx_ok;
        }
        descriptor combined = *left;
        if (!combined.append(pool_.copy(*right))) {
            return evx_ok;
        }
        if (combines(operation)) {
            // The left operand keeps the plain combination; only the new
            // descriptor's copy is inverted.
            combine(left->expression, right->expression, operation);
            combined.expression = left->expression;
            if (inverts(operation)) {
                invert(combined.expression);
            }
        }
        combined.cmpi_sel |= right->cmpi_sel;
        combined.func_cntl |= right->func_cntl;
        combined.state = descriptor_allocated;
        *fresh = combined;
        return evx_ok;
    }

    // Takes the action numbered `number`, triggered by the argument, when
    // the number stands in the builder's row and the pass allows: kind 0
    // only when free; kinds 1 to 3 in the first pass only when in use (and
    // the argument fits what the builder does), in the second only when
    // free. The action is taken when its state is allocated afterwards.
    // 17 without action or argument, 26 for a builder outside its table,
    // else 0.
    std::int32_t define_action(descriptor* action, std::int32_t number, descriptor* argument, std::int32_t first_pass)
    {
        if (action == nullptr || argument == nullptr) {
            return evx_null_descriptor;
        }
        if (row_ == nullptr) {
            return evx_invalid_parameter;
        }
        // Kind 0 and the second pass take free builders only, kinds 1 to 3
        // in the first pass builders in use only.
        const bool joins_in_use = kind_ != 0 && first_pass != tb_second_pass;
        if ((this->state_ == resource_free) == joins_in_use) {
            return evx_ok;
        }
        tb_place place{};
        if (!find_place(number, place)) {
            return evx_ok;
        }
        if (joins_in_use && !fits(*argument, place.slot)) {
            return evx_ok;
        }
        descriptor* behind = pool_.copy(*argument);
        if (kind_ != 0 && argument->holds_resource(this)) {
            become_copy(*action, *argument, behind);
        } else if (!claim(*action, *argument, behind)) {
            return evx_ok;
        }
        shares_[action->id] = share_of(argument->expression, place);
        if (number == kHaltAction) {
            action->func_cntl |= tb_halt_bits;
        }
        return evx_ok;
    }

    // Programmed shares, and those of them whose expression drives input A
    // or B.
    std::int32_t use_count() const { return count_programmed([](const share&) { return true; }); }
    std::int32_t a_users() const { return count_programmed([](const share& each) { return each.drives_a; }); }
    std::int32_t b_users() const { return count_programmed([](const share& each) { return each.drives_b; }); }

    // Whether a control value was computed for an expression driving input
    // C (D); nothing clears them.
    bool uses_c() const { return uses_c_ != 0; }
    bool uses_d() const { return uses_d_ != 0; }

private:
    static constexpr std::uint32_t kTruthBits = 0xFFFF;
    static constexpr std::uint32_t kSelectBits = 0xFFFF;  // inputs A and B
    static constexpr std::uint32_t kQualifierBits = 0xF;
    static constexpr std::uint32_t kEventNumberBits = 0x1F;
    static constexpr unsigned kQualifierShift = 16;
    static constexpr unsigned kInputCShift = 20;
    static constexpr unsigned kInputDShift = 25;
    static constexpr unsigned kSlotShift = 30;
    static constexpr std::int32_t kHaltAction = 1;

    // What one action needs in the builder's registers.
    struct share {
        std::uint32_t or_select = 0;
        std::uint32_t control = 0;
        std::map<std::size_t, std::uint32_t> words;  // by expression-word index
        bool drives_a = false;
        bool drives_b = false;
        bool programmed = false;
    };

    // The registers as a set of shares writes them.
    struct register_values {
        std::uint32_t or_select = 0;
        std::uint32_t control = 0;
        std::uint32_t words[tb_max_expression_words] = {};
    };

    // Only once the builder has its row.
    const tb_kind_layout& kind_layout() const { return tables_.kinds[static_cast<std::size_t>(kind_)]; }

    std::size_t expression_words() const { return static_cast<std::size_t>(kind_layout().groups) / 2; }

    std::uint32_t enable_bit() const
    {
        return row_ != nullptr ? 1u << (kind_layout().first_enable_bit + static_cast<std::uint32_t>(this->id_)) : 0;
    }

    template <class Counted>
    std::int32_t count_programmed(Counted counted) const
    {
        std::int32_t count = 0;
        for (const auto& [key, each] : shares_) {
            if (each.programmed && counted(each)) {
                ++count;
            }
        }
        return count;
    }

    std::vector<descriptor*> own_members(descriptor* head) const
    {
        std::vector<descriptor*> members;
        for (descriptor* member = head; member != nullptr; member = member->next) {
            if (member->resource == this) {
                members.push_back(member);
            }
        }
        return members;
    }

    // The shares the members hold, by their ids.
    std::vector<share*> shares_of(const std::vector<descriptor*>& members)
    {
        std::vector<share*> found;
        for (const descriptor* member : members) {
            const auto held = shares_.find(member->id);
            if (held != shares_.end()) {
                found.push_back(&held->second);
            }
        }
        return found;
    }

    // The first group, then slot, of the builder's row that holds the
    // number.
    bool find_place(std::int32_t number, tb_place& place) const
    {
        if (number <= 0) {
            return false;
        }
        for (std::int32_t group = 0; group < kind_layout().groups; ++group) {
            for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(tb_slots); ++slot) {
                if (row_->actions[group][slot] == number) {
                    place = {group, slot};
                    return true;
                }
            }
        }
        return false;
    }

    static register_values values_of(const std::map<std::int32_t, share>& shares)
    {
        register_values values;
        for (const auto& [key, each] : shares) {
            values.or_select |= each.or_select;
            values.control |= each.control;
            for (const auto& [word, value] : each.words) {
                values.words[word] |= value;
            }
        }
        return values;
    }

    // OR select, control, then the kind's expression words; stops at the
    // first failed write.
    std::int32_t write_registers(const std::map<std::int32_t, share>& shares)
    {
        const register_values values = values_of(shares);
        const std::uint32_t base = row_->base;
        if (this->evx_register_write(base, values.or_select, or_select_name_.c_str()) != evx_ok ||
            this->evx_register_write(base + 1, values.control, control_name_.c_str()) != evx_ok) {
            return evx_register_write_error;
        }
        for (std::size_t word = 0; word < expression_words(); ++word) {
            if (this->evx_register_write(base + 2 + static_cast<std::uint32_t>(word), values.words[word],
                                         word_names_[word].c_str()) != evx_ok) {
                return evx_register_write_error;
            }
        }
        return evx_ok;
    }

    // The argument's expression in the place's slot and group: the select
    // masks, the control value (slot, C and D numbers, group 0's table,
    // state qualifier) and, for a later group, its table in its half of an
    // expression word.
    share share_of(const trigger_expression& expression, const tb_place& place)
    {
        share made;
        made.or_select = ((expression.select_b & kSelectBits) << 16) | (expression.select_a & kSelectBits);
        made.control = static_cast<std::uint32_t>(place.slot) << kSlotShift;
        if (expression.uses_c != 0) {
            made.control |= (expression.select_c & kEventNumberBits) << kInputCShift;
            uses_c_ = 1;
        }
        if (expression.uses_d != 0) {
            made.control |= (expression.select_d & kEventNumberBits) << kInputDShift;
            uses_d_ = 1;
        }
        if (place.group == 0) {
            made.control |= expression.truth_table & kTruthBits;
        } else {
            const auto later = static_cast<std::size_t>(place.group - 1);
            made.words[later / 2] = (expression.truth_table & kTruthBits) << (16 * (later % 2));
        }
        made.control |= (expression.state_qualifier & kQualifierBits) << kQualifierShift;
        made.drives_a = expression.uses_a != 0;
        made.drives_b = expression.uses_b != 0;
        return made;
    }

    // Whether the argument fits what the builder in use does: the same slot
    // and state qualifier, A and B selects that agree with those of the
    // programmed users (the argument's input moved to the other one where
    // that one has no users), and the same C and D numbers.
    bool fits(descriptor& argument, std::int32_t slot)
    {
        const register_values current = values_of(shares_);
        trigger_expression& expression = argument.expression;
        if (static_cast<std::uint32_t>(slot) != current.control >> kSlotShift ||
            (expression.state_qualifier & kQualifierBits) != ((current.control >> kQualifierShift) & kQualifierBits)) {
            return false;
        }
        const tb_input_maps& inputs = ResourceBase::layout.inputs;
        // A moved argument drives only the input that has no users, so the
        // checks pass on it afterwards.
        if (a_users() > 0 && expression.uses_a != 0 && expression.select_a != (current.or_select & kSelectBits)) {
            if (b_users() > 0 || expression.uses_b != 0 || !move_a_to_b(expression, inputs)) {
                return false;
            }
        } else if (b_users() > 0 && expression.uses_b != 0 && expression.select_b != current.or_select >> 16) {
            if (a_users() > 0 || expression.uses_a != 0 || !move_b_to_a(expression, inputs)) {
                return false;
            }
        }
        if (uses_c_ != 0 && expression.uses_c != 0 &&
            (expression.select_c & kEventNumberBits) != ((current.control >> kInputCShift) & kEventNumberBits)) {
            return false;
        }
        return uses_d_ == 0 || expression.uses_d == 0 ||
               (expression.select_d & kEventNumberBits) == ((current.control >> kInputDShift) & kEventNumberBits);
    }

    // The action takes the argument's expression, state number and function
    // words, names the builder and has the argument's copy behind it; every
    // resource along its chain is then in use by an action. It keeps its
    // own id, which keys its share.
    bool claim(descriptor& action, const descriptor& argument, descriptor* behind)
    {
        if (!action.append(behind)) {
            return false;
        }
        action.expression = argument.expression;
        action.state_number = argument.state_number;
        action.cmpi_sel = argument.cmpi_sel;
        action.func_cntl = argument.func_cntl;
        action.tb_ena = argument.tb_ena;
        action.resource = this;
        action.state = descriptor_allocated;
        for (descriptor* member = &action; member != nullptr; member = member->next) {
            if (member->resource != nullptr) {
                member->resource->set_state(resource_in_action);
            }
        }
        return true;
    }

    // An argument whose chain already holds the builder (an action chained
    // onto another action of it): the action becomes a copy of the
    // argument under its own id, with the argument's copy behind it in
    // place of the argument's members, so the argument's share stays in
    // the action's chain and goes with its job.
    void become_copy(descriptor& action, const descriptor& argument, descriptor* behind)
    {
        const std::int32_t own_id = action.id;
        action = argument;
        action.id = own_id;
        action.next = behind;
        action.resource = this;
        action.state = descriptor_allocated;
    }

    // For operations other than OR (4), two operands on one OR input move
    // apart: the left to the other input, else the right. False when they
    // cannot, or when an operand drives both A and B.
    bool align(std::uint32_t operation, descriptor& left, descriptor& right) const
    {
        trigger_expression& x = left.expression;
        trigger_expression& y = right.expression;
        const tb_input_maps& inputs = ResourceBase::layout.inputs;
        const bool keep_together = operation == static_cast<std::uint32_t>(operation_or);
        if (x.uses_a != 0 && y.uses_a != 0) {
            if (x.uses_b != 0 || y.uses_b != 0) {
                return false;
            }
            return keep_together || move_a_to_b(x, inputs) || move_a_to_b(y, inputs);
        }
        if (x.uses_b != 0 && y.uses_b != 0) {
            if (x.uses_a != 0 || y.uses_a != 0) {
                return false;
            }
            return keep_together || move_b_to_a(x, inputs) || move_b_to_a(y, inputs);
        }
        return true;
    }

    static bool combines(std::uint32_t operation)
    {
        return operation >= static_cast<std::uint32_t>(operation_or) &&
               operation <= static_cast<std::uint32_t>(operation_xnor);
    }

    static bool inverts(std::uint32_t operation)
    {
        return operation == static_cast<std::uint32_t>(operation_nor) ||
               operation == static_cast<std::uint32_t>(operation_nand) ||
               operation == static_cast<std::uint32_t>(operation_xnor);
    }

    static void combine(trigger_expression& x, const trigger_expression& y, std::uint32_t operation)
    {
        switch (operation) {
        case operation_or:
        case operation_nor:
            combine_or(x, y);
            break;
        case operation_and:
        case operation_nand:
            combine_and(x, y);
            break;
        default:
            combine_xor(x, y);
            break;
        }
    }

    const tb_tables& tables_;
    descriptor_pool<descriptor>& pool_;
    std::int32_t kind_ = -1;
    const tb_action_row* row_ = nullptr;
    std::string or_select_name_;
    std::string control_name_;
    std::string word_names_[tb_max_expression_words];
    std::uint8_t uses_c_ = 0;
    std::uint8_t uses_d_ = 0;
    std::map<std::int32_t, share> shares_;  // by action descriptor id
};

}  // namespace evx_common
