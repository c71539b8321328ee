/*
 * Carries out register accesses for the debug resources, by name or in memory, in 32 and 64 bits.
 * The public direct operations hand over to four templates that check the arguments, log progress,
 * make the transfer, write the access line and turn a nonzero adapter result into a read or write
 * failure code. Overloads on the value's type choose the adapter call, so both widths share the
 * same steps. Access by register id goes through access_by_id, which resolves the id and then
 * calls the direct operations. arm_mapped_resource supplies the lookups from two maps that have to
 * be filled before an id is used.
 */
#include "arm_resource.h"

#include <stdexcept>

#include "access_trace.h"
#include "arm_debug_results.h"
#include "platform_log.h"

namespace {

// Leaves the type in the low bits of the shifted id: 0x30000008 >> 28 is 3.
constexpr uint32_t kTypeShift = 28;

const char* shown(const char* name)
{
    // The progress lines print the name with %s, which must not get a null pointer.
    return name != nullptr ? name : "UNKNOWN";
}

// The progress lines print offsets and values with "%x": 64-bit ones show
// their low word.
uint32_t low_word(uint64_t value)
{
    // For example 0x123456789 is shown as 0x23456789.
    return static_cast<uint32_t>(value);
}

// The bundle's accessor and the access line of each width.
int32_t write_memory(TargetAccess_t& access, uint64_t address, uint32_t value)
{
    // The 32-bit write takes the address of the value, here that of the parameter, which lives
    // only until this call returns; the 64-bit write below takes the value itself.
    return access.mem[kTaWrite32].Write32(address, &value);
}

int32_t write_memory(TargetAccess_t& access, uint64_t address, uint64_t value)
{
    return access.mem[kTaWrite64].Write64(address, value);
}

int32_t read_memory(TargetAccess_t& access, uint64_t address, uint32_t* value)
{
    return access.mem[kTaRead32].Read32(address, value);
}

int32_t read_memory(TargetAccess_t& access, uint64_t address, uint64_t* value)
{
    return access.mem[kTaRead64].Read64(address, value);
}

int32_t write_register_named(TargetAccess_t& access, const char* name, uint32_t value)
{
    return access.reg[kTaWrite32].Write32(name, &value);
}

int32_t write_register_named(TargetAccess_t& access, const char* name, uint64_t value)
{
    return access.reg[kTaWrite64].Write64(name, value);
}

int32_t read_register_named(TargetAccess_t& access, const char* name, uint32_t* value)
{
    return access.reg[kTaRead32].Read32(name, value);
}

int32_t read_register_named(TargetAccess_t& access, const char* name, uint64_t* value)
{
    return access.reg[kTaRead64].Read64(name, value);
}

void trace_memory_write(const char* function, const TargetAccess_t* access, const char* name, uint64_t address,
                        uint32_t value)
{
    // As with the accessors above, the type of the value picks the 32-bit or 64-bit operation, so
    // the templates need no test of the width.
    TA_TRACE(WriteMem32, function, access, name, address, value);
}

void trace_memory_write(const char* function, const TargetAccess_t* access, const char* name, uint64_t address,
                        uint64_t value)
{
    TA_TRACE(WriteMem64, function, access, name, address, value);
}

void trace_memory_read(const char* function, const TargetAccess_t* access, const char* name, uint64_t address,
                       uint32_t value)
{
    TA_TRACE(ReadMem32, function, access, name, address, value);
}

void trace_memory_read(const char* function, const TargetAccess_t* access, const char* name, uint64_t address,
                       uint64_t value)
{
    TA_TRACE(ReadMem64, function, access, name, address, value);
}

void trace_register_write(const char* function, const TargetAccess_t* access, const char* name, uint32_t value)
{
    TA_TRACE(WriteReg32, function, access, name, value);
}

void trace_register_write(const char* function, const TargetAccess_t* access, const char* name, uint64_t value)
{
    TA_TRACE(WriteReg64, function, access, name, value);
}

void trace_register_read(const char* function, const TargetAccess_t* access, const char* name, uint32_t value)
{
    TA_TRACE(ReadReg32, function, access, name, value);
}

void trace_register_read(const char* function, const TargetAccess_t* access, const char* name, uint64_t value)
{
    TA_TRACE(ReadReg64, function, access, name, value);
}

// The steps of the direct operations, the same for both widths.

template <typename Value>
int memory_write(const char* function, TargetAccess_t* access, uint64_t base, uint64_t offset, Value value,
                 const char* name)
{
    // The function argument is the public operation's name, passed down so that the log lines
    // carry it and not the name of this shared helper.
    if (access == nullptr) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, function,
                              "ARM_RESOURCE_BASE memory write failed: invalid target adapter!");
        return ARM_DEBUG_WRITE_FAILURE;
    }
    // Shows the offset, not the full address: with base 0x80010000 and offset 0x304 this line
    // prints 0x304, while the access line below gets 0x80010304.
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_COMMON, function, "ARM_RESOURCE_BASE memory write to %s: Address=0x%x, Value=0x%x",
                          shown(name), low_word(offset), low_word(value));
    const uint64_t address = base + offset;
    const int32_t result = write_memory(*access, address, value);
    // Written before the result is tested, so a failed write gets its line too. The name is passed
    // as it came, without shown(), because a null name is what keeps an access out of the trace.
    trace_memory_write(function, access, name, address, value);
    if (result != 0) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, function, "ARM_RESOURCE_BASE memory write failed!");
        return ARM_DEBUG_WRITE_FAILURE;
    }
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_COMMON, function, "ARM_RESOURCE_BASE memory write done!");
    return ARM_DEBUG_OK;
}

template <typename Value>
int memory_read(const char* function, TargetAccess_t* access, uint64_t base, uint64_t offset, Value* value,
                const char* name)
{
    // The same steps as memory_write, but a missing bundle or a failed transfer answers with the
    // read failure code.
    if (access == nullptr) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, function,
                              "ARM_RESOURCE_BASE memory read failed: invalid target adapter!");
        return ARM_DEBUG_READ_FAILURE;
    }
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_COMMON, function, "ARM_RESOURCE_BASE memory read from %s: Address=0x%x",
                          shown(name), low_word(offset));
    const uint64_t address = base + offset;
    const int32_t result = read_memory(*access, address, value);
    // The line carries the value read, so it can only follow the transfer. The pointer is
    // dereferenced here whatever the result, so it must not be null.
    trace_memory_read(function, access, name, address, *value);
    if (result != 0) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, function, "ARM_RESOURCE_BASE memory read failed!");
        return ARM_DEBUG_READ_FAILURE;
    }
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_COMMON, function, "ARM_RESOURCE_BASE memory read done! Value = 0x%x",
                          low_word(*value));
    return ARM_DEBUG_OK;
}

template <typename Value>
int register_write(const char* function, TargetAccess_t* access, const char* name, Value value)
{
    // The name is checked first because the progress line prints it directly and the adapter finds
    // the register by it; in memory_write a null name is allowed, since there it is only a label.
    if (name == nullptr) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, function,
                              "ARM_RESOURCE_BASE register write failed: register name is NULL");
        return ARM_DEBUG_WRITE_FAILURE;
    }
    if (access == nullptr) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, function,
                              "ARM_RESOURCE_BASE register write failed: invalid target adapter!");
        return ARM_DEBUG_WRITE_FAILURE;
    }
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_COMMON, function, "ARM_RESOURCE_BASE %s register write: Value=0x%x", name,
                          low_word(value));
    // Value decides the overload here and in the trace call, so a uint32_t goes out as a 32-bit
    // write and a uint64_t as a 64-bit one.
    const int32_t result = write_register_named(*access, name, value);
    trace_register_write(function, access, name, value);
    if (result != 0) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, function, "ARM_RESOURCE_BASE register write failed!");
        return ARM_DEBUG_WRITE_FAILURE;
    }
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_COMMON, function, "ARM_RESOURCE_BASE register write done!");
    return ARM_DEBUG_OK;
}

template <typename Value>
int register_read(const char* function, TargetAccess_t* access, const char* name, Value* value)
{
    if (name == nullptr) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, function,
                              "ARM_RESOURCE_BASE register read failed: register name is NULL");
        return ARM_DEBUG_READ_FAILURE;
    }
    // Unlike the write, the read says what it reads before it checks the bundle.
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_COMMON, function, "ARM_RESOURCE_BASE %s register read", name);
    if (access == nullptr) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, function,
                              "ARM_RESOURCE_BASE register read failed: invalid target adapter!");
        return ARM_DEBUG_READ_FAILURE;
    }
    const int32_t result = read_register_named(*access, name, value);
    // As in memory_read, the value is passed on before the result is tested, so value must point
    // to storage even for a read that fails.
    trace_register_read(function, access, name, *value);
    if (result != 0) {
        PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_ERROR, function, "ARM_RESOURCE_BASE register read failed!");
        return ARM_DEBUG_READ_FAILURE;
    }
    PLATFORM_LOG_IF_BOUND(PLATFORM_LOG_COMMON, function, "ARM_RESOURCE_BASE register read done!");
    return ARM_DEBUG_OK;
}

// An access by register id: by the id's name in register mode, else in
// memory at the id's offset, the name labelling the access line. Both are
// looked up first, so an unmappable id throws before any bus access.
template <typename Argument, typename Offset>
int access_by_id(arm_resource_base& resource, bool register_mode, uint32_t id, Argument argument,
                 int (arm_resource_base::*by_name)(const char*, Argument),
                 int (arm_resource_base::*in_memory)(Offset, Argument, const char*))
{
    // The name is looked up in both modes, so an id used in memory mode needs a name as well as an
    // offset. Register mode returns before the offset lookup, so there an id with a name alone is
    // enough.
    const char* name = resource.get_reg_name(id);
    if (register_mode) {
        // Calls through a pointer to a virtual member still dispatch virtually, so a derived class
        // that overrides a direct operation also changes the accesses by id.
        return (resource.*by_name)(name, argument);
    }
    return (resource.*in_memory)(resource.get_mem_offset(id), argument, name);
}

}  // namespace

arm_resource_base::arm_resource_base(TargetAccess_t* target_access, uint32_t type, bool register_mode,
                                     uint64_t base_address)
    : register_mode(register_mode), type(type), target_access(target_access), base_address(base_address)
{
    // The initialisers only copy the pointer, so a null one is refused before anything uses it.
    // The bundle is not owned and must outlive the resource.
    if (target_access == nullptr) {
        throw std::invalid_argument("Pointer to Target Adapter was NULL");
    }
}

int arm_resource_base::direct_mem_write(uint32_t offset, uint32_t value, const char* name)
{
    // The 32-bit offset is widened to 64 bits in the helper before it is added to the base, so the
    // sum can pass the 4 GB boundary.
    return memory_write("arm_resource_base::direct_mem_write", target_access, base_address, offset, value, name);
}

int arm_resource_base::direct_mem_read(uint32_t offset, uint32_t* value, const char* name)
{
    return memory_read("arm_resource_base::direct_mem_read", target_access, base_address, offset, value, name);
}

int arm_resource_base::direct_reg_write(const char* name, uint32_t value)
{
    return register_write("arm_resource_base::direct_reg_write", target_access, name, value);
}

int arm_resource_base::direct_reg_read(const char* name, uint32_t* value)
{
    return register_read("arm_resource_base::direct_reg_read", target_access, name, value);
}

int arm_resource_base::write_register(uint32_t id, uint32_t value)
{
    // The value's type has to match the second parameter of both member functions, which is how
    // one template serves writes with a value and reads with a pointer.
    return access_by_id(*this, register_mode, id, value, &arm_resource_base::direct_reg_write,
                        &arm_resource_base::direct_mem_write);
}

int arm_resource_base::read_register(uint32_t id, uint32_t* value)
{
    return access_by_id(*this, register_mode, id, value, &arm_resource_base::direct_reg_read,
                        &arm_resource_base::direct_mem_read);
}

int arm_resource_base::direct_mem_write_64(uint64_t offset, uint64_t value, const char* name)
{
    return memory_write("arm_resource_base::direct_mem_write_64", target_access, base_address, offset, value, name);
}

int arm_resource_base::direct_mem_read_64(uint64_t offset, uint64_t* value, const char* name)
{
    return memory_read("arm_resource_base::direct_mem_read_64", target_access, base_address, offset, value, name);
}

int arm_resource_base::direct_reg_write_64(const char* name, uint64_t value)
{
    return register_write("arm_resource_base::direct_reg_write_64", target_access, name, value);
}

int arm_resource_base::direct_reg_read_64(const char* name, uint64_t* value)
{
    return register_read("arm_resource_base::direct_reg_read_64", target_access, name, value);
}

int arm_resource_base::write_register_64(uint32_t id, uint64_t value)
{
    // Offset is deduced as uint64_t here and as uint32_t in write_register; the 32-bit result of
    // get_mem_offset is widened to fit.
    return access_by_id(*this, register_mode, id, value, &arm_resource_base::direct_reg_write_64,
                        &arm_resource_base::direct_mem_write_64);
}

int arm_resource_base::read_register_64(uint32_t id, uint64_t* value)
{
    return access_by_id(*this, register_mode, id, value, &arm_resource_base::direct_reg_read_64,
                        &arm_resource_base::direct_mem_read_64);
}

bool arm_resource_base::owns_register_id(arm_debug_resource_t id)
{
    // The shift binds tighter than the comparison. Only the type is compared: the local part is
    // not looked at, so a true result does not mean that the id is allocated.
    return id >> kTypeShift == type;
}

uint32_t arm_resource_base::get_mem_offset(uint32_t)
{
    // A resource that keeps this version can still use the direct operations; its accesses by id
    // throw, in register mode already from get_reg_name.
    throw std::runtime_error("Resource does not support direct_read, direct_write");
}

const char* arm_resource_base::get_reg_name(uint32_t)
{
    throw std::runtime_error("Resource does not support direct_read, direct_write");
}

uint32_t arm_mapped_resource::get_mem_offset(uint32_t id)
{
    // Uses find and not operator[], which would add an entry with offset 0 for an unknown id and
    // send the access to the unit's base address. An id entered through map_name alone has no
    // entry here and throws.
    const auto found = offsets.find(id);
    if (found == offsets.end()) {
        throw std::runtime_error("get_mem_offset::Unable to map register id #" + std::to_string(id));
    }
    return found->second;
}

const char* arm_mapped_resource::get_reg_name(uint32_t id)
{
    const auto found = names.find(id);
    if (found == names.end()) {
        throw std::runtime_error("get_reg_name::Unable to map register id #" + std::to_string(id));
    }
    // The pointer refers to the string held in the map. Adding other ids does not move it, but
    // mapping the same id again can make it invalid.
    return found->second.c_str();
}

void arm_mapped_resource::map_register(uint32_t id, const std::string& name, uint32_t offset)
{
    // Fills both maps, so the id works in either mode; the two calls below serve ids that have
    // only one of the two.
    map_name(id, name);
    map_offset(id, offset);
}

void arm_mapped_resource::map_name(uint32_t id, const std::string& name)
{
    // Mapping an id a second time replaces its earlier name, and likewise its offset in
    // map_offset.
    names[id] = name;
}

void arm_mapped_resource::map_offset(uint32_t id, uint32_t offset)
{
    offsets[id] = offset;
}

int arm_enable_trace(arm_resource_base& unit, uint32_t demcr_offset)
{
    constexpr const char* kDemcrName = "DEMCR";
    constexpr uint32_t kTraceEnable = 1u << 24;
    uint32_t demcr = 0;
    // Reads first so that the write keeps the register's other bits: 0x00000001 becomes
    // 0x01000001. If the read fails, nothing is written and its code is returned.
    if (const int result = unit.direct_mem_read(demcr_offset, &demcr, kDemcrName)) {
        return result;
    }
    // Written even when the bit is already set. Both accesses use the direct memory operations, so
    // they go to memory whatever the unit's mode and need no mapped register id.
    return unit.direct_mem_write(demcr_offset, demcr | kTraceEnable, kDemcrName);
}
