// A bus comparator of an event-triggering unit: it compares the address of
// an access on one bus (data bus DA0 or DA1, or the program-address bus)
// with a reference address and may qualify the match by the data value,
// through data-qualifier registers that the two comparators of a block
// share. Comparators come in blocks (evx_drc.h), which take events and join
// ranges for them.
//
// Written once over a build's traits type, which gives what differs:
//     using resource_base = <the build's evx_resource_base>;
//     using record = <the build's bus-comparison record>;
//     static constexpr std::int32_t no_data_qualifier;  // the record's "no data comparison"
//     static constexpr data_qualifier_bit data_qualifiers[];  // the others and their capability bits
//     static bool takes_size(std::int32_t size);
//     static comparator_registers registers(std::int32_t id);
//     static std::uint32_t data_select(std::int32_t data_qualifier);  // its value in CMPI_SEL
//     static std::uint32_t control_word(const record& event, std::int32_t function);  // DRC_CNTL
#pragma once

#include <cstdint>
#include <string>

#include "evx_common/chain_member_resource.h"
#include "evx_common/config_descriptor.h"
#include "evx_common/evx_results.h"
#include "evx_common/resource_kinds.h"

namespace evx_common {

// Bits of the capability word that a block hands its comparators.
enum comparator_capability : std::uint32_t {
    capability_address_bus = 1u << 0,  // compares on an address bus; a block of two
    capability_data = 1u << 1,  // compares data; without bit 0 a block of one
    capability_program_bus = 1u << 16,  // may watch bus 2
    capability_da0 = 1u << 17,  // may watch bus 0
    capability_da1 = 1u << 18,  // may watch bus 1
};

// A data qualifier of the record and the capability bit that allows it.
struct data_qualifier_bit {
    std::int32_t data_qualifier;
    unsigned capability_bit;
};

// One register of a comparator: its indirect number and the prefix of its
// name, which the comparator id completes.
struct comparator_register {
    std::uint32_t number;
    const char* prefix;  // null: the comparator has no such register
};

struct comparator_registers {
    comparator_register control;  // DRC_CNTL_
    comparator_register address[2];  // the reference address, bits 0-31 and 32-63
    comparator_register data[4];  // in write order: data low, mask low, data high, mask high
};

// The four data-qualifier words, the data value and mask replicated over
// the lanes of a 64-bit word by the data size (0 to 3: 8 to 64 bits); other
// sizes leave them as they are.
struct data_reference {
    std::uint32_t words[4];  // in the order of comparator_registers::data
};
data_reference replicate_data(std::int32_t size, std::uint64_t value, std::uint64_t mask);

// Function codes of DRC_CNTL bits 4-7.
enum comparator_function : std::int32_t {
    function_range_upper = 0,  // second half of a joined range
    function_range_and = 8,  // first half of a range joined by AND
    function_single = 10,
    function_range_or = 14,  // first half of a range joined by OR
};

// Unprogram and release clear the comparator's bus select from the chain
// member that names it (for the second half of a joined range, its
// appended copy) and write no register. Release also returns the function
// to a single comparison, so that a former half of a range serves a later
// single comparison as one.
template <class Traits>
class evx_mag_cmp : public chain_member_resource<typename Traits::resource_base> {
public:
    using resource_base = typename Traits::resource_base;
    using descriptor = typename resource_base::descriptor;
    using record = typename Traits::record;

    // has_select_field: the comparator owns a bus select at
    // bus_select_position of CMPI_SEL, and its block a data-qualifier select
    // at data_select_position. access: the bundles and base of the build's
    // resource base.
    template <class... Access>
    evx_mag_cmp(std::int32_t id, bool has_select_field, std::uint32_t bus_select_position,
                std::uint32_t data_select_position, std::uint32_t capabilities, Access... access)
        : chain_member_resource<resource_base>(id, access...),
          capabilities_(capabilities),
          has_select_field_(has_select_field),
          bus_select_position_(bus_select_position),
          data_select_position_(data_select_position),
          registers_(Traits::registers(id))
    {
        name(registers_.control, control_name_);
        for (int word = 0; word < 2; ++word) {
            name(registers_.address[word], address_names_[word]);
        }
        for (int word = 0; word < 4; ++word) {
            name(registers_.data[word], data_names_[word]);
        }
    }

    std::int32_t resource_kind() const override { return resource_kind_mag_cmp; }

    // Copies the event in when the comparator is free and its capabilities
    // serve the bus, the data qualifier and the size. Touches no descriptor.
    bool take_bus_event(const record& event)
    {
        if (this->state_ != resource_free || !serves_bus(event.bus) || !serves_data_qualifier(event.data_qualifier) ||
            !Traits::takes_size(event.size)) {
            return false;
        }
        event_ = event;
        this->state_ = resource_allocated;
        return true;
    }

    // Whether the event can share the block's data-qualifier registers with
    // what this comparator holds.
    bool is_compatible(const record& event) const
    {
        return !uses_data_qualifier() || event.data_qualifier == event_.data_qualifier;
    }

    bool uses_data_qualifier() const
    {
        return this->state_ != resource_free && event_.data_qualifier != Traits::no_data_qualifier;
    }

    void set_function(std::int32_t code) { function_ = code; }

    // Whether the unit's event word (DP_EVT, EVX_EVT) names this comparator.
    bool matches_event(std::uint32_t event_word) const override { return (event_word >> this->id_ & 1u) != 0; }

private:
    // A comparator's bits in CMPI_SEL: its bus select and the two above it.
    static constexpr std::uint32_t kSelectNibble = 0xF;

    // Writes the comparator's selects into the head's CMPI_SEL word and its
    // registers: the data-qualifier words when it compares data, the
    // reference address, then DRC_CNTL. A failed write ends it with 30, the
    // state unchanged.
    std::int32_t program_head(descriptor& head) override
    {
        if (has_select_field_) {
            clear_bus_select(head);
            if (event_.bus >= 0 && event_.bus <= 2) {
                head.cmpi_sel |= static_cast<std::uint32_t>(event_.bus) << bus_select_position_;
            }
        }
        if (event_.data_qualifier != Traits::no_data_qualifier) {
            if (has_select_field_) {
                head.cmpi_sel |= Traits::data_select(event_.data_qualifier) << data_select_position_;
            }
            const data_reference data = replicate_data(event_.size, event_.data_value, event_.data_mask);
            for (int word = 0; word < 4; ++word) {
                if (!write(registers_.data[word], data.words[word], data_names_[word])) {
                    return evx_register_write_error;
                }
            }
        }
        const std::uint64_t address = event_.address;
        for (int word = 0; word < 2; ++word) {
            if (registers_.address[word].prefix != nullptr &&
                !write(registers_.address[word], static_cast<std::uint32_t>(address >> (32 * word)),
                       address_names_[word])) {
                return evx_register_write_error;
            }
        }
        if (!write(registers_.control, Traits::control_word(event_, function_), control_name_)) {
            return evx_register_write_error;
        }
        this->state_ = resource_programmed;
        return evx_ok;
    }

    void name(const comparator_register& which, std::string& text) const
    {
        if (which.prefix != nullptr) {
            resource_base::make_register_name(which.prefix, this->id_, nullptr, text);
        }
    }

    bool write(const comparator_register& which, std::uint32_t value, const std::string& text)
    {
        return this->evx_register_write(which.number, value, text.c_str()) == evx_ok;
    }

    bool serves_bus(std::int32_t bus) const
    {
        const bool address_bus = (capabilities_ & capability_address_bus) != 0;
        switch (bus) {
        case -1:
            return !address_bus;
        case 0:
            return address_bus && (capabilities_ & capability_da0) != 0;
        case 1:
            return address_bus && (capabilities_ & capability_da1) != 0;
        case 2:
            return address_bus && (capabilities_ & capability_program_bus) != 0;
        default:
            return false;
        }
    }

    bool serves_data_qualifier(std::int32_t data_qualifier) const
    {
        const bool compares_data = (capabilities_ & capability_data) != 0;
        if (data_qualifier == Traits::no_data_qualifier) {
            return (capabilities_ & capability_address_bus) != 0 || !compares_data;
        }
        for (const data_qualifier_bit& allowed : Traits::data_qualifiers) {
            if (allowed.data_qualifier == data_qualifier) {
                return compares_data && (capabilities_ >> allowed.capability_bit & 1u) != 0;
            }
        }
        return false;
    }

    void clear_bus_select(descriptor& member) const
    {
        if (has_select_field_) {
            member.cmpi_sel &= ~(kSelectNibble << bus_select_position_);
        }
    }

    std::int32_t clear_member(descriptor& own) override
    {
        clear_bus_select(own);
        return evx_ok;
    }

    void forget() override { function_ = function_single; }

    const std::uint32_t capabilities_;
    const bool has_select_field_;
    const std::uint32_t bus_select_position_;
    const std::uint32_t data_select_position_;
    record event_{};
    std::int32_t function_ = function_single;
    const comparator_registers registers_;
    std::string control_name_;
    std::string address_names_[2];
    std::string data_names_[4];
};

}  // namespace evx_common
