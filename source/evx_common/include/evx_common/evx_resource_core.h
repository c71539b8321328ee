// What the resource bases of both builds share: the resource's number, its
// allocation state, its way to the target (unit_access.h) and the first
// eight virtual slots, which are the same in both. Each build's
// evx_resource_base derives from it and declares the slots from 8 on in its
// own order.
#pragma once

#include <cstdint>
#include <string>

#include "evx_common/unit_access.h"

namespace evx_common {

class evx_resource_core {
public:
    evx_resource_core(const evx_resource_core&) = delete;
    evx_resource_core& operator=(const evx_resource_core&) = delete;

    // Destruction releases nothing in the hardware.
    virtual ~evx_resource_core();
    virtual void set_state(std::int32_t state);
    virtual std::int32_t get_id() const;
    virtual std::int32_t evx_register_write(std::uint32_t index, std::uint32_t value, const char* name);
    virtual std::int32_t evx_register_read(std::uint32_t index, std::uint32_t* value, const char* name);
    virtual std::int32_t direct_mem_write(std::uint32_t address, std::uint32_t value, const char* name);
    virtual std::int32_t direct_mem_read(std::uint32_t address, std::uint32_t* value, const char* name);
    virtual std::int32_t direct_reg_write(const char* name, std::uint32_t value);

    // The unit's ownership, read from its register every time.
    std::int32_t claim_evx();
    std::int32_t release_evx();

    std::int32_t get_state() const { return state_; }

    // prefix + number in decimal + suffix (a null suffix adds nothing); the
    // resources name their registers with it: "HWBP", 0, "_CNT" give
    // HWBP0_CNT.
    static void make_register_name(const char* prefix, std::int32_t number, const char* suffix, std::string& text);

protected:
    // State free. The layout outlives the resource; the bundles are not
    // owned.
    evx_resource_core(std::int32_t id, const unit_layout& layout, TargetAccess_t* registers, TargetAccess_t* memory,
                      std::uint64_t base);

    const unit_access& unit() const { return unit_; }

    std::int32_t state_;
    const std::int32_t id_;

private:
    const unit_access unit_;
};

}  // namespace evx_common
