// The event generators of an event-triggering unit, which turn internal
// signals of the core (stalls, cache events, interrupts ...), chosen by
// number and class, into unit events. Each has a control register AE_CNTL_,
// whose code follows the event's mode, and a select register AE_SEL_:
// - evx_xeg, the single-signal generator, watches one signal of a class its
//   class mask allows;
// - evx_oae, an OR-able event generator, watches the OR of several signals
//   of one event (its signal mask) and can feed the trace unit: an event of
//   trace category 1 to 4 goes only to generator 4, 3, 2 or 1.
// The system offers signal events to them in the order of event_generators.
//
// Written once over the build's resource base; each build names evx_xeg
// after this template with its register numbers, and evx_oae after the
// template over its own evx_xeg.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "evx_common/chain_member_resource.h"
#include "evx_common/config_descriptor.h"
#include "evx_common/evx_results.h"
#include "evx_common/resource_kinds.h"
#include "evx_common/trigger_expression.h"
#include "q5_evx.h"

namespace evx_common {

// The unit's generators in the order the system offers signal events.
struct event_generator {
    std::int32_t id;
    std::int32_t class_mask;  // bit 2 class 1, bit 1 class 2, bit 0 class 3
    bool or_able;
};

inline constexpr event_generator event_generators[] = {
    // id, class mask, OR-able
    {0, 1, false},
    {4, 7, true},
    {3, 7, true},
    {2, 7, true},
    {1, 7, true},
};

// A generator's registers, by their indirect numbers.
struct generator_registers {
    std::uint32_t control;  // AE_CNTL_
    std::uint32_t select;  // AE_SEL_
};

// AE_CNTL_ codes by mode; another mode programs 0. Extend adds bit 8.
inline constexpr std::array<std::uint32_t, 5> generator_control_codes{0x244, 0x222, 0x266, 0x044, 0x022};
constexpr std::uint32_t generator_extend = 0x100;

// Unprogram and release clear AE_CNTL_ (AE_SEL_ keeps its value); release
// also forgets the event.
template <class ResourceBase>
class evx_xeg : public chain_member_resource<ResourceBase> {
public:
    using descriptor = typename ResourceBase::descriptor;

    // access: the bundles and base of the build's resource base.
    template <class... Access>
    evx_xeg(generator_registers registers, std::int32_t id, std::int32_t class_mask, Access... access)
        : chain_member_resource<ResourceBase>(id, access...), class_mask_(class_mask), registers_(registers)
    {
        ResourceBase::make_register_name("AE_CNTL_", id, nullptr, control_name_);
        ResourceBase::make_register_name("AE_SEL_", id, nullptr, select_name_);
    }

    std::int32_t resource_kind() const override { return resource_kind_xeg; }

    // Takes an ordinary single signal (category 0, no OR) of a class the
    // class mask allows, when free. 0 taken or not, 17 without descriptor.
    virtual std::int32_t define_signal_event(descriptor* taken, const Q5EvxSignalEvent* event, bool /* first */)
    {
        if (event == nullptr) {
            return evx_missing_parameter;
        }
        if (this->state_ != resource_free || event->category != 0 || event->or_flag != 0 ||
            !takes_class(event->signal_class) || !is_signal_number(event->signal)) {
            return evx_ok;
        }
        if (taken == nullptr) {
            return evx_null_descriptor;
        }
        event_ = *event;
        this->bind_descriptor(*taken, expression_generator);
        this->state_ = resource_allocated;
        return evx_ok;
    }

    // Combines nothing.
    virtual std::int32_t define_expr(descriptor* fresh, std::uint32_t, descriptor*, descriptor*)
    {
        return fresh != nullptr ? evx_ok : evx_null_descriptor;
    }

    // An event of a trace category feeds the trace unit with its trace kind.
    bool is_trace_source() const override { return event_.category != 0; }
    std::int32_t trace_kind() const override { return event_.trace_kind; }

protected:
    // AE_CNTL_ gets the mode's code, AE_SEL_ the signal number.
    std::int32_t program_head(descriptor&) override
    {
        return write_registers(static_cast<std::uint32_t>(event_.signal));
    }

    // AE_CNTL_, then AE_SEL_ with the select value; programmed when both
    // took, 30 at the first that failed.
    std::int32_t write_registers(std::uint32_t select)
    {
        std::uint32_t control = 0;
        if (event_.mode >= 0 && static_cast<std::size_t>(event_.mode) < generator_control_codes.size()) {
            control = generator_control_codes[static_cast<std::size_t>(event_.mode)];
        }
        if (event_.extend == 1) {
            control |= generator_extend;
        }
        if (!write(registers_.control, control, control_name_) || !write(registers_.select, select, select_name_)) {
            return evx_register_write_error;
        }
        this->state_ = resource_programmed;
        return evx_ok;
    }

    void forget() override { event_ = {}; }

    // The select register holds one bit per signal number.
    static bool is_signal_number(std::int32_t signal) { return signal >= 0 && signal <= 31; }

    bool takes_class(std::int32_t signal_class) const
    {
        return signal_class >= 1 && signal_class <= 3 && (class_mask_ >> (3 - signal_class) & 1) != 0;
    }

    Q5EvxSignalEvent event_{};

private:
    std::int32_t clear_member(descriptor&) override
    {
        return write(registers_.control, 0, control_name_) ? evx_ok : evx_register_write_error;
    }

    bool write(std::uint32_t index, std::uint32_t value, const std::string& name)
    {
        return this->evx_register_write(index, value, name.c_str()) == evx_ok;
    }

    const std::int32_t class_mask_;
    const generator_registers registers_;
    std::string control_name_;
    std::string select_name_;
};

// Xeg is the build's evx_xeg; its further_signals_repeat_trace_kind says
// whether a signal that widens an event must repeat its trace kind.
template <class Xeg>
class evx_oae : public Xeg {
public:
    using descriptor = typename Xeg::descriptor;

    using Xeg::Xeg;

    // Takes a signal of an event: a new event when free, or, for a further
    // signal of the event (first clear), one that repeats the stored event,
    // else 20. The descriptor carries the class in CMPI_SEL bits 16-19 and
    // the event in its signal record. 0 taken or not, 17 without descriptor.
    std::int32_t define_signal_event(descriptor* taken, const Q5EvxSignalEvent* event, bool first) override
    {
        if (event == nullptr) {
            return evx_missing_parameter;
        }
        if (first && this->state_ != resource_free) {
            return evx_ok;
        }
        if (taken == nullptr) {
            return evx_null_descriptor;
        }
        if (this->state_ == resource_in_action || !routes_category(event->category) ||
            !this->is_signal_number(event->signal)) {
            return evx_ok;
        }
        if (this->event_.signal_class == 0) {
            this->event_ = *event;
        } else if (!repeats_stored_event(*event)) {
            return evx_signal_event_error;
        }
        signal_mask_ |= 1u << event->signal;
        set_class_field(*taken);
        this->bind_descriptor(*taken, expression_generator);
        taken->signal = *event;
        this->state_ = resource_allocated;
        return evx_ok;
    }

    // OR (4) of two events of this generator, whose signals the mask holds
    // already: the fresh descriptor becomes a copy of the left. 26 when an
    // operand is not this generator's.
    std::int32_t define_expr(descriptor* fresh, std::uint32_t operation, descriptor* left, descriptor* right) override
    {
        if (fresh == nullptr) {
            return evx_null_descriptor;
        }
        if (operation != static_cast<std::uint32_t>(operation_or)) {
            return evx_ok;
        }
        if (left == nullptr || right == nullptr) {
            return evx_null_descriptor;
        }
        if (left->resource != this || right->resource != this) {
            return evx_invalid_parameter;
        }
        *fresh = *left;
        fresh->state = descriptor_allocated;
        return evx_ok;
    }

private:
    static constexpr unsigned kClassShift = 16;
    static constexpr std::uint32_t kClassField = 0xFu << kClassShift;

    // AE_SEL_ gets the signal mask; the head's class field is replaced.
    std::int32_t program_head(descriptor& head) override
    {
        const std::int32_t result = this->write_registers(signal_mask_);
        if (result == evx_ok) {
            set_class_field(head);
        }
        return result;
    }

    void forget() override
    {
        Xeg::forget();
        signal_mask_ = 0;
    }

    // Category 0 goes to any generator, 1 to 4 only to generator 5 - category.
    bool routes_category(std::int32_t category) const
    {
        return category == 0 || (category >= 1 && category <= 4 && this->id_ == 5 - category);
    }

    bool repeats_stored_event(const Q5EvxSignalEvent& event) const
    {
        const Q5EvxSignalEvent& stored = this->event_;
        return (!Xeg::further_signals_repeat_trace_kind || event.trace_kind == stored.trace_kind) &&
               event.signal_class == stored.signal_class && event.extend == stored.extend &&
               event.mode == stored.mode && event.category == stored.category;
    }

    // CMPI_SEL bits 16-19: the class - 1.
    void set_class_field(descriptor& member) const
    {
        const std::uint32_t field = (static_cast<std::uint32_t>(this->event_.signal_class) - 1u) << kClassShift;
        member.cmpi_sel = (member.cmpi_sel & ~kClassField) | (field & kClassField);
    }

    std::uint32_t signal_mask_ = 0;
};

}  // namespace evx_common
