// What the two exported event-triggering APIs (q5_evx.cpp, q9_evx.cpp)
// share: the list of open instances with its handle counter, and the frame
// every function but open and close runs its work in: the entry line, the
// lookup of the handle's instance, the work with its exceptions turned into
// results, the failure line and the exit line. No exception leaves it.
//
// The lines name the site's source unit and function, so each API passes
// its own sites (EVX_API_SITE()); the lookup is the API's own
// get_evx_system for the same reason. The functions themselves are written
// once in evx_api.h.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "evx_common/evx_results.h"

namespace evx_common {

// Where a function's lines come from: its source unit, line and name.
struct api_site {
    const char* file;
    unsigned line;
    const char* function;
};

#define EVX_API_SITE() (evx_common::api_site{__FILE__, __LINE__, __func__})

// A function's failure line: "<text>: handle=%d[, <value_name>=%d], err=%s".
// A null text writes no failure line; a null value_name leaves the value
// out.
struct api_failure {
    const char* text;
    const char* value_name;
};

// The frame's lines; each is written only while a logger is bound and its
// level is on.
void api_log_entry(const api_site& site);
void api_log_exit(const api_site& site, std::int32_t handle);
// Level 1: what stopped a call.
void api_log_error(const api_site& site, const char* text);
// For every result other than 0 up to 87, negative ones too, level 128,
// with the result's text.
void api_log_failure(const api_site& site, const api_failure& failure, std::int32_t handle, std::int32_t value,
                     std::int32_t result);
// The lookup's exit line: the address of the instance found (0: none).
void api_log_system_address(const api_site& site, const void* system);

// The open instances of one API in opening order, and the last handle given
// (-1 before the first). Cores open and close their instances from any
// thread, so a lock guards both; the instances' operations run outside it.
template <class System>
class handle_list {
public:
    explicit handle_list(std::vector<System*>& systems) : systems_(systems) {}
    handle_list(const handle_list&) = delete;
    handle_list& operator=(const handle_list&) = delete;

    // Advances the counter, makes the instance with the new handle
    // (make(handle) gives an owning pointer) and lists it. A failed make
    // leaves the counter advanced, so no number is given twice.
    template <class Make>
    std::int32_t open(Make&& make)
    {
        std::lock_guard<std::mutex> guard(lock_);
        const std::int32_t handle = ++counter_;
        std::unique_ptr<System> made = make(handle);
        systems_.reserve(systems_.size() + 1);
        systems_.push_back(made.release());
        return handle;
    }

    std::int32_t counter() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return counter_;
    }

    // The last listed instance with the handle, or none.
    System* find(std::int32_t handle) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        System* found = nullptr;
        for (System* each : systems_) {
            if (each->GetHandle() == handle) {
                found = each;
            }
        }
        return found;
    }

    // Deletes every listed instance with the handle; whether there was one.
    bool remove(std::int32_t handle)
    {
        std::vector<std::unique_ptr<System>> removed;
        {
            std::lock_guard<std::mutex> guard(lock_);
            std::vector<System*> kept;
            kept.reserve(systems_.size());
            for (System* each : systems_) {
                if (each->GetHandle() == handle) {
                    removed.emplace_back(each);
                } else {
                    kept.push_back(each);
                }
            }
            systems_.swap(kept);
        }
        return !removed.empty();
    }

private:
    std::vector<System*>& systems_;
    std::int32_t counter_ = -1;
    mutable std::mutex lock_;
};

// Runs a call's body; what it throws becomes 7 (memory ran out) or 2, with
// an error line.
template <class Body>
std::int32_t api_guard(const api_site& site, Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        api_log_error(site, "Memory allocation error");
        return evx_allocation_error;
    } catch (const std::exception& error) {
        api_log_error(site, error.what());
    } catch (...) {
        api_log_error(site, "Exception encountered");
    }
    return evx_bad_parameter;
}

// The frame of a function with a result code. value is the number its
// failure line shows after the handle.
template <class Lookup, class Work>
std::int32_t api_call(const api_site& site, const api_failure& failure, std::uint32_t handle, std::int32_t value,
                      Lookup&& lookup, Work&& work)
{
    api_log_entry(site);
    const auto number = static_cast<std::int32_t>(handle);
    const std::int32_t result = api_guard(site, [&]() -> std::int32_t {
        auto* system = lookup(number);
        return system != nullptr ? work(*system) : std::int32_t{evx_invalid_handle};
    });
    api_log_failure(site, failure, number, value, result);
    api_log_exit(site, number);
    return result;
}

// The frame of a function with a boolean answer: false for a handle that
// names no instance and after an exception; no failure line.
template <class Lookup, class Ask>
bool api_ask(const api_site& site, std::uint32_t handle, Lookup&& lookup, Ask&& ask)
{
    api_log_entry(site);
    const auto number = static_cast<std::int32_t>(handle);
    bool answer = false;
    api_guard(site, [&]() -> std::int32_t {
        auto* system = lookup(number);
        answer = system != nullptr && ask(*system);
        return evx_ok;
    });
    api_log_exit(site, number);
    return answer;
}

}  // namespace evx_common
