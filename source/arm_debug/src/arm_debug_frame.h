// The frame every function of the Arm debug interface runs its work in,
// after open and close: the entry line, the lookup of the handle's system,
// the work itself with its exceptions turned into result 2, the failure line
// and the exit line. No exception leaves it.
//
//     return arm_debug_call(ARM_DEBUG_SITE("Unable to add pmu counter"), handle,
//                           [&](arm_debug_system_t& system) { return ...; });
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>

#include "arm_debug.h"
#include "arm_debug_results.h"

// Where a function's lines come from and how its failure line begins; the
// line goes on ": handle=%d, err=%s". A null failure begins the line with
// the function's name and " failure".
struct arm_debug_site {
    const char* file;
    unsigned line;
    const char* function;
    const char* failure;
};

#define ARM_DEBUG_SITE(failure) (arm_debug_site{__FILE__, __LINE__, __func__, (failure)})
#define ARM_DEBUG_NAMED_SITE() ARM_DEBUG_SITE(nullptr)

// The lines of the frame; each is written only while a logger is bound and
// its level is on.
void arm_debug_log_entry(const arm_debug_site& site);
void arm_debug_log_exit(const arm_debug_site& site, int handle);
void arm_debug_log_error(const arm_debug_site& site, const char* text);
// For every result other than 0 up to 87, negative ones too, the failure
// line with the result's text.
void arm_debug_log_failure(const arm_debug_site& site, int handle, int result);

// Runs work on the handle's system. arguments_valid false (a function that
// checks its pointers itself) writes "Invalid argument(s)" and presets 2, and
// the work still runs: the unit names the null pointer. A handle that is not
// open answers 29 without running the work.
template <typename Work>
int arm_debug_call(const arm_debug_site& site, int handle, Work&& work, bool arguments_valid = true)
{
    arm_debug_log_entry(site);
    int result = ARM_DEBUG_OK;
    if (!arguments_valid) {
        arm_debug_log_error(site, "Invalid argument(s)");
        result = ARM_DEBUG_BAD_PARAMETER;
    }
    try {
        arm_debug_system_t* system = get_arm_system(handle);
        if (system == nullptr) {
            result = ARM_DEBUG_INVALID_HANDLE;
        } else {
            result = work(*system);
        }
    } catch (const std::invalid_argument& error) {
        arm_debug_log_error(site, error.what());
        result = ARM_DEBUG_BAD_PARAMETER;
    } catch (const std::runtime_error& error) {
        arm_debug_log_error(site, error.what());
        result = ARM_DEBUG_BAD_PARAMETER;
    } catch (...) {
        // Nothing may leave a C-style function.
        arm_debug_log_error(site, "Exception encountered");
        result = ARM_DEBUG_BAD_PARAMETER;
    }
    arm_debug_log_failure(site, handle, result);
    arm_debug_log_exit(site, handle);
    return result;
}

// Runs an add that hands out an id and writes the id only on success. A
// null out pointer reaches the unit as null, so that the unit names it.
template <typename Add>
int add_resource(arm_debug_resource_t* id, Add&& add)
{
    arm_debug_resource_t added = 0;
    const int result = add(id != nullptr ? &added : nullptr);
    if (result == ARM_DEBUG_OK) {
        *id = added;
    }
    return result;
}
