/*
 * Keeps a resource's id and state and forwards its register, memory and claim calls to the unit it
 * holds, passing each result back unchanged. None of the forwarding calls looks at the state, so a
 * free resource can still reach the target through them.
 */
#include "evx_common/evx_resource_core.h"

#include "evx_common/resource_kinds.h"

namespace evx_common {

evx_resource_core::evx_resource_core(std::int32_t id, const unit_layout& layout, TargetAccess_t* registers,
                                     TargetAccess_t* memory, std::uint64_t base)
    : state_(resource_free), id_(id), unit_(layout, registers, memory, base)
{
}

evx_resource_core::~evx_resource_core() = default;

void evx_resource_core::set_state(std::int32_t state)
{
    // Stores the value as given, with no check of the transition; that is up to the caller.
    state_ = state;
}

std::int32_t evx_resource_core::get_id() const
{
    return id_;
}

std::int32_t evx_resource_core::evx_register_write(std::uint32_t index, std::uint32_t value, const char* name)
{
    return unit_.evx_register_write(index, value, name);
}

std::int32_t evx_resource_core::evx_register_read(std::uint32_t index, std::uint32_t* value, const char* name)
{
    return unit_.evx_register_read(index, value, name);
}

std::int32_t evx_resource_core::direct_mem_write(std::uint32_t address, std::uint32_t value, const char* name)
{
    return unit_.direct_mem_write(address, value, name);
}

std::int32_t evx_resource_core::direct_mem_read(std::uint32_t address, std::uint32_t* value, const char* name)
{
    return unit_.direct_mem_read(address, value, name);
}

// Here the register is given by name alone and the name comes first, unlike the calls above.
std::int32_t evx_resource_core::direct_reg_write(const char* name, std::uint32_t value)
{
    return unit_.direct_reg_write(name, value);
}

std::int32_t evx_resource_core::claim_evx()
{
    return unit_.claim_evx();
}

std::int32_t evx_resource_core::release_evx()
{
    return unit_.release_evx();
}

// Replaces what text held; a null prefix or suffix counts as empty. Prefix "R", number 3 and
// suffix "_X" give "R3_X". The suffix must not point into text, which is overwritten before the
// suffix is read.
void evx_resource_core::make_register_name(const char* prefix, std::int32_t number, const char* suffix,
                                           std::string& text)
{
    text = prefix != nullptr ? prefix : "";
    text += std::to_string(number);
    if (suffix != nullptr) {
        text += suffix;
    }
}

}  // namespace evx_common
