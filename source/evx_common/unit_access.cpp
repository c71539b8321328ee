/*
 * Carries out register and memory accesses to the unit through two target bundles, one reached by
 * register name and one by address, and runs the ownership handshake on top of them. Internal
 * registers go through an index word and a data word, so one such access is two memory accesses in
 * a fixed order. The layout supplies the addresses, names, masks and refusal code, which lets the
 * same code serve different layouts. A null bundle turns its accesses into successful no-ops that
 * are still logged. Failures come back as result codes, and an outer operation logs its own
 * failure after that of the inner one.
 */
#include "evx_common/unit_access.h"

#include "access_trace.h"
#include "evx_common/evx_results.h"
#include "platform_log.h"

// A record under the operation's name in the layout's scope; nothing is
// formatted unless a logger is bound and the level is on.
#define EVX_LOG(level, operation, ...) PLATFORM_LOG_IF_BOUND((level), function_name(operation).c_str(), __VA_ARGS__)

namespace evx_common {

namespace {

// Absent names print as "unknown" in the common records.
const char* shown(const char* name)
{
    return name != nullptr ? name : "unknown";
}

}  // namespace

// Either bundle may be null, as it is tested at each access and not here. The base is added to
// every memory address, including those of the index and data words, but plays no part in access
// by register name.
unit_access::unit_access(const unit_layout& layout, TargetAccess_t* registers, TargetAccess_t* memory,
                         std::uint64_t base)
    : layout_(layout), registers_(registers), memory_(memory), base_(base)
{
}

// Joins the layout's scope and the operation, so a scope of "unit" and "claim_evx" give
// "unit::claim_evx". Log records and trace lines both use the result.
std::string unit_access::function_name(const char* operation) const
{
    return std::string(layout_.scope) + "::" + operation;
}

// Selects the internal register through the index word, then stores the value through the data
// word. The two writes are separate and nothing here locks them, so another access to the index
// word in between would redirect the value.
std::int32_t unit_access::evx_register_write(std::uint32_t index, std::uint32_t value, const char* name) const
{
    EVX_LOG(PLATFORM_LOG_COMMON, "evx_register_write", "EVX Register write: Register %s, Offset=0x%x Value=0x%x",
            shown(name), index, value);
    std::int32_t result = evx_ok;
    if (memory_ != nullptr) {
        // IAR_DAT is never touched after a failed index write.
        result = direct_mem_write(layout_.iar_add, index, "IAR_ADD");
        // A failed index write leaves the selection unknown, and the value could land in another
        // register.
        if (result == evx_ok) {
            result = direct_mem_write(layout_.iar_dat, value, "IAR_DAT");
        }
    }
    if (result != evx_ok) {
        EVX_LOG(PLATFORM_LOG_ERROR, "evx_register_write", "EVX Register write failed!");
    } else {
        EVX_LOG(PLATFORM_LOG_COMMON, "evx_register_write", "EVX Register write done!");
    }
    return result;
}

// Mirrors the write: the index goes out first, then the data word is read. Without a memory bundle
// the result is evx_ok and the output keeps what the caller had in it, so callers should
// initialise it.
std::int32_t unit_access::evx_register_read(std::uint32_t index, std::uint32_t* value, const char* name) const
{
    EVX_LOG(PLATFORM_LOG_COMMON, "evx_register_read", "EVX Register read: Register %s, Offset=%d", shown(name),
            static_cast<int>(index));
    std::int32_t result = evx_ok;
    if (memory_ != nullptr) {
        // Refused before the index write, so a null output leaves the unit's selection as it was.
        if (value == nullptr) {
            result = evx_read_failure;
        } else {
            result = direct_mem_write(layout_.iar_add, index, "IAR_ADD");
            if (result == evx_ok) {
                result = direct_mem_read(layout_.iar_dat, value, "IAR_DAT");
            }
        }
    }
    if (result != evx_ok) {
        EVX_LOG(PLATFORM_LOG_ERROR, "evx_register_read", "EVX Register read failed!");
    } else if (value != nullptr) {
        EVX_LOG(PLATFORM_LOG_COMMON, "evx_register_read", "EVX Register read done! Value = 0x%x", *value);
    }
    return result;
}

std::int32_t unit_access::direct_mem_write(std::uint32_t address, std::uint32_t value, const char* name) const
{
    EVX_LOG(PLATFORM_LOG_COMMON, "direct_mem_write", "EVX memory write to %s: Address=0x%x, Value=0x%x", shown(name),
            address, value);
    std::int32_t result = evx_ok;
    if (memory_ != nullptr) {
        // The sum is formed in 64 bits, so a 32-bit layout address can be combined with a base
        // above 4 GB.
        const std::uint64_t target = base_ + address;
        if (memory_->mem[kTaWrite32].Write32(target, &value) != 0) {
            result = evx_write_failure;
        }
        // Traced whether or not the write succeeded, with the value that was attempted. The name
        // goes in as passed, without the "unknown" that the log records substitute.
        TA_TRACE(WriteMem32, function_name("direct_mem_write").c_str(), memory_, name, target, value);
    }
    if (result != evx_ok) {
        EVX_LOG(PLATFORM_LOG_ERROR, "direct_mem_write", "EVX memory write failed!");
    } else {
        EVX_LOG(PLATFORM_LOG_COMMON, "direct_mem_write", "EVX memory write done!");
    }
    return result;
}

std::int32_t unit_access::direct_mem_read(std::uint32_t address, std::uint32_t* value, const char* name) const
{
    EVX_LOG(PLATFORM_LOG_COMMON, "direct_mem_read", "EVX memory read from %s: Address=0x%x", shown(name), address);
    std::int32_t result = evx_ok;
    if (memory_ != nullptr) {
        const std::uint64_t target = base_ + address;
        // A null output counts as a read failure only when there is a bundle; without one the call
        // still answers evx_ok.
        if (value == nullptr) {
            result = evx_read_failure;
        } else {
            if (memory_->mem[kTaRead32].Read32(target, value) != 0) {
                result = evx_read_failure;
            }
            // Also reached after a failed read, when it shows whatever the output holds then.
            TA_TRACE(ReadMem32, function_name("direct_mem_read").c_str(), memory_, name, target, *value);
        }
    }
    if (result != evx_ok) {
        EVX_LOG(PLATFORM_LOG_ERROR, "direct_mem_read", "EVX memory read failed!");
    } else if (value != nullptr) {
        // The record's spelling is what log readers search for.
        EVX_LOG(PLATFORM_LOG_COMMON, "direct_mem_read", "EVX memroy read done! Value = 0x%x", *value);
    }
    return result;
}

std::int32_t unit_access::direct_reg_write(const char* name, std::uint32_t value) const
{
    // Unlike a null bundle, a null name is an error in every case, because the test comes before
    // the one for the bundle.
    if (name == nullptr) {
        EVX_LOG(PLATFORM_LOG_ERROR, "direct_reg_write", "EVX register write failed for no register name passed");
        return evx_write_failure;
    }
    EVX_LOG(PLATFORM_LOG_COMMON, "direct_reg_write", "EVX %s register write: Value=0x%x", name, value);
    std::int32_t result = evx_ok;
    if (registers_ != nullptr) {
        if (registers_->reg[kTaWrite32].Write32(name, &value) != 0) {
            result = evx_write_failure;
        }
        TA_TRACE(WriteReg32, function_name("direct_reg_write").c_str(), registers_, name, value);
    }
    if (result != evx_ok) {
        EVX_LOG(PLATFORM_LOG_ERROR, "direct_reg_write", "EVX register write failed!");
    } else {
        EVX_LOG(PLATFORM_LOG_COMMON, "direct_reg_write", "EVX register write done!");
    }
    return result;
}

// The type of the output pointer picks the width: this overload reads 32 bits, the next one 64. A
// bare nullptr literal fits both and does not compile.
std::int32_t unit_access::direct_reg_read(const char* name, std::uint32_t* value) const
{
    return read_cpu_register(name, value);
}

std::int32_t unit_access::direct_reg_read(const char* name, std::uint64_t* value) const
{
    return read_cpu_register(name, value);
}

// Shared body of the two direct_reg_read overloads. It logs and traces under their name, so
// records do not tell the widths apart by function name.
template <class Value>
std::int32_t unit_access::read_cpu_register(const char* name, Value* value) const
{
    constexpr bool wide = sizeof(Value) == sizeof(std::uint64_t);
    if (name == nullptr) {
        EVX_LOG(PLATFORM_LOG_ERROR, "direct_reg_read", "EVX register read failed for no register name passed");
        return evx_read_failure;
    }
    EVX_LOG(PLATFORM_LOG_COMMON, "direct_reg_read", "EVX %s register read", name);
    std::int32_t result = evx_ok;
    if (registers_ != nullptr) {
        if (value == nullptr) {
            // The branch is chosen at compile time, so each width compiles only the bundle call
            // that matches its pointer type.
            result = evx_read_failure;
        } else if constexpr (wide) {
            if (registers_->reg[kTaRead64].Read64(name, value) != 0) {
                result = evx_read_failure;
            }
            TA_TRACE(ReadReg64, function_name("direct_reg_read").c_str(), registers_, name, *value);
        } else {
            if (registers_->reg[kTaRead32].Read32(name, value) != 0) {
                result = evx_read_failure;
            }
            TA_TRACE(ReadReg32, function_name("direct_reg_read").c_str(), registers_, name, *value);
        }
    }
    if (result != evx_ok) {
        EVX_LOG(PLATFORM_LOG_ERROR, "direct_reg_read", "EVX register read failed!");
    } else {
        EVX_LOG(PLATFORM_LOG_COMMON, "direct_reg_read", "EVX register read done!");
    }
    return result;
}

// Writes the request, reads the same word back once and compares its state bits with the expected
// state. With a mask of 0x6 and an expected 0x2, a read of 0x3 is granted, while 0x5 leaves 0x4
// and is refused. There is no retry or wait, so a state that changes later is reported as refused.
std::int32_t unit_access::request_ownership(std::uint32_t request, std::uint32_t expected, const char* operation,
                                            const char* granted) const
{
    EVX_LOG(PLATFORM_LOG_FUNCTION_ENTRY, operation, nullptr);
    const ownership_register& ownership = layout_.ownership;
    std::int32_t result = direct_mem_write(ownership.address, request, ownership.name);
    if (result != evx_ok) {
        return result;
    }
    // Starts at 0 because the read leaves it alone when there is no memory bundle. The request is
    // then refused unless the expected state is 0.
    std::uint32_t value = 0;
    result = direct_mem_read(ownership.address, &value, ownership.name);
    if (result != evx_ok) {
        return result;
    }
    // Bits outside the mask, such as an echo of the request, must not affect the comparison.
    if ((value & ownership.state_mask) != expected) {
        return ownership.refused;
    }
    EVX_LOG(PLATFORM_LOG_FUNCTION_EXIT, operation, "%s", granted);
    return evx_ok;
}

std::int32_t unit_access::claim_evx() const
{
    return request_ownership(1, layout_.ownership.claimed, "claim_evx", "EVX Claimed!");
}

// Does not check for an earlier claim; the state read back alone decides the result.
std::int32_t unit_access::enable_evx() const
{
    return request_ownership(2, layout_.ownership.enabled, "enable_evx", "EVX Enabled!");
}

// Writes 0 and accepts the release only when no state bit is left. With a mask of 0x6, a read of
// 0x1 passes and 0x2 is refused. Without a memory bundle the word stays 0 and the release
// succeeds.
std::int32_t unit_access::release_evx() const
{
    const ownership_register& ownership = layout_.ownership;
    std::int32_t result = direct_mem_write(ownership.address, 0, ownership.name);
    if (result != evx_ok) {
        return result;
    }
    // Read back without a name: the release leaves no trace line of its read.
    std::uint32_t value = 0;
    result = direct_mem_read(ownership.address, &value, nullptr);
    if (result != evx_ok) {
        return result;
    }
    return (value & ownership.state_mask) != 0 ? ownership.refused : evx_ok;
}

// Only reads, so it leaves the ownership as it is. A failed read also answers false, which callers
// cannot tell from a unit that is not enabled.
bool unit_access::is_evx_enabled() const
{
    EVX_LOG(PLATFORM_LOG_FUNCTION_ENTRY, "is_evx_enabled", nullptr);
    const ownership_register& ownership = layout_.ownership;
    std::uint32_t value = 0;
    const bool enabled = direct_mem_read(ownership.address, &value, ownership.name) == evx_ok &&
                         (value & ownership.state_mask) == ownership.enabled;
    EVX_LOG(PLATFORM_LOG_FUNCTION_EXIT, "is_evx_enabled", "%s", "");
    return enabled;
}

}  // namespace evx_common
