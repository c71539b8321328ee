// An event counter of the event-triggering unit, over the resource base of
// a build. It takes a counter-event descriptor, programs its counting mode
// into the FUNC_CNTL word of the descriptor's chain (the system ORs the word
// into the unit) and its reload value into a reload register reached
// through the indirect pair, and reads its value back with a status flag.
//
// The counter's field in FUNC_CNTL starts at bit 10 * id. A non-zero
// extended mode, which only counter 0 takes, spans both counters' fields.
//
// Each build names its counter class after this template and gives it the
// index and name number of the reload register.
#pragma once

#include <cstdint>
#include <string>

#include "evx_common/chain_member_resource.h"
#include "evx_common/config_descriptor.h"
#include "evx_common/evx_results.h"
#include "evx_common/resource_kinds.h"
#include "q5_evx.h"

namespace evx_common {

// Where a counter's reload register is: its index for indirect access and
// the number in its name CNT_RLD_<number>.
struct reload_register {
    std::uint32_t index;
    std::int32_t name_number;
};

template <class ResourceBase>
class evx_wm_cnt : public chain_member_resource<ResourceBase> {
public:
    using descriptor = typename ResourceBase::descriptor;

    // access: the bundles and base of the build's resource base.
    template <class... Access>
    evx_wm_cnt(reload_register reload, std::int32_t id, Access... access)
        : chain_member_resource<ResourceBase>(id, access...), reload_index_(reload.index)
    {
        ResourceBase::make_register_name("CNT_RLD_", reload.name_number, nullptr, reload_name_);
    }

    std::int32_t resource_kind() const override { return resource_kind_wm_cnt; }

    // Binds a free counter to a counter-event descriptor. A busy counter, or
    // an extended mode on a counter other than 0, binds nothing and answers
    // 0: the caller sees the descriptor still unbound and asks the next one.
    std::int32_t allocate(descriptor* taken, const Q5EvxCounterEvent* record)
    {
        if (taken == nullptr) {
            return evx_null_descriptor;
        }
        if (record == nullptr) {
            return evx_missing_parameter;
        }
        if (this->state_ != resource_free || (this->id_ != 0 && record->extended_mode != 0)) {
            return evx_ok;
        }
        settings_ = *record;
        this->bind_descriptor(*taken, expression_counter);
        this->state_ = resource_allocated;
        return evx_ok;
    }

    // Whether the unit's event word names this counter.
    bool matches_event(std::uint32_t event_word) const override
    {
        return (event_word >> (21 + 2 * this->id_) & 1u) != 0;
    }

    // readout[0]: the counter's status flag from IAR_ADD, readout[1]: its
    // value from the reload register.
    std::int32_t read_value(std::uint32_t* readout)
    {
        if (readout == nullptr) {
            return evx_missing_parameter;
        }
        std::uint32_t status = 0;
        if (this->evx_register_read(reload_index_, &readout[1], reload_name_.c_str()) != evx_ok ||
            this->direct_mem_read(ResourceBase::layout.iar_add, &status, "IAR_ADD") != evx_ok) {
            return evx_access_error;
        }
        readout[0] = status >> (24 + 2 * this->id_) & 1u;
        return evx_ok;
    }

private:
    // Bits of the counter's field: counter mode (1..0), start/stop (2),
    // counting on (3), extended mode - 1 (7..5) with its flag (8).
    static constexpr std::uint32_t kPlainModeBits = 0xF;
    static constexpr std::uint32_t kExtendedModeBits = 0x1EF;
    static constexpr std::uint32_t kBothFields = 0xFFFFF;
    static constexpr std::uint32_t kCountingOn = 0x8;
    static constexpr std::uint32_t kExtendedModeOn = 0x100;
    static constexpr std::uint32_t kParkedReload = 0xFFFFFFFF;

    std::uint32_t field_shift() const { return 10u * static_cast<std::uint32_t>(this->id_); }

    // Writes the counter's field into the head's FUNC_CNTL word and its
    // reload value into the reload register.
    std::int32_t program_head(descriptor& head) override
    {
        const std::uint32_t mode = static_cast<std::uint32_t>(settings_.counter_mode) |
                                   (static_cast<std::uint32_t>(settings_.start_stop_select) << 2) | kCountingOn;
        std::uint32_t field = 0;
        if (settings_.extended_mode == 0) {
            head.func_cntl &= ~(kPlainModeBits << field_shift());
            field = mode;
        } else {
            head.func_cntl &= ~kBothFields;
            field = ((static_cast<std::uint32_t>(settings_.extended_mode) - 1) << 5) | mode | kExtendedModeOn;
        }
        head.func_cntl |= field << field_shift();
        if (this->evx_register_write(reload_index_, static_cast<std::uint32_t>(settings_.reload_value),
                                     reload_name_.c_str()) != evx_ok) {
            return evx_register_write_error;
        }
        this->state_ = resource_programmed;
        return evx_ok;
    }

    // Unprogram and release clear the counter's field from its member and
    // park the reload register.
    std::int32_t clear_member(descriptor& own) override
    {
        const std::uint32_t bits = settings_.extended_mode == 0 ? kPlainModeBits : kExtendedModeBits;
        own.func_cntl &= ~(bits << field_shift());
        if (this->evx_register_write(reload_index_, kParkedReload, reload_name_.c_str()) != evx_ok) {
            return evx_register_write_error;
        }
        return evx_ok;
    }

    Q5EvxCounterEvent settings_{};
    std::string reload_name_;
    std::uint32_t reload_index_;
};

}  // namespace evx_common
