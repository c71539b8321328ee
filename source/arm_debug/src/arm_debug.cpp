// The Arm systems of the connected cores, their handles, and the functions
// that drive a system's trace unit, performance monitor and core breakpoint
// and watchpoint units by handle.
#include "arm_debug.h"

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arm_core.h"
#include "arm_core_A15.h"
#include "arm_core_A53.h"
#include "arm_core_R5F.h"
#include "arm_core_calls.h"
#include "arm_core_register_tables.h"
#include "arm_debug_frame.h"
#include "arm_etm_3p3.h"
#include "arm_etm_4.h"
#include "arm_pmu.h"
#include "arm_ptm_1p1.h"
#include "arm_v7m_dwt.h"
#include "arm_v7m_fpb.h"
#include "arm_v7m_itm.h"
#include "platform_log.h"

namespace {

// The last handle number given; the first open gives 0. Numbers are never
// given twice, also when a build fails. Cores connect from several threads,
// so this lock guards the counter and arm_system_list.
int32_t arm_debug_handle_counter = -1;
// Held for the counter and list steps but not while a system is built. Code that takes it must not
// call get_arm_system or remove_arm_system, which lock it again: a std::mutex is not recursive.
std::mutex arm_debug_system_lock;

// Ends a build at a type number that has no class here. The text names the setting, and
// ARM_DEBUG_open logs it and returns ARM_DEBUG_BAD_PARAMETER.
[[noreturn]] void unsupported(const char* setting)
{
    throw std::invalid_argument(std::string(setting) + " setting is not supported");
}

}  // namespace

// Systems

arm_debug_system_t::arm_debug_system_t(const arm_debug_init_t* init, int32_t handle) : handle(handle)
{
    // ARM_DEBUG_open has already refused a null init; this test covers a system constructed
    // directly, and it comes before build dereferences the pointer.
    if (init == nullptr) {
        throw std::invalid_argument("arm_debug_init_t pointer was NULL");
    }
    try {
        build(*init);
    } catch (...) {
        // C++ runs no destructor for an object whose constructor threw, so the units made so far
        // are freed here. A valid core type followed by an unknown PMU type, for example, leaves a
        // core to delete.
        delete_units();
        throw;
    }
}

arm_debug_system_t::~arm_debug_system_t()
{
    delete_units();
}

// Creates the units in a fixed order, skipping those whose type is NONE. Each pointer is stored in
// its member as soon as the object exists, so that the constructor can free the earlier units when
// a later step throws.
void arm_debug_system_t::build(const arm_debug_init_t& init)
{
    // Turns the caller's flag round: 0 in core_memory_mapped means that registers are reached by
    // name, and any other value that they are reached as memory from core_base.
    const bool core_by_name = init.core_memory_mapped == 0;
    switch (init.core_type) {
    case e_ARM_DEBUG_CORE_NONE:
        break;
    case e_ARM_DEBUG_CORE_A53:
        core = new arm_core_A53(init.core_access, init.core_type, core_by_name, init.core_base);
        break;
    // The A15 is the one core type that also gets a cpu_reg object, with an access of its own but
    // the same base. ARM_DEBUG_cpu_reg_read_32 depends on it and answers
    // ARM_DEBUG_CORE_NOT_AVAILABLE for the other types.
    case e_ARM_DEBUG_CORE_A15:
        core = new arm_core_A15(init.core_access, init.core_type, core_by_name, init.core_base);
        cpu_reg = new arm_cpu_reg_A15(init.cpu_reg_access, init.core_type, init.core_base);
        break;
    case e_ARM_DEBUG_CORE_R5F:
        core = new arm_core_R5F(init.core_access, init.core_type, core_by_name, init.core_base);
        break;
    default:
        unsupported("arm_debug_init_core_type_t");
    }

    // The PMU has its own flag, so one system can reach its core registers by name and its PMU as
    // memory, or the other way round.
    const bool pmu_by_name = init.pmu_memory_mapped == 0;
    switch (init.pmu_type) {
    case e_ARM_DEBUG_PMU_NONE:
        break;
    case e_ARM_DEBUG_PMU_V2:
        pmu = new arm_pmu_v2(init.pmu_access, init.pmu_type, pmu_by_name, init.pmu_base);
        break;
    case e_ARM_DEBUG_PMU_V3:
        pmu = new arm_pmu_v3(init.pmu_access, init.pmu_type, pmu_by_name, init.pmu_base);
        break;
    default:
        unsupported("arm_debug_init_pmu_type_t");
    }

    // etm_call later casts the unit by its type number without a check, so each case must keep
    // creating the class that etm_call expects for that number. A new trace type needs a case in
    // both switches.
    switch (init.etm_type) {
    case e_ARM_DEBUG_ETM_NONE:
        break;
    case e_ARM_DEBUG_ETM_3P3:
        etm = new arm_etm_3p3(init.etm_access, init.etm_type, init.etm_trace_id, init.etm_base);
        break;
    case e_ARM_DEBUG_ETM_4:
        etm = new arm_etm_4(init.etm_access, init.etm_type, init.etm_trace_id, init.etm_base);
        break;
    case e_ARM_DEBUG_PTM_1P1:
        etm = new arm_ptm_1p1(init.etm_access, init.etm_type, init.etm_trace_id, init.etm_base);
        break;
    default:
        unsupported("arm_debug_init_etm_type_t");
    }

    // The DWT, FPB and ITM take no choice between names and memory: each gets an access, its type
    // and a base address.
    switch (init.dwt_type) {
    case e_ARM_DEBUG_DWT_NONE:
        break;
    case e_ARM_DEBUG_DWT_V7M:
        dwt = new arm_v7m_dwt(init.dwt_access, init.dwt_type, init.dwt_base);
        break;
    case e_ARM_DEBUG_DWT_V8M:
        dwt = new arm_v8m_dwt(init.dwt_access, init.dwt_type, init.dwt_base);
        break;
    case e_ARM_DEBUG_DWT_V6M:
        dwt = new arm_v6m_dwt(init.dwt_access, init.dwt_type, init.dwt_base);
        break;
    default:
        unsupported("arm_debug_init_dwt_type_t");
    }

    // The Armv6-M BPU is kept in the same member as the FPBs, so a system has one or the other.
    switch (init.fpb_type) {
    case e_ARM_DEBUG_FPB_NONE:
        break;
    case e_ARM_DEBUG_FPB_V7M:
        fpb = new arm_v7m_fpb(init.fpb_access, init.fpb_type, init.fpb_base);
        break;
    case e_ARM_DEBUG_FPB_V8M:
        fpb = new arm_v8m_fpb(init.fpb_access, init.fpb_type, init.fpb_base);
        break;
    case e_ARM_DEBUG_BPU_V6M:
        fpb = new arm_v6m_bpu(init.fpb_access, init.fpb_type, init.fpb_base);
        break;
    default:
        unsupported("arm_debug_init_fpb_type_t");
    }

    // An unknown ITM type is found last, when up to six units may already exist (core, cpu_reg,
    // PMU, trace unit, DWT and FPB); the constructor's handler frees them.
    switch (init.itm_type) {
    case e_ARM_DEBUG_ITM_NONE:
        break;
    case e_ARM_DEBUG_ITM_V7M:
        itm = new arm_v7m_itm(init.itm_access, init.itm_type, init.itm_base);
        break;
    case e_ARM_DEBUG_ITM_V8M:
        itm = new arm_v8m_itm(init.itm_access, init.itm_type, init.itm_base);
        break;
    default:
        unsupported("arm_debug_init_itm_type_t");
    }
}

// Serves both the destructor and a failed constructor. Deleting a null pointer does nothing, so a
// partly built system needs no special case, and clearing the members makes a second call
// harmless. A new unit member must be added to both halves.
void arm_debug_system_t::delete_units()
{
    delete cpu_reg;
    delete core;
    delete pmu;
    delete etm;
    delete dwt;
    delete fpb;
    delete itm;
    cpu_reg = nullptr;
    core = nullptr;
    pmu = nullptr;
    etm = nullptr;
    dwt = nullptr;
    fpb = nullptr;
    itm = nullptr;
}

// Takes a number, builds the system and lists it last, so that a lookup by handle cannot find a
// half-built system. The number is written to the caller's handle even when the build fails, and
// it is then spent: if handle 0 opens and 1 fails, the next open gives 2, and closing 1 reports an
// invalid handle.
extern "C" int ARM_DEBUG_open(int* handle, const arm_debug_init_t* init)
{
    // Done before the first log call below. Once the flag reads true, later opens skip the
    // binding.
    if (!platform_log_bound.load(std::memory_order_acquire)) {
        platform_log_bind();
    }
    const arm_debug_site site = ARM_DEBUG_SITE(nullptr);
    arm_debug_log_entry(site);
    // Refused before a number is taken, so this failure leaves no gap in the handles, and the
    // caller's handle is not written.
    if (handle == nullptr || init == nullptr) {
        arm_debug_log_error(site, "Invalid argument(s)");
        // The exit log wants a handle although none was given here, so it shows the last one
        // given, or -1 before the first open. The counter is copied under the lock and logged
        // after it is released.
        int32_t last_given;
        {
            const std::lock_guard<std::mutex> lock(arm_debug_system_lock);
            last_given = arm_debug_handle_counter;
        }
        arm_debug_log_exit(site, last_given);
        return ARM_DEBUG_BAD_PARAMETER;
    }

    int32_t given;
    {
        const std::lock_guard<std::mutex> lock(arm_debug_system_lock);
        // Counting and reading are one step under the lock, so two threads opening at once get
        // different numbers.
        given = ++arm_debug_handle_counter;
    }
    int result = ARM_DEBUG_OK;
    try {
        // Built outside the lock: the units may reach the target.
        auto* system = new arm_debug_system_t(init, given);
        // Taken only once the system is complete and held to the end of the try block, so it
        // covers the push_back and its handler.
        const std::lock_guard<std::mutex> lock(arm_debug_system_lock);
        try {
            // Growing the vector can throw. The list does not hold the system in that case, so the
            // handler deletes it and passes the exception on to the outer handlers, which choose
            // the result.
            arm_system_list().push_back(system);
        } catch (...) {
            delete system;
            throw;
        }
    } catch (const std::invalid_argument& error) {
        // The constructors' texts say which setting was wrong, so the message is logged as it
        // stands.
        arm_debug_log_error(site, error.what());
        result = ARM_DEBUG_BAD_PARAMETER;
    } catch (...) {
        // An exception must not run on into a C caller. Whatever else is thrown, such as
        // std::bad_alloc, ends in the same code as a bad argument, and only the log text tells
        // them apart.
        arm_debug_log_error(site, "Exception encountered");
        result = ARM_DEBUG_BAD_PARAMETER;
    }
    *handle = given;
    arm_debug_log_exit(site, given);
    return result;
}

// Adds logging around remove_arm_system, which does the work. A second close of the same handle
// gives ARM_DEBUG_INVALID_HANDLE, because the first one took the system off the list and its
// number is not given again.
extern "C" int ARM_DEBUG_close(int handle)
{
    const arm_debug_site site = ARM_DEBUG_SITE("Unable to close driver");
    arm_debug_log_entry(site);
    const int result = remove_arm_system(handle);
    arm_debug_log_failure(site, handle, result);
    return result;
}

// Gives null for a handle that is not open. The pointer is borrowed: the list keeps the system,
// and the pointer is dead once the handle is closed, since the lock is held for the search and not
// for the caller's use.
extern "C" arm_debug_system_t* get_arm_system(int handle)
{
    const arm_debug_site site = ARM_DEBUG_SITE(nullptr);
    arm_debug_log_entry(site);
    arm_debug_system_t* found = nullptr;
    {
        const std::lock_guard<std::mutex> lock(arm_debug_system_lock);
        // The search does not stop at a match; handles are unique, so running on cannot change the
        // answer.
        for (arm_debug_system_t* system : arm_system_list()) {
            if (system->handle == handle) {
                found = system;
            }
        }
    }
    // The address is shown by its low 32 bits, as "%x" reads it.
    if (platform_log_enabled_if_bound(PLATFORM_LOG_FUNCTION_EXIT)) {
        // "%x" reads an unsigned int, so passing the full pointer would not match the format on a
        // 64-bit host. An address of 0x7F0012345678 is logged as 0x12345678, and a handle that was
        // not found as 0x0.
        platform_log(PLATFORM_LOG_FUNCTION_EXIT, site.file, site.line, site.function, "System address: 0x%x",
                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(found)));
    }
    return found;
}

extern "C" int remove_arm_system(int handle)
{
    arm_debug_log_entry(ARM_DEBUG_SITE(nullptr));
    // Each open takes a number of its own, so one system at most has the
    // handle. Nothing here allocates: a close cannot fail for want of memory.
    arm_debug_system_t* removed = nullptr;
    {
        const std::lock_guard<std::mutex> lock(arm_debug_system_lock);
        std::vector<arm_debug_system_t*>& systems = arm_system_list();
        const auto found = std::find_if(systems.begin(), systems.end(),
                                        [handle](const arm_debug_system_t* system) { return system->handle == handle; });
        if (found != systems.end()) {
            removed = *found;
            // Erasing, rather than swapping with the last entry, keeps the remaining systems in
            // the order they were opened.
            systems.erase(found);
        }
    }
    // The system has left the list, so no new lookup finds it, and other threads need not wait for
    // the lock while its units are deleted. For an unknown handle the pointer is null and the
    // delete does nothing.
    delete removed;
    return removed == nullptr ? ARM_DEBUG_INVALID_HANDLE : ARM_DEBUG_OK;
}

// Trace units

namespace {

// For a unit type that a function does not serve.
constexpr auto not_served = [](auto&) { return ARM_DEBUG_TRACE_NOT_SUPPORTED; };

// Runs the work of the unit's type on the handle's trace unit, discovered
// first. The type number chooses the path, not the class: a PTM is an
// ETMv3.3 class too.
template <typename Etm3p3Work, typename Etm4Work, typename PtmWork>
int etm_call(const arm_debug_site& site, int handle, Etm3p3Work&& etm_3p3_work, Etm4Work&& etm_4_work,
             PtmWork&& ptm_work)
{
    // Checks run from the general to the particular: the system has a trace unit, the unit is
    // discovered, its type is known. A type served by not_served is therefore refused only after
    // discovery, and a failed discovery is what the caller sees first.
    return arm_debug_call(site, handle, [&](arm_debug_system_t& system) {
        if (system.etm == nullptr) {
            return ARM_DEBUG_TRACE_NOT_AVAILABLE;
        }
        arm_etm_base& unit = *system.etm;
        // Any result but 0 ends the call here, so the works below can count on a discovered unit.
        if (const int result = unit.discover()) {
            return result;
        }
        // The casts are unchecked and hold because build gives each type number its own class. A
        // PTM is passed as arm_etm_3p3 so that one work can serve both; work that needs the PTM's
        // own members casts further down.
        switch (unit.get_etm_type()) {
        case e_ARM_DEBUG_ETM_3P3:
            return etm_3p3_work(static_cast<arm_etm_3p3&>(unit));
        case e_ARM_DEBUG_ETM_4:
            return etm_4_work(static_cast<arm_etm_4&>(unit));
        case e_ARM_DEBUG_PTM_1P1:
            return ptm_work(static_cast<arm_etm_3p3&>(unit));
        default:
            return ARM_DEBUG_TRACE_NOT_SUPPORTED;
        }
    });
}

// The same work for ETMv3.3 and PTM, another for ETMv4.
template <typename Etm3Work, typename Etm4Work>
int etm_call(const arm_debug_site& site, int handle, Etm3Work&& etm_3_work, Etm4Work&& etm_4_work)
{
    // The first work is passed twice, so it goes as an lvalue; forwarding it could move from it
    // before the second use.
    return etm_call(site, handle, etm_3_work, std::forward<Etm4Work>(etm_4_work), etm_3_work);
}

// The kinds whose ids carry an instance.
bool has_instance(uint32_t kind)
{
    // Ids of the other kinds make ARM_DEBUG_etm_get_rsc_instance answer
    // ARM_DEBUG_ETM_RSCTYPE_INVALID. A new kind that carries an instance has to be listed here.
    switch (kind) {
    case e_ETM_RSC_ADDRESS_COMPARATOR:
    case e_ETM_RSC_COUNTER:
    case e_ETM_RSC_CONTEXT_ID_COMPARATOR:
    case e_ETM_RSC_EVENT:
    case e_ETM_RSC_EXTERNAL_INPUT_SELECTOR:
    case e_ETM_RSC_VMID_COMPARATOR:
    case e_ETM_RSC_SELECTOR:
        return true;
    default:
        return false;
    }
}

// TRCCONFIGR's option bits.
constexpr uint32_t kConfigContextId = 1u << 6;
constexpr uint32_t kConfigVmid = 1u << 7;
constexpr uint32_t kConfigTimestamp = 1u << 11;
constexpr uint32_t kConfigReturnStack = 1u << 12;
// The mask of every option that ARM_DEBUG_etm_set_trace_options controls, 0x18C0. An option bit
// added above must join it as well.
constexpr uint32_t kConfigOptions = kConfigContextId | kConfigVmid | kConfigTimestamp | kConfigReturnStack;
constexpr uint32_t kAllBits = 0xFFFFFFFF;

}  // namespace

// The lambda takes auto& because arm_etm_3p3 and arm_etm_4 each have their own acquire_rsc; it is
// compiled once for each class. The caller's id is written only on success.
extern "C" int ARM_DEBUG_etm_acquire_rsc(int handle, uint32_t kind, arm_debug_resource_t* id)
{
    const auto acquire = [&](auto& unit) {
        return add_resource(id, [&](arm_debug_resource_t* acquired) { return unit.acquire_rsc(kind, acquired); });
    };
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, acquire, acquire);
}

// Reads the instance out of the id itself. The unit is looked up and discovered but not asked
// about the id, so the answer does not show whether the resource is still held.
extern "C" int ARM_DEBUG_etm_get_rsc_instance(int handle, arm_debug_resource_t id, int32_t* instance)
{
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served, [&](arm_etm_4&) {
        if (instance == nullptr) {
            throw std::invalid_argument("instance pointer was NULL");
        }
        if (!has_instance(arm_etm_base::rsc_kind(id))) {
            return ARM_DEBUG_ETM_RSCTYPE_INVALID;
        }
        *instance = static_cast<int32_t>(arm_etm_base::rsc_instance(id));
        return ARM_DEBUG_OK;
    });
}

extern "C" int ARM_DEBUG_etm_release_rsc(int handle, arm_debug_resource_t id)
{
    const auto release = [&](auto& unit) { return unit.release_rsc(id); };
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, release, release);
}

// The register has a different name in each architecture. The trace ID is passed on as given with
// a mask of all bits, and a PTM takes the ETMv3.3 path.
extern "C" int ARM_DEBUG_etm_set_trace_id(int handle, uint32_t trace_id)
{
    return etm_call(
        ARM_DEBUG_NAMED_SITE(), handle,
        [&](arm_etm_3p3& unit) { return unit.modify_register("ETMTRACEIDR", trace_id, kAllBits); },
        [&](arm_etm_4& unit) { return unit.modify_register("TRCTRACEIDR", trace_id, kAllBits); });
}

extern "C" int ARM_DEBUG_etm_set_trace_options(int handle, arm_debug_etm_trace_options_t options)
{
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served, [&](arm_etm_4& unit) {
        // Options left false put a 0 in the value while their bits stay in the mask. With
        // context_id and timestamp alone, the value is 0x40 | 0x800 = 0x840 under the mask 0x18C0.
        const uint32_t value = (options.vmid ? kConfigVmid : 0) | (options.context_id ? kConfigContextId : 0) |
                               (options.return_stack ? kConfigReturnStack : 0) |
                               (options.timestamp ? kConfigTimestamp : 0);
        return unit.modify_register("TRCCONFIGR", value, kConfigOptions);
    });
}

extern "C" int ARM_DEBUG_A15_etm_set_trace_options(int handle, bool stall, bool return_stack, bool branch_broadcast,
                                                   bool cycle_accurate, bool context_id, bool vmid, bool timestamp)
{
    // The seven flags become one word before the handle is looked up, since the bit positions
    // belong to the PTM class and not to a particular unit.
    const uint32_t options = (stall ? arm_ptm_1p1::stall_processor : 0) |
                             (return_stack ? arm_ptm_1p1::return_stack : 0) |
                             (branch_broadcast ? arm_ptm_1p1::branch_broadcast : 0) |
                             (cycle_accurate ? arm_ptm_1p1::cycle_accurate : 0) |
                             (context_id ? arm_ptm_1p1::context_id_32bit : 0) | (vmid ? arm_ptm_1p1::vmid : 0) |
                             (timestamp ? arm_ptm_1p1::timestamp : 0);
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served, not_served, [&](arm_etm_3p3& unit) {
        // This cast holds because etm_call reaches the third work only for e_ARM_DEBUG_PTM_1P1,
        // which build creates as arm_ptm_1p1.
        static_cast<arm_ptm_1p1&>(unit).set_trace_options(options);
        return ARM_DEBUG_OK;
    });
}

// The options reach ETMv3.3 and PTM units only; on an ETMv4 the argument is ignored.
extern "C" int ARM_DEBUG_etm_program_etm(int handle, arm_debug_etm_program_options_t options)
{
    return etm_call(
        ARM_DEBUG_NAMED_SITE(), handle, [&](arm_etm_3p3& unit) { return unit.program_etm(options); },
        [](arm_etm_4& unit) { return unit.program_etm(); });
}

extern "C" int ARM_DEBUG_etm_enable(int handle)
{
    // ETMv4 writes TRCPRGCTLR at once.
    const auto enable = [](auto& unit) { return unit.enable(); };
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, enable, enable);
}

extern "C" int ARM_DEBUG_etm_disable(int handle)
{
    const auto disable = [](auto& unit) { return unit.disable(); };
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, disable, disable);
}

// This and the other TraceEnable functions serve ETMv3.3 and PTM. An ETMv4 gets
// ARM_DEBUG_TRACE_NOT_SUPPORTED and is driven through the ViewInst functions instead.
extern "C" int ARM_DEBUG_etm_set_TraceEnable_include(int handle, arm_debug_resource_t id,
                                                     arm_debug_etm_comparator_set_t set)
{
    return etm_call(
        ARM_DEBUG_NAMED_SITE(), handle, [&](arm_etm_3p3& unit) { return unit.set_TraceEnable_include(id, set); },
        not_served);
}

extern "C" int ARM_DEBUG_etm_set_TraceEnable_exclude(int handle, arm_debug_resource_t id,
                                                     arm_debug_etm_comparator_set_t set)
{
    return etm_call(
        ARM_DEBUG_NAMED_SITE(), handle, [&](arm_etm_3p3& unit) { return unit.set_TraceEnable_exclude(id, set); },
        not_served);
}

extern "C" int ARM_DEBUG_etm_set_TraceEnable_startstop(int handle, arm_debug_resource_t id,
                                                       arm_debug_etm_startstop_t startstop)
{
    return etm_call(
        ARM_DEBUG_NAMED_SITE(), handle,
        [&](arm_etm_3p3& unit) { return unit.set_TraceEnable_startstop(id, startstop); }, not_served);
}

extern "C" int ARM_DEBUG_etm_set_TraceEnable_event(int handle, arm_debug_resource_t id, arm_debug_etm_event_t event)
{
    // The unit answers 51 for an id other than a TraceEnable control.
    return etm_call(
        ARM_DEBUG_NAMED_SITE(), handle, [&](arm_etm_3p3& unit) { return unit.set_TraceEnable_event(id, event); },
        not_served);
}

// The ViewInst functions mirror the TraceEnable ones with the works swapped: ETMv4 is served,
// ETMv3.3 and PTM are refused.
extern "C" int ARM_DEBUG_etm_set_ViewInst_include(int handle, arm_debug_resource_t id,
                                                  arm_debug_etm_comparator_set_t set)
{
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served,
                    [&](arm_etm_4& unit) { return unit.set_ViewInst_include(id, set); });
}

extern "C" int ARM_DEBUG_etm_set_ViewInst_exclude(int handle, arm_debug_resource_t id,
                                                  arm_debug_etm_comparator_set_t set)
{
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served,
                    [&](arm_etm_4& unit) { return unit.set_ViewInst_exclude(id, set); });
}

extern "C" int ARM_DEBUG_etm_set_ViewInst_startstop(int handle, arm_debug_resource_t id,
                                                    arm_debug_etm_startstop_t startstop)
{
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served,
                    [&](arm_etm_4& unit) { return unit.set_ViewInst_startstop(id, startstop); });
}

extern "C" int ARM_DEBUG_etm_set_ViewInst_event(int handle, arm_debug_resource_t id, arm_debug_resource_t selector)
{
    // The unit goes by the selector's kind: 2 for one that is no selector.
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served,
                    [&](arm_etm_4& unit) { return unit.set_ViewInst_event(id, selector); });
}

// ViewData: ETMv4 traces no data and accepts the request as done; a PTM
// has no ViewData at all.
namespace {
// Answers without looking at the id or the other arguments. Discovery has still run by then, so
// its failure is reported even for these requests.
constexpr auto view_data_of_etm_4 = [](arm_etm_4&) { return ARM_DEBUG_OK; };
}  // namespace

// The ViewData functions use the form with three works because ETMv3.3 and PTM part ways here; the
// shorter form would treat a PTM like an ETMv3.3.
extern "C" int ARM_DEBUG_etm_set_ViewData_include(int handle, arm_debug_resource_t id,
                                                  arm_debug_etm_comparator_set_t set)
{
    return etm_call(
        ARM_DEBUG_NAMED_SITE(), handle, [&](arm_etm_3p3& unit) { return unit.set_ViewData_include(id, set); },
        view_data_of_etm_4, not_served);
}

extern "C" int ARM_DEBUG_etm_set_ViewData_exclude(int handle, arm_debug_resource_t id,
                                                  arm_debug_etm_comparator_set_t set)
{
    return etm_call(
        ARM_DEBUG_NAMED_SITE(), handle, [&](arm_etm_3p3& unit) { return unit.set_ViewData_exclude(id, set); },
        view_data_of_etm_4, not_served);
}

extern "C" int ARM_DEBUG_etm_set_ViewData_event(int handle, arm_debug_resource_t id, arm_debug_etm_event_t event)
{
    return etm_call(
        ARM_DEBUG_NAMED_SITE(), handle, [&](arm_etm_3p3& unit) { return unit.set_ViewData_event(id, event); },
        view_data_of_etm_4, not_served);
}

// Comparators exist in both families under the same method names, so one generic work covers all
// three unit types. The settings are captured by reference, which is fine because the work runs
// before this function returns.
extern "C" int ARM_DEBUG_etm_set_addrcompare(int handle, arm_debug_resource_t id, arm_debug_etm_addrcompare_t compare)
{
    const auto set = [&](auto& unit) { return unit.set_addrcompare(id, compare); };
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, set, set);
}

extern "C" int ARM_DEBUG_etm_set_rangeaddrcompare(int handle, arm_debug_resource_t id,
                                                  arm_debug_etm_rangeaddrcompare_t compare)
{
    const auto set = [&](auto& unit) { return unit.set_rangeaddrcompare(id, compare); };
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, set, set);
}

extern "C" int ARM_DEBUG_etm_set_contextidcompare(int handle, arm_debug_resource_t id,
                                                  arm_debug_etm_contextid_t context_id)
{
    const auto set = [&](auto& unit) { return unit.set_contextidcompare(id, context_id); };
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, set, set);
}

// Served on ETMv4 only. The form with two works refuses a PTM along with ETMv3.3, although the A15
// trace options include a VMID flag.
extern "C" int ARM_DEBUG_etm_set_vmidcompare(int handle, arm_debug_resource_t id, uint32_t vmid)
{
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served,
                    [&](arm_etm_4& unit) { return unit.set_vmidcompare(id, vmid); });
}

// The unit looks the register name up, so the name has to be one that the handle's own type of
// trace unit knows. The value is 64 bits wide for every type.
extern "C" int ARM_DEBUG_etm_read_mmr(int handle, const char* name, uint64_t* value)
{
    const auto read = [&](auto& unit) { return unit.read_mmr(name, value); };
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, read, read);
}

extern "C" int ARM_DEBUG_etm_set_rscsel(int handle, arm_debug_resource_t id, arm_debug_etm_rscsel_t selection)
{
    return etm_call(ARM_DEBUG_SITE("ARM_DEBUG_etm_set_rscsel_single failure"), handle, not_served,
                    [&](arm_etm_4& unit) {
                        // The kind held in the id decides between the two forms. Only
                        // e_ETM_RSC_SELECTOR takes the single one; every other kind goes to
                        // set_rscsel_pair, which is left to judge it.
                        return arm_etm_base::rsc_kind(id) == e_ETM_RSC_SELECTOR
                                   ? unit.set_rscsel_single(id, selection)
                                   : unit.set_rscsel_pair(id, selection);
                    });
}

// The first id names the event output being set and the second the selector that drives it. Both
// have the same type, so the compiler cannot catch a swap.
extern "C" int ARM_DEBUG_etm_set_trace_event_output(int handle, arm_debug_resource_t event,
                                                    arm_debug_resource_t selector)
{
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served,
                    [&](arm_etm_4& unit) { return unit.set_trace_event_output(event, selector); });
}

extern "C" int ARM_DEBUG_etm_set_single_shot_cmp(int handle, arm_debug_resource_t id,
                                                 arm_debug_etm_single_shot_t single_shot)
{
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served,
                    [&](arm_etm_4& unit) { return unit.set_single_shot_cmp(id, single_shot); });
}

// Takes the comparator's id besides the control's, where the setting function above takes a
// structure.
extern "C" int ARM_DEBUG_etm_clear_single_shot_cmp(int handle, arm_debug_resource_t id,
                                                   arm_debug_resource_t comparator)
{
    return etm_call(ARM_DEBUG_NAMED_SITE(), handle, not_served,
                    [&](arm_etm_4& unit) { return unit.clear_single_shot_cmp(id, comparator); });
}

// Performance monitors

namespace {

// The PMU's counterpart of etm_call, without a discovery step or a choice by type: the work calls
// the base class. Functions with pointers to check pass the outcome as arguments_valid, which goes
// on to arm_debug_call; the others leave it true.
template <typename Work>
int pmu_call(const arm_debug_site& site, int handle, Work&& work, bool arguments_valid = true)
{
    return arm_debug_call(
        site, handle,
        [&](arm_debug_system_t& system) {
            return system.pmu != nullptr ? work(*system.pmu) : ARM_DEBUG_PMU_NOT_AVAILABLE;
        },
        arguments_valid);
}

}  // namespace

extern "C" int ARM_DEBUG_pmu_add(int handle, const arm_debug_pmu_config_t* config, arm_debug_resource_t* id)
{
    return pmu_call(
        ARM_DEBUG_SITE("Unable to add pmu counter"), handle,
        [&](arm_pmu_base& pmu) {
            // The counter's id goes through add_resource, so the caller's id is written only when
            // add_counter succeeds.
            return add_resource(id, [&](arm_debug_resource_t* added) { return pmu.add_counter(config, added); });
        },
        config != nullptr && id != nullptr);
}

// Expects the id that ARM_DEBUG_pmu_add wrote for the same handle.
extern "C" int ARM_DEBUG_pmu_remove(int handle, arm_debug_resource_t id)
{
    return pmu_call(ARM_DEBUG_SITE("Unable to remove pmu counter"), handle,
                    [&](arm_pmu_base& pmu) { return pmu.remove_counter(id); });
}

extern "C" int ARM_DEBUG_pmu_read_counter(int handle, arm_debug_resource_t id, arm_debug_pmu_counter_status_t* status)
{
    return pmu_call(ARM_DEBUG_SITE("Unable to read pmu counter"), handle,
                    [&](arm_pmu_base& pmu) { return pmu.read_counter(id, status); });
}

// Core breakpoint and watchpoint units

namespace {

// One text for the R5F and the A53 function, so that both log a failed removal in the same words.
constexpr const char* kBreakpointNotRemoved = "Unable to remove breakpoint";

}  // namespace

extern "C" int ARM_DEBUG_cpu_reg_read_32(int handle, const char* name, uint32_t* value)
{
    return arm_debug_call(
        ARM_DEBUG_NAMED_SITE(), handle,
        [&](arm_debug_system_t& system) {
            // Tested here as well as in the flag below, so read_cpu_register does not depend on
            // the flag for its pointers. Coming before the cpu_reg test, it makes a null name
            // answer ARM_DEBUG_BAD_PARAMETER even on a system without that object.
            if (name == nullptr || value == nullptr) {
                return ARM_DEBUG_BAD_PARAMETER;
            }
            if (system.cpu_reg == nullptr) {
                return ARM_DEBUG_CORE_NOT_AVAILABLE;
            }
            return system.cpu_reg->read_cpu_register(name, value);
        },
        name != nullptr && value != nullptr);
}

// The core type number and the member function must belong to the same class, because core_call
// compares the number and then casts without a further check. On a handle with an A53 core, this
// call returns 64 and leaves the core alone.
extern "C" int ARM_DEBUG_R5_core_add_breakpoint(int handle, const arm_debug_r5_core_breakpoint_config_t* config,
                                                arm_debug_resource_t* id)
{
    return core_add(ARM_DEBUG_SITE("Unable to create breakpoint"), handle, e_ARM_DEBUG_CORE_R5F,
                    &arm_core_R5F::add_breakpoint, config, id);
}

// Breakpoint and watchpoint removals end in the same remove of the base class; the id alone says
// which units are meant.
extern "C" int ARM_DEBUG_R5_core_remove_breakpoint(int handle, arm_debug_resource_t id)
{
    return core_call<arm_core_R5F>(ARM_DEBUG_SITE(kBreakpointNotRemoved), handle, e_ARM_DEBUG_CORE_R5F,
                                   [&](arm_core_R5F& core) { return core.remove(id); });
}

extern "C" int ARM_DEBUG_R5_core_add_watchpoint(int handle, const arm_debug_r5_core_watchpoint_config_t* config,
                                                arm_debug_resource_t* id)
{
    return core_add(ARM_DEBUG_SITE("Unable to create watchpoint"), handle, e_ARM_DEBUG_CORE_R5F,
                    &arm_core_R5F::add_watchpoint, config, id);
}

extern "C" int ARM_DEBUG_R5_core_remove_watchpoint(int handle, arm_debug_resource_t id)
{
    return core_call<arm_core_R5F>(ARM_DEBUG_SITE("Unable to remove watchpoint"), handle, e_ARM_DEBUG_CORE_R5F,
                                   [&](arm_core_R5F& core) { return core.remove(id); });
}

// A linked A53 request can share a context unit that already holds the same value and type, so two
// ids may rest on one unit. A linked R5F request takes a free context unit each time.
extern "C" int ARM_DEBUG_A53_core_add_breakpoint(int handle, const arm_debug_a5x_core_breakpoint_config_t* config,
                                                 arm_debug_resource_t* id)
{
    return core_add(ARM_DEBUG_SITE("Unable to create breakpoint"), handle, e_ARM_DEBUG_CORE_A53,
                    &arm_core_A53::add_breakpoint, config, id);
}

extern "C" int ARM_DEBUG_A53_core_remove_breakpoint(int handle, arm_debug_resource_t id)
{
    return core_call<arm_core_A53>(ARM_DEBUG_SITE(kBreakpointNotRemoved), handle, e_ARM_DEBUG_CORE_A53,
                                   [&](arm_core_A53& core) { return core.remove(id); });
}

// As for breakpoints, a null config or id is left to the core's add function, which throws
// std::invalid_argument; a missing core or one of another type is reported first.
extern "C" int ARM_DEBUG_A53_core_add_watchpoint(int handle, const arm_debug_a5x_core_watchpoint_config_t* config,
                                                 arm_debug_resource_t* id)
{
    return core_add(ARM_DEBUG_SITE("Unable to create watchpoint"), handle, e_ARM_DEBUG_CORE_A53,
                    &arm_core_A53::add_watchpoint, config, id);
}

// Only the type number and the log text differ from the R5F function, since both core classes
// bring in the same remove from arm_core_base.
extern "C" int ARM_DEBUG_A53_core_remove_watchpoint(int handle, arm_debug_resource_t id)
{
    return core_call<arm_core_A53>(ARM_DEBUG_SITE("Unable to remove watchpoint"), handle, e_ARM_DEBUG_CORE_A53,
                                   [&](arm_core_A53& core) { return core.remove(id); });
}
