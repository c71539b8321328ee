#include "arm_core.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "arm_debug_results.h"

namespace {

constexpr uint32_t kCoreResourceType = 1;
constexpr uint32_t kTwoUnits = 1u << 27;
constexpr uint32_t kWatchpointUnit = 8;  // in a unit's nibble of an id
constexpr uint32_t kUnitNumberBits = 7;
constexpr uint32_t kCountBits = 0xF;

uint32_t nibble(arm_core_unit unit)
{
    return (unit.watchpoint ? kWatchpointUnit : 0) | unit.number;
}

arm_core_unit unit_in(uint32_t nibble)
{
    return {(nibble & kWatchpointUnit) != 0, nibble & kUnitNumberBits};
}

}  // namespace

arm_core_base::arm_core_base(TargetAccess_t* target_access, uint32_t core_type, bool register_mode,
                             uint64_t base_address, const arm_core_layout& layout)
    : arm_resource_base(target_access, kCoreResourceType, register_mode, base_address),
      core_type(core_type),
      layout(layout)
{
}

uint32_t arm_core_base::get_mem_offset(uint32_t id)
{
    return register_row(id, layout.offset_out_of_bounds).offset;
}

const char* arm_core_base::get_reg_name(uint32_t id)
{
    return register_row(id, layout.name_out_of_bounds).name;
}

const arm_register_info& arm_core_base::register_row(uint32_t id, const char* out_of_bounds) const
{
    const std::map<uint32_t, arm_register_info>& registers = layout.registers();
    const auto row = registers.find(id);
    if (row == registers.end()) {
        throw std::runtime_error(out_of_bounds);
    }
    return row->second;
}

int arm_core_base::discover_when_needed()
{
    if (discovered) {
        return ARM_DEBUG_OK;
    }
    uint32_t identification = 0;
    if (const int result = read_register(layout.id_register, &identification)) {
        return result;
    }
    const auto count = [identification](uint32_t shift) { return ((identification >> shift) & kCountBits) + 1; };
    // A core may report more units than its register map holds (a debug
    // block that reads all ones, say); a unit past the map would reach
    // another unit's registers.
    breakpoint_units = std::min(count(layout.breakpoint_count_shift), layout.mapped_breakpoints);
    watchpoint_units = std::min(count(layout.watchpoint_count_shift), layout.mapped_watchpoints);
    context_units = std::min(count(layout.context_count_shift), breakpoint_units);
    if (const int result = prepare_units()) {
        return result;
    }
    discovered = true;
    return ARM_DEBUG_OK;
}

bool arm_core_base::in_use(arm_core_unit unit) const
{
    return claims[unit.watchpoint].count(unit.number) != 0;
}

bool arm_core_base::lowest_free(bool watchpoint, uint32_t* number) const
{
    const uint32_t units = watchpoint ? watchpoint_units : breakpoint_units;
    for (uint32_t candidate = 0; candidate < units; ++candidate) {
        if (!in_use({watchpoint, candidate})) {
            *number = candidate;
            return true;
        }
    }
    return false;
}

bool arm_core_base::highest_free_context_unit(uint32_t* number) const
{
    for (uint32_t candidate = breakpoint_units; candidate-- > first_context_unit();) {
        if (!in_use({false, candidate})) {
            *number = candidate;
            return true;
        }
    }
    return false;
}

uint32_t arm_core_base::value_register(arm_core_unit unit) const
{
    return (unit.watchpoint ? layout.watchpoint_value0 : layout.breakpoint_value0) + unit.number;
}

uint32_t arm_core_base::control_register(arm_core_unit unit) const
{
    return (unit.watchpoint ? layout.watchpoint_control0 : layout.breakpoint_control0) + unit.number;
}

int arm_core_base::program(const arm_core_setting& setting)
{
    const uint32_t value_id = value_register(setting.unit);
    const int result = layout.wide_values ? write_register_64(value_id, setting.value)
                                          : write_register(value_id, static_cast<uint32_t>(setting.value));
    if (result != ARM_DEBUG_OK) {
        return result;
    }
    return write_register(control_register(setting.unit), setting.control);
}

void arm_core_base::claim(arm_core_unit unit)
{
    const auto [holders, first] = claims[unit.watchpoint].emplace(unit.number, 0);
    if (!first) {
        ++holders->second;
    }
}

bool arm_core_base::release(arm_core_unit unit)
{
    const auto holders = claims[unit.watchpoint].find(unit.number);
    if (holders->second > 0) {
        --holders->second;
        return false;
    }
    claims[unit.watchpoint].erase(holders);
    return true;
}

arm_debug_resource_t arm_core_base::make_id(const arm_core_unit* units, uint32_t count) const
{
    arm_debug_resource_t id = type << 28 | nibble(units[0]);
    if (count == 2) {
        id |= kTwoUnits | nibble(units[1]) << 4;
    }
    return id;
}

int arm_core_base::allocate(const arm_core_setting* settings, uint32_t count, arm_debug_resource_t* id)
{
    arm_core_unit units[2];
    for (uint32_t index = 0; index < count; ++index) {
        const arm_core_setting& setting = settings[index];
        if (setting.write) {
            if (const int result = program(setting)) {
                // A unit this request programmed must not stay enabled with
                // no id that could free it. The disabling write's outcome
                // cannot change the answer.
                for (uint32_t claimed = 0; claimed < index; ++claimed) {
                    if (release(units[claimed])) {
                        write_register(control_register(units[claimed]), 0);
                    }
                }
                return result;
            }
        }
        claim(setting.unit);
        units[index] = setting.unit;
    }
    *id = make_id(units, count);
    handed_out.insert(*id);
    return ARM_DEBUG_OK;
}

int arm_core_base::remove(arm_debug_resource_t id)
{
    if (!owns_register_id(id) || handed_out.erase(id) == 0) {
        return ARM_DEBUG_CORE_RESOURCE_INVALID;
    }
    const uint32_t count = (id & kTwoUnits) != 0 ? 2 : 1;
    const arm_core_unit units[2] = {unit_in(id & 0xF), unit_in((id >> 4) & 0xF)};
    bool now_free[2] = {};
    for (uint32_t index = 0; index < count; ++index) {
        now_free[index] = release(units[index]);
    }
    for (uint32_t index = 0; index < count; ++index) {
        if (!now_free[index]) {
            continue;
        }
        if (const int result = write_register(control_register(units[index]), 0)) {
            return result;
        }
    }
    return ARM_DEBUG_OK;
}

uint32_t arm_core_base::byte_address_select(uint64_t address, uint32_t size_bits, uint32_t lane_bytes)
{
    // Bytes past the lane cannot be selected; counting them stops there.
    const uint64_t bytes = std::min<uint64_t>(size_bits / 8, lane_bytes);
    const uint64_t lane = (1ull << lane_bytes) - 1;
    return static_cast<uint32_t>((((1ull << bytes) - 1) << (address % lane_bytes)) & lane);
}

uint32_t arm_core_base::mask_bits(uint32_t mask)
{
    uint32_t ones = 0;
    for (; (mask & 1) != 0; mask >>= 1) {
        ++ones;
    }
    return ones;
}

uint32_t arm_core_base::watchpoint_control_word(uint32_t address, uint32_t size_bits, uint32_t mask,
                                               uint32_t load_store, uint32_t privilege)
{
    constexpr uint32_t data_lane_bytes = 8;
    constexpr uint32_t all_data_bytes = 0xFF;
    const uint32_t byte_select = mask != 0 ? all_data_bytes : byte_address_select(address, size_bits, data_lane_bytes);
    return control_enable | (privilege & 3) << privilege_shift | (load_store & 3) << load_store_shift |
           byte_select << byte_select_shift | mask_bits(mask) << mask_shift;
}

void arm_core_base::check_address_mask(uint32_t mask, const char* field)
{
    if (mask == 0) {
        return;
    }
    const std::string text = std::string(field) + " invalid encoding";
    if ((mask & (mask + 1)) != 0) {
        throw std::invalid_argument(text + " (non-contiguous 1s)");
    }
    if (mask == 0xFFFFFFFF) {
        throw std::invalid_argument(text + " (bit-31 is set)");
    }
    if (mask_bits(mask) < 3) {
        throw std::invalid_argument(text);
    }
}
