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

// The function-entry record of a driver operation, named after the
// function; only the operations each driver lists write one.
#define IP_LOG_ENTRY() PLATFORM_LOG_ENTRY(__func__)
