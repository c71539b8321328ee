// What every debug-cell driver shares besides its register access: the
// result codes it answers, the test of a tagged state block and the entry
// record of an operation.
//
// A cell driver is a set of C-style functions over an opaque state block
// (the handle) that its <IP>_open allocates with the C allocator and its
// <IP>_close frees. The functions answer an integer result code, throw
// nothing, take no lock and keep no global state; the target that opened a
// handle serialises the calls on it. The caller turns a code into its text
// with ip_driver_error_text.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "export_guard.h"
#include "ip_driver_error.h"
#include "platform_log.h"

// Whether a handle is a state block of the driver with that kind tag: not
// null, and its first word equal to the tag. Close clears the tag, so a
// closed block fails the test as long as its memory is still there.
inline bool ip_handle_is(const void* block, uint32_t tag)
{
    return block != nullptr && *static_cast<const uint32_t*>(block) == tag;
}

// The close of a tagged driver: a block that passes the test gets its tag
// cleared and is freed; anything else is ignored.
inline void ip_close_tagged(void* block, uint32_t tag)
{
    if (ip_handle_is(block, tag)) {
        *static_cast<uint32_t*>(block) = 0;
        std::free(block);
    }
}

// A state block of the C allocator that is freed when it goes out of scope,
// unless released: an open or close that fails part-way keeps nothing.
struct ip_block_free {
    void operator()(void* block) const noexcept { std::free(block); }
};
template <typename State>
using ip_block_ptr = std::unique_ptr<State, ip_block_free>;

// The function-entry record of a driver operation, named after the
// function; only the operations each driver lists write one.
#define IP_LOG_ENTRY() PLATFORM_LOG_ENTRY(__func__)

// The catch (...) of a driver function with C linkage, where the target
// adapter's or the allocator's exceptions end: the reason goes to the
// platform log under the function's name, and the function answers 7
// ("Memory allocation error") when memory ran out, else 2.
inline int ip_caught_exception_result(const char* function) noexcept
{
    return QX_KEL::LogCaughtException(function) == QX_KEL::CaughtException::kOutOfMemory ? kIpNoMemory
                                                                                          : kIpBadParameter;
}
