/*
 * Drives one breakpoint through named CPU registers and keeps state_ in step with them: it becomes
 * programmed, or allocated again, only after the BRKEN write succeeded. Setting writes address and
 * count first and enables last; releasing disables first and then forgets the job. Enable, disable
 * and release answer evx_ok without an access when the state leaves them nothing to do.
 */
#include "precise_bp.h"

#include "evx_common/evx_results.h"
#include "evx_common/resource_kinds.h"

namespace q5_evx {

using namespace evx_common;

namespace {

constexpr const char* kEnableRegister = "BRKEN";

}  // namespace

precise_bp::precise_bp(std::int32_t id, bool has_counter, TargetAccess_t* access, std::uint64_t base)
    : evx_resource_base(id, access, base), has_counter_(has_counter)
{
    make_register_name("HWBP", id, nullptr, address_register_);
    make_register_name("HWBP", id, "_CNT", count_register_);
}

std::int32_t precise_bp::resource_kind() const
{
    return resource_kind_precise_bp;
}

std::int32_t precise_bp::program(internal_config_descriptor*)
{
    return evx_ok;
}

std::int32_t precise_bp::unprogram(internal_config_descriptor*)
{
    return evx_ok;
}

std::int32_t precise_bp::release(internal_config_descriptor*)
{
    return evx_ok;
}

std::int32_t precise_bp::set_bp(std::uint32_t address, std::uint32_t skip, std::int32_t job)
{
    if (state_ != resource_free) {
        return evx_precise_hwbp_error;
    }
    // Only breakpoint 0 skips; the system then tries the next breakpoint.
    if (skip != 0 && id_ != 0) {
        return evx_action_error;
    }
    // A failure in these writes returns with the state still free, so set_bp can be called again.
    std::int32_t result = direct_reg_write(address_register_.c_str(), address);
    if (result == evx_ok && has_counter_) {
        result = direct_reg_write(count_register_.c_str(), skip);
    }
    if (result != evx_ok) {
        return result;
    }
    // enable_bp does nothing for a free breakpoint, so the state has to leave free before the
    // call.
    state_ = resource_allocated;
    result = enable_bp();
    if (result != evx_ok) {
        // Not left allocated without a job, where only a removal of every
        // job would find it again.
        state_ = resource_free;
        job_ = -1;
        return result;
    }
    job_ = job;
    address_ = address;
    skip_ = skip;
    return evx_ok;
}

std::int32_t precise_bp::enable_bp()
{
    if (state_ == resource_free) {
        return evx_ok;
    }
    const std::int32_t result = write_enable_bit(true);
    if (result == evx_ok) {
        state_ = resource_programmed;
    }
    return result;
}

std::int32_t precise_bp::disable_bp()
{
    if (state_ != resource_programmed) {
        return evx_ok;
    }
    const std::int32_t result = write_enable_bit(false);
    if (result == evx_ok) {
        state_ = resource_allocated;
    }
    return result;
}

std::int32_t precise_bp::release_bp()
{
    if (state_ == resource_free) {
        return evx_ok;
    }
    // If the disable fails, job and state stay, and a later release can try again.
    const std::int32_t result = disable_bp();
    if (result == evx_ok) {
        job_ = -1;
        state_ = resource_free;
    }
    return result;
}

std::int32_t precise_bp::rearm_count()
{
    // skip_ is the count given to set_bp, so the next halt again comes after that many passes.
    return has_counter_ ? direct_reg_write(count_register_.c_str(), skip_) : evx_ok;
}

std::int32_t precise_bp::write_enable_bit(bool on)
{
    std::uint32_t enables = 0;
    const std::int32_t result = direct_reg_read(kEnableRegister, &enables);
    if (result != evx_ok) {
        return result;
    }
    // Breakpoint 2 owns bit 6, mask 0x40; the other bits are written back as read.
    const std::uint32_t bit = 1u << (id_ + 4);
    return direct_reg_write(kEnableRegister, on ? enables | bit : enables & ~bit);
}

}  // namespace q5_evx
