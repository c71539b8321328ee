/*
 * Programs the DWT through registers that each constructor maps by id, while the v7-M class also
 * keeps software records of what it has handed out. Discovery fills in which counters and
 * comparators exist and has to succeed before an add can allocate one. The add methods validate,
 * write the registers, record the holding and return an id that packs its kind and local part; the
 * remove and read methods decode that id and check it against the records. DWT_CTRL is shared by
 * counters and trace requests, so its value is mostly recomputed from both sets. Null pointers
 * throw, while register failures come back as result codes.
 */
#include "arm_v7m_dwt.h"

#include <stdexcept>
#include <string>

#include "arm_debug_results.h"

namespace {

constexpr uint32_t kDwtResourceType = 4;
constexpr uint32_t kCounterKind = 1;
constexpr uint32_t kWatchpointKind = 2;
constexpr uint32_t kTraceKind = 3;

// The Debug Exception and Monitor Control Register, seen from the DWT base.
constexpr uint32_t kDemcrOffset = 0xDDFC;

constexpr uint32_t kControlId = 1;
constexpr uint32_t kCycleCounterType = 1;

// DWT_CTRL
constexpr uint32_t kCycleCounterEnable = 1u << 0;
constexpr uint32_t kPostPresetShift = 1;
constexpr uint32_t kPostInitShift = 5;
constexpr uint32_t kCycleTap = 1u << 9;
constexpr uint32_t kSyncTapShift = 10;
constexpr uint32_t kPcSampleEnable = 1u << 12;
constexpr uint32_t kExceptionTraceEnable = 1u << 16;
constexpr uint32_t kCpiEventEnable = 1u << 17;
constexpr uint32_t kExceptionOverheadEventEnable = 1u << 18;
constexpr uint32_t kSleepEventEnable = 1u << 19;
constexpr uint32_t kLoadStoreEventEnable = 1u << 20;
constexpr uint32_t kFoldedEventEnable = 1u << 21;
constexpr uint32_t kCycleEventEnable = 1u << 22;
// Set bits mean that something is absent, the opposite sense of the enable bits above, so
// discovery tests both of these for zero.
constexpr uint32_t kNoProfileCounters = 1u << 24;
constexpr uint32_t kNoCycleCounter = 1u << 25;
constexpr uint32_t kComparatorCountShift = 28;
// The event enable of counter type n (2 to 6) is bit 15 + n.
constexpr uint32_t kCounterEventShift = 15;
constexpr uint32_t kLongSamplingPeriod = 1024;

// DWT_FUNCTIONn
constexpr uint32_t kEmitRange = 1u << 5;
constexpr uint32_t kDataValueMatch = 1u << 8;
constexpr uint32_t kDataValueSizeShift = 10;
constexpr uint32_t kDataValueAddress0Shift = 12;
// This and the trigger code are bases: an instruction-address compare uses them as they are, while
// a data-address compare adds its access type.
constexpr uint32_t kWatchpointCode = 4;  // + access type for data addresses
constexpr uint32_t kTriggerCode = 8;

// Watchpoint request types.
constexpr int32_t kInstructionAddress = 1;
constexpr int32_t kDataValue = 3;

arm_debug_resource_t make_id(uint32_t kind, uint32_t local_part)
{
    // The local part has to fit in 16 bits, or it would spill into the kind. Counter type 3 gives
    // 0x40010003.
    return kDwtResourceType << 28 | kind << 16 | local_part;
}

uint32_t kind_of(arm_debug_resource_t id)
{
    return (id >> 16) & 0xF;
}

uint32_t counter_register_id(uint32_t counter_type)
{
    // Holds because the counters follow DWT_CTRL (id 1) in the map in the same order as the types.
    // A change to the name table has to keep that order.
    return counter_type + 1;  // DWT_CYCCNT is id 2, DWT_FOLDCNT id 7
}

uint32_t counter_maximum(uint32_t counter_type)
{
    // The cycle counter is 32 bits wide and the profiling counters 8 bits; read_counter needs the
    // width to undo a wrap.
    return counter_type == kCycleCounterType ? 0xFFFFFFFF : 0xFF;
}

// The data-address FUNCTION code of a watchpoint (base 4) or ETM trigger
// (base 8): one more per access type.
uint32_t data_access_code(uint32_t base_code, int32_t access_type)
{
    // The result is plain arithmetic on the enumerator, so a value outside the range would reach
    // an unrelated FUNCTION code. For the same reason the numeric order of the access types
    // matters here.
    if (access_type < e_DWT_ACCESS_TYPE_READ || access_type > e_DWT_DAADR) {
        throw std::invalid_argument("arm_debug_dwt_access_type_t requested type is not supported");
    }
    return base_code + static_cast<uint32_t>(access_type);
}

// The FUNCTION code of the trace actions 2 to 6.
uint32_t trace_action_code(int32_t action, int32_t access_type)
{
    // Each access type accepts its own set of actions, and unsupported pairs throw. The exception
    // leaves through address_function before add_watchpoint has written a register or marked a
    // comparator, so nothing has to be undone.
    switch (access_type) {
    case e_DWT_DAADR:
        // Two actions share a code here and in the branches below. EMITRANGE, which
        // address_function adds afterwards, tells the address offset apart from the PC or the data
        // value.
        if (action == e_DWT_ACTION_EMIT_PC || action == e_DWT_ACTION_EMIT_DATA_ADDRESS_OFFSET) {
            return 1;
        }
        if (action == e_DWT_ACTION_EMIT_DATA_VALUE) {
            return 2;
        }
        if (action == e_DWT_ACTION_EMIT_DATA_ADDRESS_OFFSET_AND_VALUE || action == e_DWT_ACTION_EMIT_PC_AND_DATA_VALUE) {
            return 3;
        }
        throw std::invalid_argument("arm_debug_dwt_watchpoint_action_t requested type is not supported for e_DWT_DAADR");
    case e_DWT_ACCESS_TYPE_READ:
    case e_DWT_ACCESS_TYPE_WRITE: {
        // Read codes 12 and 14, write codes 13 and 15.
        const uint32_t write = access_type == e_DWT_ACCESS_TYPE_WRITE ? 1 : 0;
        if (action == e_DWT_ACTION_EMIT_DATA_ADDRESS_OFFSET || action == e_DWT_ACTION_EMIT_DATA_VALUE) {
            return 12 + write;
        }
        if (action == e_DWT_ACTION_EMIT_DATA_ADDRESS_OFFSET_AND_VALUE || action == e_DWT_ACTION_EMIT_PC_AND_DATA_VALUE) {
            return 14 + write;
        }
        throw std::invalid_argument(
            write != 0 ? "arm_debug_dwt_watchpoint_action_t requested type is not supported for e_DWT_ACCESS_TYPE_WRITE"
                       : "arm_debug_dwt_watchpoint_action_t requested type is not supported for e_DWT_ACCESS_TYPE_READ");
    }
    default:
        throw std::invalid_argument("Internal error: unable to encode DWT_FUNCTIONn.FUNCTION");
    }
}

// FUNCTION of a request's first comparator, which holds its address.
uint32_t address_function(const arm_debug_dwt_watchpoint_config_t& request)
{
    uint32_t code = 0;  // a data value compare only keeps the address here
    if (request.type != kDataValue) {
        // For debug events and ETM triggers an instruction address needs no access type, so the
        // field is ignored there. The trace actions in the last branch depend on it for any
        // address type.
        if (request.action == e_DWT_ACTION_DEBUG_EVENT) {
            code = request.type == kInstructionAddress ? kWatchpointCode
                                                       : data_access_code(kWatchpointCode, request.access_type);
        } else if (request.action == e_DWT_ACTION_ETM_TRIGGER) {
            code = request.type == kInstructionAddress ? kTriggerCode
                                                       : data_access_code(kTriggerCode, request.access_type);
        } else {
            code = trace_action_code(request.action, request.access_type);
        }
    }
    // Selects the address offset in codes that would otherwise emit something else. An offset-only
    // request on e_DWT_DAADR becomes 1 | 0x20 = 0x21, while the PC action stays 1.
    if (request.action == e_DWT_ACTION_EMIT_DATA_ADDRESS_OFFSET ||
        request.action == e_DWT_ACTION_EMIT_DATA_ADDRESS_OFFSET_AND_VALUE) {
        code |= kEmitRange;
    }
    return code;
}

// POSTINIT and POSTPRESET, with CYCTAP for the long periods.
uint32_t sampling_control(int32_t period)
{
    // The period is reduced to a 4-bit reload in units of 64 cycles, or of 1024 cycles from 1024
    // upwards, and the remainder is dropped. 640 gives reload 10 with CYCTAP clear; 2048 gives
    // reload 2 with CYCTAP set.
    const uint32_t cycles = static_cast<uint32_t>(period);
    const bool long_period = period >= static_cast<int32_t>(kLongSamplingPeriod);
    const uint32_t reload = (long_period ? cycles >> 10 : cycles >> 6) & 0xF;
    // The same reload goes into both fields, so the first interval, which starts from POSTINIT, is
    // as long as those reloaded from POSTPRESET.
    return reload << kPostInitShift | reload << kPostPresetShift | (long_period ? kCycleTap : 0);
}

// Ids 1 to 8 of the Armv7-M and Armv8-M units, one word each from the base.
const char* const kControlAndCounterNames[] = {"DWT_CTRL",   "DWT_CYCCNT", "DWT_CPICNT",  "DWT_EXCCNT",
                                               "DWT_SLEEPCNT", "DWT_LSUCNT", "DWT_FOLDCNT", "DWT_PCSR"};

}  // namespace

// The maps have to be complete before discover() runs, because it addresses registers by id. Its
// result is dropped on purpose: a failure leaves the object usable, and discovered stays false if
// DWT_CTRL could not be read.
arm_v7m_dwt::arm_v7m_dwt(TargetAccess_t* target_access, uint32_t dwt_type, uint64_t base_address)
    : arm_mapped_resource(target_access, kDwtResourceType, false, base_address), dwt_type(dwt_type)
{
    for (uint32_t index = 0; index < 8; ++index) {
        map_register(index + 1, kControlAndCounterNames[index], 4 * index);
    }
    for (uint32_t number = 0; number < 4; ++number) {
        const std::string suffix = std::to_string(number);
        // Ids advance by 3 per comparator but offsets by 16. Comparator 1 has ids 12, 13 and 14 at
        // offsets 0x030, 0x034 and 0x038.
        map_register(comp_id(number), "DWT_COMP" + suffix, 0x020 + 16 * number);
        map_register(mask_id(number), "DWT_MASK" + suffix, 0x024 + 16 * number);
        map_register(function_id(number), "DWT_FUNCTION" + suffix, 0x028 + 16 * number);
    }
    // A unit that cannot be reached yet is discovered by the first add.
    discover();
}


int arm_v7m_dwt::discover()
{
    // Trace has to be enabled in DEMCR first, since the DWT registers are not usable without it.
    if (const int result = arm_enable_trace(*this, kDemcrOffset)) {
        return result;
    }
    uint32_t control = 0;
    if (const int result = read_register(kControlId, &control)) {
        return result;
    }
    // Replaces all comparator records, in_use flags included, so running this with watchpoints
    // held would forget them. The count is the top four bits: a control value of 0x40000000 gives
    // four comparators.
    comparators.assign(control >> kComparatorCountShift, comparator{});
    counters[kCycleCounterType].implemented = (control & kNoCycleCounter) == 0;
    // A single bit covers all the profiling counters, so types 2 to 6 are either all present or
    // all absent.
    for (uint32_t counter_type = 2; counter_type <= kCounterTypes; ++counter_type) {
        counters[counter_type].implemented = (control & kNoProfileCounters) == 0;
    }
    discovered = true;

    // A comparator that can match data values keeps DATAVMATCH when it is set.
    for (uint32_t number = 0; number < comparators.size(); ++number) {
        uint32_t function = 0;
        // The write carries FUNCTION code 0, so the probe also disables whatever the comparator
        // was set to do before.
        if (const int result = write_register(function_id(number), kDataValueMatch)) {
            return result;
        }
        if (const int result = read_register(function_id(number), &function)) {
            return result;
        }
        comparators[number].data_value_capable = (function & kDataValueMatch) != 0;
    }
    return ARM_DEBUG_OK;
}

int arm_v7m_dwt::discover_when_needed()
{
    return discovered ? ARM_DEBUG_OK : discover();
}

uint32_t arm_v7m_dwt::computed_control() const
{
    // Starts from zero and ORs in each holder's needs. Bits that several holders want therefore
    // stay set until the last of them is gone, without reference counts. A bit that no holder asks
    // for is cleared when the result is written.
    uint32_t control = 0;
    for (const auto& [key, request] : trace_requests) {
        control |= (request.exception_trace ? kExceptionTraceEnable : 0) | (request.cpi ? kCpiEventEnable : 0) |
                   (request.exception_overhead ? kExceptionOverheadEventEnable : 0) |
                   (request.sleep ? kSleepEventEnable : 0) | (request.load_store ? kLoadStoreEventEnable : 0) |
                   (request.folded ? kFoldedEventEnable : 0);
        // Sampling 1 asks for cycle event packets and 2 for PC samples. Both are paced by the
        // cycle counter, which is why any nonzero sampling also enables that counter and sets the
        // period.
        if (request.sampling == 1) {
            control |= kCycleEventEnable;
        } else if (request.sampling == 2) {
            control |= kPcSampleEnable;
        }
        if (request.sampling != 0) {
            // ORing the period fields works because add_trace admits one sampling request at a
            // time; two different reloads would merge into a third value.
            control |= kCycleCounterEnable | sampling_control(request.period);
        }
        // The synchronisation tap is a bit of the running cycle counter, so the counter is enabled
        // with it. The mask keeps the value within its two-bit field at bits 11:10.
        if (request.sync_tap != 0) {
            control |= kCycleCounterEnable | (static_cast<uint32_t>(request.sync_tap) & 3) << kSyncTapShift;
        }
    }
    if (counters[kCycleCounterType].in_use) {
        control |= kCycleCounterEnable;
    }
    for (uint32_t counter_type = 2; counter_type <= kCounterTypes; ++counter_type) {
        if (counters[counter_type].in_use) {
            // For type 3 this is bit 18, the same bit that a trace request with exception_overhead
            // sets.
            control |= 1u << (kCounterEventShift + counter_type);
        }
    }
    return control;
}

int arm_v7m_dwt::write_computed_control()
{
    // Writes nothing but the computed bits, so a cycle counter that neither a counter nor a trace
    // request holds is stopped by this.
    return write_register(kControlId, computed_control());
}

int arm_v7m_dwt::write_computed_control_keeping_enable()
{
    // A cycle counter that runs stays running.
    uint32_t control = 0;
    // The enable bit is carried over from the hardware because it may be set without a holder
    // recorded here. Removing a sampling trace request, for example, drops its other bits but
    // leaves DWT_CYCCNT counting.
    if (const int result = read_register(kControlId, &control)) {
        return result;
    }
    return write_register(kControlId, computed_control() | (control & kCycleCounterEnable));
}

int arm_v7m_dwt::enable_counter(uint32_t counter_type)
{
    counter& enabled = counters[counter_type];
    // The cycle counter is not reset, since other users may rely on its running value. Its current
    // value is saved as the start instead, and DWT_CTRL is changed by read-modify-write so that
    // the other bits survive.
    if (counter_type == kCycleCounterType) {
        uint32_t start = 0;
        uint32_t control = 0;
        if (const int result = read_register(counter_register_id(counter_type), &start)) {
            return result;
        }
        if (const int result = read_register(kControlId, &control)) {
            return result;
        }
        if (const int result = write_register(kControlId, control | kCycleCounterEnable)) {
            return result;
        }
        // The holding is recorded after the last register access, so a failure above leaves the
        // counter free.
        enabled.in_use = true;
        enabled.start_value = start;
        return ARM_DEBUG_OK;
    }
    // An 8-bit counter is zeroed and its start value is 0, so read_counter returns the raw
    // register. Wraps are not seen that way: 300 events since the add read as 44.
    if (const int result = write_register(counter_register_id(counter_type), 0)) {
        return result;
    }
    // Has to precede write_computed_control(), because computed_control() sets the event bit from
    // this flag.
    enabled.in_use = true;
    enabled.start_value = 0;
    if (const int result = write_computed_control()) {
        // Not enabled, so not held: the caller gets no id to release it by.
        enabled.in_use = false;
        return result;
    }
    return ARM_DEBUG_OK;
}

int arm_v7m_dwt::disable_counter(uint32_t counter_type)
{
    // Here the counter is released after the register write has succeeded, so a failed removal can
    // be repeated with the same id.
    if (counter_type == kCycleCounterType) {
        uint32_t control = 0;
        if (const int result = read_register(kControlId, &control)) {
            return result;
        }
        if (const int result = write_register(kControlId, control & ~kCycleCounterEnable)) {
            return result;
        }
        counters[counter_type].in_use = false;
        return ARM_DEBUG_OK;
    }
    // Cleared first so that the recomputed control leaves this event out, unless a trace request
    // still asks for it. The counter stays released even when the write fails.
    counters[counter_type].in_use = false;
    return write_computed_control();
}

uint32_t arm_v7m_dwt::held_counter_type(arm_debug_resource_t id)
{
    // The range tests come before the array access and guard it through short-circuit evaluation.
    // Returning 0 for failure is unambiguous because counter types start at 1.
    const uint32_t counter_type = id & 0xFF;
    const bool held = owns_register_id(id) && kind_of(id) == kCounterKind && counter_type >= 1 &&
                      counter_type <= kCounterTypes && counters[counter_type].in_use;
    return held ? counter_type : 0;
}

int arm_v7m_dwt::add_counter(const arm_debug_dwt_counter_config_t* config, arm_debug_resource_t* id)
{
    if (config == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_dwt_counter_config_t or arm_debug_resource_t pointer was NULL");
    }
    if (const int result = discover_when_needed()) {
        return result;
    }
    // The checks run from general to specific: the type has to be valid before it may index
    // counters, and presence in the unit is reported ahead of being in use.
    const uint32_t counter_type = config->type;
    if (counter_type < 1 || counter_type > kCounterTypes) {
        return ARM_DEBUG_DWT_COUNTER_TYPE_INVALID;
    }
    if (!counters[counter_type].implemented) {
        return ARM_DEBUG_DWT_COUNTER_NOT_IMPLEMENTED;
    }
    // A counter has one holder at a time. Its id consists of nothing but the type, so two holders
    // would get equal ids and the first removal would end both.
    if (counters[counter_type].in_use) {
        return ARM_DEBUG_DWT_COUNTER_IN_USE;
    }
    if (const int result = enable_counter(counter_type)) {
        return result;
    }
    *id = make_id(kCounterKind, counter_type);
    return ARM_DEBUG_OK;
}

int arm_v7m_dwt::remove_counter(arm_debug_resource_t id)
{
    const uint32_t counter_type = held_counter_type(id);
    return counter_type != 0 ? disable_counter(counter_type) : ARM_DEBUG_INVALID_RESOURCE_ID;
}

int arm_v7m_dwt::read_counter(arm_debug_resource_t id, arm_debug_dwt_counter_status_t* status)
{
    if (status == nullptr) {
        throw std::invalid_argument("arm_debug_dwt_counter_status_t pointer was NULL");
    }
    const uint32_t counter_type = held_counter_type(id);
    if (counter_type == 0) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    uint32_t value = 0;
    if (const int result = read_register(counter_register_id(counter_type), &value)) {
        return result;
    }
    // With start 0xFFFFFFF0 and value 5 the second form gives 5 + 0xFFFFFFFF - 0xFFFFFFF0 + 1 =
    // 21: 16 counts up to the wrap and 5 after it. The unsigned arithmetic may overflow on the way
    // and still end at the right count. Further full wraps cannot be told apart.
    const uint32_t start = counters[counter_type].start_value;
    status->flag = 0;
    // A counter below its start value has wrapped once.
    status->count = value >= start ? value - start : value + counter_maximum(counter_type) - start + 1;
    return ARM_DEBUG_OK;
}

int arm_v7m_dwt::add_watchpoint(const arm_debug_dwt_watchpoint_config_t* request, arm_debug_resource_t* id)
{
    if (request == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_dwt_watchpoint_config_t or arm_debug_resource_t pointer was NULL");
    }
    if (const int result = discover_when_needed()) {
        return result;
    }
    if (request->type == 0) {
        return ARM_DEBUG_BAD_PARAMETER;
    }
    // From the highest comparator down; a data value compare also needs a
    // data-value-capable one below its address comparator.
    const bool value_compare = request->type == kDataValue;
    // With four free comparators an address watchpoint takes comparator 3. A data value compare
    // takes 3 for the address, then the highest free capable one below it, say 1. A capable
    // comparator above the address one is never picked for the value.
    int first = -1;
    int second = -1;
    for (int number = static_cast<int>(comparators.size()) - 1; number >= 0; --number) {
        if (comparators[number].in_use) {
            continue;
        }
        if (first < 0) {
            first = number;
            if (!value_compare) {
                break;
            }
        } else if (comparators[number].data_value_capable) {
            second = number;
            break;
        }
    }
    // Availability is judged before the type range, so an unknown nonzero type is reported as
    // comparators in use when none is free.
    if (first < 0 || (value_compare && second < 0)) {
        return ARM_DEBUG_DWT_COMPARATORS_IN_USE;
    }
    if (request->type < 1 || request->type > kDataValue) {
        return ARM_DEBUG_BAD_PARAMETER;
    }
    if (request->action > e_DWT_ACTION_EMIT_PC_AND_DATA_VALUE) {
        throw std::invalid_argument("arm_debug_dwt_watchpoint_action_t requested action is not supported");
    }

    // Register id to value; the writes go out in ascending register id order.
    std::map<uint32_t, uint32_t> writes;
    const uint32_t first_number = static_cast<uint32_t>(first);
    // The values are collected first and written later, so the checks that still follow can throw
    // or return without touching the hardware. A mask of 0 makes the compare use all address bits.
    writes[comp_id(first_number)] = request->address;
    writes[mask_id(first_number)] = 0;
    writes[function_id(first_number)] = address_function(*request);
    if (value_compare) {
        // The value comparator carries the action, while the address comparator keeps FUNCTION
        // code 0. The trace actions have no code in a data value match and are refused.
        if (request->action != e_DWT_ACTION_DEBUG_EVENT && request->action != e_DWT_ACTION_ETM_TRIGGER) {
            throw std::invalid_argument(
                "arm_debug_dwt_watchpoint_action_t requested action is not supported for data value compares");
        }
        const uint32_t match = data_access_code(
            request->action == e_DWT_ACTION_DEBUG_EVENT ? kWatchpointCode : kTriggerCode, request->access_type);
        uint32_t size_code = 0;
        switch (request->data_size) {
        case 8:
            size_code = 0;
            break;
        case 16:
            size_code = 1;
            break;
        case 32:
            size_code = 2;
            break;
        default:
            return ARM_DEBUG_BAD_PARAMETER;
        }
        const uint32_t second_number = static_cast<uint32_t>(second);
        // The value is written as given; it is not replicated across the word for 8-bit and 16-bit
        // sizes.
        writes[comp_id(second_number)] = static_cast<uint32_t>(request->data_value);
        writes[mask_id(second_number)] = 0;
        // Links the value comparator to the one holding the address. With address comparator 3 and
        // 32-bit data this is 0x3000 | 0x800 | 0x100 = 0x3900, plus the access code.
        writes[function_id(second_number)] = first_number << kDataValueAddress0Shift |
                                             size_code << kDataValueSizeShift | kDataValueMatch | match;
    }
    // Ascending ids put COMP and MASK ahead of FUNCTION within a comparator, so it is not armed
    // before its address or value is in place.
    for (const auto& [register_id, value] : writes) {
        if (const int result = write_register(register_id, value)) {
            return result;
        }
    }
    // Marked after all writes have succeeded. If one fails, the comparators count as free and a
    // later add can overwrite them.
    comparators[first_number].in_use = true;
    uint32_t local_part = first_number + 1;
    if (value_compare) {
        comparators[second].in_use = true;
        // Comparators are stored plus one so that an empty second field reads as 0. Address
        // comparator 3 with value comparator 1 gives local part 0x24 and id 0x40020024.
        local_part |= static_cast<uint32_t>(second + 1) << 4;
    }
    *id = make_id(kWatchpointKind, local_part);
    return ARM_DEBUG_OK;
}

int arm_v7m_dwt::remove_watchpoint(arm_debug_resource_t id)
{
    // Comparators counted from 1; 0 means none.
    const uint32_t first = id & 0xF;
    const uint32_t second = (id >> 4) & 0xF;
    // Rejects 0 before subtracting one, which would otherwise wrap the unsigned index, and rejects
    // comparators that have already been released.
    const auto held = [this](uint32_t counted) {
        return counted >= 1 && counted <= comparators.size() && comparators[counted - 1].in_use;
    };
    if (!owns_register_id(id) || kind_of(id) != kWatchpointKind || !held(first) || (second != 0 && !held(second))) {
        return ARM_DEBUG_INVALID_RESOURCE_ID;
    }
    // A comparator is released even when its write fails.
    comparators[first - 1].in_use = false;
    // FUNCTION 0 disables the comparator. COMP and MASK keep their old contents, which the next
    // add overwrites.
    if (const int result = write_register(function_id(first - 1), 0)) {
        return result;
    }
    if (second != 0) {
        comparators[second - 1].in_use = false;
        return write_register(function_id(second - 1), 0);
    }
    return ARM_DEBUG_OK;
}

int arm_v7m_dwt::read_comparator(uint32_t comparator_number, uint32_t* value)
{
    if (value == nullptr) {
        throw std::invalid_argument("DWT comparator value pointer was NULL");
    }
    // Comparator numbers count from 0 here, unlike the fields inside a watchpoint id.
    if (comparator_number >= comparators.size() || !comparators[comparator_number].in_use) {
        return ARM_DEBUG_BAD_PARAMETER;
    }
    return read_register(comp_id(comparator_number), value);
}

int arm_v7m_dwt::add_trace(const arm_debug_dwt_trace_config_t* config, arm_debug_resource_t* id)
{
    if (config == nullptr || id == nullptr) {
        throw std::invalid_argument("arm_debug_dwt_trace_config_t or arm_debug_resource_t pointer was NULL");
    }
    if (const int result = discover_when_needed()) {
        return result;
    }
    // One sampling and one synchronisation tap at a time.
    for (const auto& [key, held] : trace_requests) {
        // Requests that merely add event bits can coexist in any number, because their bits are
        // ORed together. Sampling and the tap are multi-bit settings that cannot be merged.
        if ((config->sampling != 0 && held.sampling != 0) || (config->sync_tap != 0 && held.sync_tap != 0)) {
            return ARM_DEBUG_DWT_TRACE_INCOMPATIBLE;
        }
    }
    const uint16_t key = trace_key++;
    // Stored before the register write because computed_control() reads the map; on failure the
    // entry is erased again, so the map does not keep a request whose id was never returned.
    trace_requests[key] = *config;
    if (const int result = write_computed_control_keeping_enable()) {
        trace_requests.erase(key);
        return result;
    }
    ++trace_key;
    *id = make_id(kTraceKind, key);
    return ARM_DEBUG_OK;
}

int arm_v7m_dwt::remove_trace(arm_debug_resource_t id)
{
    const auto held = trace_requests.find(static_cast<uint16_t>(id & 0xFFFF));
    if (!owns_register_id(id) || kind_of(id) != kTraceKind || held == trace_requests.end()) {
        return ARM_DEBUG_OK;
    }
    // Erased ahead of the write so that the recomputed control no longer includes it. Bits shared
    // with other requests or enabled counters stay set.
    trace_requests.erase(held);
    return write_computed_control_keeping_enable();
}

// Comparator ids advance by 2 here, as there is no mask register between COMP and FUNCTION, while
// the offsets keep the 16-byte spacing. Comparator 1 has ids 11 and 12 at 0x030 and 0x038. The
// constructor does not access the target.
arm_v8m_dwt::arm_v8m_dwt(TargetAccess_t* target_access, uint32_t dwt_type, uint64_t base_address)
    : arm_mapped_resource(target_access, kDwtResourceType, false, base_address), dwt_type(dwt_type)
{
    for (uint32_t index = 0; index < 8; ++index) {
        map_register(index + 1, kControlAndCounterNames[index], 4 * index);
    }
    for (uint32_t number = 0; number < 4; ++number) {
        const std::string suffix = std::to_string(number);
        map_register(9 + 2 * number, "DWT_COMP" + suffix, 0x020 + 16 * number);
        map_register(10 + 2 * number, "DWT_FUNCTION" + suffix, 0x028 + 16 * number);
    }
}


// Ids are consecutive within this unit and differ from the v7-M ones: DWT_PCSR is id 2 here but 8
// there, and comparator 1 has ids 6 to 8. The constructor maps registers and does nothing else.
arm_v6m_dwt::arm_v6m_dwt(TargetAccess_t* target_access, uint32_t dwt_type, uint64_t base_address)
    : arm_mapped_resource(target_access, kDwtResourceType, false, base_address), dwt_type(dwt_type)
{
    map_register(1, "DWT_CTRL", 0x000);
    map_register(2, "DWT_PCSR", 0x01C);
    for (uint32_t number = 0; number < 2; ++number) {
        const std::string suffix = std::to_string(number);
        map_register(3 + 3 * number, "DWT_COMP" + suffix, 0x020 + 16 * number);
        map_register(4 + 3 * number, "DWT_MASK" + suffix, 0x024 + 16 * number);
        map_register(5 + 3 * number, "DWT_FUNCTION" + suffix, 0x028 + 16 * number);
    }
}

